#include "modules/purchasing/stockposting.h"
#include "services/db/cursor.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::purchasing;

namespace {

Decimal d(const char* s) { return Decimal::fromString(s); }

class StockPosting : public ::testing::Test {
protected:
    void SetUp() override { st.db().exec("INSERT INTO st.goods (goodno, goodname) VALUES ('A', 'oil filter'), ('B', 'wiper')"); }
    Decimal goods(const QString& code, const QString& field) {
        return Decimal::fromUnits(st.db().scalar("SELECT " + field + " FROM st.goods WHERE goodno = ?1", {code}).toLongLong(),
                                  field == "quantity" ? 3 : 4);
    }
    // The stock of an item in a warehouse, or nothing when it has no row there.
    std::optional<Decimal> at(const QString& stno, const QString& code) {
        QVariant v = st.db().scalar("SELECT quantity FROM st.dgoods WHERE stno = ?1 AND goodno = ?2", {stno, code});
        if (!v.isValid()) return std::nullopt;
        return Decimal::fromUnits(v.toLongLong(), 3);
    }
    // goods.quantity equals the sum of the item's warehouse rows.
    void expectBalanced() {
        for (const char* code : {"A", "B"}) {
            const qint64 perWarehouse =
                st.db().scalar("SELECT coalesce(sum(quantity), 0) FROM st.dgoods WHERE goodno = ?1", {code}).toLongLong();
            EXPECT_EQ(goods(code, "quantity"), Decimal::fromUnits(perWarehouse, 3)) << code;
        }
    }
    AverageCost avg(const char* rate = "1") { return {d(rate), 4, 3}; }
    test::StFolder st;
};

}  // namespace

TEST(MovingAverage, FollowsTheRuleAndItsEdgeCases) {
    struct Case {
        const char *stock, *cost, *qty, *price, *rate;
        int p;
        std::optional<const char*> want;
    };
    const Case cases[] = {
        {"0", "0", "10", "25", "1", 4, "25"},            // first receipt
        {"10", "25", "10", "35", "1", 4, "30"},          // averaged with the stock
        {"10", "25", "10", "35", "0", 4, "30"},          // a rate of 0 counts as 1
        {"10", "25", "10", "10", "30", 4, "162.5"},      // foreign price converted first
        {"0", "0", "10", "0", "1", 4, std::nullopt},     // a free line: computed 0 is not stored
        {"-5", "30", "3", "40", "1", 4, std::nullopt},   // total below 0
        {"-10", "50", "5", "20", "1", 4, std::nullopt},  // value below 0
        {"3", "10", "-3", "10", "1", 4, std::nullopt},   // nothing left: total 0
        {"1", "1", "2", "1.005", "1", 2, "1"},           // each product rounded to the price decimals
        {"2", "1", "1", "2", "1", 2, "1.33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stock) + " " + c.cost + " " + c.qty + " " + c.price);
        auto got = movingAverageCost(d(c.stock), d(c.cost), d(c.qty), d(c.price), {d(c.rate), c.p, 3});
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(*got, d(*c.want));
        }
    }
}

TEST_F(StockPosting, PurchasesAndReturnsMoveStockAndCostThroughASequence) {
    const QDate jan(2024, 1, 10), feb(2024, 2, 1);
    st.inTransaction([&](db::Database& db) {
        // Two lines of one item average one after the other.
        postStock(db, StockDocument::Purchase, {jan, {{"W1", "A", 10, 25}, {"W1", "A", 10, 35}}}, avg());
    });
    EXPECT_EQ(goods("A", "quantity"), 20);
    EXPECT_EQ(goods("A", "cost"), 30);
    EXPECT_EQ(*at("W1", "A"), 20);
    EXPECT_EQ(st.db().scalar("SELECT lastin FROM st.goods WHERE goodno = 'A'").toString(), "2024-01-10");

    // A return larger than the stock, from a warehouse without a row, a zero line and
    // an item not on file: stock goes below zero, rows are appended, cost stays.
    st.inTransaction([&](db::Database& db) {
        postStock(db, StockDocument::PurchaseReturn,
                  {feb, {{"W1", "A", 25, 30}, {"W2", "B", 2, 0}, {"W1", "B", 0, 0}, {"W1", "X", 1, 0}}});
    });
    EXPECT_EQ(goods("A", "quantity"), -5);
    EXPECT_EQ(*at("W1", "A"), -5);
    EXPECT_EQ(*at("W2", "B"), -2);
    EXPECT_FALSE(at("W1", "B"));    // a line of 0 moves nothing
    EXPECT_EQ(*at("W1", "X"), -1);  // the warehouse row comes even for goods not on file
    EXPECT_EQ(goods("A", "cost"), 30);
    EXPECT_EQ(st.db().scalar("SELECT lastin FROM st.goods WHERE goodno = 'A'").toString(), "2024-01-10");

    // With the stock below zero a new receipt leaves the cost alone.
    st.inTransaction([&](db::Database& db) { postStock(db, StockDocument::Purchase, {jan, {{"W1", "A", 3, 99}}}, avg()); });
    EXPECT_EQ(goods("A", "cost"), 30);
    EXPECT_EQ(goods("A", "quantity"), -2);
    EXPECT_EQ(st.db().scalar("SELECT lastin FROM st.goods WHERE goodno = 'A'").toString(), "2024-01-10");  // not later
    expectBalanced();
}

