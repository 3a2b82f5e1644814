/*
 * These tests press the command bar of the user rights window as a clerk would, then check the
 * outcome in the window's line cursor and, by direct SQL, in rc.usermark (one row a user) and
 * rc.useritem (one row a user and function). A line carries ten flags, ok0 to ok9, which are
 * stored together as the ten characters of usright. Each test opens a window of its own with New
 * or Edit, ends the entry with Save or Undo and then releases the window. Where a password was
 * saved, a login with it shows that the stored hash can be used.
 */
#include "app/login.h"
#include "app/menuitems.h"
#include "app/shell.h"
#include "app/usermark.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/xbrowse.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QFile>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

class UserWindowTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        setmark("1", 113, 1, "1");  // no question after a save
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // Enters a user number as typing would. Qt's setText clears the box's modified flag, so the
    // flag is set by hand before commit; without it the box would look untouched.
    void type(app::UserWindow& w, const QString& id) {
        auto* key = qobject_cast<fw::FGetKey*>(w.control("Fgetkey1"));
        key->text1()->setText(id);
        key->text1()->setModified(true);
        key->text1()->commit();
    }
};

TEST_F(UserWindowTest, NewUserGetsEveryFunctionWithEveryRightAndAHashedPassword) {
    app::UserWindow w;
    w.open({10, 3});
    w.bar()->click(fw::CmdMenu::New);
    EXPECT_EQ(w.lines().count(), app::menuFunctions().size());
    type(w, "clerk");
    // The blanks around the password are deliberate: the login at the end of the test succeeds
    // with the bare "pw123", so they must not count as part of it.
    w.passwordBox()->setText(" pw123 ");
    w.bar()->click(fw::CmdMenu::Save);
    EXPECT_EQ(w.condflag(), fw::kIdle) << lastMessage().toStdString();
    // One stored line for each menu function, all ten flags on: ok0 to ok9 true gives usright
    // '1111111111'.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rc.useritem WHERE logno = 'clerk' AND usright = '1111111111'").toInt(),
              app::menuFunctions().size());
    const QString hash = db().scalar("SELECT logid FROM rc.usermark WHERE logno = 'clerk'").toString();
    EXPECT_FALSE(hash.contains("pw123"));
    // All lines of the user carry one and the same logid. DISTINCT skips NULLs, so lines without
    // any logid would count 0 here, not 1.
    EXPECT_EQ(db().scalar("SELECT count(DISTINCT logid) FROM rc.useritem").toInt(), 1);
    setmark("2", 346, 1, "1");
    // checkLogin answers with the reason for a refusal, so an empty string means the login was
    // accepted.
    EXPECT_EQ(app::checkLogin("clerk", "pw123"), QString());
    w.release();
}

// Three saves on one window: one without a password, one the database refuses and one that
// succeeds. After the first two the window must still be adding, so that the clerk can go on with
// the same entry.
TEST_F(UserWindowTest, ANewUserNeedsAPasswordThatAFailedSaveKeeps) {
    app::UserWindow w;
    w.open({10, 3});
    w.bar()->click(fw::CmdMenu::New);
    type(w, "clerk");
    w.bar()->click(fw::CmdMenu::Save);  // no password typed
    EXPECT_EQ(w.condflag(), fw::kAdding);
    EXPECT_FALSE(lastMessage().isEmpty());
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rc.usermark").toInt(), 0);

    w.passwordBox()->setText("pw123");
    // Makes the insert of the user fail inside SQLite, after the window's own checks have passed.
    // A TEMP trigger belongs to one connection, so this works because the window saves through the
    // same connection as db(). It has to be dropped before the next try.
    db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON rc.usermark BEGIN SELECT RAISE(ABORT, 'refused'); END");
    w.bar()->click(fw::CmdMenu::Save);
    EXPECT_EQ(w.condflag(), fw::kAdding);
    EXPECT_EQ(w.passwordBox()->text(), "pw123");  // still there for the next try
    db().exec("DROP TRIGGER refuse");
    w.bar()->click(fw::CmdMenu::Save);
    EXPECT_EQ(w.condflag(), fw::kIdle) << lastMessage().toStdString();
    // The password text is cleared once the save has gone through, unlike after the refused one.
    EXPECT_TRUE(w.passwordBox()->text().isEmpty());
    setmark("2", 346, 1, "1");
    EXPECT_EQ(app::checkLogin("clerk", "pw123"), QString());
    EXPECT_FALSE(app::checkLogin("clerk", "").isEmpty());
    w.release();
}

