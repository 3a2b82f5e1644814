// The local goods button and the process-product button: their price modes for
// dealer levels 0 to 5, raising a line with its components, the process product
// added with its chosen steps through the process dialog, and their totals, tax and
// pole display on the screen.
#include "modules/orderentry/goodstouch.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"
#include "tests/modules/orderentry/finger.h"
#include "tests/modules/orderentry/ptydisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>

namespace zv::test {

using namespace orderentry;

// The tests of touchLocalGoods work on an order of their own and need no screen. The others call
// open() first, because touch() and box() go through the screen pointer.
class LocalGoodsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        addRow("goods", {{"goodno", "A1"},
                         {"goodname", "炒飯"},
                         {"gbarcode", "471"},
                         {"listprice", 120},
                         {"listprice3", 100},
                         {"discrate", 90},
                         {"cost", 50},
                         {"scost", 45}});
        // A level 3 price of 0 beside a list price of 80 tests the fallback to the list price.
        addRow("goods", {{"goodno", "Z9"}, {"goodname", "零價"}, {"listprice", 80}, {"listprice3", 0}});
        addRow("ctm", {{"ctmno", "C3"}, {"outside", 3}, {"discrate", 80}});
        addRow("ctm", {{"ctmno", "C7"}, {"outside", 7}});
    }
    // The screen goes before the runtime it works on. Deleting a null pointer does nothing, so
    // tests that opened no screen pass through here as well.
    void TearDown() override {
        delete screen;
        RuntimeTest::TearDown();
    }
    static db::Database& db() { return *Runtime::instance().database(); }
    // The button class is part of the sizes given to the constructor, so it must be chosen before
    // the screen exists. Call this once per test: the pointer is overwritten and TearDown deletes
    // only the last screen.
    OrderScreen* open(GoodsButtonClass kind) {
        OrderScreen::Sizes sizes;
        sizes.goodsClass = kind;
        screen = new OrderScreen(sizes);
        screen->open();
        return screen;
    }
    // A finger on the goods button showing that goods.
    void touch(const QString& goodno) {
        // Buttons count from 1 and the first null button ends the search.
        for (int n = 1; screen->goodsButton(n); ++n)
            if (screen->goodsButton(n)->pgoodno == goodno) return fingerOn(screen->goodsButton(n)->Shape3);
        // FAIL leaves only this helper; the test itself runs on and its later checks fail too.
        FAIL() << "no button of " << goodno.toStdString();
    }
    QString box(const QString& name) const { return screen->box(name)->text(); }

    OrderScreen* screen = nullptr;
};

// The mode picks the base price: mode 2 gives 120 x 90 % = 108 without a customer, and mode 3
// gives the level 3 price 100 x the customer's 80 % = 80. The unknown mode 9 falls back to the
// list price, and its case also finds the goods by barcode.
TEST_F(LocalGoodsTest, PriceModesOfDealerLevelsZeroToFive) {
    struct Case {
        char mode;
        const char* code;
        const char* customer;
        const char* price;
    } cases[] = {
        {'0', "A1", "C3", "120"}, {'1', "A1", "C3", "100"}, {'1', "Z9", "C3", "80"},  // a dealer price of 0
        {'1', "A1", "C7", "120"},                                                     // level 7 has no price of its own
        {'2', "A1", "", "108"},   {'3', "A1", "C3", "80"},  {'9', "471", "C3", "120"},
    };
    for (const Case& c : cases) {
        Order order(0);
        LocalTouchOptions o;
        o.priceMode = QChar(c.mode);
        const GoodsTouchResult r = touchLocalGoods(db(), order, c.code, c.customer, o);
        // The price check below indexes the line, so a touch that added nothing must stop the test
        // here.
        ASSERT_EQ(r.lineIndex, 0) << c.mode;
        EXPECT_EQ(order.lines()[0].saleprice, Decimal::fromString(c.price)) << c.mode << " " << c.code << " " << c.customer;
    }
    Order order(0);
    LocalTouchOptions o;
    o.priceMode = '2';
    // Written in raw SQL, the price is in ten-thousandths: 1000000 reads back as 100.
    db().exec("UPDATE st.goods SET listprice = 1000000, discrate = 0 WHERE goodno = 'A1'");
    // value() yields an empty line for an index out of range, so a failed touch shows up as a
    // wrong price and not as a crash.
    EXPECT_EQ(order.lines().value(touchLocalGoods(db(), order, "A1", "", o).lineIndex).saleprice, Decimal(100))
        << "a goods discount of 0 keeps the price";
    EXPECT_EQ(touchLocalGoods(db(), order, "NONE", "", o).message, QStringLiteral("S 無此貨品,請重新輸入"));
    // A blank code is ignored without a message, unlike an unknown one.
    EXPECT_TRUE(touchLocalGoods(db(), order, " ", "", o).message.isEmpty());
}

