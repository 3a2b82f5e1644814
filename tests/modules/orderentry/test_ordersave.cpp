// An order taken by touches on the goods buttons of the screen, stored under its
// number and read back; a failed save that keeps the order; the goods buttons'
// display rules; the second screen and the pole display a touch writes.
#include "modules/orderentry/ordersave.h"
#include "modules/orderentry/orderscreen.h"
#include "modules/orderentry/menudata.h"
#include "modules/orderentry/panels.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"
#include "tests/modules/orderentry/finger.h"
#include "tests/modules/orderentry/ptydisplay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QSerialPort>
#include <QTemporaryFile>

namespace zv::test {

using namespace orderentry;

// Drives the order screen with simulated finger touches and checks what reaches the order, the
// database, the second screen and the pole display. A touch lands on a goods button's Shape3, the
// screen turns it into an order line and new totals, and saving writes the order to outp with its
// lines in opitem, from where loadOrder reads it back. The goods rows must exist before the screen
// is opened, because its buttons are filled from them. The tests share one screen, which a test
// may close, destroy or replace.
class OrderSaveTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        addRow("goods", {{"goodno", "A1"}, {"goodname", "牛肉麵"}, {"listprice", 125}, {"cost", 60}});
        addRow("goods", {{"goodno", "B1"}, {"goodname", "紅茶"}, {"listprice", "35.5"}, {"cost", 9}, {"zmark", 1}});
        screen = new OrderScreen;
        screen->open();
    }
    // The screen goes before the base fixture is taken down. If a test has already destroyed it,
    // the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete screen;
        RuntimeTest::TearDown();
    }
    static db::Database& db() { return *Runtime::instance().database(); }
    // A finger on the goods button's touch surface.
    void touch(int n) { fingerOn(screen->goodsButton(n)->Shape3); }
    QString box(const QString& name) const { return screen->box(name)->text(); }

    // A QPointer turns null when the widget is destroyed, so a test can tell a screen that closed
    // and deleted itself from one that stayed.
    QPointer<OrderScreen> screen;
};

TEST_F(OrderSaveTest, AnOrderTakenByTouchesIsStoredUnderItsNumberAndReadBack) {
    screen->box("getkey11")->setText(QStringLiteral("三聯"));
    // Button 1 holds A1 and button 2 holds B1. The second touch on B1 makes a third line here
    // instead of raising the quantity of the second.
    for (int n : {1, 2, 2}) touch(n);
    // 125 + 35.5 + 35.5: each line rounded to whole amounts, tax 5 % of 197.
    EXPECT_EQ(box("getkey6"), "197");
    // 5 % of 197 is 9.85, which rounds to 10 and gives the 207 of the next check.
    EXPECT_EQ(box("getkey7"), "10");
    EXPECT_EQ(box("stextbox3"), "207");
    EXPECT_EQ(box("stextbox8"), "3");
    EXPECT_EQ(box("stextbox1"), QStringLiteral("紅茶"));
    EXPECT_EQ(box("stextbox2"), "3");

    screen->findChild<QPushButton*>("savebtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("點餐單已存檔:T00001"));
    EXPECT_EQ(screen->order().liveLineCount(), 0) << "a new order follows";
    EXPECT_EQ(box("getkey6"), "0");

    // Reading back from the tables shows what was really stored, as the screen has already moved
    // on to an empty order.
    const std::optional<Order> stored = loadOrder(db(), "T00001", 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->header().imaxno, 3);
    EXPECT_EQ(stored->header().amount, Decimal(197));
    EXPECT_EQ(stored->header().tax, Decimal(10));
    ASSERT_EQ(stored->lines().size(), 3);
    EXPECT_EQ(stored->lines()[1].goodno, "B1");
    // The line keeps its exact price of 35.5; only the line amounts that enter the total are
    // rounded, to 36 each.
    EXPECT_EQ(stored->lines()[1].saleprice, Decimal::fromString("35.5"));
    EXPECT_EQ(stored->lines()[2].pkno, 3);
    EXPECT_EQ(stored->total(), Decimal(197));

    // A stored order changed and stored again: the line taken out goes, the new one comes.
    Order again = *stored;
    // Removing index 0 takes out the A1 line with pkno 1 and leaves the two B1 lines with pkno 2
    // and 3.
    again.removeLine(0);
    NewLine n;
    n.goodno = "A1";
    n.goodname = QStringLiteral("牛肉麵");
    n.price = 120;
    again.addGoodsLine(n);
    // Saving an order that already has a number keeps that number and replaces its stored content,
    // so outp still holds one row afterwards.
    ASSERT_TRUE(saveOrder(db(), again).ok);
    EXPECT_EQ(again.header().tradeno, "T00001");
    const std::optional<Order> changed = loadOrder(db(), "T00001", 0);
    ASSERT_EQ(changed->lines().size(), 3);
    // Keys are not used again: the counter stood at 3 when the order was loaded, so the added line
    // gets 4 although pkno 1 is free. The total is 36 + 36 + 120 = 192.
    EXPECT_EQ(changed->lines()[2].pkno, 4);
    EXPECT_EQ(changed->total(), Decimal(192));
    EXPECT_EQ(countRows(db(), "outp", {}), 1);

    // Storing T00001 a second time used up no number, so the next new order on the screen becomes
    // T00002.
    touch(1);
    screen->saveOrder();
    EXPECT_EQ(lastMessage(), QStringLiteral("點餐單已存檔:T00002"));
}

// The screen as a cashier sees it after three touches, under ZV_SCREENSHOT_DIR.
TEST_F(OrderSaveTest, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    for (int n : {1, 2, 2}) touch(n);
    // Several rounds of event processing let pending layout and paint work finish before the
    // picture is taken.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    screen->grab().save(out + "/tsorder.png");
}

TEST_F(OrderSaveTest, AFailedSaveKeepsTheOrderOnScreenAndStoresNothing) {
    touch(1);
    touch(2);
    // Without the table for the lines the save must fail, while outp is still there to show
    // whether a header was left behind.
    db().exec("DROP TABLE st.opitem");
    EXPECT_FALSE(screen->saveOrder());
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("存檔不成功"))) << lastMessage().toStdString();
    EXPECT_EQ(screen->order().liveLineCount(), 2);
    // The order gets no number from a failed save, so it still counts as unsaved.
    EXPECT_EQ(screen->order().header().tradeno, "");
    // 125 plus 35.5 rounded to 36.
    EXPECT_EQ(box("getkey6"), "161");
    EXPECT_EQ(countRows(db(), "outp", {}), 0);
}

