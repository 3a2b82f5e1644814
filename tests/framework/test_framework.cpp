/*
 * Drives a small maintenance window over the header table st.fdoc and its line rows the way a user
 * would, then checks buttons, mode, messages and stored rows. The fixture creates the tables,
 * window() fills in numbered documents and opens on them, and press() and type() act as the mouse
 * and keyboard. The ui object supplies queued answers and records the messages shown, so an answer
 * has to be queued before the press that raises the question. Several tests also write to the
 * database directly, behind the window, to play another workstation.
 */
#include "testwindow.h"

#include "framework/data/docviews.h"

#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QToolButton>
#include <QDir>

using namespace zv;
using zv::fw::CmdMenu;
using zv::fw::FPointer;

// Button states are compared as strings of 0 and 1, so one expectation covers a whole bar and also
// catches a button that should not have changed.
class Framework : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::declareFrameworkFixture();
        db::Database& db = *Runtime::instance().database();
        // The catalog's entries for st and rc are dereferenced here, so both databases must be
        // declared by this point.
        for (const char* n : {"st", "rc"}) db.ensureTables(*db::Catalog::global().database(n));
    }
    // A window over documents D1..Dn, opened and idle on the first.
    std::unique_ptr<test::TestWindow> window(bool lines, int docs, const QVariantList& args = {1, 1}) {
        db::Database& db = *Runtime::instance().database();
        // Each document gets one header row and one line row with pkno 1. With docs 0 nothing is
        // inserted and the window opens on empty tables. A second call in the same test inserts D1
        // again, so the tables have to be emptied in between.
        for (int i = 1; i <= docs; ++i) {
            db.exec("INSERT INTO st.fdoc (docno, name) VALUES (?, ?)", {QString("D%1").arg(i), QString("name %1").arg(i)});
            db.exec("INSERT INTO rc.fline (docno, pkno, item) VALUES (?, 1, 'A')", {QString("D%1").arg(i)});
        }
        auto w = std::make_unique<test::TestWindow>(lines);
        w->hdr->requery();
        w->open(args);
        // The detail views are read once the window is open on its header, and refresh() comes
        // last so the controls show what was read.
        if (lines) fw::requeryDetails(w->session(), w->bar->detailViews());
        w->refresh();
        return w;
    }
    // Qt ignores click() on a disabled button, so a press at the wrong moment passes silently and
    // only shows up in the expectations that follow.
    void press(CmdMenu* bar, CmdMenu::Button b) { bar->button(b)->click(); }
    int rows(const char* table) {
        return Runtime::instance().database()->scalar(QString("SELECT count(*) FROM ") + table).toInt();
    }
    // Character b is the state of the button with enum value b, counted from 0: "000001100" means
    // that only buttons 5 and 6 are enabled.
    QString enabledSet(CmdMenu* bar) {
        QString s;
        for (int b = 0; b < CmdMenu::kButtons; ++b) s += bar->button(CmdMenu::Button(b))->isEnabled() ? '1' : '0';
        return s;
    }
    // Read like enabledSet: in "11001" buttons 0, 1 and 4 are enabled and 2 and 3 are not.
    QString navSet(FPointer* nav) {
        QString s;
        for (int b = 0; b < 5; ++b) s += nav->button(FPointer::Button(b))->isEnabled() ? '1' : '0';
        return s;
    }
    // The order matters: setText() clears a line edit's modified flag, so the flag is raised
    // afterwards to make the text count as typed. commit() then hands it on without any change of
    // focus.
    void type(fw::BoundLineEdit* box, const QString& text) {
        box->setText(text);
        box->setModified(true);
        box->commit();
    }
};

