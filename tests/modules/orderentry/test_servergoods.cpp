// The server goods button against a real server (the private PostgreSQL cluster of
// tools/pgserver.sh): its masters, prices, assembled products and tax marks read from
// the st_ tables, and a server that cannot answer.
#include "modules/orderentry/catalogue.h"
#include "modules/orderentry/options.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"
#include "tests/support/testserver.h"
#include "tests/modules/orderentry/serverfixture.h"
#include "tests/modules/orderentry/finger.h"

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlQuery>

namespace zv::test {

using namespace orderentry;

// Touches goods, menu, catalogue and option buttons and compares the resulting order lines, text
// boxes and last message with rows the tests put on the server. SetUp creates and fills the goods
// tables and opens a screen in server data mode; the menu, catalogue and option tests add the
// tables they need. Failures are made by dropping a table, so the connection stays up and just the
// reads of that table fail. Drops and setmark values last for the rest of a test, so the order of
// the steps matters.
class ServerGoodsTest : public OrderEntryServerTest {
protected:
    void SetUp() override {
        OrderEntryServerTest::SetUp();
        // The base fixture can skip or fail its own set-up; going on would run SQL without a
        // usable server. The screen pointer then stays null, which TearDown's delete accepts.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(
            "CREATE TABLE st_goods (goodno varchar(20), goodname varchar(40), gbarcode varchar(25), listprice numeric(14,4),"
            " listprice1 numeric(14,4), listprice2 numeric(14,4), listprice3 numeric(14,4), listprice4 numeric(14,4),"
            " listprice5 numeric(14,4), discrate numeric(10,4), cost numeric(14,4), scost numeric(14,4), cobmk numeric(1),"
            " stax numeric(14,4), photopath varchar(50), notaxmk numeric(1), staxmk numeric(1), shmark numeric(1),"
            " zmark numeric(1))");
        exec("CREATE TABLE st_ctm (ctmno varchar(10), outside numeric(1), discrate numeric(10,4))");
        exec("CREATE TABLE st_endsales (goodno varchar(20), gmark numeric(1), besdate date, eesdate date)");
        exec("CREATE TABLE st_cgitem (goodno varchar(20), ctmno varchar(10), saleprice numeric(14,4), edate date)");
        exec("CREATE TABLE st_bom (prodno varchar(20))");
        exec("CREATE TABLE st_bitem (prodno varchar(20), goodno varchar(20), bomqty numeric(13,4), line_no numeric(5))");
        // Goods A1 has a different figure for each way of pricing: 100 as list price, 90 as level
        // 3 price, and 80 through its discrate of 80. A test that picks the wrong one therefore
        // sees a wrong amount. The other price levels stay null.
        exec(
            "INSERT INTO st_goods (goodno, goodname, gbarcode, listprice, listprice3, discrate, cost, scost, cobmk) "
            "VALUES ('A1', '便當', '4711', 100, 90, 80, 40, 35, 1)");
        exec("INSERT INTO st_goods (goodno, goodname, listprice, cost, zmark) VALUES ('P1', '排骨', 0, 12, 1)");
        // The component with line_no 2 is inserted first, so the expected order can't come from
        // insertion order. NONE has no row in st_goods on purpose. st_bom stays empty, so A1 is
        // not expanded until a test adds its row there.
        exec("INSERT INTO st_bitem VALUES ('A1', 'P1', 2, 2), ('A1', 'NONE', 1, 1)");
        exec("INSERT INTO st_ctm VALUES ('C3', 3, 0), ('C7', 7, 50)");
        // With no last day this stop must not block A1, and it is present in every test that
        // touches A1, not just in the one about sale stops.
        exec("INSERT INTO st_endsales VALUES ('A1', 0, '2024-05-01', NULL)");
        OrderScreen::Sizes sizes;
        sizes.goodsClass = GoodsButtonClass::thobjs;
        screen = new OrderScreen(sizes);
        screen->open();
        screen->psqlquery = true;
        // A fixed day after the stop's first day, 2024-05-01, and before the 2024-05-31 that a
        // later test sets as its last day. Without it the outcome would depend on the day the
        // tests run.
        env().set("_xtoday", QDate(2024, 5, 20));
    }
    // The screen goes before the base fixture is torn down. A test that replaces the screen has to
    // delete the old one itself, as this frees just the one the pointer holds at the end.
    void TearDown() override {
        delete screen;
        OrderEntryServerTest::TearDown();
    }
    // Puts the code on the first goods button and presses its Shape3 with a simulated finger, so
    // the button's own click handling runs. The code may be a goods number or a barcode: both "A1"
    // and "4711" lead to goods A1.
    void touch(const QString& code) {
        screen->goodsButton(1)->pgoodno = code;
        fingerOn(screen->goodsButton(1)->Shape3);
    }
    QString box(const QString& name) const { return screen->box(name)->text(); }