// Leaving the screen with an order on it asks first, by every way out: Cancel keeps
// the order on screen, No throws it away, Yes stores it; an empty screen just goes.
TEST_F(OrderSaveTest, LeavingWithAnOrderNotSavedAsksToSaveItByEveryWayOut) {
    // Each way out is a function on the screen, so the same four cases run against all five of
    // them.
    const std::vector<std::pair<const char*, std::function<void(OrderScreen*)>>> ways = {
        {"Esc in the goods code box", [](OrderScreen* s) { QTest::keyClick(s->box("goodscode"), Qt::Key_Escape); }},
        {"Esc on the order lines", [](OrderScreen* s) { QTest::keyClick(s->grid(), Qt::Key_Escape); }},
        {"Ctrl+F4", [](OrderScreen* s) { QTest::keyClick(s->box("goodscode"), Qt::Key_F4, Qt::ControlModifier); }},
        {"the leave button", [](OrderScreen* s) { s->findChild<QPushButton*>("quitbtn")->click(); }},
        {"the close box", [](OrderScreen* s) { s->close(); }},
    };
    struct Case {
        int touches;
        int answer;  // -1: no question expected
        bool stays;
        int storedOrders;
    };
    // With two touches, Cancel keeps the screen and stores nothing, No closes it and stores
    // nothing, and Yes closes it and stores one order. With no touches the screen closes without a
    // question.
    const Case cases[] = {{2, kCancel, true, 0}, {2, kNo, false, 0}, {2, kYes, false, 1}, {0, -1, false, 0}};
    for (const auto& [way, leave] : ways)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ", answer " + std::to_string(c.answer));
            // Both tables are emptied for each case, so the counts below belong to this case
            // alone.
            db().exec("DELETE FROM st.opitem");
            db().exec("DELETE FROM st.outp");
            // Only Cancel leaves the screen alive; after the other cases the pointer is null and a
            // new screen is needed.
            if (!screen) {
                screen = new OrderScreen;
                screen->open();
            }
            for (int n = 1; n <= c.touches; ++n) touch(n);
            // Messages from earlier cases are dropped so that the front entry is the first one
            // this way out brings up.
            ui->shown.clear();
            // An answer is queued only where a question is expected. One left over would show that
            // the question never came.
            if (c.answer >= 0) ui->answer(c.answer);
            leave(screen);
            QApplication::processEvents();
            // Outside a running event loop, processEvents() can leave deleteLater() requests
            // waiting. Sending them explicitly destroys a closed screen now, so that the null
            // check on the pointer means something.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(ui->pendingAnswers(), 0u) << "the question was asked";
            const bool asked = !ui->shown.empty() && ui->shown.front().text.contains(QStringLiteral("尚有資料輸入中未存檔"));
            EXPECT_EQ(asked, c.answer >= 0);
            EXPECT_EQ(bool(screen), c.stays);
            // A screen that stayed must still hold one line per touch. For a screen that is gone
            // the comparison holds trivially.
            EXPECT_EQ(screen ? screen->order().liveLineCount() : c.touches, c.touches);
            EXPECT_EQ(countRows(db(), "outp", {}), c.storedOrders);
            // The touches go to different goods, so a stored order has one opitem row per touch: 1
            // * 2 after Yes, otherwise 0.
            EXPECT_EQ(countRows(db(), "opitem", {}), c.storedOrders * c.touches);
            // The order kept by Cancel is cleared here, otherwise its lines would add to those of
            // the next case.
            if (screen) screen->newOrder();
        }
}

