// The catalogue order screen through its buttons: catalogues and their item pages,
// items and set meals added with their promotion price, and tastes toggled on lines.
#include "modules/orderentry/catalogue.h"
#include "modules/orderentry/ordersave.h"
#include "schema/ts/ts.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/modules/orderentry/ptydisplay.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTableView>

// GoogleTest finds this by argument-dependent lookup when an assertion fails, so it stays in the
// global namespace beside QString and ahead of the tests. A failed comparison then prints the
// Chinese text as UTF-8.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

using namespace orderentry;

// Each test writes its catalogue, item and set rows first, then calls open() and works the screen
// through its panels, grid and buttons. Results are read back from the button captions, the
// order's lines, the text boxes and, for stored orders, the database. The clock is held at one
// moment for the whole test, so promotion periods have a known outcome.
class CatalogueTest : public RuntimeTest {
protected:
    // The databases and order-entry tables have to exist before the first addRow. The clock stops
    // at noon on 3 June 2024, the day on which the promotion in the price test ends. T3 costs 5.5,
    // so add-on sums with a fraction are covered too.
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(*Runtime::instance().database());
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
        addRow("tsmenu", {{"tsmno", "C1"}, {"tsmname", "主食"}, {"showmk", 1}});
        addRow("tsmenu", {{"tsmno", "C2"}, {"tsmname", "飲品"}, {"showmk", 1}});
        addRow("tsmenu", {{"tsmno", "C9"}, {"tsmname", "隱藏"}, {"showmk", 0}});
        addRow("taste", {{"tasteno", "T1"}, {"taname", "少冰"}, {"taprice", 0}});
        addRow("taste", {{"tasteno", "T2"}, {"taname", "加珍珠"}, {"taprice", 10}});
        addRow("taste", {{"tasteno", "T3"}, {"taname", "加椰果"}, {"taprice", QVariant::fromValue(Decimal::fromString("5.5"))}});
    }
    // The screen goes before the base fixture is torn down. If a test has already closed it and it
    // was destroyed, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete screen;
        Clock::release();
        RuntimeTest::TearDown();
    }
    // Fields in more are inserted last and replace a default of the same name, since
    // QVariantMap::insert overwrites an existing key. The tests pass goodtype 2 for an item whose
    // details are in tststg.
    void item(const QString& tsmno, int pkno, const QString& name, int price, const QVariantMap& more = {}) {
        QVariantMap r{{"tsmno", tsmno}, {"pkno", pkno}, {"goodname", name}, {"saleprice", price}, {"cost", 5}};
        for (auto it = more.begin(); it != more.end(); ++it) r.insert(it.key(), it.value());
        addRow("tsmenui", r);
    }
    // Sizes gives the button counts of the catalogue, item and taste panels, in that order. The
    // pointer is simply overwritten, so call this only when no screen is open.
    void open(CatalogueScreen::Sizes sizes = {3, 3, 3}) {
        screen = new CatalogueScreen(sizes);
        screen->open();
        QApplication::processEvents();
    }
    // Panel buttons count from 1. isHidden() tells whether the button itself was hidden, whereas
    // isVisible() would also depend on its parent windows.
    QStringList shown(const QString& panel) const {
        QStringList out;
        Panel* p = screen->panel(panel);
        for (int i = 1; i <= p->count(); ++i)
            if (!p->button(i)->isHidden()) out << p->button(i)->caption();
        return out;
    }
    // Returns copies, so a line has to be fetched again after a touch to see its new values.
    // Positions agree with grid rows only as long as no deleted line comes before them.
    QVector<OrderLine> live() const {
        QVector<OrderLine> out;
        for (const OrderLine& l : screen->order().lines())
            if (!l.deleted) out << l;
        return out;
    }
    void selectRow(int row) { screen->grid()->setCurrentIndex(screen->grid()->model()->index(row, 1)); }
    void taste(int button) { screen->panel("menuctn")->button(button)->click(); }
    QString box(const QString& name) const { return screen->findChild<QLineEdit*>(name)->text(); }

    // Becomes null by itself when the screen is destroyed, which the leaving test uses to tell a
    // closed screen from one that stayed.
    QPointer<CatalogueScreen> screen;
};