    OrderScreen* screen = nullptr;
};

TEST_F(ServerGoodsTest, PricesByTheServersMastersWithStoredLineAmounts) {
    struct Case {
        char mode;
        const char* customer;
        // Customer C3 has outside 3, which picks listprice3, hence 90 in mode 1. C7 has outside 7,
        // beyond the five price levels, and falls back to the list price of 100; its own discrate
        // of 50 does not show in any expected price.
        const char* price;
    } cases[] = {{'0', "C3", "100"}, {'1', "C3", "90"},  {'1', "C7", "100"},
                 {'2', "C7", "100"}, {'3', "C7", "100"}, {'2', "", "80"}};
    for (const Case& c : cases) {
        screen->newOrder();
        setmark("4", 79, 1, QString(QChar(c.mode)));
        screen->box("fgetkey2")->setText(c.customer);
        touch("4711");
        ASSERT_FALSE(screen->order().lines().isEmpty()) << lastMessage().toStdString();
        EXPECT_EQ(screen->order().lines()[0].saleprice, Decimal::fromString(c.price)) << c.mode << " " << c.customer;
        // The touch sells one unit, so the stored line amount equals the unit price.
        EXPECT_EQ(screen->order().lines()[0].gamount, Decimal::fromString(c.price));
    }
}

TEST_F(ServerGoodsTest, EveryTouchAppendsALineAndAnAssembledProductIsExpanded) {
    // The component rows in st_bitem are already there; the missing st_bom row alone keeps this
    // touch to a single line.
    touch("A1");
    ASSERT_EQ(screen->order().lines().size(), 1) << "no bom row: the goods line alone";
    exec("INSERT INTO st_bom VALUES ('A1')");
    // SetUp left notaxmk null. It is set to 0 here, together with the mark and the 三聯 entry below,
    // for the amount checked in getkey7.
    exec("UPDATE st_goods SET notaxmk = 0");
    setmark("3", 386, 1, "!");
    screen->box("getkey11")->setText(QStringLiteral("三聯"));
    touch("A1");
    const QVector<OrderLine>& l = screen->order().lines();
    // The first touch gave one line, the second a new goods line plus two components. The goods
    // lines are not merged into one of quantity 2, which is why l[1] below still has quantity 1.
    ASSERT_EQ(l.size(), 4) << "two lines of quantity 1 and the two components";
    EXPECT_EQ(l[1].tradeqty, Decimal(1));
    // NONE comes first with line_no 1, and gets its line although st_goods has no such goods.
    EXPECT_EQ(l[2].goodno, "NONE") << "in line_no order";
    EXPECT_EQ(l[3].goodno, "P1");
    // One assembled product times its bomqty of 2.
    EXPECT_EQ(l[3].tradeqty, Decimal(2));
    EXPECT_EQ(l[3].cost, Decimal(12));
    EXPECT_EQ(l[3].gamount, Decimal(0));
    EXPECT_EQ(l[3].prodno, "") << "server components carry no product";
    // Component lines take keys too, so the counter stands at 4 after two touches.
    EXPECT_EQ(screen->order().header().imaxno, 4);
    // Two goods lines of 100 each; the components have amount 0 and add nothing. The 10 in getkey7
    // is 5 percent of this 200.
    EXPECT_EQ(box("getkey6"), "200");
    EXPECT_EQ(box("getkey7"), "10");
    // The box keeps the name of the product touched, not that of the component appended last.
    EXPECT_EQ(box("stextbox1"), QStringLiteral("便當"));
}

