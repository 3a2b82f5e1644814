// The touch order-entry screen through its buttons: menus, categories and goods
// filling the panels, page turns, goods touches adding lines, and the totals.
#include "modules/orderentry/menudata.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// Checks the touch order screen from the menu tables through to the order lines: a menu tap fills
// the category and goods panels, a goods tap adds a line, and the boxes show the totals. Tests
// insert their rows first and then open a screen with chosen panel sizes, so that a few rows are
// enough to need several pages. Two plain tests cover the page count and the server table names.
// PrintTo makes GoogleTest print a QString as readable text in failures; it stands in the global
// namespace because that is where QString is declared and where argument-dependent lookup
// searches.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

using orderentry::OrderScreen;
using orderentry::Panel;

class OrderScreenTest : public RuntimeTest {
protected:
    // No screen is made here, because each test first inserts its menu and goods and picks its own
    // panel sizes.
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(*Runtime::instance().database());
    }
    void TearDown() override {
        delete screen;
        RuntimeTest::TearDown();
    }
    static void insert(const QString& table, const QVariantMap& values) { addRow(table, values); }
    // A menu M1 with categories and goods; goods of category 1 numbered 1..goodsCount.
    void menu(int categories, int goodsCount) {
        insert("tsmenu", {{"tsmno", "M1"}, {"tsmname", "午餐"}});
        insert("tsmenu", {{"tsmno", "M2"}, {"tsmname", "飲料"}});
        // The key pkno is ten times the position line_no, so a test can tell which of the two the
        // screen uses: the first category has key 10, the second 20.
        for (int k = 1; k <= categories; ++k)
            insert("tsmmk", {{"tsmno", "M1"}, {"pkno", k * 10}, {"line_no", k}, {"mkdname", QString("類%1").arg(k)}});
        // All goods belong to category key 10, which leaves any second category empty.
        for (int g = 1; g <= goodsCount; ++g)
            insert("tsmmg", {{"tsmno", "M1"},
                             {"kpkno", 10},
                             {"pkno", g},
                             {"line_no", g},
                             {"goodno", QString("G%1").arg(g)},
                             {"goodname2", QString("品%1").arg(g)},
                             {"listprice", "35.5"},
                             {"cost", 12}});
    }
    // The pointer is overwritten, so a test that opens a second screen must delete the first one
    // beforehand.
    OrderScreen* open(OrderScreen::Sizes sizes) {
        screen = new OrderScreen(sizes);
        screen->open();
        QApplication::processEvents();
        return screen;
    }
    QStringList captions(const QString& panel) const {
        QStringList out;
        Panel* p = screen->panel(panel);
        // Buttons are numbered from 1. isHidden() reports whether the button itself was hidden,
        // whatever the state of its parents.
        for (int i = 1; i <= p->count(); ++i)
            if (!p->button(i)->isHidden()) out << p->button(i)->caption();
        return out;
    }
    QString box(const QString& name) const { return screen->findChild<QLineEdit*>(name)->text(); }

    OrderScreen* screen = nullptr;
};

