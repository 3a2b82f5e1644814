#pragma once
// A started program with the rental tables, the return and payment windows
// registered, one customer, vehicle, charge items and a rental due back at 09:00 on
// the working day; settings for serial numbers, whole amounts, 5 % tax added and
// receipts posted into the cash book at save.
#include "modules/receivables/paydetails.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/returnwindows.h"

#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/documentformtest.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>

namespace zv::test {

class ReturnFixture : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        rentals::registerRentalWindows();
        rentals::registerReturnWindows();
        receivables::registerPaymentDialogs();
        Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(11, 30)));
        env().set("_xtoday", QDate(2024, 5, 20));
        setting("1", 252, "0");  // whole amounts
        setting("1", 251, "2");
        setting("1", 263, "0");  // tax added
        setting("1", 289, "0");  // returns numbered serially, head T
        setting("1", 290, "T");
        setting("1", 340, "0");  // receipts numbered serially, head I
        setting("1", 341, "I");
        setting("5", 370, "1");  // the cash book, posted at save, account 4101, serial C
        setting("5", 369, "1");
        setting("5", 359, QString("4101").leftJustified(10));
        setting("5", 371, "0");
        setting("5", 372, "C");
        row("rc.costi",
            {{"itemno", "OVT"}, {"itemname", "超時費"}, {"amount", QVariant::fromValue(Decimal(200))}, {"unit", "時"}});
        row("rc.costi", {{"itemno", "OIL"}, {"itemname", "油資"}, {"unit", "次"}});
        row("rc.costi", {{"itemno", "4101"}, {"itemname", "租金收入"}});  // the cash book's account
        row("st.ctm", {{"ctmno", "C1"},
                       {"ctmname", "大安租車"},
                       {"tel1", "02-1234"},
                       {"sex", 2},
                       {"prepay", QVariant::fromValue(Decimal(500))}});
        row("st.sales", {{"salesno", "S1"}, {"salesname", "王經辦"}});
        row("rv.ctmr", {{"carno", "AB-1234"}, {"carbrand", "TOYOTA"}, {"carsize", "ALTIS"}});
        row("rc.routp", {{"tradeno", "O00001"},
                         {"ctmno", "C1"},
                         {"ctmname", "大安租車"},
                         {"tel1", "02-1234"},
                         {"sex", 2},
                         {"carno", "AB-1234"},
                         {"carbrand", "TOYOTA"},
                         {"carsize", "ALTIS"},
                         {"remark", "機場還車"},
                         {"salesno", "S1"},
                         {"retdate", QDate(2024, 5, 20)},
                         {"rettime", "09:00"},
                         {"amount", QVariant::fromValue(Decimal(3000))},
                         {"tax", QVariant::fromValue(Decimal(150))},
                         {"tamount", QVariant::fromValue(Decimal(3150))}});
    }
    void TearDown() override {
        Clock::release();
        RuntimeTest::TearDown();
    }
    db::Database& database() { return *Runtime::instance().database(); }
    void setting(const QString& string, int pos, const QString& v) { setmark(string, pos, text::big5Width(v), v); }
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified, fields); }
    QString text(const QString& sql, const QVariantList& params = {}) { return database().scalar(sql, params).toString(); }
    int count(const QString& table) { return database().scalar("SELECT count(*) FROM " + table).toInt(); }
    QStringList messages() const { return shownTexts(*ui); }
};

// A money column as stored (four decimals) read back as a number without trailing zeros.
inline QString money(const QString& column) {
    return QString("rtrim(rtrim(printf('%.4f', %1 / 10000.0), '0'), '.')").arg(column);
}

}  // namespace zv::test