TEST_F(Framework, NewAndSaveStoresHeaderAndLinesInOneGo) {
    auto w = window(true, 0);
    press(w->bar, CmdMenu::New);
    EXPECT_EQ(w->condflag(), fw::kAdding);
    EXPECT_EQ(enabledSet(w->bar), "000001100");  // only save and undo
    EXPECT_EQ(navSet(w->nav), "00000");
    type(w->key, "N001");
    type(w->name, QStringLiteral("王小明"));
    w->lines->append();
    w->lines->setValue("docno", "N001");
    w->lines->setValue("pkno", 1);
    ui->answer(kNo);  // "continue?"
    press(w->bar, CmdMenu::Save);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("存檔完畢!是否繼續"));
    EXPECT_EQ(w->condflag(), fw::kIdle);
    EXPECT_FALSE(w->pNewflag);
    // The exact opposite of the adding state above: save and undo are off and the other seven are
    // on.
    EXPECT_EQ(enabledSet(w->bar), "111110011");
    EXPECT_EQ(rows("st.fdoc"), 1);
    EXPECT_EQ(rows("rc.fline"), 1);
    EXPECT_EQ(w->lines->count(), 1);  // the lines as stored
}

TEST_F(Framework, FailedSaveShowsTheCodeAndKeepsWhatWasTyped) {
    auto w = window(true, 0);
    // The clash is planted under document X, so the row typed below shares nothing but its memo
    // with it.
    Runtime::instance().database()->exec("INSERT INTO rc.fline2 (docno, pkno, memo) VALUES ('X', 1, 'dup')");
    press(w->bar, CmdMenu::New);
    type(w->key, "N002");
    w->lines->append();
    w->lines->setValue("docno", "N002");
    w->lines2->append();
    w->lines2->setValue("memo", "dup");  // the unique tag refuses it
    press(w->bar, CmdMenu::Save);
    // Only the first line of the message is compared here. The 0 stands third in the code when a
    // lines2 row is refused, and first when the header is refused, as in the next test.
    EXPECT_EQ(ui->shown.back().text.section('\n', 0, 0), QStringLiteral("存檔不成功!請檢查及重新輸入!(11011111111)"));
    // Neither the header nor the first detail was refused itself, yet both are absent: one refused
    // row takes the whole save back.
    EXPECT_EQ(rows("st.fdoc"), 0);
    EXPECT_EQ(rows("rc.fline"), 0);
    EXPECT_EQ(w->condflag(), fw::kAdding);
    EXPECT_EQ(w->key->text(), "N002");
    EXPECT_EQ(enabledSet(w->bar), "000001100");
    // Mend and save again.
    w->lines2->setValue("memo", "ok");
    setmark("1", 113, 1, "1");
    press(w->bar, CmdMenu::Save);
    EXPECT_EQ(rows("st.fdoc"), 1);
    // The planted row and the mended one.
    EXPECT_EQ(rows("rc.fline2"), 2);
    EXPECT_EQ(w->condflag(), fw::kIdle);  // 1/113 "1": no question
}

TEST_F(Framework, MasterRecordChangedElsewhereFailsTheSave) {
    auto w = window(false, 1);
    press(w->bar, CmdMenu::Edit);
    EXPECT_EQ(w->condflag(), fw::kEditing);
    type(w->name, "mine");
    // Written past the window, which still holds the name it read earlier; the save has to notice
    // the difference instead of overwriting it.
    Runtime::instance().database()->exec("UPDATE st.fdoc SET name = 'theirs'");
    press(w->bar, CmdMenu::Save);
    EXPECT_EQ(ui->shown.back().text.section('\n', 0, 0), QStringLiteral("存檔不成功!請檢查及重新輸入!(01111111111)"));
    // The cause follows the code: another workstation changed the record.
    EXPECT_EQ(ui->shown.back().text.section('\n', 1), QStringLiteral("資料已被其他工作站修改或刪除,請重新讀取"));
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT name FROM st.fdoc").toString(), "theirs");
}

