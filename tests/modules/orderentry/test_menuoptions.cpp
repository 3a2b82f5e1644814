// Menu goods touches through the order screen and its option dialogs: sizes and
// seasonings, set meals with quantities, choice limits over pages, and each menu
// promotion at its boundary times and quantities.
#include "modules/orderentry/menupromotions.h"
#include "modules/orderentry/options.h"
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/clock.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

// gtest looks this up through the argument's namespace, so it has to stand in the global one
// beside QString. With it a failed comparison prints readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

using namespace orderentry;

namespace {
// Takes the amount as text, so a fraction such as 5.4 does not pass through a binary
// floating-point number.
Decimal d(const char* text) { return Decimal::fromString(text); }

// Taps the named buttons of an open option dialog, then accepts it (or cancels).
ScriptedInteraction::DialogHandler tapping(QStringList names, bool accept = true) {
    // The names and the flag are captured by value because the handler runs later, when a touch
    // opens the dialog and tapping() has long returned.
    return [names, accept](QDialog& dlg) {
        // Taps follow the order of the list, so a group button has to come before the items it
        // brings on view.
        for (const QString& n : names) {
            auto* b = dlg.findChild<QPushButton*>(n);
            // A missing button is recorded as a failure and the remaining taps still go ahead, so
            // the dialog is closed and the test does not hang.
            if (!b) ADD_FAILURE() << "no button " << n.toStdString();
            else b->click();
        }
        // Accepting goes through the real OK button, so the dialog's own handling runs; cancelling
        // just returns Rejected.
        if (accept) dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return accept ? QDialog::Accepted : QDialog::Rejected;
    };
}
}  // namespace

// Drives the menu through the real screen. A test first adds its rows, then calls open(),
// registers a handler for each dialog it expects, and touches a goods button. The handler must
// come before the touch, because the dialog runs inside it.
class MenuOptionsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(*Runtime::instance().database());
        // The clock is fixed for the whole process, so TearDown has to release it again.
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));  // a Monday
        addRow("tsmenu", {{"tsmno", "M1"}, {"tsmname", "午餐"}});
        addRow("tsmmk", {{"tsmno", "M1"}, {"pkno", 10}, {"line_no", 1}, {"mkdname", "麵"}});
    }
    void TearDown() override {
        delete screen;
        Clock::release();
        RuntimeTest::TearDown();
    }
    // A menu goods item of category 10 at `price`, with flags.
    void item(int pkno, const QString& name, int price, const QVariantMap& flags = {}) {
        // The defaults come first and the flags are inserted after them, so a flag with the name
        // of a default replaces it. The goods number follows from the key: item 2 is G2.
        QVariantMap r{
            {"tsmno", "M1"},     {"kpkno", 10},       {"pkno", pkno}, {"line_no", pkno}, {"goodno", QString("G%1").arg(pkno)},
            {"goodname2", name}, {"listprice", price}};
        for (auto it = flags.begin(); it != flags.end(); ++it) r.insert(it.key(), it.value());
        addRow("tsmmg", r);
    }
    // Writes both the link from the item gpkno to the group and the group itself. The line number
    // sets the group's place among the item's groups.
    void seasoningGroup(int gpkno, const QString& g, const QString& name, int line = 1) {
        addRow("tsmmgt", {{"tsmno", "M1"}, {"kpkno", 10}, {"gpkno", gpkno}, {"line_no", line}, {"gtstno", g}});
        addRow("tstst", {{"gtstno", g}, {"gtstname", name}});
    }
    void seasoning(const QString& g, int pkno, const QString& name, const char* add, const QVariantMap& flags = {}) {
        QVariantMap r{
            {"gtstno", g}, {"line_no", pkno}, {"pkno", pkno}, {"tstname", name}, {"addprice", QVariant::fromValue(d(add))}};
        for (auto it = flags.begin(); it != flags.end(); ++it) r.insert(it.key(), it.value());
        addRow("tststm", r);
    }
    void open() {
        // The panel sizes go to the constructor, so a screen keeps them for its lifetime.
        screen = new OrderScreen({3, 3, 6});
        screen->open();
        // The goods panel shows the items of the chosen category, so category button 1 is clicked
        // before any touch.
        screen->panel("menuctn")->button(1)->click();
        QApplication::processEvents();
    }
    // Buttons count from 1 in the order of line_no. The items here have a line_no equal to their
    // key, so button 2 is item 2.
    void touch(int button) { screen->panel("goodctn")->button(button)->click(); }
    // Leaves out lines marked as deleted, which stay in the order's list.
    QVector<OrderLine> live() const {
        QVector<OrderLine> out;
        for (const OrderLine& l : screen->order().lines())
            if (!l.deleted) out << l;
        return out;
    }
    QString box(const QString& name) const { return screen->findChild<QLineEdit*>(name)->text(); }

    OrderScreen* screen = nullptr;
};

