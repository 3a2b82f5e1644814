/*
 * Drives the code-list form and its command group through clicks and a grid key, over a table that
 * starts with three rows. A test opens a window, presses Edit to move it from idle to editing,
 * changes the cursor behind the grid, and then saves or undoes. What came of it is read from the
 * stored rows, the last message, the form's condition flag and the enabled pattern of the buttons.
 * Marks and rights are set before the window they are meant for is built.
 */
#include "formsfixture.h"

#include "services/db/cursor.h"
#include "services/env.h"
#include "services/settings.h"

#include <QApplication>

using namespace zv;
using fw::CmdMenu2;

class CodeList : public test::FormsTest {
public:
    void SetUp() override {
        FormsTest::SetUp();
        for (const char* k : {"K1", "K2", "K3"})
            exec("INSERT INTO rv.xcode (code, name) VALUES (?, ?)", {k, QString("name %1").arg(k)});
    }
    // The pending events are run before the window is handed over, because focus and key presses
    // need it to be the active one.
    std::unique_ptr<fw::CodeListForm> window(const QVariantList& args = {1, 1}) {
        auto w = std::make_unique<fw::CodeListForm>(
            fw::CodeListSpec{"xcodewin",
                             QStringLiteral("測試代碼"),
                             "xcode_v",
                             "code",
                             {{"code", QStringLiteral("代號"), 10, {}}, {"name", QStringLiteral("名稱"), 20, {}}},
                             "11",
                             false});
        w->open(args);
        w->activateWindow();
        QApplication::processEvents();
        return w;
    }
    // Save, undo, print, close, edit, query, adjust: "1" enabled.
    static QString states(CmdMenu2* g) {
        // Place n of the string is button n of the enum. Enabled is not the same as visible: an
        // idle form gives 1 for Print and Adjust although both are hidden.
        QString s;
        for (int b = 0; b < CmdMenu2::kButtons; ++b) s += g->button(CmdMenu2::Button(b))->isEnabled() ? '1' : '0';
        return s;
    }
    // Reads the table itself and not the form's cursor, so an edit that was never written does not
    // show. A row without a name ends in a bare colon, as "K4:" does.
    QString stored() {
        QStringList out;
        db::Statement s = Runtime::instance().database()->prepare("SELECT code, name FROM rv.xcode ORDER BY code");
        while (s.step()) out << s.columnText(0) + ":" + s.columnText(1);
        return out.join(' ');
    }
    static void go(db::Cursor& c, const QString& code) {
        c.locate([&](const db::Cursor& r) { return r.text("code") == code; });
    }
};