// The goods buttons page through the goods file both ways and stop at its ends; a
// touch on a later page adds the goods shown there, an empty slot adds nothing.
TEST_F(OrderSaveTest, TheGoodsButtonsPageBothWaysAndATouchAddsTheGoodsOnView) {
    // The number is padded to two digits so that text order equals number order: G02 comes before
    // G10.
    for (int g = 1; g <= 40; ++g)
        addRow("goods",
               {{"goodno", QString("G%1").arg(g, 2, 10, QChar('0'))}, {"goodname", QString("品%1").arg(g)}, {"listprice", g}});
    // The screen from SetUp was opened with two goods only, so a new one is opened to show all 42.
    delete screen;
    screen = new OrderScreen;
    screen->open();
    auto* paging = screen->findChild<QWidget*>("thobjctn")->findChild<PagingControl*>();
    ASSERT_TRUE(paging);
    // 42 goods, 19 to a page (the last button stands for the paging): A1, B1, G01 ... G17 first.
    EXPECT_FALSE(paging->isHidden());
    const auto firstShown = [&] { return screen->goodsButton(1)->pgoodno; };
    // Page 1 starts with A1, page 2 with G18 and page 3 with G37. Back on the first page and next
    // on the last leave the view as it is, and the steps end on page 3.
    const struct {
        QPushButton* press;
        QString first;
    } steps[] = {{paging->backbtn, "A1"},  {paging->nextbtn, "G18"}, {paging->nextbtn, "G37"},
                 {paging->nextbtn, "G37"}, {paging->backbtn, "G18"}, {paging->nextbtn, "G37"}};
    for (const auto& s : steps) {
        s.press->click();
        EXPECT_EQ(firstShown(), s.first);
    }
    // The last page holds the remaining 42 - 38 = 4 goods, G37 to G40, so button 5 is the first
    // empty slot.
    EXPECT_EQ(screen->goodsButton(4)->pgoodno, "G40");
    EXPECT_EQ(screen->goodsButton(5)->pgoodno, "");
    touch(2);
    touch(5);
    ASSERT_EQ(screen->order().liveLineCount(), 1) << "an empty slot adds no line";
    EXPECT_EQ(screen->order().lines()[0].goodno, "G38");
    // Button 2 of this page is G38, whose list price is 38.
    EXPECT_EQ(box("getkey6"), "38");
}