TEST_F(MenuOptionsTest, SizeAndSeasoningsPriceTheLineAndACancelAddsNothing) {
    // sizeqty and tstqty announce the sizes and the seasoning group of the item, whose rows
    // follow.
    item(1, "牛肉麵", 100, {{"sizeqty", 2}, {"tstqty", 1}});
    addRow("tsmmgs",
           {{"tsmno", "M1"}, {"kpkno", 10}, {"gpkno", 1}, {"line_no", 1}, {"pkno", 1}, {"sizename", "小"}, {"listprice", 0}});
    addRow("tsmmgs",
           {{"tsmno", "M1"}, {"kpkno", 10}, {"gpkno", 1}, {"line_no", 2}, {"pkno", 2}, {"sizename", "大"}, {"listprice", 120}});
    seasoningGroup(1, "G1", "辣度");
    seasoning("G1", 1, "加辣", "10");
    seasoning("G1", 2, "加蛋", "5.4");
    open();

    // Large size, two seasonings: the size price replaces the base, the add-ons follow.
    ui->onDialog("tsbomadd1", tapping({"gbtns2", "gbtnoi1", "gbtnoi2"}));
    // The size price 120 replaces the base of 100, then 10 + 5.4 is added: 135.4.
    touch(1);
    // A small size of price 0 keeps the base; nothing chosen but accepted adds plainly.
    ui->onDialog("tsbomadd1", tapping({"gbtns1"}));
    touch(1);
    ui->onDialog("tsbomadd1", tapping({}));
    touch(1);
    // Choices then cancel: the touch adds nothing.
    ui->onDialog("tsbomadd1", tapping({"gbtns2", "gbtnoi1"}, false));
    touch(1);

    const QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 3);
    // saleprice2 is the price before add-ons and oaddpri their sum; saleprice is the two together.
    EXPECT_EQ(lines[0].saleprice2, Decimal(120));
    EXPECT_EQ(lines[0].oaddpri, d("15.4"));
    EXPECT_EQ(lines[0].saleprice, d("135.4"));
    // smemo holds the key of the chosen size. omemo holds each seasoning as its group and its
    // right-aligned key, with a comma before every entry; the padding is part of the stored text.
    EXPECT_EQ(lines[0].smemo, "         2");
    EXPECT_EQ(lines[0].omemo, ",G1                           1,G1                           2");
    EXPECT_EQ(lines[0].rem, "大/加辣(+10),加蛋(+5)") << "the bracket rounds, the price keeps 5.4";
    // The size price of 0 counts as no price of its own, so the base of 100 stays while the remark
    // still names the size.
    EXPECT_EQ(lines[1].saleprice, Decimal(100));
    EXPECT_EQ(lines[1].rem, "小");
    EXPECT_EQ(lines[2].saleprice, Decimal(100));
    EXPECT_EQ(lines[2].rem, "");
    // Three accepted touches took keys 1 to 3.
    EXPECT_EQ(screen->order().header().imaxno, 3) << "a cancelled touch takes no key";
    // 135.4 -> 135, 100, 100.
    EXPECT_EQ(box("getkey6"), "335");
}

