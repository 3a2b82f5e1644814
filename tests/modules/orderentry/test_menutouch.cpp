// What the order screen shows after a touch on a menu goods button: the item's boxes,
// the tax at its rate, an item refused by its promotions, the quantity keypad, and
// the pole display or the second screen.
#include "modules/orderentry/menudata.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/modules/orderentry/ptydisplay.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableView>

namespace zv::test {

using namespace orderentry;

class MenuTouchTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        addRow("goods", {{"goodno", "G1"}, {"goodname", "牛排"}, {"listprice", 300}, {"cost", 120}, {"scost", 100}});
        addRow("tsmmg", {{"tsmno", "M1"},
                         {"kpkno", 1},
                         {"pkno", 1},
                         {"line_no", 1},
                         {"goodno", "G1"},
                         {"goodname2", "牛排"},
                         {"cost", 130},
                         {"notdis", 1}});
        addRow("ctm", {{"ctmno", "C9"}, {"discrate", 90}});
        addRow("ctm", {{"ctmno", "C0"}, {"discrate", 0}});
    }
    void TearDown() override {
        delete screen;
        RuntimeTest::TearDown();
    }
    static db::Database& db() { return *Runtime::instance().database(); }

    // The first goods button of the screen, showing the steak of menu M1.
    PanelButton* steakButton() {
        PanelButton* b = screen->panel("goodctn")->button(1);
        b->pgoodno = "G1";
        b->pgoodname = "牛排";
        b->pprice = 100;
        b->ptsmenuno = "M1";
        b->ptskno = 1;
        b->ptsgno = 1;
        return b;
    }

    OrderScreen* screen = nullptr;
};

TEST_F(MenuTouchTest, TheScreenShowsTheItemTheTaxTheKeypadAndARefusal) {
    screen = new OrderScreen;
    screen->open();
    PanelButton* b = steakButton();
    screen->box("getkey11")->setText(QStringLiteral("三聯"));
    screen->order().header().taxrate = 10;
    screen->goodsTap(b);
    EXPECT_EQ(screen->box("getkey7")->text(), "5") << "5 % unless the header's rate is chosen";
    setmark("4", 235, 1, "!");
    screen->goodsTap(b);
    EXPECT_EQ(screen->box("getkey6")->text(), "200");
    EXPECT_EQ(screen->box("getkey7")->text(), "20");
    EXPECT_EQ(screen->box("stextbox3")->text(), "220");
    EXPECT_EQ(screen->box("stextbox5")->text(), "2");

    // An item sold only inside a window that is past: refused, its line taken out, the
    // counters raised, the totals worked out again and the item's boxes kept.
    setmark("8", 362, 1, "1");
    addRow("promotion3", {{"tsmno", "M1"}, {"gpkno", 1}, {"begdate", QDate(2000, 1, 1)}, {"enddate", QDate(2000, 1, 2)}});
    screen->box("stextbox1")->setText("kept");
    screen->goodsTap(b);
    EXPECT_EQ(lastMessage(), QStringLiteral("此商品為限時銷售"));
    EXPECT_EQ(screen->order().liveLineCount(), 2);
    EXPECT_EQ(screen->order().header().imaxno, 3) << "the counters stay raised";
    EXPECT_EQ(screen->box("stextbox8")->text(), "2");
    EXPECT_EQ(screen->box("stextbox1")->text(), "kept");
    EXPECT_EQ(screen->box("getkey6")->text(), "200");
    db().exec("DELETE FROM st.promotion3");

    db().exec("UPDATE st.tsmmg SET kbmark = 1");
    int keypads = 0;
    ui->onEveryDialog("tqtyedit", [&](QDialog&) {
        ++keypads;
        return int(QDialog::Rejected);
    });
    screen->goodsTap(b);
    EXPECT_EQ(keypads, 1);
    EXPECT_EQ(screen->grid()->currentIndex().row(), 2);
    env().set("_xMobilemark", 1);
    screen->goodsTap(b);
    EXPECT_EQ(keypads, 1) << "the mobile variant opens no keypad";
    env().set("_xMobilemark", 0);
}

// After each touch the grid holds the focus on the new line, in the column the clerk
// was in, and never on a row past the last.
TEST_F(MenuTouchTest, TheGridStaysOnTheNewLineInTheClerksColumn) {
    screen = new OrderScreen;
    screen->open();
    PanelButton* b = steakButton();
    screen->goodsTap(b);
    EXPECT_EQ(screen->grid()->currentIndex().row(), 0);
    EXPECT_EQ(screen->grid()->currentIndex().column(), int(OrderModel::Name));
    screen->grid()->setCurrentIndex(screen->grid()->model()->index(0, OrderModel::Qty));
    screen->goodsTap(b);
    screen->goodsTap(b);
    const QModelIndex at = screen->grid()->currentIndex();
    EXPECT_EQ(at.row(), 2) << "the last line, not one below it";
    EXPECT_EQ(at.row(), screen->grid()->model()->rowCount() - 1);
    EXPECT_EQ(at.column(), int(OrderModel::Qty));
}

TEST_F(MenuTouchTest, ThePoleDisplayOrTheSecondScreenAfterEveryTouch) {
    screen = new OrderScreen;
    screen->open();
    PtyDisplay display;
    ASSERT_FALSE(display.device.isEmpty());
    screen->pdispdevice = display.device;
    PanelButton* b = steakButton();
    setmark("3", 91, 1, "1");
    setmark("7", 367, 1, "1");
    setmark("8", 396, 1, "0");
    screen->goodsTap(b);
    const QByteArray sent = display.received();
    ASSERT_EQ(sent.size(), 91);
    EXPECT_EQ(sent.mid(1, 30), text::toCp950(QStringLiteral("牛排") + QString(13, QChar(0x3000))));
    setmark("3", 91, 1, "2");
    screen->goodsTap(b);
    EXPECT_TRUE(display.received().isEmpty()) << "the second screen instead of the pole display";
    const QVector<Row> rows = readRows(db(), "scr2_data", {}, {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("scr_line2").toString(), "1 X 100.00=100");
    EXPECT_EQ(rows[0].value("itemcount").toInt(), 2);
}

}  // namespace zv::test