TEST_F(StockPosting, ASavedDocumentReplacesItsStoredLines) {
    st.inTransaction([&](db::Database& db) {
        postStock(db, StockDocument::Purchase, {{}, {{"W1", "A", 10, 25}, {"W1", "B", 4, 5}}}, avg());
    });
    // The edit moves the purchase to warehouse W2 and changes one quantity; edits
    // never average the cost again.
    st.inTransaction([&](db::Database& db) {
        replaceStock(db, StockDocument::Purchase, {{"W1", "A", 10, 25}, {"W1", "B", 4, 5}},
                     {{}, {{"W2", "A", 10, 99}, {"W2", "B", 6, 5}}});
    });
    EXPECT_EQ(*at("W1", "A"), 0);
    EXPECT_EQ(*at("W2", "A"), 10);
    EXPECT_EQ(*at("W2", "B"), 6);
    EXPECT_EQ(goods("A", "quantity"), 10);
    EXPECT_EQ(goods("A", "cost"), 25);

    // A deletion only takes back; a warehouse row that is gone comes back below zero,
    // so the item's stock stays the sum of its warehouse rows.
    st.db().exec("DELETE FROM st.dgoods WHERE stno = 'W2' AND goodno = 'B'");
    st.db().exec("UPDATE st.goods SET quantity = 0 WHERE goodno = 'B'");
    st.inTransaction([&](db::Database& db) {
        takeBackStock(db, StockDocument::Purchase, {{"W2", "A", 10, 99}, {"W2", "B", 6, 5}});
    });
    EXPECT_EQ(*at("W2", "A"), 0);
    EXPECT_EQ(*at("W2", "B"), -6);
    expectBalanced();
}

TEST_F(StockPosting, StoredLinesComeFromTheTablesAndUncountedPurchasesPostedNothing) {
    st.db().exec("INSERT INTO st.inp (tradeno, stno, stmark) VALUES ('P1', 'W1', 0), ('P2', 'W1', 1)");
    st.db().exec(
        "INSERT INTO st.ipitem (tradeno, goodno, tradeqty, saleprice) VALUES "
        "('P1', 'A', 5000, 250000), ('P1', 'B', 2000, 0), ('P2', 'A', 9000, 0)");
    st.db().exec("INSERT INTO st.inpback (tradeno, stno) VALUES ('R1', 'W3')");
    st.db().exec("INSERT INTO st.ibitem (tradeno, goodno, tradeqty) VALUES ('R1', 'B', 1000)");

    const auto p1 = storedPurchaseLines(st.db(), "P1");
    ASSERT_EQ(p1.size(), 2);
    EXPECT_EQ(p1[0].stno, "W1");
    EXPECT_EQ(p1[0].quantity, 5);
    EXPECT_EQ(p1[0].price, 25);
    EXPECT_TRUE(storedPurchaseLines(st.db(), "P2").isEmpty());
    EXPECT_TRUE(storedPurchaseLines(st.db(), "P9").isEmpty());
    const auto r1 = storedReturnLines(st.db(), "R1");
    ASSERT_EQ(r1.size(), 1);
    EXPECT_EQ(r1[0].stno, "W3");
    EXPECT_EQ(r1[0].quantity, 1);
}

TEST_F(StockPosting, AFailingPostingRollsBackTheWholeSave) {
    // Outside a transaction a posting is refused before it writes anything.
    EXPECT_THROW(postStock(st.db(), StockDocument::Purchase, {{}, {{"W1", "A", 1, 1}}}), std::logic_error);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.dgoods").toInt(), 0);

    db::DataSession s("inp", &st.db());
    db::Cursor& hdr = s.openView("inp_v");
    hdr.append();
    hdr.setValue("tradeno", "P1");
    // The second line overflows the stock field of the first item's warehouse row.
    const db::SaveResult r = db::saveCursors(st.db(), {{&hdr, true}}, [&](db::Database& db) {
        postStock(db, StockDocument::Purchase, {{}, {{"W1", "A", 5, 1}, {"W1", "A", d("999999999"), 1}}});
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(hdr.state(), db::RowState::New);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.inp").toInt(), 0);
    EXPECT_EQ(goods("A", "quantity"), 0);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.dgoods").toInt(), 0);
}