TEST_F(MenuOptionsTest, ChoiceLimitsHoldOverEveryPageOfTheGroup) {
    item(1, "湯麵", 80, {{"tstqty", 1}});
    seasoningGroup(1, "G1", "配料");
    // Eleven items at nine to a page: items 10 and 11 fall on page 2 as its buttons 1 and 2. Ten
    // of them carry the limit of two, the last one is a single choice.
    for (int k = 1; k <= 10; ++k) seasoning("G1", k, QString("料%1").arg(k), "0", {{"maxflag", 2}});
    seasoning("G1", 11, "原味", "0", {{"oneflag", 1}});
    open();

    // Item panels of 10 buttons: pages of nine items. Two chosen on page 1, a third on
    // page 2 is refused; the single choice on page 2 clears page 1's choices.
    ui->onDialog("tsbomadd1", [&](QDialog& dlg) {
        // The cast is unchecked and relies on the dialog named tsbomadd1 being an OptionDialog.
        auto* od = static_cast<OptionDialog*>(&dlg);
        Panel* items = od->panel("menuctnoi");
        EXPECT_EQ(od->ptsmpageoi, 2);
        // The panel has ten buttons but a page holds nine items, so the tenth stays hidden.
        EXPECT_TRUE(items->button(10)->isHidden());
        items->button(1)->click();
        items->button(2)->click();
        items->point1->nextbtn->click();
        // itemTap is called directly because its result tells a refusal, which a click would not
        // return. Item 10 would be the third choice, the other two being on the page not on view.
        EXPECT_FALSE(od->itemTap(items->buttonAs<OptionItemButton>(1)));
        EXPECT_EQ(lastMessage(), "最多只能選2項");
        items->button(2)->click();  // 原味, single choice
        items->point1->backbtn->click();
        EXPECT_FALSE(items->buttonAs<OptionItemButton>(1)->pselect) << "cleared on the page not on view";
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
    touch(1);
    ASSERT_EQ(live().size(), 1);
    // Only key 11 is left, so the single choice removed items 1 and 2 from the stored choices and
    // not just from the buttons.
    EXPECT_EQ(live()[0].omemo, ",G1                          11");
    // No size was chosen, so nothing stands before the slash, and an add-on of 0 gets no bracket.
    EXPECT_EQ(live()[0].rem, "/原味");
}

TEST_F(MenuOptionsTest, ChoicesSurviveGroupPagesAndChangesOfGroup) {
    item(1, "拉麵", 90, {{"tstqty", 7}});
    // Each group has one item that adds 1, so the final price counts the choices kept.
    for (int g = 1; g <= 7; ++g) {
        seasoningGroup(1, QString("G%1").arg(g), QString("組%1").arg(g), g);
        seasoning(QString("G%1").arg(g), 1, QString("味%1").arg(g), "1");
    }
    open();
    ui->onDialog("tsbomadd1", [](QDialog& dlg) {
        auto* od = static_cast<OptionDialog*>(&dlg);
        Panel* groups = od->panel("menuctno");
        Panel* items = od->panel("menuctnoi");
        EXPECT_EQ(od->ptsmpageo, 2) << "seven groups on a panel of six";
        items->button(1)->click();  // 味1 of the group on view
        groups->point1->nextbtn->click();
        // Five groups fit on a page beside the paging buttons, so page 2 starts with G6 and G7 is
        // its second button.
        EXPECT_EQ(groups->buttonAs<OptionGroupButton>(2)->ptsgsno, "G7");
        groups->button(2)->click();
        EXPECT_EQ(od->ptsgsno, "G7");
        items->button(1)->click();
        // Returning to the first group rebuilds the item buttons, so the mark seen below must come
        // from the stored choice.
        groups->point1->backbtn->click();
        groups->button(1)->click();
        EXPECT_TRUE(items->buttonAs<OptionItemButton>(1)->pselect) << "the first group's choice is shown again";
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
    touch(1);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0].orem, "味1(+1),味7(+1)") << "in the order of the linked groups";
    // 90 + 1 + 1 = 92: both choices count although they were made on different group pages.
    EXPECT_EQ(live()[0].saleprice, Decimal(92));
}

// A set meal becomes one priced line followed by a detail line without a price for each chosen
// part, joined by a group key. The whole set is added on accept, so a cancel leaves no detail line
// behind.
TEST_F(MenuOptionsTest, SetMealDetailLinesCarryTheirQuantitiesAndACancelledSetAddsNothing) {
    item(1, "A餐", 150, {{"pakmark", 1}, {"pakqty", 2}});
    item(2, "B餐", 150, {{"pakmark", 1}, {"pakqty", 0}});
    // The two groups price differently: with addmark 1 the add-ons of the chosen items count, with
    // addmark 0 the group's fixed taddpri is taken.
    for (const auto& [line, g, name, addmark, fixed] : {std::tuple{1, "P1", "主餐", 1, 0}, std::tuple{2, "P2", "飲料", 0, 25}}) {
        addRow("tsmmgp", {{"tsmno", "M1"}, {"kpkno", 10}, {"gpkno", 1}, {"line_no", line}, {"gtstno", g}, {"pkname", name}});
        addRow("tststg", {{"gtstno", g}, {"addmark", addmark}, {"taddpri", fixed}});
    }
    // qtyflag 1 makes a tap on this item ask for a quantity in a dialog of its own.
    addRow("tststgi", {{"gtstno", "P1"},
                       {"line_no", 1},
                       {"pkno", 1},
                       {"pkgoodname", "雞腿"},
                       {"goodno", "X1"},
                       {"addprice", 10},
                       {"qtyflag", 1}});
    addRow("tststgi", {{"gtstno", "P1"}, {"line_no", 2}, {"pkno", 2}, {"pkgoodname", "排骨"}, {"goodno", "X2"}});
    // The key 5 differs from the line number 1: the button goes by position, so gbtnpi1 is this
    // item.
    addRow("tststgi", {{"gtstno", "P2"}, {"line_no", 1}, {"pkno", 5}, {"pkgoodname", "紅茶"}, {"goodno", "T1"}, {"addprice", 3}});
    open();

    // Two items of the first group, then the second group, then its first item. The first tap
    // opens the quantity dialog inside the click, before the second tap.
    ui->onDialog("tsbomadd2", tapping({"gbtnpi1", "gbtnpi2", "gbtnp2", "gbtnpi1"}));
    ui->onDialog("tqtyadd", [](QDialog& q) {
        EXPECT_EQ(q.findChild<QSpinBox*>("lnTradeqty")->value(), 0);
        q.findChild<QSpinBox*>("lnTradeqty")->setValue(3);
        return QDialog::Accepted;
    });
    touch(1);
    ui->onDialog("tsbomadd2", tapping({"gbtnpi2"}, false));
    touch(1);
    // Item 2 has no group rows, which makes it a set meal with nothing to choose from.
    touch(2);  // a set meal without groups opens nothing and adds nothing
    // The quantity dialog ran once, since 排骨 has no qtyflag, and the touch of item 2 added no
    // entry.
    EXPECT_EQ(ui->dialogsRun, QStringList({"tsbomadd2", "tqtyadd", "tsbomadd2"}));

    const QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 4);
    // Group P1 counts quantities: 10 x 3; group P2 has a fixed add-on of 25.
    EXPECT_EQ(lines[0].paddpri, Decimal(55));
    // The meal's 150 plus 30 for three 雞腿 and the fixed 25 make 205.
    EXPECT_EQ(lines[0].saleprice, Decimal(205));
    // The remark shows the tea's own +3 although its group charges the fixed 25 instead.
    EXPECT_EQ(lines[0].pgrem, "雞腿(+30),排骨,紅茶(+3)");
    struct Detail {
        const char* name;
        int qty;
    } details[] = {{"-雞腿", 3}, {"-排骨", 1}, {"-紅茶", 1}};
    for (int i = 0; i < 3; ++i) {
        const OrderLine& l = lines[i + 1];
        EXPECT_EQ(l.goodname2, details[i].name);
        EXPECT_EQ(l.tradeqty, Decimal(details[i].qty));
        EXPECT_EQ(l.okind, "附");
        // The main line already carries the add-ons; a price here would charge them twice.
        EXPECT_EQ(l.saleprice, Decimal());
        EXPECT_EQ(l.bpkno, lines[0].bpkno);
        EXPECT_EQ(l.lineNo, i + 2);
        EXPECT_EQ(l.pkno, i + 2);
    }
    EXPECT_EQ(lines[1].pmemo, "P1                           1");
    EXPECT_EQ(box("stextbox5"), "1") << "detail lines are not counted in the quantity";
}

// Adds three plain items at 100, 30 and 20, so no option dialog comes up and the dialogs that run
// belong to the promotions. A test turns on the promotions it needs with on() and writes their
// rows with window() before it opens the screen.
class MenuPromotionsTest : public MenuOptionsTest {
protected:
    void SetUp() override {
        MenuOptionsTest::SetUp();
        item(1, "牛肉麵", 100);
        item(2, "小菜", 30);
        item(3, "紅茶", 20);
    }
    // Each kind of promotion has a switch of its own. The tests pair 362 with promotion3, 363 with
    // promotion1, 364 with promotion2, 365 with promotion4 and 366 with promotion5.
    void on(int position) { setmark("8", position, 1, "1"); }
    // A promotion row of item 1 from 09:00 to 17:30 in June 2024.
    static QVariantMap window(const QVariantMap& more) {
        // The entries in more are inserted last and replace defaults of the same name, so a test
        // can move the row to another item by giving gpkno.
        QVariantMap r{{"tsmno", "M1"},
                      {"gpkno", 1},
                      {"begdate", QDate(2024, 6, 1)},
                      {"enddate", QDate(2024, 6, 30)},
                      {"beghour", 9},
                      {"begmin", 0},
                      {"endhour", 17},
                      {"endmin", 30}};
        for (auto it = more.begin(); it != more.end(); ++it) r.insert(it.key(), it.value());
        return r;
    }
    // Moves the fixed clock, also while a screen is open; the next touch then sees the new time.
    void at(int hour, int minute, QDate day = QDate(2024, 6, 3)) { Clock::fix(QDateTime(day, QTime(hour, minute))); }
};

TEST_F(MenuPromotionsTest, TimeLimitedSaleAndTimedPromotionAtTheirBoundaries) {
    on(362);
    addRow("promotion3", window({{"promprice", 80}}));
    open();
    struct Case {
        int hour, minute;
        bool added;
    } cases[] = {{9, 0, true}, {17, 30, true}, {17, 31, false}, {8, 59, false}};
    // One screen serves all four times, so lines pile up and each case compares the count before
    // and after its touch. Both ends of the window belong to it; a minute before or after, the
    // sale is refused.
    for (const Case& c : cases) {
        at(c.hour, c.minute);
        const int before = int(live().size());
        touch(1);
        EXPECT_EQ(int(live().size()) - before, c.added ? 1 : 0) << c.hour << ":" << c.minute;
        if (c.added) EXPECT_EQ(live().back().saleprice, Decimal(80));
        else EXPECT_EQ(lastMessage(), "此商品為限時銷售");
    }
}

// day1 marks Mondays, day8 shuts out holidays and day9 admits them; day8 wins when both are set. A
// day that does not fit leaves the price of 100, while day10 with no weekday marked refuses the
// sale.
TEST_F(MenuPromotionsTest, TimedPromotionDaysAndHolidays) {
    on(363);
    addRow("holitem", {{"holdate", QDate(2024, 6, 10)}});  // a holiday Monday
    struct Case {
        const char* what;
        QVariantMap row;
        QDate day;
        const char* price;  // nullptr: refused
    } cases[] = {
        {"discount every day", {{"promdis", 80}}, QDate(2024, 6, 3), "80"},
        {"only day10: refused", {{"promprice", 50}, {"day10", 1}}, QDate(2024, 6, 3), nullptr},
        {"Monday, not a holiday", {{"promprice", 50}, {"day1", 1}, {"day8", 1}}, QDate(2024, 6, 3), "50"},
        {"Monday, a holiday", {{"promprice", 50}, {"day1", 1}, {"day8", 1}}, QDate(2024, 6, 10), "100"},
        {"holidays too, but day8 wins", {{"promprice", 50}, {"day9", 1}, {"day8", 1}}, QDate(2024, 6, 10), "100"},
        {"holidays too", {{"promprice", 50}, {"day9", 1}}, QDate(2024, 6, 10), "50"},
    };
    for (const Case& c : cases) {
        Runtime::instance().database()->exec("DELETE FROM st.promotion1");
        addRow("promotion1", window(c.row));
        // A new screen gives each case an empty order. In the first pass the pointer is still null
        // and the delete does nothing.
        delete screen;
        open();
        at(12, 0, c.day);
        touch(1);
        if (!c.price) {
            EXPECT_TRUE(live().isEmpty()) << c.what;
            EXPECT_EQ(lastMessage(), "此商品為限時促銷") << c.what;
            continue;
        }
        ASSERT_EQ(live().size(), 1) << c.what;
        EXPECT_EQ(live()[0].saleprice, d(c.price)) << c.what;
        // The expected kind is derived from the price: 100 means the promotion did not apply, so
        // the kind is empty.
        EXPECT_EQ(live()[0].okind, QString(Decimal(100) == d(c.price) ? "" : "促")) << c.what;
    }
}

TEST_F(MenuPromotionsTest, PromotionPriceReplacesTheCustomerDiscountAndKeepsTheAddOns) {
    setmark("8", 317, 1, "1");
    on(363);
    addRow("ctm", {{"ctmno", "C1"}, {"discrate", 90}});
    addRow(
        "tsmmg",
        {{"tsmno", "M1"}, {"kpkno", 10}, {"pkno", 4}, {"line_no", 4}, {"goodname2", "辣麵"}, {"listprice", 100}, {"tstqty", 1}});
    seasoningGroup(4, "G1", "辣");
    seasoning("G1", 1, "大辣", "10");
    // The 80 % applies to the list price of 100 and not to the add-on.
    addRow("promotion1", window({{"gpkno", 4}, {"promdis", 80}}));
    open();
    // The customer is entered before the touch, so the 90 % would apply if the promotion did not
    // take its place.
    screen->findChild<QLineEdit*>("fgetkey2")->setText("C1");
    ui->onDialog("tsbomadd1", tapping({"gbtnoi1"}));
    touch(4);
    ASSERT_EQ(live().size(), 1);
    EXPECT_EQ(live()[0].saleprice2, Decimal(80));
    // 80 + 10 = 90. With the customer's 90 % on top of the promotion, the price before add-ons
    // would be 72 and not 80.
    EXPECT_EQ(live()[0].saleprice, Decimal(90));
    EXPECT_EQ(live()[0].okind, "促");
}

// With the second screen's lines on, the main line is written when added and again
// after its promotions, each add-on with its own name and no kind; off, nothing is.
TEST_F(MenuPromotionsTest, TheSecondScreenLinesFollowTheMainLineAndItsAddOns) {
    on(363);
    on(364);
    setmark("3", 91, 1, "2");
    setmark("8", 390, 1, "1");
    addRow("promotion1", window({{"promdis", 80}}));
    // One tea (item 3) earns one 小菜 (item 2) at half of 30, which is 15.
    addRow("promotion2",
           window({{"gpkno", 3}, {"tsmno2", "M1"}, {"gpkno2", 2}, {"tradeqty", 1}, {"tradeqty2", 1}, {"promdis", 50}}));
    open();
    // Answers every add-on dialog by accepting the quantity it proposes.
    ui->onEveryDialog("getitemg", [](QDialog& dlg) {
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return int(QDialog::Accepted);
    });
    touch(1);
    touch(3);
    // Sorted by key, so the rows come in the order the lines were added.
    const QVector<Row> rows = readRows(*Runtime::instance().database(), "scr2_datai", {}, {"pkno"});
    // Three lines and three rows: writing a main line again after its promotions changes its row
    // and adds none.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value("goodname2").toString(), "牛肉麵");
    EXPECT_EQ(rows[0].value("okind").toString(), "促");
    EXPECT_EQ(rows[0].value("saleprice").value<Decimal>(), Decimal(80)) << "the promotion price reaches the row";
    EXPECT_EQ(rows[1].value("goodname2").toString(), "紅茶");
    EXPECT_EQ(rows[1].value("bpkno").value<Decimal>(), Decimal(2));
    EXPECT_EQ(rows[2].value("goodname2").toString(), "小菜");
    EXPECT_EQ(rows[2].value("okind").toString(), "") << "an add-on shows no kind";
    EXPECT_EQ(rows[2].value("saleprice").value<Decimal>(), Decimal(15));
    EXPECT_EQ(rows[2].value("pkno").value<Decimal>(), Decimal(3));

    setmark("8", 390, 1, "0");
    touch(1);
    // With the mark off the further touch writes no row, so the three from before remain.
    EXPECT_EQ(countRows(*Runtime::instance().database(), "scr2_datai", {}), 3);
}

TEST_F(MenuPromotionsTest, QuantityPromotionOffersAnAddOnForEveryFullQuantity) {
    on(364);
    // Item 2 has the goods number G2, so the add-on line can take its cost of 7 from this row.
    addRow("goods", {{"goodno", "G2"}, {"cost", 7}});
    // Two of item 1 earn one of item 2 at 50 %.
    addRow("promotion2", window({{"tsmno2", "M1"}, {"gpkno2", 2}, {"tradeqty", 2}, {"tradeqty2", 1}, {"promdis", 50}}));
    open();
    QList<int> maxima;
    auto answer = [&](bool take) {
        // The handler outlives this call of answer, so take is copied. maxima is held by reference
        // and lives until the test ends.
        ui->onDialog("getitemg", [&maxima, take](QDialog& dlg) {
            maxima << static_cast<AddOnDialog&>(dlg).quantity()->maximum();
            auto* box = dlg.findChild<QDialogButtonBox*>();
            box->button(take ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return take ? QDialog::Accepted : QDialog::Rejected;
        });
    };
    touch(1);
    EXPECT_TRUE(ui->dialogsRun.isEmpty()) << "one counted is not enough";
    // A declined offer leaves its lines unmarked, so they still count at the next touch.
    answer(false);
    touch(1);  // two counted: offered, declined
    answer(true);
    touch(1);  // three counted: one full offer
    // Two counted give one full offer, and three still give one, since 3 / 2 leaves a remainder.
    EXPECT_EQ(maxima, QList<int>({1, 1}));
    QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 4);
    const OrderLine& addOn = lines[3];
    EXPECT_EQ(addOn.goodname2, "小菜");
    EXPECT_EQ(addOn.saleprice, Decimal(15)) << "half of its list price 30";
    EXPECT_EQ(addOn.cost, Decimal(7));
    EXPECT_EQ(addOn.okind, "促");
    // The Y marks lines already used for an offer, and the add-on gets it as well, so it earns
    // nothing itself.
    EXPECT_EQ(addOn.gnote15, "Y");
    EXPECT_EQ(addOn.pkno, 4);
    // The add-on's group key is its own key, so it forms a group apart from the line that earned
    // it.
    EXPECT_EQ(addOn.bpkno, 4);
    // The third line is marked as well, although two would have been enough for the one offer.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].gnote15, "Y");
    // Only this new line is unmarked, so one is counted against the two required.
    touch(1);
    EXPECT_EQ(ui->dialogsRun.size(), 2) << "the marked lines count no more";
}

TEST_F(MenuPromotionsTest, AmountPromotionCountsTheOtherLinesUpToExactlyTheAmount) {
    on(365);
    // This row asks for an amount of just 1, which the later touches exceed. Their prices of 10
    // and 20 show that dstype 1 does not set the price here.
    addRow("promotion4", window({{"gpkno", 3}, {"dstype", 1}, {"setamo", 1}, {"promprice", 1}}));
    addRow("promotion4", window({{"gpkno", 3}, {"dstype", 2}, {"setamo", 150}, {"promprice", 10}}));
    open();
    // No other line exists yet, so the amount counted is 0 and the tea keeps its 20.
    touch(3);  // its own line does not count
    touch(1);
    touch(2);  // the others: 20 + 100 + 30 = 150, exactly the amount
    touch(3);
    const QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].saleprice, Decimal(20));
    EXPECT_EQ(lines[3].saleprice, Decimal(10));
    EXPECT_EQ(lines[3].okind, "促");
    // Raw SQL writes the amount in ten-thousandths, so 1610000 stands for 161.
    Runtime::instance().database()->exec("UPDATE st.promotion4 SET setamo = 1610000 WHERE dstype = 2");  // 161
    // The other lines are now 20 + 100 + 30 + 10 = 160, the last one at its promotion price.
    touch(3);
    EXPECT_EQ(live().back().saleprice, Decimal(20)) << "the others' 160 fall short of 161";
}

