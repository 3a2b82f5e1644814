#include "schema/rv/rv.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {
using RepairNumbering = test::RuntimeTest;
}  // namespace

// Monthly numbering of repair orders: the first order of a month appends the
// month's row to rseqno, and the number is the head character and that row.
TEST_F(RepairNumbering, TheFirstOrderOfAMonthAppendsItsPeriodRow) {
    db::Database& db = Runtime::instance().openDatabases();
    schema::_indexrv(db);
    setmark("5", 390, 1, "3");
    setmark("5", 391, 1, "R");
    const QDate date(2026, 5, 4);
    const QString prefix = periodPrefix(NumberingMode::Monthly, date);
    EXPECT_EQ(documentNumber(DocumentKind::RepairOrder, kTake, date), "R" + prefix + "0001");
    EXPECT_EQ(documentNumber(DocumentKind::RepairOrder, kTake, date), "R" + prefix + "0002");
    EXPECT_EQ(db.scalar("SELECT group_concat(seqno) FROM rv.rseqno").toString(), prefix + "0002");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM rv.rvseqno").toInt(), 0);
}
