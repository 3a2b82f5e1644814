/*
 * Checks how a supplier write-off changes the purchases and returns it settles. Small documents
 * are inserted as scaled integers, a write-off is saved through the fixture, and the documents are
 * read back as decimals to compare what is paid, discounted and still open. Later cases read
 * stored write-off rows, list the documents still open for a supplier, and spread a discount and a
 * total over balances in memory, without a database.
 */
#include "modules/purchasing/settlement.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::purchasing;

namespace {

Decimal d(const char* s) { return Decimal::fromString(s); }

// GoogleTest builds a new fixture for every test, so each starts from these four purchases and one
// return, whatever another test settled.
class Settlement : public ::testing::Test {
protected:
    void SetUp() override {
        // Amounts in units of 1/10000 as N(14,4) stores them; tax in whole units.
        st.db().exec(
            "INSERT INTO st.inp (tradeno, supno, amount, tax, tamount, monthsec, curtype) VALUES "
            "('P1', 'S1', 10000000, 50, 10500000, '1301', 'NTD'), "
            "('P2', 'S1', 20000000, 0, 20000000, '1302', ''), "
            "('P3', 'S1', 0, 0, -1000000, '1301', 'USD'), "
            "('P4', 'S2', 10000000, 0, 10000000, '1301', 'NTD')");
        // R1 returns part of P1 and totals 525. Its paymark of 1 means not yet offset; a write-off
        // turns it to 2.
        st.db().exec(
            "INSERT INTO st.inpback (tradeno, supno, otradeno, amount, tax, tamount, paymark, monthsec) "
            "VALUES ('R1', 'S1', 'P1', 5000000, 25, 5250000, 1, '1301')");
    }
    struct State {
        Decimal moneypay, discount, unpay;
        QString clsmark;
        int paymark = 0;
        Decimal tpay;
    };
    // Only returns have paymark and tpay, so for a purchase the query selects two literal zeros
    // and the column positions stay the same. Money comes back from units, 10000000 reading as
    // 1000.
    State of(const QString& table, const QString& no) {
        const bool ret = table == "inpback";
        db::Statement s = st.db().prepare(QString("SELECT moneypay, discount, unpay, clsmark, %1 FROM st.%2 WHERE tradeno = ?1")
                                              .arg(ret ? "paymark, tpay" : "0, 0", table));
        s.bind(1, no);
        EXPECT_TRUE(s.step());
        auto dec = [&](int i) { return Decimal::fromUnits(s.columnInt(i), 4); };
        return {dec(0), dec(1), dec(2), s.columnText(3), int(s.columnInt(4)), dec(5)};
    }
    // An empty `stored` records a new write-off and an empty `current` deletes one. `stored` must
    // be what the last save applied, since those amounts are taken back before the new ones count.
    void save(const WriteOffRows& stored, const WriteOffRows& current) {
        st.inTransaction([&](db::Database& db) { replaceWriteOff(db, stored, current); });
    }
    test::StFolder st;
};

}  // namespace

TEST_F(Settlement, AWriteOffSettlesPurchasesAndOffsetsReturnsUntilItIsTakenBack) {
    // A row's tpay includes its discount: P1 settles 1050, of which 50 is discount and 1000 money.
    // The row without a number matches no document and must do no harm.
    const WriteOffRows first{{{"P1", 50, 1050}, {"P2", 0, 500}, {"P4", 0, 0}, {"", 0, 10}}, {"R1"}};
    save({}, first);
    State p1 = of("inp", "P1");
    EXPECT_EQ(p1.moneypay, 1000);
    EXPECT_EQ(p1.discount, 50);
    EXPECT_EQ(p1.unpay, 0);
    EXPECT_EQ(p1.clsmark, "Y");
    State p2 = of("inp", "P2");
    EXPECT_EQ(p2.moneypay, 500);
    EXPECT_EQ(p2.unpay, 1500);
    EXPECT_EQ(p2.clsmark, "N");
    State p4 = of("inp", "P4");  // a row settling 0 touches nothing
    EXPECT_EQ(p4.clsmark, "");
    State r1 = of("inpback", "R1");
    EXPECT_EQ(r1.paymark, 2);
    EXPECT_EQ(r1.moneypay, 525);
    EXPECT_EQ(r1.tpay, 525);
    EXPECT_EQ(r1.unpay, 0);
    EXPECT_EQ(r1.clsmark, "Y");

    // Saved again unchanged: nothing moves.
    save(first, first);
    // The 1050 is taken back and applied again, so the money paid stays 1000 instead of doubling.
    EXPECT_EQ(of("inp", "P1").moneypay, 1000);
    EXPECT_EQ(of("inpback", "R1").moneypay, 525);

    // Saved again without the return and with less on P2.
    const WriteOffRows second{{{"P1", 50, 1050}, {"P2", 0, 200}}, {}};
    // P2 gives back 500 and takes 200, leaving 200 and not 700. R1 is only in the old rows, so it
    // opens again in full.
    save(first, second);
    EXPECT_EQ(of("inp", "P2").moneypay, 200);
    r1 = of("inpback", "R1");
    EXPECT_EQ(r1.paymark, 1);
    EXPECT_EQ(r1.moneypay, 0);
    EXPECT_EQ(r1.tpay, 0);
    EXPECT_EQ(r1.unpay, 525);
    EXPECT_EQ(r1.clsmark, "N");

    // Deleted: every document is as before, but now marked open.
    save(second, {});
    p1 = of("inp", "P1");
    EXPECT_EQ(p1.moneypay, 0);
    EXPECT_EQ(p1.discount, 0);
    EXPECT_EQ(p1.unpay, 1050);
    EXPECT_EQ(p1.clsmark, "N");
    EXPECT_EQ(of("inp", "P2").unpay, 2000);
}

