// The rental price list and its special prices through their widgets: numbering
// by setting 1/255, the percents, the save that cleans the special prices, copy,
// and the counter's opening.
#include "windowsfixture.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "modules/vehicles/carchargeform.h"

#include "services/env.h"
#include "services/settings.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using vehicles::CarChargeForm;

namespace {

// Drives the price list form the way a clerk does, through its boxes, buttons and windows, and
// checks the result in the form's entry, in the messages and in the rv tables. A test sets its
// numbering and other settings, opens the form, and usually starts an entry with New before it
// types or saves. Special prices are edited through inSpecials or directly on the form's cursor,
// and reach the file with the entry's own Save. The helpers all work on the form last opened,
// which is held in one pointer, so open has to come first.
class PriceList : public VehicleWindowsTest {
protected:
    // Tests start with prices without decimals, GENERAL as the customer for special prices left
    // blank, a blank last number and one customer on file. A test that needs something else
    // changes the setting itself.
    void SetUp() override {
        VehicleWindowsTest::SetUp();
        setting("1", 252, "0");
        setting("1", 366, "GENERAL");
        insert("rvseqno", {{"chaseqno", ""}});
        insert("ctm", {{"ctmno", "C001"}, {"ctmname", QStringLiteral("大安租車")}});
    }
    CarChargeForm* open(const QVariantList& args = {7, 3}) {
        return form = show(static_cast<CarChargeForm*>(vehicles::openCarChargeForm(args)));
    }
    QLineEdit* box(const QString& path) const { return at<QLineEdit>(form->form1(), path); }
    // Events are processed after the click so that work it leaves queued is done before the test
    // looks at the result.
    void click(fw::CmdMenu::Button b) {
        form->bar()->click(b);
        processEvents();
    }
    // The head begins the number in mode 0, as in A00001. In mode 2 it follows the value of
    // setting 1/376, as in 01A0000001.
    void numbering(const QString& mode, const QString& head = "A") {
        setting("1", 255, mode);
        setting("1", 256, head);
    }
    QString shown(const QString& field) const { return form->entry().text(field); }
    // A number as the clerk reads it, without trailing zeros.
    static QString plain(const Decimal& d) {
        QString s = d.toString();
        // Zeros are cut only behind a decimal point: 849.150 becomes 849.15 and 800.00 becomes
        // 800, while a plain 100 must not shrink to 1.
        if (s.contains('.')) {
            while (s.endsWith('0')) s.chop(1);
            if (s.endsWith('.')) s.chop(1);
        }
        return s;
    }
    QString amount(const QString& field) const { return plain(form->entry().decimal(field)); }
    // A new entry with its two base prices.
    void newEntry(int dayprice, int rentprice) {
        // New comes first so that the prices land in the new entry. They are stored past the
        // boxes, hence the refresh that brings the boxes into line.
        click(fw::CmdMenu::New);
        form->storeValue("carcharge_v.dayprice", dayprice);
        form->storeValue("carcharge_v.rentprice", rentprice);
        form->refresh();
    }
    // Works in the special prices window while it is open.
    void inSpecials(std::function<void(fw::XBrowse&)> act) {
        // The handler is registered before editSpecials opens the window. It finishes by clicking
        // Cmdclose, so callers can read what act left in their captured locals once inSpecials
        // returns.
        onDialog("carchargei", [act](QDialog& d) {
            act(*d.findChild<fw::XBrowse*>());
            d.findChild<QToolButton*>("Cmdclose")->click();
        });
        form->editSpecials();
    }
    static void cell(fw::CursorGrid& g, int row, int col, const QVariant& v) {
        // Rows and columns are given from 1, as the grid counts them, while the model counts from
        // 0: cell(g, 1, 4, 90) writes index (0, 3). The cell is made the current one before its
        // value is set.
        g.activate(row, col);
        g.cursorModel()->setData(g.cursorModel()->index(row - 1, col - 1), v, Qt::EditRole);
    }
    CarChargeForm* form = nullptr;
};

TEST_F(PriceList, NumbersFollowSetting255) {
    // The number shown by New is only a preview; the one that counts is taken at Save. keyOpen
    // tells whether the number box accepts typing during the new entry.
    struct Case {
        QString mode, peeked, savedMeanwhile, taken;
        bool keyOpen;
    };
    const Case cases[] = {
        {"0", "A00001", "", "A00001", false},
        {"0", "A00001", "A00001", "A00002", false},  // another workstation saved the peeked number
        {"2", "01A0000001", "", "01A0000001", false},
    };
    setting("1", 376, "01");
    for (const Case& c : cases) {
        exec("DELETE FROM rv.carcharge");
        // Blanking the last number and emptying the table make each case start again from number
        // 1.
        exec("UPDATE rv.rvseqno SET chaseqno = ''");
        numbering(c.mode);
        open();
        click(fw::CmdMenu::New);
        EXPECT_EQ(shown("chargeno"), c.peeked) << c.mode.toStdString();
        EXPECT_EQ(form->control("Fgetkey1")->isEnabled(), c.keyOpen);
        if (!c.savedMeanwhile.isEmpty()) {
            // Takes A00001 between New and Save, so the save has to move on to A00002.
            insert("carcharge", {{"chargeno", c.savedMeanwhile}});
        }
        click(fw::CmdMenu::Save);
        // Sorted by number, the last row is the one just saved: with A00001 from elsewhere on file
        // the list ends in A00002.
        EXPECT_EQ(column("SELECT chargeno FROM rv.carcharge ORDER BY chargeno").last(), c.taken) << c.mode.toStdString();
        EXPECT_TRUE(form->control("Fgetkey1")->isEnabled());
        click(fw::CmdMenu::Close);
        // The next case opens a form of its own. The fixture's pointer is cleared so that it does
        // not refer to the closed window, and the deferred deletion is carried out here because
        // processEvents alone would leave it waiting.
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PriceList, TypedNumbersAreRefusedBlankOrOnFile) {
    numbering("1");
    insert("carcharge", {{"chargeno", "P01"}});
    open();
    click(fw::CmdMenu::New);
    EXPECT_TRUE(form->control("Fgetkey1")->isEnabled());
    click(fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("價目編號不可為空白"));
    // A number on file is refused on leaving the box, whereas a blank one is refused only at Save.
    typeInto(box("Fgetkey1.Text1"), "P01");
    EXPECT_EQ(lastMessage(), QStringLiteral("此編號已存在檔內"));
    typeInto(box("Fgetkey1.Text1"), "P02");
    click(fw::CmdMenu::Save);
    // P01 from the setup and P02 make two; the refused save added nothing.
    EXPECT_EQ(scalar("SELECT count(*) FROM rv.carcharge").toInt(), 2);
    EXPECT_EQ(scalar("SELECT chaseqno FROM rv.rvseqno").toString(), "");  // typed numbers take nothing
}

TEST_F(PriceList, ANewEntryStartsAtAHundredPercentAndTheCalculatorFillsEveryPrice) {
    numbering("1");
    open();
    // No entry is being added or edited yet, so the calculator only gives its message.
    form->recompute();
    EXPECT_EQ(lastMessage(), QStringLiteral("新增或修改狀態才能使用此功能"));
    newEntry(800, 900);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(amount(QString("wdisc%1").arg(n)), "100");
        EXPECT_EQ(amount(QString("ddisc%1").arg(n)), "100");
    }
    // One sum checks three flags: with none of them negative, 0 means that all are 0.
    EXPECT_EQ(form->entry().integer("dmk") + form->entry().integer("muldmk") + form->entry().integer("holidaymk"), 0);
    form->recompute();
    for (int n = 1; n <= 7; ++n)
        for (const char* f : {"wdcharge", "ddcharge"}) EXPECT_EQ(amount(f + QString::number(n)), "800");
    // The drcharge prices start from rentprice, the wdcharge and ddcharge ones from dayprice, so
    // 100 percent gives 900 here and 800 above.
    EXPECT_EQ(amount("drcharge7"), "900");
    // Amounts show the decimals of 1/252, percents those of 1/254.
    setmark("1", 252, 1, "2");
    setmark("1", 254, 1, "1");
    form->refresh();
    EXPECT_EQ(box("Text2")->text(), "800.00");
    EXPECT_EQ(box("Wdisc1")->text(), "100.0");
}

TEST_F(PriceList, LeavingAPercentBoxPricesItsLine) {
    numbering("1");
    open();
    // The percent applies to both base prices: 85 percent of 800 is 680 for day, and 85 percent of
    // 900 is 765 for charter. The result is rounded to the given decimals.
    struct Case {
        int dayprice, rentprice;
        QString percent, decimals, day, charter;
    };
    const Case cases[] = {
        {800, 900, "85", "0", "680", "765"},       {800, 900, "0", "0", "0", "0"},  // no percent: no price, not the base price
        {999, 999, "85", "0", "849", "849"},                                        // 849.15
        {999, 999, "85", "2", "849.15", "849.15"}, {999, 999, "50", "0", "500", "500"},  // 499.5, half away from zero
    };
    for (const Case& c : cases) {
        // The setting changes while the same form stays open, so the calculation must use its
        // present value: 999 at 85 percent gives 849 in one case and 849.15 in the next.
        setting("1", 252, c.decimals);
        newEntry(c.dayprice, c.rentprice);
        // Sunday; a price typed by hand is replaced when the box is passed through.
        form->storeValue("carcharge_v.wdcharge7", 1);
        typeInto(box("Wdisc7"), c.percent);
        EXPECT_EQ(amount("wdcharge7"), c.day) << c.percent.toStdString() << "/" << c.decimals.toStdString();
        EXPECT_EQ(amount("wrcharge7"), c.charter);
        typeInto(box("Ddisc3"), c.percent);
        EXPECT_EQ(amount("ddcharge3"), c.day);
        // Drops the entry so that the next case can start with New on the same form.
        click(fw::CmdMenu::Undo);
    }
}

TEST_F(PriceList, SpecialPricesTakeKeysAndPercentsInTheirWindow) {
    numbering("1");
    open();
    newEntry(800, 900);
    inSpecials([&](fw::XBrowse& x) {
        fw::CursorGrid& g = *x.grid1();
        x.enterGrid();  // the empty grid gives line 1 with key 1
        // Column 4 takes the percent and column 7 the customer number, whose name then appears in
        // the column beside it.
        cell(g, 1, 4, 90);
        cell(g, 1, 7, "C001");
        EXPECT_EQ(g.cursorModel()->data(g.cursorModel()->index(0, 7), Qt::DisplayRole).toString(), QStringLiteral("大安租車"));
        cell(g, 1, 2, QDate(2024, 7, 1));
        x.click(fw::XBrowse::Copy);
    });
    // Read after the window has closed: the lines stay in the form's cursor, unsaved, until the
    // entry is saved.
    db::Cursor& lines = form->specials();
    ASSERT_EQ(lines.count(), 2);
    lines.goTop();
    EXPECT_EQ(lines.integer("pkno"), 1);
    // 90 percent of the base prices: 720 from 800 and 810 from 900.
    EXPECT_EQ(plain(lines.decimal("dcharge")), "720");
    EXPECT_EQ(plain(lines.decimal("rcharge")), "810");
    lines.skip();
    EXPECT_EQ(lines.integer("pkno"), 2);  // the copy takes the next key
    EXPECT_EQ(lines.text("ctmno"), "C001");
    // imaxno follows the highest key given out, here that of the copied line.
    EXPECT_EQ(form->entry().integer("imaxno"), 2);
}

// The special prices open with the focus in their grid, coming from the price
// list's window: the grid takes typing at once, and a percent typed is kept.
TEST_F(PriceList, TheSpecialPricesGridTakesTypingAsItsWindowOpens) {
    numbering("1");
    open();
    newEntry(800, 900);
    // Puts the focus in the price list's window first, so that the grid really receives it from
    // another window.
    box("Fgetkey1.Text1")->setFocus(Qt::OtherFocusReason);
    processEvents();
    inSpecials([&](fw::XBrowse& x) {
        fw::CursorGrid& g = *x.grid1();
        QDialog* d = qobject_cast<QDialog*>(x.window());
        d->show();
        d->activateWindow();
        g.setFocus(Qt::ActiveWindowFocusReason);
        processEvents();
        // A failed assertion leaves only this function, so inSpecials still closes the window.
        ASSERT_EQ(g.cursorModel()->rowCount(), 1);
        EXPECT_TRUE(g.cursorModel()->flags(g.cursorModel()->index(0, 3)) & Qt::ItemIsEditable);
        g.activate(1, 4);
        for (const char* k : {"9", "0"}) {
            // The key code is counted from Key_9: '0' lies nine below '9', which gives Key_0. Each
            // key goes to whichever widget has the focus at that moment, since the first may open
            // an editor that must receive the second.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_9 + (k[0] - '9'), Qt::NoModifier, QString::fromLatin1(k));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        // Return ends the typing; the percent has to be in the line, and its price worked out,
        // once the events are processed.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &enter);
        processEvents();
    });
    db::Cursor& lines = form->specials();
    ASSERT_EQ(lines.count(), 1);
    lines.goTop();
    EXPECT_EQ(plain(lines.decimal("disc")), "90");
    EXPECT_EQ(plain(lines.decimal("dcharge")), "720");
}

TEST_F(PriceList, SaveDropsUndatedSpecialPricesAndGivesBlankCustomersTheGeneralOne) {
    numbering("1");
    setting("1", 257, "1");
    open();
    newEntry(800, 900);
    typeInto(box("Fgetkey1.Text1"), "P01");
    form->storeValue("carcharge_v.datadate", QDate(2024, 5, 1));
    db::Cursor& lines = form->specials();
    // Only the first row lacks both dates and is dropped; a begin date or an end date alone is
    // enough to keep a line. The two middle rows have no customer and are the ones to be filled
    // in.
    const struct {
        QDate begin, end;
        const char* ctmno;
    } rows[] = {{{}, {}, "C001"},
                {QDate(2024, 7, 1), {}, ""},
                {{}, QDate(2024, 8, 1), ""},
                {QDate(2024, 9, 1), QDate(2024, 9, 2), "C001"}};
    for (const auto& r : rows) {
        lines.append();
        lines.setValue("begindate", r.begin);
        lines.setValue("enddate", r.end);
        lines.setValue("ctmno", r.ctmno);
    }
    click(fw::CmdMenu::Save);
    // Two lines are filled with GENERAL, but the clerk is told once for the whole save.
    EXPECT_EQ(messages().count(QStringLiteral("特別價目中，空白客戶代號將以GENERAL填入")), 1);
    // The remaining lines keep keys 2 to 4 and are not numbered anew. They carry the entry's
    // number and the date stored in it above, 2024-05-01, although the same save puts 2024-05-20
    // on the entry itself.
    EXPECT_EQ(column("SELECT pkno || '/' || chargeno || '/' || ctmno || '/' || datadate FROM rv.carchargei ORDER BY pkno"),
              QStringList({"2/P01/GENERAL/2024-05-01", "3/P01/GENERAL/2024-05-01", "4/P01/C001/2024-05-01"}));
    EXPECT_EQ(scalar("SELECT datadate FROM rv.carcharge").toString(), "2024-05-20");
}

TEST_F(PriceList, AnEntryChangedElsewhereIsNotOverwritten) {
    numbering("0");
    setting("1", 113, "1");  // no "continue?" after a save
    open();
    newEntry(800, 900);
    click(fw::CmdMenu::Save);
    const QString no = shown("chargeno");
    click(fw::CmdMenu::Edit);
    form->storeValue("carcharge_v.dayprice", 850);
    form->refresh();
    // Changes another field than the one being edited. The save is still refused, so the check is
    // not limited to the fields changed in the form.
    exec("UPDATE rv.carcharge SET rentprice = 990 WHERE chargeno = ?", {no});
    click(fw::CmdMenu::Save);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("存檔不成功!請檢查及重新輸入!(0"))) << lastMessage().toStdString();
    // After the refusal the form stays in editing and keeps the 850, so the clerk's work is not
    // lost.
    EXPECT_EQ(form->condflag(), fw::kEditing);
    EXPECT_EQ(amount("dayprice"), "850");
}