TEST_F(CodeList, SaveDropsRowsWithABlankKeyAndCommitsTheRest) {
    auto w = window();
    CmdMenu2* g = w->group();
    db::Cursor& c = w->session().at("xcode_v");
    EXPECT_EQ(states(g), "0011111");
    EXPECT_FALSE(g->button(CmdMenu2::Print)->isVisibleTo(w.get()));
    EXPECT_FALSE(g->button(CmdMenu2::Adjust)->isVisibleTo(w.get()));
    int ownSteps = 0;
    // The window's own step counts the press and passes it on through runDefault, which does the
    // saving. The count of 1 further down shows that F3 came this way, and once.
    g->setHandler(CmdMenu2::Save, [&] {
        ++ownSteps;
        g->runDefault(CmdMenu2::Save);
    });

    g->button(CmdMenu2::Edit)->click();
    EXPECT_EQ(w->condflag(), fw::kEditing);
    EXPECT_EQ(states(g), "1100001");
    w->browse()->grid1()->setFocus(Qt::MouseFocusReason);  // entered: editable
    EXPECT_TRUE(w->browse()->grid1()->isEditable(1));
    go(c, "K2");
    c.setValue("code", "");  // a stored row whose key is blanked goes
    go(c, "K3");
    c.setValue("name", "changed");
    c.append();
    c.setValue("name", "no key");  // a new row without a key is dropped
    c.append();
    c.setValue("code", "K4");
    w->refresh();
    key(w->browse()->grid1(), Qt::Key_F3);  // F3 in the grid presses the group's save
    EXPECT_EQ(ownSteps, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完畢!"));
    // Of the five rows in the cursor, the blanked K2 and the new row without a key are gone. K1,
    // K3 and K4 remain, in the table and in the cursor alike.
    EXPECT_EQ(stored(), "K1:name K1 K3:changed K4:");
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(w->condflag(), fw::kIdle);
    EXPECT_EQ(states(g), "0011111");

    // A save with no change still reports that it is done.
    g->button(CmdMenu2::Edit)->click();
    ui->shown.clear();
    g->button(CmdMenu2::Save)->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完畢!"));
}

TEST_F(CodeList, AFailedSaveKeepsTheEditing) {
    auto w = window();
    CmdMenu2* g = w->group();
    db::Cursor& c = w->session().at("xcode_v");
    g->button(CmdMenu2::Edit)->click();
    go(c, "K3");
    c.setValue("code", "K1");  // the unique code refuses it
    g->button(CmdMenu2::Save)->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔不成功!請重存!"));
    EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
    EXPECT_EQ(stored(), "K1:name K1 K2:name K2 K3:name K3");
    EXPECT_EQ(w->condflag(), fw::kEditing);
    EXPECT_EQ(states(g), "1100001");
    EXPECT_TRUE(c.hasChanges());  // what was typed is still there
    // The refused row now reads K1 as well, so its code no longer finds it. It is the third row,
    // reached by two skips from the first K1.
    go(c, "K1");
    c.skip();
    c.skip();
    c.setValue("code", "K5");
    g->button(CmdMenu2::Save)->click();
    // The name is still "name K3": the row was updated under its new code.
    EXPECT_EQ(stored(), "K1:name K1 K2:name K2 K5:name K3");
}

TEST_F(CodeList, UndoRevertsEverythingAndRightsHideTheEditButton) {
    {
        auto w = window();
        CmdMenu2* g = w->group();
        db::Cursor& c = w->session().at("xcode_v");
        g->button(CmdMenu2::Edit)->click();
        c.setValue("name", "typed");
        c.append();
        const size_t before = ui->shown.size();
        g->button(CmdMenu2::Undo)->click();
        EXPECT_EQ(ui->shown.size(), before);  // nothing asked or shown
        EXPECT_EQ(c.count(), 3);
        EXPECT_FALSE(c.hasChanges());
        EXPECT_EQ(w->condflag(), fw::kIdle);
        bool released = false;
        QObject::connect(w.get(), &fw::StdForm::released, [&] { released = true; });
        g->button(CmdMenu2::Close)->click();
        EXPECT_TRUE(released);
    }
    // Both are set after the first window is gone and before the second is built, which then opens
    // without its edit button.
    setmark("1", 40, 1, "1");
    env().setRight(1, 1, "1110111111");
    auto w = window();
    EXPECT_FALSE(w->group()->button(CmdMenu2::Edit)->isVisibleTo(w.get()));
    EXPECT_FALSE(w->group()->button(CmdMenu2::Edit)->isEnabled());
    w->group()->runDefault(CmdMenu2::Query);  // the browsing states keep it off
    EXPECT_FALSE(w->group()->button(CmdMenu2::Edit)->isEnabled());
}

TEST_F(CodeList, EnglishCaptionsAndMessages) {
    // This one mark turns both the captions and the save message to English.
    setmark("0", 97, 1, "!");
    auto w = window();
    EXPECT_EQ(w->group()->button(CmdMenu2::Save)->text(), "Save(&S)");
    EXPECT_EQ(w->group()->button(CmdMenu2::Close)->text(), "Quit(&C)");
    w->group()->button(CmdMenu2::Edit)->click();
    w->group()->button(CmdMenu2::Save)->click();
    EXPECT_EQ(lastMessage(), "Save completed!");
}
