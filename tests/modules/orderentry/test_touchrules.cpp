// The rest of a goods touch: quantity price breaks, the safety-stock warning, the
// line action mark, assembled products, the quantity promotion with its add-on
// dialog, and the order's totals and tax from the goods' tax marks.
#include "modules/orderentry/goodstouch.h"
#include "modules/orderentry/menudata.h"
#include "modules/orderentry/touchtotals.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

namespace zv::test {

using namespace orderentry;

// Each test touches goods into one order and reads its lines. Every switch in options stays as it
// comes until the test sets it, so a rule can be seen both off and on.
class TouchRulesTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        // The stock of 10 is one above the safety stock of 9, so the second unit sold is the first
        // to fall below it.
        addRow("goods", {{"goodno", "A1"},
                         {"goodname", "套餐"},
                         {"listprice", 100},
                         {"cost", 40},
                         {"scost", 30},
                         {"quantity", 10},
                         {"safeqty", 9}});
        options.today = QDate(2024, 5, 20);
        options.now = QDateTime(QDate(2024, 5, 20), QTime(12, 0));  // a Monday
        // Prices are rounded to whole units, which the add-on price of the promotion test relies
        // on.
        options.priceDecimals = 0;
    }
    static db::Database& db() { return *Runtime::instance().database(); }
    // options and dialog are read at each call, so changing them between two touches affects the
    // next one only.
    GoodsTouchResult touch(const QString& code) { return touchGoods(db(), order, code, "", options, dialog); }

    Order order{0};
    GoodsTouchOptions options;
    AddOnAsk dialog;
};

TEST_F(TouchRulesTest, PriceBreaksPriceTheLineByItsQuantity) {
    // Stored quantities have three implied decimals and prices four: up to 5 units cost 100 each,
    // up to 10 cost 90.
    db().exec("UPDATE st.goods SET maxqty1 = 5000, mprice1 = 1000000, maxqty2 = 10000, mprice2 = 900000");
    options.priceBreaks = options.accumulate = true;
    struct Case {
        // 3 falls within the first break and 7 within the second; 12 is beyond both and keeps the
        // last price.
        int touches, price;
    } cases[] = {{3, 100}, {7, 90}, {12, 90}};
    for (const Case& c : cases) {
        order = Order(0);
        int i = -1;
        // Touches accumulate on one line, so the price is worked out anew for the grown quantity
        // and the last index is the line to check.
        for (int k = 0; k < c.touches; ++k) i = touch("A1").lineIndex;
        EXPECT_EQ(order.lines()[i].saleprice, Decimal(c.price)) << c.touches;
        EXPECT_EQ(order.lines()[i].saleprice2, Decimal(c.price));
        // A break price counts as the line's full price, not as a discount, so the rate stays at
        // 100.
        EXPECT_EQ(order.lines()[i].discrate, Decimal(100));
    }
    // The list price becomes 123 because the old 100 equals the first break price, and the two
    // could not be told apart.
    db().exec("UPDATE st.goods SET maxqty1 = 0, maxqty2 = 0, listprice = 1230000");
    order = Order(0);
    EXPECT_EQ(order.lines().value(touch("A1").lineIndex).saleprice, Decimal(123)) << "no break: the standard price";
}

TEST_F(TouchRulesTest, SafetyStockWarningAndLineActionMark) {
    options.accumulate = true;
    EXPECT_EQ(touch("A1").warning, "") << "10 - 1 is not below 9";
    EXPECT_FALSE(touch("A1").lineAction);
    options.safetyWarning = true;
    // A new order starts the count again: the second touch leaves 10 - 2 = 8. The goods row still
    // says 10, so the order's own units are what is taken off.
    order = Order(0);
    touch("A1");
    EXPECT_EQ(touch("A1").warning, "S注意!銷售後庫存量: 8 將小於安全庫存");
    // The mark is changed between touches, so it must be read from the goods row each time.
    db().exec("UPDATE st.goods SET pgmark = 1");
    EXPECT_TRUE(touch("A1").lineAction);
}