TEST_F(MenuPromotionsTest, MatchingPromotionAddsTheTickedOffersInTheirOrder) {
    on(366);
    // Two offers under one promotion number: one of item 2, or two of item 3, each at half price.
    for (const auto& [line, gpkno2, qty] : {std::tuple{1, 2, 1}, std::tuple{2, 3, 2}})
        addRow("promotion5", window({{"promno", "P1"},
                                     {"line_no", line},
                                     {"tsmno2", "M1"},
                                     {"gpkno2", gpkno2},
                                     {"tradeqty", 1},
                                     {"tradeqty2", qty},
                                     {"promdis", 50}}));
    open();
    ui->onDialog("gettsmenui2", [](QDialog& dlg) {
        auto* t = dlg.findChild<QTableWidget*>("offers");
        // The first offer is item 2 at half of 30.
        EXPECT_EQ(t->item(0, 3)->text(), "15.00");
        // Only the second offer is ticked, so exactly one line may be added and it must be the
        // tea.
        t->item(1, 0)->setCheckState(Qt::Checked);
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
    touch(1);
    const QVector<OrderLine> lines = live();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].goodname2, "紅茶");
    EXPECT_EQ(lines[1].tradeqty, Decimal(2));
    // Half of the tea's 20 is 10, for each of the two.
    EXPECT_EQ(lines[1].saleprice, Decimal(10));
    // Unlike the add-on of the quantity promotion, this line is not marked; the line that earned
    // it is.
    EXPECT_EQ(lines[1].gnote15, "");
    EXPECT_EQ(lines[0].gnote15, "Y");
}

// Both promotions fit item 1: the first refuses it, because day10 is set without a weekday, and
// the second would offer an add-on for a single piece. The refusal has to settle the touch before
// add-ons are offered.
TEST_F(MenuPromotionsTest, ARefusedItemEarnsNoAddOn) {
    on(363);
    on(364);
    addRow("promotion1", window({{"day10", 1}}));
    addRow("promotion2", window({{"tsmno2", "M1"}, {"gpkno2", 2}, {"tradeqty", 1}, {"tradeqty2", 1}}));
    open();
    touch(1);
    EXPECT_TRUE(live().isEmpty());
    EXPECT_TRUE(ui->dialogsRun.isEmpty()) << "the refused line earns no add-on";
    // The line had its key before it was refused, and the counter is not turned back, so the next
    // line would not reuse it.
    EXPECT_EQ(screen->order().header().imaxno, 1) << "the key stays given";
}

}  // namespace zv::test