TEST_F(CatalogueTest, CataloguesPageTheirItemsInNameOrder) {
    item("C1", 1, "B飯", 80);
    item("C1", 2, "A麵", 70);
    item("C1", 3, "C粥", 60);
    item("C2", 1, "奶茶", 40);
    item("C2", 2, "綠茶", 30);
    open();
    EXPECT_EQ(shown("kindctn"), QStringList({"主食", "飲品"})) << "catalogues not listed stay off";
    Panel* items = screen->panel("goodctn");
    screen->panel("kindctn")->button(2)->click();
    EXPECT_EQ(shown("goodctn"), QStringList({"奶茶", "綠茶"}));
    EXPECT_TRUE(items->point1->isHidden()) << "N-1 items fit one page";
    screen->panel("kindctn")->button(1)->click();
    EXPECT_EQ(shown("goodctn"), QStringList({"A麵", "B飯"}));
    EXPECT_EQ(screen->ptsgpage, 2);
    EXPECT_EQ(screen->ptsgno, 2);
    EXPECT_FALSE(items->point1->isHidden());
    items->point1->nextbtn->click();
    // Three items at two to a page make two pages, so this second click is one too many and has to
    // leave the last page showing.
    items->point1->nextbtn->click();
    EXPECT_EQ(shown("goodctn"), QStringList({"C粥"}));
    EXPECT_EQ(screen->ptsgpagen, 2);
    screen->panel("kindctn")->button(2)->click();
    EXPECT_EQ(screen->ptsgpagen, 1) << "a new catalogue starts at its first page";
}

TEST_F(CatalogueTest, ItemsAndSetMealsAddLinesWithOneGroupKeyAndThePromotionPrice) {
    item("C1", 1, "套餐", 150, {{"goodtype", 2}});
    // The last day equals the fixed clock's date, so this price of 55 depends on the end day being
    // counted in.
    item("C1", 2, "特價麵", 70, {{"probdate", QDate(2024, 6, 1)}, {"proedate", QDate(2024, 6, 3)}, {"proprice", 55}});
    item("C1", 3, "半設定", 90, {{"probdate", QDate(2024, 6, 1)}, {"proprice", 1}});
    // Three details make the set add four lines: its main line and one for each detail.
    for (int k = 1; k <= 3; ++k)
        addRow("tststg", {{"tsmno", "C1"}, {"pkno", 1}, {"goodname", QString("配%1").arg(k)}, {"saleprice", 20}});
    // Six item buttons keep all three items on one page, so they can be touched without paging.
    open({3, 6, 3});
    screen->panel("kindctn")->button(1)->click();
    Panel* items = screen->panel("goodctn");
    items->button(2)->click();  // names in order: 半設定, 套餐, 特價麵
    items->button(3)->click();
    items->button(1)->click();
    const QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 6);
    // The set's four lines share bpkno 1, while lineNo and pkno both run from 1 to 4.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].bpkno, 1);
        EXPECT_EQ(lines[i].lineNo, i + 1);
        EXPECT_EQ(lines[i].pkno, i + 1);
        EXPECT_EQ(lines[i].mkdname, "主食");
    }
    EXPECT_EQ(lines[1].goodname2, "-配1");
    EXPECT_EQ(lines[1].okind, "附");
    // A detail keeps its 20 as list price but sells at zero, because the set's 150 already covers
    // it.
    EXPECT_EQ(lines[1].listprice, Decimal(20));
    EXPECT_EQ(lines[1].saleprice, Decimal());
    EXPECT_EQ(lines[4].saleprice, Decimal(55)) << "the promotion runs through its last day";
    EXPECT_EQ(lines[5].saleprice, Decimal(90)) << "a period with a blank day never applies";
    // 150 for the set, 55 for the promotion and 90 at full price make 295. The next box shows 3
    // for six lines, as the set's details are not counted.
    EXPECT_EQ(box("getkey6"), "295");
    EXPECT_EQ(box("stextbox5"), "3");
    EXPECT_EQ(screen->grid()->currentIndex().row(), 5);
}

// The pole display follows an added item only with its switch on, in the price form
// or the full-width name form, and a set meal shows its last detail line.
TEST_F(CatalogueTest, ThePoleDisplayShowsTheLastLineAddedInItsForm) {
    item("C1", 1, "套餐", 150, {{"goodtype", 2}});
    item("C1", 2, "麵", 80);
    addRow("tststg", {{"tsmno", "C1"}, {"pkno", 1}, {"goodname", "配菜"}, {"saleprice", 20}});
    PtyDisplay display;
    ASSERT_FALSE(display.device.isEmpty());
    open();
    screen->pdispdevice = display.device;
    screen->findChild<QLineEdit*>("getkey11")->setText(QStringLiteral("三聯"));
    screen->panel("kindctn")->button(1)->click();
    Panel* items = screen->panel("goodctn");  // names in order: 套餐, 麵

    setmark("1", 300, 1, "0");
    items->button(2)->click();
    // The master side is non-blocking, so reading with nothing sent returns empty at once instead
    // of hanging the test.
    EXPECT_EQ(display.received(), "") << "switched off";

    setmark("1", 300, 1, "1");
    setmark("1", 387, 1, "1");
    items->button(2)->click();
    // The item touched while the display was off still counts: 80 + 80 = 160, and the expected
    // total of 168 is that plus 5%. Both texts fill 20 positions. Reading also drains the
    // terminal, so the next check sees only later bytes.
    EXPECT_EQ(display.received(),
              "\x0c"
              "PRICE:            80"
              "TOTAL:           168");

    setmark("1", 387, 1, "0");
    items->button(1)->click();
    const QByteArray sent = display.received();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent[0], '\x0c');
    // Three rows of 30 positions: the detail's name in full width, its quantity, the total.
    EXPECT_EQ(sent.size(), 1 + 3 * 30);
    // Skips the leading form feed and decodes the first row's 30 bytes. Only the start is compared
    // because the name does not fill the row.
    EXPECT_TRUE(text::fromCp950(sent.mid(1, 30)).startsWith(QStringLiteral("－配菜"))) << sent.toHex().toStdString();
}