TEST_F(ServerGoodsTest, SaleStopsGoodsNotFoundAndAServerThatCannotAnswer) {
    // The stop now runs from the 1st to the 31st, and the fixed day, the 20th, lies inside it.
    exec("UPDATE st_endsales SET eesdate = '2024-05-31'");
    touch("A1");
    EXPECT_EQ(lastMessage(), QStringLiteral("此商品目前於2024/05/01~2024/05/31停賣狀態,請選擇其它商品"));
    exec("UPDATE st_endsales SET eesdate = NULL");
    touch("A1");
    ASSERT_EQ(screen->order().lines().size(), 1) << "a stop without a last day never blocks";

    // NONE is known as a component in st_bitem but not as goods in st_goods, and the lookup needs
    // the latter.
    touch("NONE");
    EXPECT_EQ(lastMessage(), QStringLiteral("無此貨品,請重新輸入"));
    EXPECT_EQ(box("stextbox1"), "") << "no line of the touch: the line boxes are blank";
    // The failed touch blanks the line boxes but leaves the order total from the earlier sale.
    EXPECT_EQ(box("getkey6"), "100");

    exec("DROP TABLE st_ctm");
    touch("A1");
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_EQ(screen->order().lines().size(), 1) << "the order is unchanged";
}

// The local goods button in server data mode reads its customer and goods from the
// server (the local goods master holds none of them), and stops at a failed read.
TEST_F(ServerGoodsTest, TheLocalButtonInServerModeReadsTheServersMasters) {
    // SetUp's screen was built with the other goods button class, and the class is given at
    // construction, so the screen has to be replaced. TearDown then deletes the new one.
    delete screen;
    OrderScreen::Sizes sizes;
    sizes.goodsClass = GoodsButtonClass::thobjp;
    screen = new OrderScreen(sizes);
    screen->open();
    screen->psqlquery = true;
    setmark("6", 32, 1, "1");  // dealer prices
    screen->box("fgetkey2")->setText("C3");
    touch("4711");
    ASSERT_EQ(screen->order().lines().size(), 1) << lastMessage().toStdString();
    EXPECT_EQ(screen->order().lines()[0].goodno, "A1") << "found by its barcode";
    // C3's outside of 3 leads to listprice3, so this also shows that the customer came from
    // st_ctm.
    EXPECT_EQ(screen->order().lines()[0].saleprice, Decimal(90)) << "the level 3 price";
    EXPECT_EQ(box("stextbox1"), QStringLiteral("便當")) << "the name from the server";

    exec("DROP TABLE st_ctm");
    touch("A1");
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_EQ(screen->order().lines().size(), 1) << "the order is unchanged";
}