TEST_F(Framework, YesToContinueStartsAnotherOrEditsAgain) {
    // After Yes the window stays in the mode it was saved from. Starting with New leaves two
    // headers, D1 and N9, and a fresh row waiting; starting with Edit leaves D1 alone, open for
    // editing again.
    struct Case {
        CmdMenu::Button start;
        int modeAfter;
        int headerRows;
    };
    for (const Case& c : {Case{CmdMenu::New, fw::kAdding, 2}, Case{CmdMenu::Edit, fw::kEditing, 1}}) {
        auto w = window(false, 1);
        press(w->bar, c.start);
        if (c.start == CmdMenu::New) type(w->key, "N9");
        type(w->name, "changed");
        ui->answer(kYes);
        press(w->bar, CmdMenu::Save);
        EXPECT_EQ(w->condflag(), c.modeAfter);
        EXPECT_EQ(rows("st.fdoc"), c.headerRows);
        if (c.start == CmdMenu::New) {
            EXPECT_EQ(w->hdr->state(), db::RowState::New);
        } else {
            EXPECT_EQ(w->key->text(), "D1");
        }
        // The window is still adding or editing after the Yes, so the mode is left before the
        // window is released.
        press(w->bar, CmdMenu::Undo);
        w->release();
        // The next pass inserts D1 again, so both tables are emptied once the window has been
        // released.
        Runtime::instance().database()->exec("DELETE FROM st.fdoc");
        Runtime::instance().database()->exec("DELETE FROM rc.fline");
    }
}

TEST_F(Framework, DeleteMovesOnAndAsksFirst) {
    struct Case {
        int at;      // record shown before the delete
        bool ask;    // pdelask
        int answer;  // to the question
        int docsAfter;
        const char* shown;  // key shown afterwards
        const char* nav;    // top back next end browse
    };
    const Case cases[] = {
        {3, true, kYes, 2, "D2", "11001"},  // the last: the one before, next and end off
        {2, true, kYes, 2, "D3", "11001"},  // a middle one: the one that followed, now the last
        {2, false, 0, 2, "D3", "11001"},    // no question
        {2, true, kNo, 3, "D2", "11111"},   // nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto w = window(true, 3);
        w->bar->pdelask = c.ask;
        w->hdr->go(c.at);
        w->refresh();
        // Messages of earlier passes are still in the list, so only the growth from here on
        // belongs to this delete.
        const size_t asked = ui->shown.size();
        if (c.ask) ui->answer(c.answer);
        press(w->bar, CmdMenu::Delete);
        EXPECT_EQ(ui->shown.size() - asked, c.ask ? 1u : 0u);
        if (c.ask) {
            EXPECT_EQ(ui->shown.back().defaultButton, 2);  // No is the default
        }
        EXPECT_EQ(rows("st.fdoc"), c.docsAfter);
        // Every document has exactly one line, so equal counts show that the line went with its
        // header.
        EXPECT_EQ(rows("rc.fline"), c.docsAfter);
        EXPECT_EQ(w->key->text(), c.shown);
        EXPECT_EQ(navSet(w->nav), c.nav);
        EXPECT_EQ(w->condflag(), fw::kIdle);
        EXPECT_EQ(enabledSet(w->bar), "111110011");
        w->release();
        Runtime::instance().database()->exec("DELETE FROM st.fdoc");
        Runtime::instance().database()->exec("DELETE FROM rc.fline");
    }
}

TEST_F(Framework, UndoShowsTheLastOrTheStoredRecord) {
    auto w = window(true, 2);
    press(w->bar, CmdMenu::New);
    type(w->key, "N1");
    press(w->bar, CmdMenu::Undo);
    // The window was on D1 when New was pressed; undo lands on the last record, not on the one
    // left behind.
    EXPECT_EQ(w->key->text(), "D2");
    EXPECT_EQ(w->hdr->count(), 2);
    EXPECT_EQ(w->condflag(), fw::kIdle);
    EXPECT_EQ(navSet(w->nav), "11001");  // back on the last record

    w->nav->top();
    press(w->bar, CmdMenu::Edit);
    type(w->name, "typed");
    // The name is typed through a bound box, while the item is set in the cursor directly. Undo
    // has to bring back both, header and line.
    w->lines->setValue("item", "Z");
    press(w->bar, CmdMenu::Undo);
    EXPECT_EQ(w->key->text(), "D1");
    EXPECT_EQ(w->name->text(), "name 1");
    EXPECT_EQ(w->lines->text("item"), "A");
    EXPECT_FALSE(w->hdr->hasChanges());
}

