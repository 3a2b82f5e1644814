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

// gtest builds a new fixture object for each test, so the order and the options start fresh every
// time, and what a test switches on in the options does not reach the next one. Within one test
// both are shared by successive touches.
class GoodsTouchTest : public RuntimeTest {
protected:
    // The order matters: the runtime must be up before db() can reach its database, and the tables
    // must exist before rows go in.
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        // The price fields differ from one another, so the price on a line tells which rule
        // produced it: 125 is the list price, 110 the level 3 price, 113 the list price at 90 %.
        addRow("goods", {{"goodno", "A1"},
                         {"goodname", "牛肉麵"},
                         {"gbarcode", "4710001"},
                         {"listprice", 125},
                         {"listprice3", 110},
                         {"discrate", 90},
                         {"cost", 60},
                         {"scost", 55}});
        // Level 3 selects listprice3, and the 80 % is the customer's own discount.
        addRow("ctm", {{"ctmno", "C1"}, {"outside", 3}, {"discrate", 80}});
        // A fixed day keeps the price list and sale stop windows below independent of the day the
        // tests run.
        options.today = QDate(2024, 5, 20);
        // Whole prices make the rounding visible: 112.5 has to become 113.
        options.priceDecimals = 0;
    }
    // Dereferences the runtime's pointer without a check, so it may be called only while the
    // runtime holds a database.
    static db::Database& db() { return *Runtime::instance().database(); }
    // Passes the shared order and options, so a test changes the options between calls and later
    // touches see the lines left by earlier ones. Without a second argument the customer is C1.
    GoodsTouchResult touch(const QString& code, const QString& customer = "C1") {
        return touchGoods(db(), order, code, customer, options);
    }

    Order order{0};
    GoodsTouchOptions options;
};

TEST_F(GoodsTouchTest, PriceModesAndCustomerTerms) {
    // The two price list rows end on either side of the boundary: C1's the day before
    // options.today, C2's on that very day.
    addRow("cgitem", {{"goodno", "A1"}, {"ctmno", "C1"}, {"saleprice", 99}, {"edate", QDate(2024, 5, 19)}});
    addRow("cgitem", {{"goodno", "A1"}, {"ctmno", "C2"}, {"saleprice", 98}, {"edate", QDate(2024, 5, 20)}});
    addRow("ctm", {{"ctmno", "C2"}, {"outside", 0}, {"discrate", 0}});
    struct Case {
        char mode;
        bool levels;
        const char* customer;
        int price;
    } cases[] = {
        {'0', true, "C1", 125},   // standard price
        {'1', true, "C1", 110},   // dealer level 3
        {'1', false, "C1", 125},  // levels switched off
        {'1', true, "", 125},     // no customer
        {'2', false, "C1", 113},  // 125 x 90 % = 112.5, half away from zero
        {'3', true, "C1", 88},    // level 3 price 110 x the customer's 80 %
        {'4', true, "C1", 125},   // price list ended yesterday: the standard price
        {'4', true, "C2", 98},    // price list valid through today
        {'9', true, "C1", 125},   // unknown mode
    };
    for (const Case& c : cases) {
        // A new order for each case puts the line at index 0 and keeps earlier cases out of it.
        order = Order(0);
        options.priceMode = QChar(c.mode);
        options.dealerLevels = c.levels;
        const GoodsTouchResult r = touch("A1", c.customer);
        // Stops the test when no line was added, because the checks below index lines()[0].
        ASSERT_EQ(r.lineIndex, 0) << c.mode;
        EXPECT_EQ(order.lines()[0].saleprice, Decimal(c.price)) << "mode " << c.mode << " customer " << c.customer;
        // With no add-ons in play, saleprice2 carries the same price as saleprice.
        EXPECT_EQ(order.lines()[0].saleprice2, Decimal(c.price));
    }
}

// With today at 20 May, a stop that ends today still blocks and one that starts tomorrow does not
// yet. An empty start date leaves the window open to the past, but an empty end date blocks
// nothing, and neither does a row with gmark 1.
TEST_F(GoodsTouchTest, SaleStopsBlockOnlyInsideTheirDays) {
    struct Case {
        int gmark;
        QDate from, to;
        bool blocks;
    } cases[] = {
        {0, QDate(2024, 5, 1), QDate(2024, 5, 20), true},
        {0, QDate(2024, 5, 21), QDate(2024, 6, 1), false},
        {1, QDate(2024, 5, 1), QDate(2024, 5, 31), false},
        {0, QDate(2024, 5, 1), QDate(), false},
        {0, QDate(), QDate(2024, 5, 20), true},
    };
    for (const Case& c : cases) {
        // Removes the previous case's stop, which would otherwise still apply to A1.
        db().exec("DELETE FROM st.endsales");
        addRow("endsales", {{"goodno", "A1"}, {"gmark", c.gmark}, {"besdate", c.from}, {"eesdate", c.to}});
        order = Order(0);
        const GoodsTouchResult r = touch("A1");
        // A blocked touch must leave the order without a line, so emptiness is compared directly
        // with the expected flag.
        EXPECT_EQ(order.lines().isEmpty(), c.blocks) << c.from.toString().toStdString() << c.to.toString().toStdString();
        if (c.blocks) {
            // Both blocking cases end on 20 May, so the end date can be fixed text. Without a
            // start date the message has nothing before the tilde.
            EXPECT_EQ(r.message.toStdString(), (QStringLiteral("S 此商品目前於") + (c.from.isValid() ? "2024/05/01" : "") +
                                                "~2024/05/20停賣狀態,請選擇其它商品")
                                                   .toStdString());
        }
    }
}