TEST_F(LocalGoodsTest, RaisingALineMovesItsComponentsButNeverAComponentOfTheSameGoods) {
    Order order(0);
    OrderLine component;
    component.lineNo = component.pkno = 1;
    component.goodno = "A1";
    // The kind 附 marks the line as a component, which keeps it from being raised although its
    // goods number matches.
    component.okind = QStringLiteral("附");
    component.tradeqty = 1;
    order.appendLine(component);
    // The line was appended by hand, so the highest key must be set by hand too, or the next touch
    // could give out key 1 again.
    order.header().imaxno = 1;
    LocalTouchOptions o;
    o.accumulate = true;
    touchLocalGoods(db(), order, "A1", "", o);
    ASSERT_EQ(order.lines().size(), 2) << "the component line of the same goods is not raised";
    OrderLine part;
    part.lineNo = part.pkno = 3;
    part.goodno = "P";
    part.okind = QStringLiteral("附");
    // prodno ties the part to its product, and gnote15 holds the quantity needed for one product
    // as padded text.
    part.prodno = "A1";
    part.gnote15 = "        1.500";
    order.appendLine(part);
    o.qtyDecimals = 1;
    touchLocalGoods(db(), order, "A1", "", o);
    EXPECT_EQ(order.lines()[1].tradeqty, Decimal(2));
    // The product line goes from 1 to 2, so the part becomes 2 x 1.5 = 3.
    EXPECT_EQ(order.lines()[2].tradeqty, Decimal(3));
    o.accumulate = false;
    touchLocalGoods(db(), order, "A1", "", o);
    EXPECT_EQ(order.lines().size(), 4);
}

TEST_F(LocalGoodsTest, TheLocalButtonsTaxAndItsPoleDisplayInThePriceForm) {
    addRow("goods", {{"goodno", "K"}, {"goodname", "大餐"}, {"listprice", 1000}});
    open(GoodsButtonClass::thobjp);
    setmark("1", 300, 1, "1");
    setmark("1", 387, 1, "1");
    PtyDisplay display;
    // Without a device there is nothing to write to or read from, so the test stops here.
    ASSERT_FALSE(display.device.isEmpty());
    // The device and the invoice kind must be set before the touch, which computes the tax and
    // writes to the display at once.
    screen->pdispdevice = display.device;
    screen->box("getkey11")->setText(QStringLiteral("三聯"));
    touch("K");
    // The tax comes on top of the price: 1000 x 5 % = 50, which makes 1050 to pay.
    EXPECT_EQ(box("getkey7"), "50");
    EXPECT_EQ(box("stextbox3"), "1050");
    // A form feed comes first, then two fields of 20 characters, each with its amount
    // right-aligned. No line break separates them, so the padding alone keeps the second one in
    // place.
    EXPECT_EQ(display.received(),
              "\x0c"
              "PRICE:          1000"
              "TOTAL:          1050");
}