TEST_F(OrderScreenTest, MenuTapFillsCategoriesAndGoodsAndPagesTurnBetweenBounds) {
    menu(2, 7);
    open({3, 3, 4});  // pages of 2 menus, 2 categories, 3 goods
    EXPECT_EQ(captions("menuctn"), QStringList({"午餐", "飲料"}));
    // Two menus fit on the two buttons left beside the paging slot, so no paging control is
    // needed.
    EXPECT_TRUE(screen->panel("menuctn")->point1->isHidden());

    // One tap on the menu also selects its first category and that category's first goods, which
    // is why ptskno is 10 and ptsgno is 1 without further taps.
    screen->panel("menuctn")->button(1)->click();
    EXPECT_EQ(captions("kindctn"), QStringList({"類1", "類2"}));
    EXPECT_EQ(screen->ptskno, 10);
    EXPECT_EQ(captions("goodctn"), QStringList({"品1", "品2", "品3"}));
    // Seven goods at three to a page make three pages.
    EXPECT_EQ(screen->ptsgpage, 3);
    EXPECT_EQ(screen->ptsgno, 1);
    Panel* goods = screen->panel("goodctn");
    EXPECT_FALSE(goods->point1->isHidden());
    EXPECT_TRUE(goods->button(4)->isHidden()) << "the last button stays free for the paging control";

    // The steps go past both ends: next on page 3 and back on page 1 must change neither the page
    // number nor the goods shown.
    struct Step {
        const char* button;
        int page;
        QStringList shown;
    } steps[] = {{"nextbtn", 2, {"品4", "品5", "品6"}},
                 {"nextbtn", 3, {"品7"}},
                 {"nextbtn", 3, {"品7"}},
                 {"backbtn", 2, {"品4", "品5", "品6"}},
                 {"backbtn", 1, {"品1", "品2", "品3"}},
                 {"backbtn", 1, {"品1", "品2", "品3"}}};
    for (const Step& s : steps) {
        goods->point1->findChild<QPushButton*>(s.button)->click();
        EXPECT_EQ(screen->ptsgpagen, s.page) << s.button;
        EXPECT_EQ(captions("goodctn"), s.shown) << s.button << " to page " << s.page;
    }
    EXPECT_EQ(screen->ptsgno, 1) << "a page turn leaves the goods selection alone";

    // A category without goods empties the goods panel and hides its paging control.
    screen->panel("kindctn")->button(2)->click();
    EXPECT_EQ(screen->ptskno, 20);
    EXPECT_EQ(captions("goodctn"), QStringList());
    EXPECT_EQ(screen->ptsgpage, 0);
    EXPECT_TRUE(goods->point1->isHidden());
    EXPECT_EQ(captions("kindctn"), QStringList({"類1", "類2"})) << "the category panel is not touched";
}

TEST_F(OrderScreenTest, GoodsPriceIsTheMasterListPriceOnATapAndTheMenuPriceOnAPageTurn) {
    menu(1, 4);
    // G1 has a usable master price, G2 a master price of 0 and G3 no master row, while the menu
    // price of all is 35.5. Together they cover each way the price is chosen on a tap.
    insert("goods", {{"goodno", "G1"}, {"goodname", "雞腿飯"}, {"listprice", 90}});
    insert("goods", {{"goodno", "G2"}, {"goodname", "排骨飯"}, {"listprice", 0}});
    open({3, 3, 4});
    screen->panel("menuctn")->button(1)->click();
    Panel* goods = screen->panel("goodctn");
    EXPECT_EQ(goods->button(1)->pprice, Decimal(90));
    EXPECT_EQ(goods->button(2)->pprice, Decimal::fromString("35.5")) << "a master price of 0 falls back";
    EXPECT_EQ(goods->button(3)->pprice, Decimal::fromString("35.5")) << "no master row falls back";
    // Four goods at three to a page give a second page to turn to. On the way back the buttons are
    // filled with the menu price, so G1 changes from 90 to 35.5.
    goods->point1->nextbtn->click();
    goods->point1->backbtn->click();
    EXPECT_EQ(goods->button(1)->pprice, Decimal::fromString("35.5"));
}

// A goods button's price line: the currency prefix, "$" and the price with the price
// decimals; the prefix of 0/92 when 0/95 is "!"; nothing at a price of 0.
TEST_F(OrderScreenTest, AGoodsButtonShowsItsPriceWithTheCurrencyPrefix) {
    menu(1, 1);
    // G2 costs 0 in the menu and has no master row to take a price from, so its button's price
    // stays 0.
    insert(
        "tsmmg",
        {{"tsmno", "M1"}, {"kpkno", 10}, {"pkno", 2}, {"line_no", 2}, {"goodno", "G2"}, {"goodname2", "品2"}, {"listprice", 0}});
    // The master price of 120 wins over the menu's 35.5 because the goods are filled by a tap on
    // the menu.
    insert("goods", {{"goodno", "G1"}, {"goodname", "雞腿飯"}, {"listprice", 120}});
    const struct {
        const char* mark95;
        QString priced;
    } cases[] = {{"0", "NT$120.00"}, {"!", "US$120.00"}};
    // The mark is three characters wide and ends in a blank, which does not appear in the expected
    // "US$120.00".
    setmark("0", 92, 3, "US ");
    for (const auto& c : cases) {
        setmark("0", 95, 1, c.mark95);
        // A fresh screen is opened for each value of the mark, and the old one is deleted first
        // because open() replaces the pointer.
        delete screen;
        open({3, 3, 4});
        screen->panel("menuctn")->button(1)->click();
        Panel* goods = screen->panel("goodctn");
        EXPECT_EQ(goods->button(1)->priceText(), c.priced) << c.mark95;
        EXPECT_EQ(goods->button(2)->priceText(), QString()) << "a price of 0 shows nothing";
    }
}

