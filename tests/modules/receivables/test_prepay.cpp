#include "modules/receivables/prepay.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::receivables;

namespace {

Decimal d(const char* s) { return Decimal::fromString(s); }

class Prepay : public ::testing::Test {
protected:
    void SetUp() override { st.db().exec("INSERT INTO st.ctm (ctmno) VALUES ('A'), ('B')"); }
    Decimal prepay(const char* code) {
        return Decimal::fromUnits(st.db().scalar("SELECT prepay FROM st.ctm WHERE ctmno = ?1", {code}).toLongLong(), 4);
    }
    void save(const std::optional<Prepayment>& stored, const Prepayment& now, int decimals = 0) {
        st.inTransaction([&](db::Database& db) { postPrepaymentSave(db, stored, now, decimals); });
    }
    test::StFolder st;
};

}  // namespace

TEST(PrepayTotals, TotalAndClearingDate) {
    EXPECT_EQ(preamt({1000, 0, 0, 500, 200}), 1700);
    EXPECT_EQ(preamt({100, 50, 0, 0, 10}), 160);
    EXPECT_EQ(pcashdate({2024, 1, 30}, 5), QDate(2024, 2, 4));
    EXPECT_FALSE(pcashdate({}, 5).isValid());
    EXPECT_EQ(prepayContribution({"P1", "A", d("100.56"), 1, ""}, 1), d("100.6"));
    EXPECT_EQ(prepayContribution({"P1", "A", 100, d("30.5"), ""}, 0), 3050);
}

TEST_F(Prepay, SavesAndDeletionsMoveTheCustomersBalance) {
    const Prepayment first{"P1", "A", 1700, 1, ""};
    save(std::nullopt, first);
    EXPECT_EQ(prepay("A"), 1700);

    Prepayment edited = first;
    edited.preamt = 1200;
    save(first, edited);
    EXPECT_EQ(prepay("A"), 1200);

    Prepayment moved = edited;
    moved.ctmno = "B";
    moved.preamt = 1700;
    save(edited, moved);
    EXPECT_EQ(prepay("A"), 0);
    EXPECT_EQ(prepay("B"), 1700);

    save(std::nullopt, {"P2", "", 500, 1, ""});  // no customer: no balance moves
    st.inTransaction([&](db::Database& db) { postPrepaymentDelete(db, moved, 0); });
    EXPECT_EQ(prepay("B"), 0);
}

TEST_F(Prepay, TheStoredVersionIsReadByNumber) {
    st.db().exec("INSERT INTO st.preout (cashino, ctmno, preamt, exrate, cashno) VALUES ('P1', 'A', 17000000, 10000, 'C1')");
    const auto p = readPrepayment(st.db(), "P1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ctmno, "A");
    EXPECT_EQ(p->preamt, 1700);
    EXPECT_EQ(p->exrate, 1);
    EXPECT_EQ(p->cashno, "C1");
    EXPECT_FALSE(readPrepayment(st.db(), "P9"));
}
