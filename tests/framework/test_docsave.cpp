// The command bar's save and delete through the document save, with a window's hooks.
#include "testwindow.h"

#include "framework/data/docviews.h"

#include "services/settings.h"
#include "tests/support/damagedpage.h"
#include "tests/support/runtimefixture.h"

#include <QDir>

using namespace zv;
using zv::fw::CmdMenu;

namespace {

// Windows over a header table and, where asked for, its lines. The bar's buttons are pressed and
// the result is read back with SQL.
class BarSave : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::declareFrameworkFixture();
        // The header table is in st and the lines in rc, so saving one document can write to two
        // database files.
        for (const char* n : {"st", "rc"}) db().ensureTables(*db::Catalog::global().database(n));
        setmark("1", 113, 1, "1");  // no "continue?" question
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QVariant scalar(const QString& sql) { return db().scalar(sql); }
    // The order matters: the header is read first, the lines are then read for the record it
    // stands on, and the refresh shows both. Without lines the window is a register of single
    // records.
    std::unique_ptr<test::TestWindow> window(bool lines) {
        auto w = std::make_unique<test::TestWindow>(lines);
        w->hdr->requery();
        w->open({1, 1});
        if (lines) fw::requeryDetails(w->session(), w->bar->detailViews());
        w->refresh();
        return w;
    }
    // Does by hand what typing and leaving a box would do. QLineEdit's setText clears the modified
    // flag, so the flag is set after the text and before the commit.
    static void type(fw::BoundLineEdit* box, const QString& text) {
        box->setText(text);
        box->setModified(true);
        box->commit();
    }
    static void press(CmdMenu* bar, CmdMenu::Button b) { bar->button(b)->click(); }
};

TEST_F(BarSave, TheWindowsNumberGoesIntoHeaderLinesAndKeyBox) {
    auto w = window(true);
    bool inTransaction = false;
    // The hook notes whether a transaction is open when the number is asked for, so the number is
    // taken together with the writes that use it.
    w->bar->saveHooks.number = [&](db::SaveContext& c) {
        inTransaction = c.db.inTransaction();
        return QStringLiteral("N100");
    };
    press(w->bar, CmdMenu::New);
    type(w->key, "N099");  // the peeked number
    w->lines->append();
    w->lines->setValue("item", "wheel");
    press(w->bar, CmdMenu::Save);
    EXPECT_TRUE(inTransaction);
    EXPECT_EQ(w->condflag(), fw::kIdle);
    // The hook's N100 replaces the typed N099 in the header, in the line and in the key box.
    EXPECT_EQ(scalar("SELECT docno FROM st.fdoc").toString(), "N100");
    EXPECT_EQ(scalar("SELECT docno || item FROM rc.fline").toString(), "N100wheel");
    EXPECT_EQ(w->key->text(), "N100");

    // An edit keeps its number: nothing is taken.
    w->bar->saveHooks.number = [](db::SaveContext&) -> QString {
        ADD_FAILURE() << "an edit takes no number";
        return {};
    };
    press(w->bar, CmdMenu::Edit);
    type(w->name, "edited");
    press(w->bar, CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT docno || name FROM st.fdoc").toString(), "N100edited");
}

TEST_F(BarSave, ADeleteReversesWhatIsStoredAndARefusalKeepsTheDocument) {
    db().exec("INSERT INTO st.fdoc (docno, amt) VALUES ('D1', 50000)");  // 500.00
    db().exec("INSERT INTO rc.fline (docno, pkno, item) VALUES ('D1', 1, 'A')");
    auto w = window(true);
    // Written behind the window's back: its cursor still holds 500.00 when Delete is pressed.
    db().exec("UPDATE st.fdoc SET amt = 70000");  // 700.00, changed elsewhere after the read
    qint64 reversed = 0;
    // storedHeader gives the record as the database holds it now, so this sees 700 and not the 500
    // the window read. A posting reversed from the window's copy would be off by 200.
    w->bar->deleteHooks.beforeWrite = [&](db::SaveContext& c) { reversed = c.storedHeader()->decimal("amt").unitsAt(0); };
    w->bar->deleteHooks.postings = [&](db::SaveContext& c) {
        // Relies on beforeWrite having run first, since that hook fills in the amount. The leading
        // W does not appear in the message shown.
        if (reversed > 600) c.refuse(QStringLiteral("W金額已變更"));
    };
    // The answer is queued before the press, because the question comes up during the click.
    ui->answer(kYes);
    press(w->bar, CmdMenu::Delete);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("金額已變更"));
    EXPECT_EQ(reversed, 700);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.fdoc").toInt(), 1);
    EXPECT_EQ(w->hdr->count(), 1);
    EXPECT_EQ(w->lines->count(), 1);

    // With the refusing hook gone the same delete goes through, so the changed amount alone does
    // not stop it. The sum of both counts is 0 when header and lines are both gone.
    w->bar->deleteHooks.postings = {};
    ui->answer(kYes);
    press(w->bar, CmdMenu::Delete);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.fdoc").toInt() + scalar("SELECT count(*) FROM rc.fline").toInt(), 0);
}