TEST_F(CatalogueTest, EnglishTextsTakeTheProgramsKindWords) {
    setmark("0", 97, 1, "!");
    // This word takes the place of 附 as the kind of a set's detail lines, checked below as okind.
    env().declare("_xAttachname", VarType::Text, QString("SET"), false);
    item("C1", 1, "Combo", 150, {{"goodtype", 2}});
    addRow("tststg", {{"tsmno", "C1"}, {"pkno", 1}, {"goodname", "Tea"}, {"saleprice", 20}});
    open();
    EXPECT_EQ(screen->panel("goodctn")->point1->nextbtn->text(), "PgDn");
    for (const char* name : {"kindctn", "goodctn", "menuctn"}) {
        Panel* p = screen->panel(name);
        EXPECT_EQ(p->point1->backbtn->font().family(), "Arial") << name;
        EXPECT_TRUE(p->point1->backbtn->font().bold()) << name;
        EXPECT_EQ(p->button(1)->textFamily(), "Arial") << name;
    }
    screen->panel("kindctn")->button(1)->click();
    screen->panel("goodctn")->button(1)->click();
    ASSERT_EQ(live().size(), 2);
    EXPECT_EQ(live()[1].okind, "SET");
    EXPECT_EQ(box("stextbox5"), "1");
}

TEST_F(CatalogueTest, TastesFollowTheCurrentLineAndMoveADetailLinesAddOnToItsSet) {
    item("C1", 1, "奶茶", 40);
    item("C1", 2, "套餐", 150, {{"goodtype", 2}});
    addRow("tststg", {{"tsmno", "C1"}, {"pkno", 2}, {"goodname", "紅茶"}, {"saleprice", 20}});
    addRow("tststg", {{"tsmno", "C1"}, {"pkno", 2}, {"goodname", "綠茶"}, {"saleprice", 20}});
    // Four taste buttons hold the three tastes on a single page, so button numbers match T1 to T3.
    open({3, 3, 4});
    screen->panel("kindctn")->button(1)->click();
    screen->panel("goodctn")->button(1)->click();  // 奶茶, before 套餐 in name order
    // Used both as a grid row and as an index into live(), which works because no line is deleted
    // in this test.
    const int teaRow = screen->grid()->currentIndex().row();
    taste(3);  // 加椰果
    taste(2);  // 加珍珠
    OrderLine tea = live()[teaRow];
    // Each code is preceded by a comma and padded to ten characters.
    EXPECT_EQ(tea.omemo, ",T3        ,T2        ") << "in the order touched";
    EXPECT_EQ(tea.rem, "加珍珠,加椰果") << "in code order";
    EXPECT_EQ(screen->grid()->model()->index(teaRow, OrderModel::Remark).data().toString(), tea.rem)
        << "the cashier sees the tastes on the line";
    // 5.5 + 10 = 15.5 on top of the tea's 40 gives 55.5. Touching T3 again takes its 5.5 off and
    // leaves 50.
    EXPECT_EQ(tea.oaddpri, Decimal::fromString("15.5"));
    EXPECT_EQ(tea.saleprice, Decimal::fromString("55.5"));
    taste(3);
    tea = live()[teaRow];
    EXPECT_EQ(tea.omemo, ",T2        ");
    EXPECT_EQ(tea.saleprice, Decimal(50));

    screen->panel("goodctn")->button(2)->click();  // the set and its two details
    selectRow(teaRow);
    auto* t2 = screen->panel("menuctn")->buttonAs<TasteButton>(2);
    EXPECT_TRUE(t2->pselect) << "the marks follow the line moved to";
    selectRow(teaRow + 2);  // first detail line
    EXPECT_FALSE(t2->pselect);
    taste(2);
    // A row is selected again before the second taste because touching one on a detail line moves
    // the grid to the set's main line.
    selectRow(teaRow + 3);
    taste(3);
    const QVector<OrderLine> lines = live();
    const OrderLine& set = lines[teaRow + 1];
    // The 10 from the first detail and the 5.5 from the second both land here: 150 + 15.5 = 165.5.
    EXPECT_EQ(set.oaddpri, Decimal::fromString("15.5"));
    EXPECT_EQ(set.saleprice, Decimal::fromString("165.5"));
    EXPECT_EQ(lines[teaRow + 3].saleprice, Decimal()) << "the detail line keeps its own price";
    EXPECT_EQ(screen->grid()->currentIndex().row(), teaRow + 1) << "the set's main line is shown";
    // 50 + 165.5 -> 50 + 166; the attached lines' amount is 0.
    EXPECT_EQ(box("getkey6"), "216");
    EXPECT_EQ(box("stextbox4"), "0");
}