TEST_F(PriceList, CopyBringsTheEntryAndItsSpecialPrices) {
    numbering("1");
    insert("carcharge", {{"chargeno", "P01"}, {"carbrand", "TOYOTA"}, {"dayprice", 1200}, {"imaxno", 5}, {"wdisc1", 90}});
    // Each line has a begin date, because the save of the copy would drop undated ones.
    for (int k = 1; k <= 5; ++k)
        insert("carchargei",
               {{"chargeno", "P01"}, {"line_no", k}, {"pkno", k}, {"ctmno", "C001"}, {"begindate", QDate(2024, 1, k)}});
    open();
    click(fw::CmdMenu::New);
    // The new number is typed before copying, to show that the copy brings P01's contents but
    // leaves P02 in place.
    typeInto(box("Fgetkey1.Text1"), "P02");
    onDialog("carchargecopy", [](QDialog& d) {
        d.findChild<QLineEdit*>("Text1")->setText("P01");
        d.findChild<QToolButton*>("Command1")->click();
    });
    form->copyFromEntry();
    EXPECT_EQ(shown("chargeno"), "P02");
    EXPECT_EQ(shown("carbrand"), "TOYOTA");
    EXPECT_EQ(form->entry().integer("imaxno"), 5);
    EXPECT_EQ(form->specials().count(), 5);
    click(fw::CmdMenu::Save);
    // Five lines with highest key 5 are on file under the new number, in step with the copied
    // imaxno.
    EXPECT_EQ(scalar("SELECT count(*) || '/' || max(pkno) FROM rv.carchargei WHERE chargeno = 'P02'").toString(), "5/5");
}

