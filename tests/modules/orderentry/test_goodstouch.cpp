// Goods touches: identification, sale stops, the price modes and customer terms,
// combined barcodes and raising a line, checked on the order they leave.
#include "modules/orderentry/goodstouch.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QLineEdit>

namespace zv::test {

using namespace orderentry;

class GoodsTouchTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        addRow("goods", {{"goodno", "A1"}, {"goodname", "牛肉麵"}, {"gbarcode", "4710001"}, {"listprice", 125},
                         {"listprice3", 110}, {"discrate", 90}, {"cost", 60}, {"scost", 55}});
        addRow("ctm", {{"ctmno", "C1"}, {"outside", 3}, {"discrate", 80}});
        options.today = QDate(2024, 5, 20);
        options.priceDecimals = 0;
    }
    static db::Database& db() { return *Runtime::instance().database(); }
    GoodsTouchResult touch(const QString& code, const QString& customer = "C1") {
        return touchGoods(db(), order, code, customer, options);
    }

    Order order{0};
    GoodsTouchOptions options;
};

TEST_F(GoodsTouchTest, PriceModesAndCustomerTerms) {
    addRow("cgitem", {{"goodno", "A1"}, {"ctmno", "C1"}, {"saleprice", 99}, {"edate", QDate(2024, 5, 19)}});
    addRow("cgitem", {{"goodno", "A1"}, {"ctmno", "C2"}, {"saleprice", 98}, {"edate", QDate(2024, 5, 20)}});
    addRow("ctm", {{"ctmno", "C2"}, {"outside", 0}, {"discrate", 0}});
    struct Case {
        char mode;
        bool levels;
        const char* customer;
        int price;
    } cases[] = {
        {'0', true, "C1", 125},  // standard price
        {'1', true, "C1", 110},  // dealer level 3
        {'1', false, "C1", 125}, // levels switched off
        {'1', true, "", 125},    // no customer
        {'2', false, "C1", 113}, // 125 x 90 % = 112.5, half away from zero
        {'3', true, "C1", 88},   // level 3 price 110 x the customer's 80 %
        {'4', true, "C1", 125},  // price list ended yesterday: the standard price
        {'4', true, "C2", 98},   // price list valid through today
        {'9', true, "C1", 125},  // unknown mode
    };
    for (const Case& c : cases) {
        order = Order(0);
        options.priceMode = QChar(c.mode);
        options.dealerLevels = c.levels;
        const GoodsTouchResult r = touch("A1", c.customer);
        ASSERT_EQ(r.lineIndex, 0) << c.mode;
        EXPECT_EQ(order.lines()[0].saleprice, Decimal(c.price)) << "mode " << c.mode << " customer " << c.customer;
        EXPECT_EQ(order.lines()[0].saleprice2, Decimal(c.price));
    }
}

TEST_F(GoodsTouchTest, SaleStopsBlockOnlyInsideTheirDays) {
    struct Case {
        int gmark;
        QDate from, to;
        bool blocks;
    } cases[] = {
        {0, QDate(2024, 5, 1), QDate(2024, 5, 20), true}, {0, QDate(2024, 5, 21), QDate(2024, 6, 1), false},
        {1, QDate(2024, 5, 1), QDate(2024, 5, 31), false}, {0, QDate(2024, 5, 1), QDate(), false},
        {0, QDate(), QDate(2024, 5, 20), true},
    };
    for (const Case& c : cases) {
        db().exec("DELETE FROM st.endsales");
        addRow("endsales", {{"goodno", "A1"}, {"gmark", c.gmark}, {"besdate", c.from}, {"eesdate", c.to}});
        order = Order(0);
        const GoodsTouchResult r = touch("A1");
        EXPECT_EQ(order.lines().isEmpty(), c.blocks) << c.from.toString().toStdString() << c.to.toString().toStdString();
        if (c.blocks)
            EXPECT_EQ(r.message.toStdString(),
                      (QStringLiteral("S 此商品目前於") + (c.from.isValid() ? "2024/05/01" : "") +
                       "~2024/05/20停賣狀態,請選擇其它商品")
                          .toStdString());
    }
}

TEST_F(GoodsTouchTest, IdentificationByNumberBarcodeAndCombinedBarcode) {
    addRow("goods", {{"goodno", "A00012"}, {"goodname", "秤重肉"}, {"listprice", 300}});
    addRow("goods", {{"goodno", "A0001200150X1"}, {"goodname", "長編號"}, {"listprice", 7}});
    EXPECT_EQ(touch("4710001").lineIndex, 0);
    EXPECT_EQ(order.lines()[0].goodno, "A1");
    EXPECT_EQ(touch("NONE").message, "S 無此貨品,請重新輸入");
    EXPECT_EQ(order.lines().size(), 1);

    options.combinedBarcode = true;
    options.goodsStart = 1, options.goodsLength = 6, options.priceStart = 7, options.priceLength = 5;
    options.remarkStart = 12, options.remarkLength = 2;
    const int i = touch("A0001200150X1").lineIndex;
    EXPECT_EQ(order.lines()[i].goodno, "A00012");
    EXPECT_EQ(order.lines()[i].saleprice, Decimal(150));
    EXPECT_EQ(order.lines()[i].rem, "X1");
    // A code whose goods part finds nothing is an ordinary goods number, without a remark.
    const int j = touch("4710001").lineIndex;
    EXPECT_EQ(order.lines()[j].goodno, "A1");
    EXPECT_EQ(order.lines()[j].rem, "");
    EXPECT_EQ(order.header().imaxno, 3);
    EXPECT_EQ(order.lines()[j].pkno, 3);
    EXPECT_EQ(order.lines()[j].bpkno, 0) << "a goods line has no group key";
}

TEST_F(GoodsTouchTest, AccumulationRaisesTheGoodsLine) {
    options.accumulate = true;
    touch("A1");
    touch("4710001");
    ASSERT_EQ(order.lines().size(), 1);
    EXPECT_EQ(order.lines()[0].tradeqty, Decimal(2));
    EXPECT_EQ(order.total(), Decimal(250));
    options.accumulate = false;
    touch("A1");
    EXPECT_EQ(order.lines().size(), 2);
}

TEST_F(GoodsTouchTest, TheScreensCodeBoxAddsTheLineAndShowsTheTotals) {
    OrderScreen screen;
    screen.open();
    screen.findChild<QLineEdit*>("fgetkey2")->setText("C1");
    auto* code = screen.findChild<QLineEdit*>("goodscode");
    for (const char* c : {"A1", "A1", "XX"}) {
        code->setText(c);
        emit code->returnPressed();
    }
    EXPECT_EQ(lastMessage(), "無此貨品,請重新輸入");
    EXPECT_EQ(screen.order().lines().size(), 2);
    EXPECT_EQ(screen.findChild<QLineEdit*>("getkey6")->text(), "250");
    EXPECT_EQ(screen.findChild<QLineEdit*>("stextbox1")->text(), "牛肉麵");
    EXPECT_EQ(code->text(), "");
}

}  // namespace zv::test