TEST_F(OrderScreenTest, GoodsTouchesAddLinesWithGrowingKeysAndExactTotals) {
    menu(1, 3);
    // This stopped item has line_no 9 and so comes after the three normal goods, on button 4.
    insert("tsmmg", {{"tsmno", "M1"},
                     {"kpkno", 10},
                     {"pkno", 9},
                     {"line_no", 9},
                     {"goodno", "GS"},
                     {"goodname2", "停售品"},
                     {"listprice", 10},
                     {"stopmark", 1}});
    // Six goods buttons leave five for goods, so all four items are on the first page.
    open({3, 3, 6});
    screen->panel("menuctn")->button(1)->click();
    Panel* goods = screen->panel("goodctn");
    screen->findChild<QLineEdit*>("getkey11")->setText("三聯");
    goods->button(1)->click();
    goods->button(2)->click();
    goods->button(1)->click();
    const auto& lines = screen->order().lines();
    ASSERT_EQ(lines.size(), 3);
    // G1 is touched twice and still gets two lines, so the three numbers run from 1 to 3 with the
    // touches. With no master rows in this test, price and cost come from the menu row.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].lineNo, i + 1);
        EXPECT_EQ(lines[i].pkno, i + 1);
        EXPECT_EQ(lines[i].bpkno, i + 1);
        EXPECT_EQ(lines[i].saleprice, Decimal::fromString("35.5"));
        EXPECT_EQ(lines[i].cost, Decimal(12));
    }
    EXPECT_EQ(lines[1].goodno, "G2");
    // Each line's 35.5 rounds half away from zero to 36: 108, tax 5 % of it 5.4 -> 5.
    EXPECT_EQ(box("getkey6"), "108");
    // Tax is worked out on the rounded sum of 108, not line by line: 36 * 5 % is 1.8, and three
    // lines rounded to 2 would give 6.
    EXPECT_EQ(box("getkey7"), "5");
    EXPECT_EQ(box("stextbox3"), "113");
    EXPECT_EQ(box("stextbox8"), "3");
    EXPECT_EQ(box("stextbox1"), "品1");
    EXPECT_EQ(screen->grid()->model()->rowCount(), 3);
    // Rows count from 0, so 2 is the line added last.
    EXPECT_EQ(screen->grid()->currentIndex().row(), 2);

    goods->button(4)->click();
    EXPECT_EQ(lastMessage(), "此商品已停售");
    EXPECT_EQ(screen->order().lines().size(), 3) << "a stopped goods item adds no line";
}

// One button is kept for paging, so 10 buttons show 9 rows: 9 rows make one page, 10 make two and
// 20 make three. A page holds at least one row, so panels of 1 or 0 buttons still give 3 pages for
// 3 rows instead of dividing by zero or less.
TEST(OrderEntryPaging, PagesOfAPanel) {
    struct Case {
        int rows, buttons, pages;
    } cases[] = {{0, 10, 0}, {9, 10, 1}, {10, 10, 2}, {20, 10, 3}, {3, 2, 3}, {3, 1, 3}, {3, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(orderentry::pageCount(c.rows, c.buttons), c.pages) << c.rows << " rows, " << c.buttons << " buttons";
}

TEST(OrderEntryTables, ServerNamesByPrefix) {
    EXPECT_EQ(schema::serverTableName("tsmenu"), "ts_tsmenu");
    EXPECT_EQ(schema::serverTableName("goods"), "st_goods");
    EXPECT_EQ(schema::serverTableName("holitem"), "sa_holitem");
    // The server name cannot be had by putting a prefix before the local name: here the leading
    // "ps" is dropped and "ts_" takes its place.
    EXPECT_EQ(schema::serverTableName("psusermark"), "ts_usermark");
    EXPECT_EQ(schema::serverTableName("tsareatable"), "ts_tstable") << "the per-area layout's server name";
    // An empty name means the table has no counterpart on the server, so a caller has to check for
    // it before using the result.
    EXPECT_EQ(schema::serverTableName("prbitem"), "") << "kept only locally";
}

}  // namespace zv::test