TEST_F(PriceList, SpecialPricesAreOnlyShownWhileIdleAndKeepKeysAfterADelete) {
    numbering("1");
    insert("carcharge", {{"chargeno", "P01"}, {"imaxno", 3}});
    for (int k = 1; k <= 3; ++k)
        insert("carchargei", {{"chargeno", "P01"}, {"line_no", k}, {"pkno", k}, {"begindate", QDate(2024, 1, k)}});
    open();
    // Both start with values the checks below reject, so the test cannot pass if the window was
    // never worked on.
    bool editable = true;
    int shownRows = 0;
    inSpecials([&](fw::XBrowse& x) {
        x.enterGrid();
        shownRows = x.grid1()->cursorModel()->rowCount();
        editable = x.grid1()->cursorModel()->flags(x.grid1()->cursorModel()->index(0, 1)) & Qt::ItemIsEditable;
    });
    EXPECT_EQ(shownRows, 3);
    EXPECT_FALSE(editable);

    click(fw::CmdMenu::Edit);
    inSpecials([&](fw::XBrowse& x) {
        x.enterGrid();
        x.grid1()->activate(3, 1);
        // Key 3 is removed, but imaxno remains 3, so the line inserted next gets key 4 and not 3
        // again.
        x.click(fw::XBrowse::Delete);  // the line with the highest key
        x.grid1()->activate(2, 1);
        x.click(fw::XBrowse::Insert);
        x.grid1()->activate(3, 2);
    });
    EXPECT_EQ(form->entry().integer("imaxno"), 4);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(column("SELECT pkno FROM rv.carchargei ORDER BY pkno"),
              QStringList({"1", "2"}));  // the undated new line is dropped
    EXPECT_EQ(scalar("SELECT imaxno FROM rv.carcharge").toInt(), 4);
}