TEST_F(Framework, NavigatorEndsAndRelocation) {
    auto w = window(true, 1);
    w->nav->top();
    EXPECT_EQ(navSet(w->nav), "00001");  // the only record: no move is open
    // Called on the navigator directly, since its button is disabled at this point. At either end
    // the move gives a message and the record stays.
    w->nav->next();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("已最後一筆"));
    EXPECT_EQ(ui->shown.back().title, QStringLiteral("訊息視窗"));
    EXPECT_EQ(navSet(w->nav), "00001");
    w->nav->back();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("已最上一筆"));
    EXPECT_EQ(w->key->text(), "D1");

    // The shown record is deleted elsewhere: previous finds the next greater key
    // and steps back from there.
    db::Database& db = *Runtime::instance().database();
    for (const char* d : {"D2", "D3"}) db.exec("INSERT INTO st.fdoc (docno) VALUES (?)", {d});
    // D2 and D3 were added after the header was read, yet end() reaches D3, so the navigator looks
    // in the table and not just at the rows already loaded.
    w->nav->end();
    w->nav->back();
    EXPECT_EQ(w->key->text(), "D2");
    // From the vanished D2 the next greater key is D3, and one step back from D3 is now D1.
    db.exec("DELETE FROM st.fdoc WHERE docno = 'D2'");
    w->nav->back();
    EXPECT_EQ(w->key->text(), "D1");
    EXPECT_EQ(w->lines->count(), 1);  // the lines followed

    db.exec("DELETE FROM st.fdoc");
    w->nav->top();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("檔內無任何資料"));
}

TEST_F(Framework, RightsHideButtonsOnlyWhileLoginIsOn) {
    // The pair 1, 1 matches the default arguments of window(). The single 0, in third place, is
    // what hides Query.
    env().setRight(1, 1, "1101111111");
    {
        auto w = window(false, 0);  // login off: every button stays
        // isVisibleTo() tells whether the button would show if the window did, so the window need
        // not be on screen.
        EXPECT_TRUE(w->bar->button(CmdMenu::Query)->isVisibleTo(w.get()));
        EXPECT_EQ(w->pUserright, QString(10, ' '));
        w->release();
    }
    // This mark turns login on; the same rights line as before now takes effect.
    setmark("1", 40, 1, "1");
    auto w = window(false, 0);
    EXPECT_EQ(w->pUserright, "1101111111");
    EXPECT_FALSE(w->bar->button(CmdMenu::Query)->isVisibleTo(w.get()));
    EXPECT_TRUE(w->bar->button(CmdMenu::New)->isVisibleTo(w.get()));
    // Enabling all the buttons must not undo the hiding: being enabled and being visible are
    // separate states.
    w->bar->onoffcmd({"ALL"});
    EXPECT_FALSE(w->bar->button(CmdMenu::Query)->isVisibleTo(w.get()));  // stays hidden
    w->release();
    // Extra arguments do not lift what the rights line denies.
    auto w3 = std::make_unique<test::TestWindow>(false, "other");
    w3->open({1, 1, "extra"});
    EXPECT_EQ(w3->pUserright, "1101111111");
    w3->release();
    auto w4 = std::make_unique<test::TestWindow>(false, "other2");
    w4->open({2, 5});
    EXPECT_EQ(w4->pUserright, "1111111111");  // a cell login did not fill
    w4->release();
}