TEST_F(GoodsTouchTest, IdentificationByNumberBarcodeAndCombinedBarcode) {
    addRow("goods", {{"goodno", "A00012"}, {"goodname", "秤重肉"}, {"listprice", 300}});
    // This goods number equals the whole combined barcode used below, so the test also shows that
    // the split reading wins over a plain match when combinedBarcode is on.
    addRow("goods", {{"goodno", "A0001200150X1"}, {"goodname", "長編號"}, {"listprice", 7}});
    // The barcode finds the goods, but the line stores its goods number A1.
    EXPECT_EQ(touch("4710001").lineIndex, 0);
    EXPECT_EQ(order.lines()[0].goodno, "A1");
    EXPECT_EQ(touch("NONE").message, "S 無此貨品,請重新輸入");
    EXPECT_EQ(touch(QString(30, 'A')).message, "S 無此貨品,請重新輸入") << "longer than any goods number or barcode";
    // The two codes that found nothing added no line, so only the barcode touch counts.
    EXPECT_EQ(order.lines().size(), 1);

    options.combinedBarcode = true;
    // Positions count from 1. A0001200150X1 splits into A00012 (1 to 6), 00150 (7 to 11) and X1
    // (12 to 13).
    options.goodsStart = 1, options.goodsLength = 6, options.priceStart = 7, options.priceLength = 5;
    options.remarkStart = 12, options.remarkLength = 2;
    const int i = touch("A0001200150X1").lineIndex;
    EXPECT_EQ(order.lines()[i].goodno, "A00012");
    // The price part 00150 is read as 150 and replaces the list price of 300.
    EXPECT_EQ(order.lines()[i].saleprice, Decimal(150));
    EXPECT_EQ(order.lines()[i].rem, "X1");
    // A code whose goods part finds nothing is an ordinary goods number, without a remark.
    const int j = touch("4710001").lineIndex;
    EXPECT_EQ(order.lines()[j].goodno, "A1");
    EXPECT_EQ(order.lines()[j].rem, "");
    // Three touches added lines and the two misses took no key, so the highest key given is 3.
    EXPECT_EQ(order.header().imaxno, 3);
    EXPECT_EQ(order.lines()[j].pkno, 3);
    EXPECT_EQ(order.lines()[j].bpkno, 0) << "a goods line has no group key";
}

// Accumulation matches on the goods found, not on the code typed: A1 and its barcode 4710001 raise
// the same line to 2, which gives 2 x 125 = 250. With the option off, the same goods starts a
// second line.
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

// The moment tested lies on the promotion's last day, so the date admits every case and the time
// alone decides. From 20:00 to 02:00 neither 21:00 nor 01:00 is inside, because a window whose end
// comes before its start is not carried over midnight.
TEST_F(GoodsTouchTest, PromotionWindowsIncludeBothEndsAndNeverWrapPastMidnight) {
    struct Case {
        int bh, bm, eh, em;
        QTime at;
        bool runs;
    } cases[] = {
        {9, 0, 17, 30, QTime(17, 30), true}, {9, 0, 17, 30, QTime(17, 31), false}, {9, 0, 17, 30, QTime(9, 0), true},
        {9, 0, 17, 30, QTime(8, 59), false}, {20, 0, 2, 0, QTime(21, 0), false},   {20, 0, 2, 0, QTime(1, 0), false},
    };
    for (const Case& c : cases) {
        // promotionRuns works on a plain row map, so the row is built by hand, with the hours and
        // minutes held as Decimal values.
        const QVariantMap row{{"begdate", QDate(2024, 5, 1)},
                              {"enddate", QDate(2024, 5, 20)},
                              {"beghour", QVariant::fromValue(Decimal(c.bh))},
                              {"begmin", QVariant::fromValue(Decimal(c.bm))},
                              {"endhour", QVariant::fromValue(Decimal(c.eh))},
                              {"endmin", QVariant::fromValue(Decimal(c.em))}};
        EXPECT_EQ(promotionRuns(row, QDateTime(QDate(2024, 5, 20), c.at)), c.runs) << c.at.toString().toStdString();
    }
    // Midnight on the 20th is the first moment after the last day, so the end date alone must
    // refuse it.
    const QVariantMap past{
        {"begdate", QDate(2024, 5, 1)}, {"enddate", QDate(2024, 5, 19)}, {"endhour", QVariant::fromValue(Decimal(23))}};
    EXPECT_FALSE(promotionRuns(past, QDateTime(QDate(2024, 5, 20), QTime(0, 0))));
}