TEST_F(LocalGoodsTest, AProcessProductComesWithItsChosenStepsInOneGroup) {
    addRow("goods", {{"goodno", "W"}, {"goodname", "木桌"}, {"listprice", 500}, {"prmark", 1}});
    // Three steps are linked to W, but only M3 and M5 have a row in makei; these are the two
    // chosen below.
    for (const auto& [pkno, mkno] : {std::pair{3, "M3"}, {4, "M4"}, {5, "M5"}})
        addRow("prbitem", {{"goodno", "W"}, {"pkno", pkno}, {"mkno", mkno}});
    addRow("makei", {{"mkno", "M3"}, {"mkname", "上漆"}});
    addRow("makei", {{"mkno", "M5"}, {"mkname", "打磨"}});
    open(GoodsButtonClass::thobjpr);
    // The rate is set on the order itself before any touch, so the tax must follow the header.
    screen->order().header().taxrate = 10;
    screen->box("getkey11")->setText(QStringLiteral("三聯"));
    // An ordinary line goes first, so the group has to take its line numbers and keys after an
    // existing one.
    touch("A1");

    ui->onDialog("prbom1", [](QDialog&) { return int(QDialog::Rejected); });
    touch("W");
    EXPECT_EQ(screen->order().lines().size(), 1) << "a cancelled dialog adds nothing";
    EXPECT_EQ(box("getkey6"), "120");

    ui->onDialog("prbom1", [](QDialog& d) {
        // The names of the widgets for a step end in its pkno, so chomk3 and mkspec5 belong to
        // steps 3 and 5.
        d.findChild<QCheckBox*>("chomk3")->setChecked(true);
        d.findChild<QCheckBox*>("chomk5")->setChecked(true);
        d.findChild<QLineEdit*>("mkspec5")->setText(QStringLiteral(" 細砂 "));
        d.findChild<QLineEdit*>("lnPrtradeqty")->setText("2");
        d.findChild<QLineEdit*>("lnPramount")->setText("450");
        return int(QDialog::Accepted);
    });
    touch("W");
    // A reference into the order's own lines, read only while no further touch changes them.
    const QVector<OrderLine>& l = screen->order().lines();
    // One line for A1, one for the product and one for each of the two steps.
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[1].goodno, "W");
    // The chosen step keys are stored as a list with a comma after each one, the last included.
    EXPECT_EQ(l[1].pklist1, "3,5,");
    EXPECT_EQ(l[1].tradeqty, Decimal(2));
    EXPECT_EQ(l[1].saleprice, Decimal(450));
    EXPECT_EQ(l[2].goodname2, QStringLiteral("-上漆"));
    EXPECT_EQ(l[3].goodname2, QStringLiteral("-打磨"));
    // The spaces around the typed text are trimmed.
    EXPECT_EQ(l[3].rem, QStringLiteral("細砂"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l[i].lineNo, i + 1);
    // The product and its steps share one group key, which differs from that of the A1 line.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(l[i].bpkno, l[1].bpkno);
    EXPECT_NE(l[0].bpkno, l[1].bpkno);
    EXPECT_EQ(l[2].okind, QStringLiteral("附"));
    // The steps carry no price, since the product's 450 covers them, but they follow its quantity
    // of 2.
    EXPECT_EQ(l[2].saleprice, Decimal(0));
    EXPECT_EQ(l[2].tradeqty, Decimal(2));
    EXPECT_EQ(l[3].goodno, "");
    // Four lines and four keys: the cancelled dialog used none.
    EXPECT_EQ(screen->order().header().imaxno, 4);
    // 1 x A1 + 2 x W = 3.
    EXPECT_EQ(box("stextbox9"), "3") << "the steps left out of the quantity";
    EXPECT_EQ(box("stextbox8"), "4");
    // 120 + 2 x 450 = 1020, and 10 % of that is 102.
    EXPECT_EQ(box("getkey6"), "1020");
    EXPECT_EQ(box("getkey7"), "102") << "the header's rate";
}

}  // namespace zv::test