TEST_F(Framework, BarCodesAndFunctionKeys) {
    auto w = window(false, 1);
    // The P code governs Print and Adjust together, so P0 turns both off.
    w->bar->onoffcmd({"P0"});
    EXPECT_FALSE(w->bar->button(CmdMenu::Print)->isEnabled());
    EXPECT_FALSE(w->bar->button(CmdMenu::Adjust)->isEnabled());
    w->bar->onoffcmd({"P1", "X0"});
    EXPECT_TRUE(w->bar->button(CmdMenu::Adjust)->isEnabled());
    w->nav->setAllEnabled(false);
    // No code here names browse: it comes on along with T1 and B1, and stays off when all four
    // codes are 0.
    w->bar->onoffpor({"T1", "B1", "N0", "E0"});
    EXPECT_EQ(navSet(w->nav), "11001");
    w->nav->setAllEnabled(false);
    w->bar->onoffpor({"T0", "B0", "N0", "E0"});
    EXPECT_EQ(navSet(w->nav), "00000");

    press(w->bar, CmdMenu::Edit);
    type(w->name, "by F3");
    // With this mark a save asks nothing, so no answer is queued for the F3 below.
    setmark("1", 113, 1, "1");
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(fw::handleFunctionKey(w->name, &f3));
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT name FROM st.fdoc").toString(), "by F3");
    // F3 finds its bar through this path. When the path leads nowhere the key still counts as
    // handled, but nothing is saved and the mode stays editing.
    w->pcmdmenu = "Form1.Nosuchbar";
    press(w->bar, CmdMenu::Edit);
    type(w->name, "not saved");
    EXPECT_TRUE(fw::handleFunctionKey(w->name, &f3));
    EXPECT_EQ(w->condflag(), fw::kEditing);
    w->setFocusPath(5, "Form1.Nosuch");
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_TRUE(fw::handleFunctionKey(w->name, &f5));  // nothing to focus: nothing happens
}

TEST_F(Framework, ControlsFollowTheMode) {
    auto w = window(false, 1);
    // While idle the check box is closed to the keyboard by its focus policy and to the mouse by
    // its transparency, whereas the name box is simply read-only.
    EXPECT_EQ(w->flag->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(w->flag->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(w->name->isReadOnly());
    press(w->bar, CmdMenu::Edit);
    EXPECT_EQ(w->flag->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(w->name->isReadOnly());
    // The click reaches the header at once, with no commit() as for a typed box.
    w->flag->click();
    EXPECT_TRUE(w->hdr->flag("flag"));
    type(w->name, QString(21, 'x'));  // wider than the field: refused, the typing kept in the box
    EXPECT_TRUE(lastMessage().contains(w->name->caption())) << lastMessage().toStdString();
    EXPECT_EQ(w->name->text(), QString(21, 'x'));
    EXPECT_EQ(w->hdr->text("name"), "name 1");
    type(w->name, QStringLiteral("王喆01"));  // a character Big5 has no code for: refused by name
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("「喆」"))) << lastMessage().toStdString();
    EXPECT_EQ(w->hdr->text("name"), "name 1");
}

TEST_F(Framework, AdjustProgramRunsUntilItsFirstError) {
    // The program is written and closed before the window is made, because it takes effect while
    // the window opens.
    QDir().mkpath(dir.filePath("prg"));
    QFile f(dir.filePath("prg/Scr_tdocwin.js"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The third statement fails. The caption and the hidden box from the first two stay in force,
    // and the fourth never runs, so the caption does not become 'Never'.
    f.write(
        "ooKey.Check1.Caption = 'Adjusted';\nooKey.Getkey1.Visible = false;\nnosuch.call();\nooKey.Check1.Caption = 'Never';\n");
    f.close();
    auto w = window(false, 0);
    EXPECT_EQ(w->flag->text(), "Adjusted");
    EXPECT_FALSE(w->name->isVisibleTo(w.get()));
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("調整程式")));
    EXPECT_TRUE(lastMessage().section('\n', 0, 0).endsWith(QStringLiteral("有誤,請修正")));
    // The error names its line and shows it.
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("\n3: nosuch.call();"))) << lastMessage().toStdString();
}

TEST_F(Framework, LooksLikeAFinishedForm) {
    // Pictures are saved only when this variable names a folder; otherwise the test just checks
    // the caption of New.
    const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
    auto w = window(true, 2);
    w->resize(720, 300);
    if (!out.isEmpty()) w->grab().save(QString::fromLocal8Bit(out) + "/form-idle.png");
    press(w->bar, CmdMenu::New);
    if (!out.isEmpty()) w->grab().save(QString::fromLocal8Bit(out) + "/form-adding.png");
    EXPECT_EQ(w->bar->button(CmdMenu::New)->text(), QStringLiteral("新增(&A)"));
    press(w->bar, CmdMenu::Undo);
}