TEST_F(GoodsTouchTest, TimedPromotionPricesTheLineOrStopsTheSaleOutsideItsWeekdays) {
    options.timedPromotion = true;
    options.now = QDateTime(QDate(2024, 5, 20), QTime(12, 0));  // a Monday
    // Replaces the only promotion row, valid from 11:00 to 14:00 throughout May. The day flags
    // limit it to marked weekdays; with none marked and day10 at 0 it runs on any day.
    auto promotion = [&](int promprice, int promdis, int day1, int day2, int day10) {
        db().exec("DELETE FROM st.promotion1");
        addRow("promotion1", {{"goodno", "A1"},
                              {"begdate", QDate(2024, 5, 1)},
                              {"enddate", QDate(2024, 5, 31)},
                              {"beghour", 11},
                              {"endhour", 14},
                              {"promprice", promprice},
                              {"promdis", promdis},
                              {"day1", day1},
                              {"day2", day2},
                              {"day10", day10}});
    };
    // A promotion price is taken as it stands, a percentage applies to the list price, and with
    // both at 0 the goods keeps 125 and gets no kind. A weekday that does not match also leaves
    // the normal price instead of refusing the sale.
    struct Case {
        int promprice, promdis, day1, day2, day10;
        int price;
        const char* kind;
    } cases[] = {
        {80, 0, 0, 0, 0, 80, "促"}, {0, 90, 0, 0, 0, 113, "促"},  // 125 x 90 % = 112.5
        {0, 0, 0, 0, 0, 125, ""},   {80, 0, 1, 0, 0, 80, "促"},   // Monday marked
        {80, 0, 0, 1, 0, 125, ""},                                // only Tuesday: no price, no stop
    };
    options.priceDecimals = 0;
    for (const Case& c : cases) {
        promotion(c.promprice, c.promdis, c.day1, c.day2, c.day10);
        order = Order(0);
        const int i = touch("A1").lineIndex;
        ASSERT_EQ(i, 0);
        EXPECT_EQ(order.lines()[0].saleprice, Decimal(c.price)) << c.promprice << "/" << c.promdis;
        EXPECT_EQ(order.lines()[0].saleprice2, Decimal(c.price));
        // The kind 促 appears just where the promotion set the price, so it is empty in both cases
        // that end at 125.
        EXPECT_EQ(order.lines()[0].okind, c.kind);
    }

    // Sold only under the promotion and no weekday marked: every touch is refused.
    promotion(80, 0, 0, 0, 1);
    order = Order(0);
    options.now = QDateTime(QDate(2024, 5, 20), QTime(12, 0));
    EXPECT_EQ(touch("A1").message, "S 此商品為限時促銷");
    // Counts live lines only, so the check holds whether a refused line is removed or merely
    // marked as deleted.
    EXPECT_EQ(order.liveLineCount(), 0);
    EXPECT_EQ(order.total(), Decimal(0));
    // Outside the hours the promotion does not run and the goods sells at its price.
    options.now = QDateTime(QDate(2024, 5, 20), QTime(15, 0));
    // The order is not reset after the refusal, so a total of exactly 125 also shows that the
    // refused touch left no amount behind.
    EXPECT_TRUE(touch("A1").message.isEmpty());
    EXPECT_EQ(order.total(), Decimal(125));
    // A refused touch on a raised line lowers it again and keeps the earlier touch.
    options.accumulate = true;
    options.now = QDateTime(QDate(2024, 5, 20), QTime(12, 0));
    EXPECT_EQ(touch("A1").message, "S 此商品為限時促銷");
    // The line went from 1 to 2 and back to 1, so the piece sold at 15:00 stays on the order.
    EXPECT_EQ(order.quantity(), Decimal(1));
}

TEST_F(GoodsTouchTest, TheScreensCodeBoxAddsTheLineAndShowsTheTotals) {
    OrderScreen screen;
    screen.open();
    // The customer must be in its box before the code is entered, since the touch prices for that
    // customer.
    screen.findChild<QLineEdit*>("fgetkey2")->setText("C1");
    auto* code = screen.findChild<QLineEdit*>("goodscode");
    for (const char* c : {"A1", "A1", "XX"}) {
        code->setText(c);
        // Setting the text does not signal the Return key, so the signal is emitted by hand to
        // start the touch.
        emit code->returnPressed();
    }
    // The text shown lacks the leading "S " that touchGoods puts in its message.
    EXPECT_EQ(lastMessage(), "無此貨品,請重新輸入");
    EXPECT_EQ(screen.order().lines().size(), 2);
    // 2 x 125 = 250; the unknown code XX changes neither the lines nor the total.
    EXPECT_EQ(screen.findChild<QLineEdit*>("getkey6")->text(), "250");
    // The name of the last goods found stays on view after a code that finds nothing.
    EXPECT_EQ(screen.findChild<QLineEdit*>("stextbox1")->text(), "牛肉麵");
    // The code box is emptied even after an unknown code, ready for the next entry.
    EXPECT_EQ(code->text(), "");
}

}  // namespace zv::test