TEST_F(CatalogueTest, TastesPageBetweenTheirBounds) {
    open({3, 3, 3});  // pages of two tastes
    Panel* tastes = screen->panel("menuctn");
    EXPECT_EQ(shown("menuctn"), QStringList({"少冰", "加珍珠"}));
    struct Step {
        bool next;
        QStringList names;
    } steps[] = {{true, {"加椰果"}}, {true, {"加椰果"}}, {false, {"少冰", "加珍珠"}}, {false, {"少冰", "加珍珠"}}};
    // The repeated steps press past the last and then the first page, where the shown tastes must
    // not change. The loop ends on the first page, which the price checks after it need.
    for (const Step& s : steps) {
        (s.next ? tastes->point1->nextbtn : tastes->point1->backbtn)->click();
        EXPECT_EQ(shown("menuctn"), s.names);
    }
    EXPECT_EQ(tastes->buttonAs<TasteButton>(2)->priceText(), "+10.00");
    EXPECT_EQ(tastes->buttonAs<TasteButton>(1)->priceText(), "") << "no add-on, no price";
}

// An order taken on the catalogue screen is stored as the order screen stores one:
// by 存檔, and by the answer Yes when the screen is left with it; No drops it, Cancel
// keeps it on screen.
TEST_F(CatalogueTest, AnOrderIsStoredBySaveAndLeavingWithOneAsksAboutIt) {
    item("C1", 1, "牛肉麵", 120);
    item("C1", 2, "紅茶", 30);
    db::Database& db = *Runtime::instance().database();
    open();
    screen->panel("kindctn")->button(1)->click();
    screen->panel("goodctn")->button(1)->click();
    screen->panel("goodctn")->button(2)->click();
    screen->findChild<QPushButton*>("savebtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("點餐單已存檔:T00001"));
    EXPECT_TRUE(live().isEmpty()) << "a new order follows";
    EXPECT_EQ(box("getkey6"), "0");
    // Read back from the database, so the stored lines, header amount and recomputed total are
    // checked apart from the screen, which is already empty.
    const std::optional<Order> stored = loadOrder(db, "T00001", 0);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->lines().size(), 2);
    EXPECT_EQ(stored->header().amount, Decimal(150));
    EXPECT_EQ(stored->total(), Decimal(150));

    // storedOrders is a running count that starts with the order saved above. Cancel and No leave
    // it as it was, and each Yes adds one.
    const struct {
        const char* way;
        int answer;
        bool stays;
        int storedOrders;
    } cases[] = {{"Esc", kCancel, true, 1},
                 {"Esc", kNo, false, 1},
                 {"close box", kCancel, true, 1},
                 {"close box", kYes, false, 2},
                 {"leave button", kYes, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + ", answer " + std::to_string(c.answer));
        if (!screen) {
            open();
            screen->panel("kindctn")->button(1)->click();
        }
        // After Cancel the order is still on screen and is used for the next case. A line is added
        // only when there is none, since the question needs an order to ask about.
        if (live().isEmpty()) screen->panel("goodctn")->button(2)->click();
        ui->shown.clear();
        // The answer is queued before the screen is left, as the question is put and answered
        // while that call runs.
        ui->answer(c.answer);
        if (std::string(c.way) == "Esc") QTest::keyClick(screen->grid(), Qt::Key_Escape);
        else if (std::string(c.way) == "close box") screen->close();
        else screen->findChild<QPushButton*>("quitbtn")->click();
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletes, so they are sent here. Otherwise a
        // screen removed by deleteLater() would still look open to the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ui->pendingAnswers(), 0u) << "the question was asked";
        EXPECT_EQ(bool(screen), c.stays);
        EXPECT_EQ(countRows(db, "outp", {}), c.storedOrders);
    }
}

}  // namespace zv::test