TEST_F(PriceList, AModelOfALaterBrandLeavesTheBrandAndNoEngineSize) {
    numbering("1");
    insert("carmitem", {{"mtradeno", "B1"}, {"carbrand", "NISSAN"}, {"carsize", "MARCH"}, {"carcap", "1200"}, {"pkno", 1}});
    insert("carmitem", {{"mtradeno", "B2"}, {"carbrand", "TOYOTA"}, {"carsize", "VIOS"}, {"carcap", "1500"}, {"pkno", 1}});
    open();
    newEntry(800, 900);
    form->storeValue("carcharge_v.carbrand", "NISSAN");
    // The list begins at the brand in the entry and runs on into later ones, so a row of another
    // brand can be picked. The brand then stays NISSAN, the model becomes VIOS, and the engine
    // size is left blank because the two do not belong together.
    pickRow("lookcarmitem", 2);  // TOYOTA's VIOS, offered after NISSAN
    form->pickModel();
    EXPECT_EQ(shown("carbrand"), "NISSAN");
    EXPECT_EQ(shown("carsize"), "VIOS");
    EXPECT_EQ(shown("carcap"), "");
    // MARCH belongs to the entry's own brand, so its engine size is filled in as well.
    pickRow("lookcarmitem", 1);
    form->pickModel();
    EXPECT_EQ(shown("carcap"), "1200");
    // Nothing at or after the brand typed: said, and the boxes stay.
    form->storeValue("carcharge_v.carbrand", "ZZZ");
    form->pickBrand();
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    EXPECT_EQ(shown("carbrand"), "ZZZ");
}

TEST_F(PriceList, TheCounterOpensItModalUnderTheUsersRights) {
    // The third value marks the counter's opening; the other tests open with 7 and 3 alone.
    open({7, 3, 1});
    EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
    // isVisibleTo asks whether the button would show if the form did, so the answer concerns the
    // button's own hiding.
    EXPECT_TRUE(form->bar()->button(fw::CmdMenu::New)->isVisibleTo(form));
    EXPECT_FALSE(form->bar()->button(fw::CmdMenu::Print)->isVisibleTo(form));
    click(fw::CmdMenu::Close);
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With login on, the counter's opening keeps what the user's rights deny.
    setting("1", 40, "1");
    // The rights are set before the form opens. With 0 in the second place New is hidden while
    // Query stays, although the same opening showed New above.
    env().setRight(7, 3, "1011111111");
    open({7, 3, 1});
    EXPECT_EQ(form->pUserright, "1011111111");
    EXPECT_FALSE(form->bar()->button(fw::CmdMenu::New)->isVisibleTo(form));
    EXPECT_TRUE(form->bar()->button(fw::CmdMenu::Query)->isVisibleTo(form));
}

}  // namespace