TEST_F(UserWindowTest, AvailableClearsOrSetsTheOtherFlags) {
    app::UserWindow w;
    w.open({10, 3});
    w.bar()->click(fw::CmdMenu::New);
    db::Cursor& l = w.lines();
    l.setValue("ok0", false);
    // Setting ok0 on the cursor changes that one field; the cascade to ok1 to ok9 runs in
    // availableToggled, which reads the new ok0. The test calls it by hand where a click in the
    // grid would set it off.
    w.availableToggled();
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(l.flag(QString("ok%1").arg(i)));
    l.setValue("ok1", true);  // the others change alone
    EXPECT_FALSE(l.flag("ok2"));
    l.setValue("ok1", false);
    l.setValue("ok0", true);
    w.availableToggled();
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(l.flag(QString("ok%1").arg(i)));
    w.bar()->click(fw::CmdMenu::Undo);
    w.release();
}

// The stored lines differ from the program's list on purpose: one has the name of the first menu
// function, the other a function the program does not have. Edit must notice this, say so and
// build one line for each present function, keeping the rights of those whose name still matches.
TEST_F(UserWindowTest, EditRebuildsLinesOfAChangedFunctionList) {
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES ('u1', '')");
    db().exec(
        "INSERT INTO rc.useritem (logno, funno, funname, usright, ok0) VALUES "
        "('u1', '01-01', ?, '1000000000', 1), ('u1', '99-99', 'gone', '1111111111', 1)",
        {app::menuFunctions()[0].funname});
    app::UserWindow w;
    w.open({10, 3});
    w.bar()->click(fw::CmdMenu::Edit);
    EXPECT_EQ(lastMessage(), QStringLiteral("檢核項目有更新,請再定義權限"));
    EXPECT_EQ(w.lines().count(), app::menuFunctions().size());
    // The first line stands for menuFunctions()[0], whose stored usright was '1000000000': ok0 on,
    // ok1 to ok9 off. A line built with a new user's rights would have ok1 on as well.
    w.lines().goTop();
    EXPECT_TRUE(w.lines().flag("ok0"));
    EXPECT_FALSE(w.lines().flag("ok1"));  // carried over by the function's name
    w.bar()->click(fw::CmdMenu::Undo);    // nothing was written
    // The two rows inserted above are still the whole table, so the rebuilding took place in the
    // cursor alone and Undo dropped it.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rc.useritem").toInt(), 2);
    w.release();
}

// The same cascade as in the cursor test, but set off through the grid's model: setData with the
// check state role is what a click on a check box ends in, and no call to availableToggled is made
// here.
TEST_F(UserWindowTest, RightsGridShowsCheckBoxesThatCascade) {
    app::UserWindow w;
    w.open({10, 3});
    w.resize(980, 620);
    w.bar()->click(fw::CmdMenu::New);
    auto* x = qobject_cast<fw::XBrowse*>(w.control("Xbrowse1"));
    x->enterGrid();  // as when the user moves into it
    auto* grid = x->grid1();
    fw::CursorModel* m = grid->cursorModel();
    // Model rows and columns count from 0: column 0 is the function's number, column 2 is ok0, and
    // column 5 is one of the flags that follow it.
    const QModelIndex ok0 = m->index(0, 2);
    EXPECT_TRUE(m->flags(ok0) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);  // the function's number is not typed
    EXPECT_EQ(m->data(ok0, Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_TRUE(m->setData(ok0, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m->data(m->index(0, 5), Qt::CheckStateRole).toInt(), Qt::Unchecked);  // the others follow
    // A picture of the window is saved when this variable names a folder; otherwise the step is
    // skipped and nothing is written.
    const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
    if (!out.isEmpty()) w.grab().save(QString::fromLocal8Bit(out) + "/usermark.png");
    w.bar()->click(fw::CmdMenu::Undo);
    w.release();
}