TEST_F(BarSave, ADamagedPageMetWhileTheWindowIsOpenStopsEverySaveAndKeepsTheTyping) {
    db().exec("INSERT INTO st.fdoc (docno, name) VALUES ('D1', 'first')");
    db().exec("INSERT INTO rc.fline (docno, pkno, item) VALUES ('D1', 1, 'A')");
    auto w = window(true);
    const QString data = Runtime::instance().path("data");
    QStringList files{Runtime::instance().path("syszvlog.db")};
    for (const QString& name : db::Database::kDatabases) files << QDir(data).filePath(name + ".db");
    // The root page is looked up first and then zeroed, so the damage falls on the lines' table.
    // The window is already open and has read its lines by now.
    test::zeroPage(QDir(data).filePath("rc.db"), scalar("SELECT rootpage FROM rc.sqlite_master WHERE name = 'fline'").toInt());
    // Hashed after the damage was done, so a later difference comes from a save and not from the
    // zeroed page.
    const QByteArray before = test::contentHash(files);
    // The save of the header alone, before anything read the damaged page, is
    // written; reading its lines again after it finds the damage and says which file.
    press(w->bar, CmdMenu::Edit);
    type(w->name, "typed");
    ui->shown.clear();
    press(w->bar, CmdMenu::Save);
    ASSERT_FALSE(ui->shown.empty());
    test::expectDamageNamed(ui->shown.back().text, "rc");
    // From then on nothing is written, into any file, and what was typed stays.
    const QByteArray found = test::contentHash(files);
    EXPECT_NE(found, before);  // (the header's save into st)
    press(w->bar, CmdMenu::Edit);
    type(w->name, "typed again");
    // Tried twice, because the refusal must hold for later saves too and not just for the first
    // one after the find.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ui->shown.clear();
        press(w->bar, CmdMenu::Save);
        ASSERT_FALSE(ui->shown.empty());
        test::expectDamageNamed(ui->shown.back().text, "rc");
        EXPECT_EQ(w->condflag(), fw::kEditing);
        EXPECT_EQ(w->name->text(), "typed again");
    }
    EXPECT_EQ(test::contentHash(files), found);
    EXPECT_EQ(scalar("SELECT name FROM st.fdoc").toString(), "typed");
}

// A register's one record fails on any change another workstation made since it was
// read, not only on a change to a field this one changed too.
TEST_F(BarSave, ARegisterRecordChangedElsewhereFailsInAnyField) {
    // The first member is the other workstation's SET clause. The flag says whether this window
    // changes the name or, if not, the amount. In the first case both sides touch the name; in the
    // other three they touch different fields.
    struct Case {
        const char* theirs;
        bool typeName;
    };
    for (const Case& c :
         {Case{"name = 'theirs'", true}, Case{"amt = 9", true}, Case{"flag = 1", true}, Case{"name = 'theirs'", false}}) {
        SCOPED_TRACE(c.theirs);
        // The cases run in one test, so each starts from a fresh record and a new window.
        db().exec("DELETE FROM st.fdoc");
        db().exec("INSERT INTO st.fdoc (docno, name) VALUES ('D1', 'first')");
        auto w = window(false);
        press(w->bar, CmdMenu::Edit);
        if (c.typeName) type(w->name, "mine");
        else w->hdr->setValue("amt", 3);
        // Comes after the window has read the record and begun its edit, which makes the window's
        // copy out of date.
        db().exec(QString("UPDATE st.fdoc SET %1").arg(c.theirs));
        press(w->bar, CmdMenu::Save);
        EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("存檔不成功!請檢查及重新輸入!(01111111111)")))
            << ui->shown.back().text.toStdString();
        EXPECT_EQ(w->condflag(), fw::kEditing);
    }
}

}  // namespace