// The menu panels and the menu goods button in server data mode: menus, categories,
// goods rows and master prices from the server; a server that cannot answer ends the
// click with the message of the read that failed and leaves the order as it was.
TEST_F(ServerGoodsTest, TheMenuButtonsReadTheServersMenusAndStopWhenItCannotAnswer) {
    exec("CREATE TABLE ts_tsmmk (tsmno varchar(10), pkno numeric(5), line_no numeric(5), mkdname varchar(20))");
    exec(
        "CREATE TABLE ts_tsmmg (tsmno varchar(10), kpkno numeric(5), pkno numeric(5), line_no numeric(5),"
        " goodno varchar(20), goodname2 varchar(40), listprice numeric(14,4), cost numeric(14,4), stopmark numeric(1))");
    exec("INSERT INTO ts_tsmmk VALUES ('M1', 1, 1, '主餐')");
    // The first row has price 0, so the price must come from the goods master, while its cost of
    // 30 differs from the master's 40 to show which of the two is used. The second row has a price
    // of its own but carries the stop mark.
    exec("INSERT INTO ts_tsmmg VALUES ('M1', 1, 1, 1, 'A1', '便當', 0, 30, 0), ('M1', 1, 2, 2, 'P1', '排骨', 50, 10, 1)");
    PanelButton* menu = screen->panel("menuctn")->button(1);
    menu->ptsmenuno = "M1";
    // One tap fills both the category panel and the goods panel, the latter with the goods of
    // category 1, so the goods buttons can be read right after it.
    screen->menuTap(menu);
    EXPECT_EQ(screen->panel("kindctn")->button(1)->caption(), QStringLiteral("主餐"));
    PanelButton* lunch = screen->panel("goodctn")->button(1);
    PanelButton* stopped = screen->panel("goodctn")->button(2);
    EXPECT_EQ(lunch->pgoodno, "A1");
    EXPECT_EQ(lunch->pprice, Decimal(100)) << "the server master's list price";
    screen->goodsTap(lunch);
    ASSERT_EQ(screen->order().lines().size(), 1) << lastMessage().toStdString();
    EXPECT_EQ(screen->order().lines()[0].saleprice, Decimal(100));
    EXPECT_EQ(screen->order().lines()[0].cost, Decimal(30)) << "the server menu row's cost";
    screen->goodsTap(stopped);
    EXPECT_EQ(lastMessage(), QStringLiteral("此商品已停售")) << "the stop mark of the server's row";

    struct Case {
        const char* drop;
        const char* message;
    };
    // The timed promotions are read after the main line is added: their failure takes
    // the line and the raised counters back.
    setmark("8", 362, 1, "1");
    // Taken after the one successful sale, so that the failed tap can be shown to give back the
    // keys it used.
    const int keys = screen->order().header().imaxno;
    screen->goodsTap(lunch);
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_EQ(screen->order().lines().size(), 1);
    EXPECT_EQ(screen->order().header().imaxno, keys);
    // Switched off again so that the failures below come from the dropped tables and not from the
    // promotions.
    setmark("8", 362, 1, "0");
    // The drops add up: st_goods is still missing when ts_tsmmg goes. The second case nevertheless
    // expects the wording that belongs to ts_tsmmg, so the failure of the menu row is reported
    // ahead of that of the goods master.
    for (const Case& c : {Case{"st_goods", "無法建立通道,請重新進入系統"}, Case{"ts_tsmmg", "通道無法建立,請重新進入系統"}}) {
        exec(QString("DROP TABLE ") + c.drop);
        screen->goodsTap(lunch);
        EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message)) << c.drop;
        EXPECT_EQ(screen->order().lines().size(), 1) << c.drop;
    }
    // The category table ts_tsmmk still exists, so the tap fails at a later read, with the first
    // of the two wordings.
    screen->menuTap(menu);
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
}

// The catalogue in server data mode: its items and tastes from the server; a read that
// fails ends the click and changes nothing.
TEST_F(ServerGoodsTest, TheCatalogueReadsTheServersItemsAndTastes) {
    exec("CREATE TABLE ts_tsmenu (tsmno varchar(10), tsmname varchar(20), showmk numeric(1))");
    exec("CREATE TABLE ts_tsmenui (tsmno varchar(10), pkno numeric(5), goodname varchar(40), saleprice numeric(14,4))");
    exec("CREATE TABLE ts_taste (tasteno varchar(10), taname varchar(20), taprice numeric(14,4))");
    exec("INSERT INTO ts_tsmenu VALUES ('C1', '飲料', 1)");
    exec("INSERT INTO ts_tsmenui VALUES ('C1', 1, '咖啡', 60)");
    exec("INSERT INTO ts_taste VALUES ('T1', '少冰', 5)");
    CatalogueScreen catalogue({3, 3, 3});
    catalogue.open();
    catalogue.psqlquery = true;
    PanelButton* kind = catalogue.panel("kindctn")->button(1);
    // The menu number is put on the button by hand, so the click loads the items of C1 whatever
    // the button held before.
    kind->ptsmenuno = "C1";
    kind->click();
    PanelButton* coffee = catalogue.panel("goodctn")->button(1);
    EXPECT_EQ(coffee->pgoodname, QStringLiteral("咖啡"));
    coffee->click();
    ASSERT_EQ(catalogue.order().lines().size(), 1) << lastMessage().toStdString();
    EXPECT_EQ(catalogue.order().lines()[0].saleprice, Decimal(60));
    // Turning this panel's page brings up the tastes, so the taste button is fetched after the
    // click.
    catalogue.panel("menuctn")->point1->nextbtn->click();
    auto* lessIce = catalogue.panel("menuctn")->buttonAs<TasteButton>(1);
    EXPECT_EQ(lessIce->ptasteno, "T1");
    lessIce->click();
    EXPECT_EQ(catalogue.order().lines()[0].rem, QStringLiteral("少冰"));
    // The taste's 5 is added to the item's 60 on the existing line; no line of its own is made.
    EXPECT_EQ(catalogue.order().lines()[0].saleprice, Decimal(65));

    exec("DROP TABLE ts_tsmenui");
    // The button still shows the item loaded earlier, but its click reads the item from the server
    // again, and that is where it stops.
    coffee->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_EQ(catalogue.order().lines().size(), 1) << "nothing is added";
}