TEST_F(TouchRulesTest, AssembledProductsAddTheirComponentsAndFollowTheProductsQuantity) {
    db().exec("UPDATE st.goods SET cobmk = 1");
    addRow("bom", {{"prodno", "A1"}});
    addRow("goods", {{"goodno", "P1"}, {"goodname", "麵"}, {"cost", 7}, {"scost", 6}});
    addRow("goods", {{"goodno", "P2"}, {"goodname", "湯"}, {"cost", 3}});
    // The components are inserted out of order; line_no decides, so P1 must come before P2.
    addRow("bitem", {{"prodno", "A1"}, {"goodno", "P2"}, {"bomqty", 2}, {"line_no", 2}});
    addRow("bitem", {{"prodno", "A1"}, {"goodno", "P1"}, {"bomqty", "1.5"}, {"line_no", 1}});
    // NONE has no goods row. It is still added as a component, with a cost of 0.
    addRow("bitem", {{"prodno", "A1"}, {"goodno", "NONE"}, {"bomqty", 1}, {"line_no", 3}});
    touch("A1");
    EXPECT_EQ(order.lines().size(), 1) << "expanding is switched off";

    order = Order(0);
    addRow("goods", {{"goodno", "X"}, {"goodname", "先"}, {"listprice", 1}});
    touch("X");
    // Sets the line number apart from the key: the next goods line gets key 2 but line number 6,
    // one after the highest.
    order.line(0).lineNo = 5;
    options.expandAssembled = options.accumulate = true;
    // With one decimal the component quantity of 1.5 is kept.
    options.qtyDecimals = 1;
    touch("A1");
    ASSERT_EQ(order.lines().size(), 5);
    EXPECT_EQ(order.header().imaxno, 5) << "the goods line and three components";
    EXPECT_EQ(order.lines()[1].lineNo, 6);
    const char* parts[] = {"P1", "P2", "NONE"};
    // P1 takes its cost of 7 and not its scost of 6.
    const int costs[] = {7, 3, 0};
    for (int k = 0; k < 3; ++k) {
        const OrderLine& c = order.lines()[2 + k];
        EXPECT_EQ(c.goodno, parts[k]);
        EXPECT_EQ(c.lineNo, c.pkno) << "a component carries its key as its line number";
        EXPECT_EQ(c.okind, "附");
        EXPECT_EQ(c.prodno, "A1");
        EXPECT_EQ(c.saleprice, Decimal(0));
        EXPECT_EQ(c.cost, Decimal(costs[k]));
        // gnote15 keeps the quantity per product, padded to 13 characters, hence the trimmed
        // comparison below.
        EXPECT_EQ(c.gnote15.size(), 13);
    }
    EXPECT_EQ(order.lines()[2].gnote15.trimmed(), "1.5");
    touch("A1");
    EXPECT_EQ(order.lines().size(), 5) << "raising the product adds no components";
    EXPECT_EQ(order.lines()[1].tradeqty, Decimal(2));
    // Raising the product to 2 recalculates its components: 1.5 * 2 = 3 and 2 * 2 = 4.
    EXPECT_EQ(order.lines()[2].tradeqty, Decimal(3));
    EXPECT_EQ(order.lines()[3].tradeqty, Decimal(4));
}

TEST_F(TouchRulesTest, QuantityPromotionOffersTheAddOnOnceEnoughIsOrdered) {
    addRow("goods", {{"goodno", "B1"}, {"goodname", "紅茶"}, {"listprice", 35}, {"cost", 9}});
    // Two units of A1 earn one B1 at 50 percent, during May from 9:00 to 17:30.
    addRow("promotion2", {{"goodno", "A1"},
                          {"begdate", QDate(2024, 5, 1)},
                          {"enddate", QDate(2024, 5, 31)},
                          {"beghour", 9},
                          {"endhour", 17},
                          {"endmin", 30},
                          {"promdis", 50},
                          {"goodno2", "B1"},
                          {"tradeqty", 2},
                          {"tradeqty2", 1}});
    options.quantityPromotion = true;
    QVector<AddOnOffer> offered;
    bool confirm = true;
    // confirm is captured by reference, so the test can change the answer later. The offer is
    // copied before the answer is written into it.
    dialog = [&](AddOnOffer& o) {
        offered << o;
        o.lnRet_ok = confirm ? 1 : 0;
    };
    touch("A1");
    EXPECT_TRUE(offered.isEmpty()) << "one unit is not enough";
    // accumulate is not set, so the two units are two lines and the offer has to add them up.
    touch("A1");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].lcRet_goodname, "紅茶");
    EXPECT_EQ(offered[0].lcMgoodname2, "套餐");
    EXPECT_EQ(offered[0].lnTot_tsqty, Decimal(2));
    EXPECT_EQ(offered[0].lnMaxqty, Decimal(1));
    ASSERT_EQ(order.lines().size(), 3);
    const OrderLine& addOn = order.lines()[2];
    EXPECT_EQ(addOn.goodno, "B1");
    EXPECT_EQ(addOn.saleprice, Decimal(18)) << "50 % of 35, half away from zero";
    EXPECT_EQ(addOn.okind, "促");
    EXPECT_EQ(addOn.gnote15, "Y");
    EXPECT_EQ(addOn.pkno, 3);
    EXPECT_EQ(addOn.lineNo, 3);
    // "Y" marks a unit as used up by the promotion, on the goods lines as well as on the add-on.
    EXPECT_EQ(order.lines()[0].gnote15, "Y");
    EXPECT_EQ(order.lines()[1].gnote15, "Y");

    // Three units are ordered but two are marked, so only one counts.
    touch("A1");
    EXPECT_EQ(offered.size(), 1) << "the used units count no more";
    confirm = false;
    // With the fourth unit two are unmarked again and the offer returns. Declining leaves them
    // unmarked.
    touch("A1");
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(order.lines().size(), 5) << "a declined offer adds nothing";
    EXPECT_EQ(order.lines()[3].gnote15, "");

    // One minute past the end. Three unmarked units would be enough, so only the hour can hold the
    // offer back.
    options.now = QDateTime(QDate(2024, 5, 20), QTime(17, 31));
    touch("A1");
    EXPECT_EQ(offered.size(), 2) << "outside the promotion's hours";
}