TEST_F(Settlement, StoredRowsAreReadBackForTheTakeBack) {
    st.db().exec(
        "INSERT INTO st.cashotra (cashino, tradeno, tdis, tpay) VALUES "
        "('W1', 'P2', 0, 2000000), ('W1', 'P1', 500000, 10500000), ('W2', 'P4', 0, 10000)");
    st.db().exec("INSERT INTO st.cashotrb (cashino, tradeno, cashmark) VALUES ('W1', 'R1', 1)");
    // P1 is expected first although it was inserted after P2, and the row of W2 must stay out.
    const WriteOffRows w = storedWriteOff(st.db(), "W1");
    ASSERT_EQ(w.purchases.size(), 2);
    EXPECT_EQ(w.purchases[0].tradeno, "P1");
    EXPECT_EQ(w.purchases[0].tdis, 50);
    EXPECT_EQ(w.purchases[0].tpay, 1050);
    EXPECT_EQ(w.returns, QStringList{"R1"});
}

TEST_F(Settlement, TheFillOffersOpenDocumentsOfTheMonthAndCurrency) {
    auto numbers = [](const auto& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.tradeno;
        return out;
    };
    struct Case {
        OpenItemFilter filter;
        QStringList purchases;
    };
    const Case cases[] = {
        {{}, {"P1", "P2", "P3"}},  // negative balances too
        {{"1301"}, {"P1", "P3"}},
        {{" 13 "}, {"P1", "P2", "P3"}},  // a month typed short: every month it begins
        {{"1302"}, {"P2"}},
        {{"13021"}, {}},  // longer than the document's month
        {{"2"}, {}},
        {{"", true, "NTD", "NTD"}, {"P1", "P2"}},  // a blank currency counts as local
        {{"", true, "USD", "NTD"}, {"P3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(openPurchases(st.db(), "S1", c.filter)), c.purchases);
    const auto p = openPurchases(st.db(), "S1", {});
    EXPECT_EQ(p[2].balance, -100);

    // Settled in full, P1 leaves the list and R1 is no longer offered; the take-back below opens
    // both again.
    save({}, {{{"P1", 0, 1050}}, {"R1"}});
    EXPECT_EQ(numbers(openPurchases(st.db(), "S1", {})), (QStringList{"P2", "P3"}));
    EXPECT_TRUE(openReturns(st.db(), "S1", {}).isEmpty());
    save({{{"P1", 0, 1050}}, {"R1"}}, {});
    // R1 belongs to 1301, so 1302 misses it while the beginning 13 finds it.
    EXPECT_TRUE(openReturns(st.db(), "S1", {"1302"}).isEmpty());
    const auto r = openReturns(st.db(), "S1", {"13"});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].otradeno, "P1");
    EXPECT_EQ(r[0].tamount, 525);
}

// The total includes the discount. With 100 and 700 over two balances of 500, the first row takes
// 500, 100 of it discount, and the second gets the remaining 200.
TEST(AutoAllocation, DiscountFirstThenMoneyUntilTheTotalIsUsed) {
    struct Case {
        const char *dispay, *totpay;
        QVector<const char*> balances;
        QVector<std::pair<const char*, const char*>> want;  // tdis, tpay per row
    };
    const Case cases[] = {
        {"0", "1500", {"1000", "800", "300"}, {{"0", "1000"}, {"0", "500"}, {"0", "0"}}},
        {"1000", "1500", {"1000", "800"}, {{"1000", "1000"}, {"0", "500"}}},  // the first settled by discount alone
        {"100", "700", {"500", "500"}, {{"100", "500"}, {"0", "200"}}},
        {"0", "1000", {"1000", "800"}, {{"0", "1000"}, {"0", "0"}}},  // stops once used up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dispay) + " / " + c.totpay);
        QVector<AllocationRow> rows;
        for (const char* b : c.balances) rows.push_back({d(b), 0, 0});
        autoAllocate(rows, d(c.dispay), d(c.totpay));
        // `want` is indexed by row, so each case needs one pair per balance, zeros included.
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].tdis, d(c.want[i].first)) << i;
            EXPECT_EQ(rows[i].tpay, d(c.want[i].second)) << i;
        }
    }
}