// The option dialog in server data mode: a page turn the server cannot answer ends with
// the channel message and leaves the page on view as it was.
TEST_F(ServerGoodsTest, AnOptionPageTurnTheServerCannotAnswerKeepsThePageOnView) {
    for (const char* t : {"tsmmgs", "tsmmgt", "tstst", "tststm"}) createTwin(t);
    // Seven groups and twelve items are more than one page of either panel holds, which gives both
    // a second page to turn to. Just G1 gets items, as it is the group on view when the dialog
    // opens.
    for (int g = 1; g <= 7; ++g) {
        exec(QString("INSERT INTO ts_tsmmgt (tsmno, kpkno, gpkno, line_no, gtstno) VALUES ('M1', 1, 1, %1, 'G%1')").arg(g));
        exec(QString("INSERT INTO ts_tstst (gtstno, gtstname) VALUES ('G%1', '口味%1')").arg(g));
    }
    for (int i = 1; i <= 12; ++i)
        exec(QString("INSERT INTO ts_tststm (gtstno, line_no, pkno, tstname) VALUES ('G1', %1, %1, '選項%1')").arg(i));
    // The dialog's key M1, 1, 1 matches tsmno, kpkno and gpkno of the group rows above, and the
    // true in its TableSource selects the server.
    Selection chosen;
    OptionDialog d(TableSource{*Runtime::instance().database(), true}, OptionDialog::SizesAndSeasonings, {"M1", 1, 1, "0"},
                   chosen, {});
    Panel* items = d.panel("menuctnoi");
    Panel* groups = d.panel("menuctno");
    ASSERT_EQ(items->button(1)->caption(), QStringLiteral("選項1"));
    ASSERT_EQ(groups->button(5)->caption(), QStringLiteral("口味5"));
    ASSERT_EQ(d.ptsmpageoi, 2) << "two pages of items";
    ASSERT_EQ(d.ptsmpageo, 2) << "two pages of groups";
    struct Case {
        const char* drop;
        Panel* panel;
        // A pointer into the dialog, so the check after the click reads the current page and not
        // the value from when the table of cases was built.
        int* page;  // the page on view
        const char* shown;
    } cases[] = {{"ts_tststm", items, &d.ptsmpageoin, "選項1"}, {"ts_tstst", groups, &d.ptsmpageon, "口味1"}};
    // Items are tried first, and their table stays dropped during the groups' turn.
    for (const Case& c : cases) {
        exec(QString("DROP TABLE ") + c.drop);
        c.panel->point1->nextbtn->click();
        EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統")) << c.drop;
        // The page number must stay at 1 when the read fails; otherwise it would no longer match
        // the captions still on view.
        EXPECT_EQ(*c.page, 1) << c.drop;
        EXPECT_EQ(c.panel->button(1)->caption(), QString::fromUtf8(c.shown)) << c.drop;
        EXPECT_FALSE(c.panel->point1->isHidden()) << c.drop << ": the pages can still be turned";
    }
}

}  // namespace zv::test