TEST_F(OrderSaveTest, GoodsButtonsShowPictureNamePriceAndEmptySlotsByTheirRules) {
    QTemporaryFile picture(QDir::tempPath() + "/XXXXXX.png");
    ASSERT_TRUE(picture.open());
    // A real image is written so that one path loads, against "/no/such.png" for a missing file.
    QImage(4, 4, QImage::Format_RGB32).save(&picture, "PNG");
    struct Case {
        const char* goodno;
        // These two are the arguments of refresh(): whether pictures and whether prices are to be
        // shown. The second row of flags below is the visibility expected from them.
        bool pic, pri;
        int price;
        bool path;
        bool image, label, pricePanel, priceBox, nameBox;
    } cases[] = {
        {"A1", false, true, 125, false, false, true, true, true, false},
        {"A1", false, true, 0, false, false, true, true, false, false},  // price 0: the panel without the box
        {"A1", true, false, 125, true, true, false, false, false, true},
        {"A1", true, true, 125, false, false, false, true, true, true},   // no picture file: the name box still shows
        {" ", true, true, 125, true, false, false, false, false, false},  // an empty slot shows nothing
    };
    GoodsButton* b = screen->goodsButton(1);
    for (const Case& c : cases) {
        // The fields are set directly and refresh() is called by hand, so each case tests the
        // display rules without the goods file.
        b->pgoodno = c.goodno;
        b->pgoodname = QStringLiteral("牛肉麵");
        b->pprice = c.price;
        b->ppath = c.path ? picture.fileName() : "/no/such.png";
        b->refresh(c.pic, c.pri);
        SCOPED_TRACE(std::string(c.goodno) + (c.pic ? " picture" : " text"));
        EXPECT_EQ(!b->Image1->isHidden(), c.image);
        EXPECT_EQ(!b->Slabel1->isHidden(), c.label);
        EXPECT_EQ(!b->Shape1->isHidden(), c.pricePanel);
        EXPECT_EQ(!b->Stextbox1->isHidden(), c.priceBox);
        EXPECT_EQ(!b->Stextbox2->isHidden(), c.nameBox);
        EXPECT_EQ(b->pshowname, c.pic);
    }
    // The price is written with two decimals, and the text stays in the box even though the last
    // case hides it.
    EXPECT_EQ(b->Stextbox1->text(), "125.00");
    // A host that shows the touched goods' photo: the goods' own, else the company's.
    screen->nPshowipicx = 1;
    // Only A1 gets a photo path; B1 has none and so falls back to the company picture.
    db().exec("UPDATE st.goods SET photopath = ? WHERE goodno = 'A1'", {picture.fileName()});
    screen->goodsCodeTouch("A1");
    EXPECT_EQ(screen->findChild<QLabel*>("image3")->property("photo").toString(), picture.fileName());
    screen->goodsCodeTouch("B1");
    EXPECT_EQ(screen->findChild<QLabel*>("image3")->property("photo").toString(), "emplogo.bmp");
    // Button 1 still carries the blank goods number of the last case. The count is taken here,
    // after the two goodsCodeTouch() calls, so that it measures this touch alone.
    const int lines = screen->order().liveLineCount();
    touch(1);
    EXPECT_EQ(screen->order().liveLineCount(), lines) << "a touch on an empty slot does nothing";
}

TEST_F(OrderSaveTest, ATouchWritesTheSecondScreenAndThePoleDisplay) {
    setmark("6", 208, 1, "1");
    setmark("6", 308, 1, "1");
    setmark("9", 393, 1, "1");
    setmark("3", 91, 1, "2");
    setmark("6", 380, 1, "0");
    setmark("6", 381, 1, "0");
    PtyDisplay display;
    ASSERT_FALSE(display.device.isEmpty());
    screen->pdispdevice = display.device;
    // With the marks set above, the second touch on the same goods raises the quantity of the
    // first line to 2, where the save test gets separate lines.
    touch(1);
    touch(1);
    const QVector<Row> lines = readRows(db(), "scr2_datai", {}, {});
    ASSERT_EQ(lines.size(), 2) << "the raised line is written again";
    EXPECT_EQ(lines[0].value("pkno"), lines[1].value("pkno"));
    EXPECT_EQ(lines[1].value("tradeqty").value<Decimal>(), Decimal(2));
    // The summary table keeps a single row showing the latest state, while scr2_datai gains a row
    // per touch. Its itemcount is 1 because it counts lines, not pieces.
    const QVector<Row> summary = readRows(db(), "scr2_data", {}, {});
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0].value("scr_line1").toString(), QStringLiteral("牛肉麵"));
    EXPECT_EQ(summary[0].value("scr_line2").toString(), "2 X 125.00=250");
    EXPECT_EQ(summary[0].value("itemcount").toInt(), 1);
    EXPECT_EQ(summary[0].value("tamount").value<Decimal>(), Decimal(250));

    const QByteArray sent = display.received();
    // Both rows come to 30 bytes in CP950, where a Chinese character takes two: 6 + 10 + 14 for
    // the goods row and 5 + 22 + 3 for the subtotal row. Other padding would shift the columns on
    // the display.
    const QByteArray second = text::toCp950(QStringLiteral("牛肉麵") + QString(10, ' ') + "X    2     250" +
                                            QStringLiteral("小計:") + QString(22, ' ') + "250");
    EXPECT_TRUE(sent.endsWith("\x0c" + second)) << "each touch clears the display and writes its rows";
    EXPECT_EQ(sent.count('\x0c'), 2);
    // The port is not held open between touches.
    EXPECT_FALSE(screen->zvmscom()->isOpen());
}

}  // namespace zv::test