TEST_F(TouchRulesTest, TaxOfTheInvoiceKindsAndTheGoodsTaxMarks) {
    addRow("goods", {{"goodno", "Z"}, {"goodname", "零稅"}, {"listprice", 200}, {"zmark", 1}});
    addRow("goods", {{"goodno", "F"}, {"goodname", "免稅"}, {"listprice", 50}, {"notaxmk", 1}});
    addRow("goods", {{"goodno", "S"}, {"goodname", "特稅"}, {"listprice", 100}, {"staxmk", 1}, {"stax", 10}});
    // Eight lines of 100 and one of 200 make the amount of 1000.
    for (int k = 0; k < 8; ++k) touch("A1");
    touch("Z");
    // Goods without a row give no marks at all, which is different from marks that are all off.
    auto marks = [](const QString& goodno) -> std::optional<TaxMarks> {
        const QVector<Row> rows = readRows(db(), "goods", {{"goodno", goodno}}, {}, 1, 1);
        if (rows.isEmpty()) return std::nullopt;
        const QVariantMap& g = rows[0];
        return TaxMarks{g["notaxmk"].value<Decimal>() == 1, g["staxmk"].value<Decimal>() == 1, g["shmark"].value<Decimal>() != 0,
                        g["zmark"].value<Decimal>() == 1, g["stax"].value<Decimal>()};
    };
    TotalsRule plain;
    // The 7 passed in is the tax already on the order. This invoice kind replaces it with 5
    // percent of 1000 = 50.
    OrderTotals t = orderTotals(order, plain, marks, QStringLiteral("三聯"), 7);
    EXPECT_EQ(t.amount, Decimal(1000));
    EXPECT_EQ(t.tax, Decimal(50));
    EXPECT_EQ(orderTotals(order, plain, marks, "Plus_tax", 7).tax, Decimal(50));
    EXPECT_EQ(orderTotals(order, plain, marks, QStringLiteral("二聯"), 7).tax, Decimal(7)) << "the host's tax stays";

    TotalsRule byMarks;
    byMarks.taxFromMarks = true;
    t = orderTotals(order, byMarks, marks, QStringLiteral("三聯"), 0);
    EXPECT_EQ(t.invoiceAmount, Decimal(1000));
    EXPECT_EQ(t.zeroRated, Decimal(200));
    // The zero-rated 200 stays in the invoice amount but bears no tax: (1000 - 200) * 5 percent =
    // 40.
    EXPECT_EQ(t.tax, Decimal(40));
    touch("F");
    touch("S");
    t = orderTotals(order, byMarks, marks, QStringLiteral("三聯"), 0);
    EXPECT_EQ(t.amount, Decimal(1150));
    // 1150 less the tax-free 50 and less 10 percent of the specially taxed 100 gives 1090.
    EXPECT_EQ(t.invoiceAmount, Decimal(1090)) << "tax-free left out, the special tax taken off";
    EXPECT_EQ(t.lines, 11);
}

}  // namespace zv::test
