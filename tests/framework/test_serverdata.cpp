// The server data mode of the document windows against a real server: the private
// PostgreSQL cluster of tools/pgserver.sh, reached through unixODBC.
#include "framework/data/serverdata.h"
#include "framework/controls/phrases.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QSqlQuery>

using namespace zv;
using namespace zv::fw::serverdata;

namespace {

// Runs key moves, key checks, list saves, document deletes and whole window saves against tables
// on a live server, then reads the rows back with SQL to see what was stored. Both fixtures create
// header and line tables whose names carry the process id and drop them at the end. The first
// calls the data functions directly; the second drives a window through its menu and navigator
// buttons. They share the connection in handle, the values set through env() and setmark, and the
// messages collected in ui->shown, so a step that closes the connection or counts messages depends
// on what ran before it. The last test makes the same key moves over a local table.
class ServerData : public test::ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        head = "sd_head_" + pid;
        line = "sd_line_" + pid;
        // Process ids come round again, and tables left by a run that was killed would make CREATE
        // TABLE fail.
        exec("DROP TABLE IF EXISTS " + head + ", " + line);
        exec("CREATE TABLE " + head + " (tradeno char(10), titleno char(4), dtgno char(4), delmark numeric(1), deldate date)");
        exec("CREATE TABLE " + line + " (tradeno char(10), pkno integer)");
        // A2 alone has title C2 and A4 alone has group G3, while A1 and A3 agree in both, so the
        // key that comes back tells which condition was applied.
        for (const char* row : {"('A1', 'C1', 'G1')", "('A2', 'C2', 'G2')", "('A3', 'C1', 'G1')", "('A4', 'C1', 'G3')"})
            exec(QString("INSERT INTO %1 (tradeno, titleno, dtgno) VALUES %2").arg(head, row));
        exec("INSERT INTO " + line + " VALUES ('A1', 1), ('A1', 2), ('A3', 1)");
    }
    void TearDown() override {
        // Without a connection SetUp returned before the tables were made, and there is nothing to
        // drop.
        if (handle > 0) exec("DROP TABLE IF EXISTS " + head + ", " + line);
        ConnectedTest::TearDown();
    }
    QString key(KeyMove m, const QString& current = {}, const QString& where = {}) {
        const KeyAnswer a = moveKey(m, head, "tradeno", where, current);
        EXPECT_TRUE(a.reached);
        return a.key ? a.key->trimmed() : QString("<none>");
    }

    QString head, line;
};

TEST_F(ServerData, KeyQueriesWalkTheKeysUnderEveryCondition) {
    EXPECT_EQ(key(KeyMove::First), "A1");
    EXPECT_EQ(key(KeyMove::Last), "A4");
    EXPECT_EQ(key(KeyMove::Next, "A2"), "A3");
    EXPECT_EQ(key(KeyMove::Previous, "A2"), "A1");
    // Moves do not wrap round: before the first key and after the last the server is reached but
    // gives no key.
    EXPECT_EQ(key(KeyMove::Previous, "A1"), "<none>");
    EXPECT_EQ(key(KeyMove::Next, "A4"), "<none>");
    // A key that would end the statement is only a value.
    EXPECT_EQ(key(KeyMove::Next, "A1' OR '1'='1"), "A2");
    // The caller's condition leaves A2 as the only row, so Last gives A2 and not A4.
    EXPECT_EQ(key(KeyMove::Last, {}, "titleno <> 'C1'"), "A2");
    // These settings add a condition of their own to each move: from A1 the next key is A3,
    // because A2 has title C2. They stay set for the steps below.
    env().set("_xcpymk", 1);
    env().set("_xstitleno", "C1");
    EXPECT_EQ(key(KeyMove::Next, "A1"), "A3");
    // The group list joins the title condition. Of the C1 rows A1, A3 and A4 only A4 has a listed
    // group, so even First gives A4.
    env().set("_xdtgmark", 1);
    env().set("_xdtglist", "G3,G9");
    EXPECT_EQ(key(KeyMove::First), "A4");
    // The condition here brings its own "where", unlike the one given to moveKey. A2 is C2 and G2,
    // outside both the title and the group still set, so greatestKey does not apply those
    // settings.
    EXPECT_EQ(greatestKey(head, "tradeno", "where titleno = 'C2'").key.value_or("").trimmed(), "A2");
    EXPECT_TRUE(ui->shown.empty());

    // An empty table is an ordinary answer, reached with no key and no message; a missing table,
    // below, is a failure that is reported once by each of the two calls.
    exec("DELETE FROM " + head);
    EXPECT_EQ(key(KeyMove::First), "<none>");
    exec("DROP TABLE " + head);
    EXPECT_FALSE(moveKey(KeyMove::First, head, "tradeno", {}).reached);
    EXPECT_FALSE(greatestKey(head, "tradeno", {}).reached);
    // ASSERT, since the next line indexes the list.
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[0].text, "通道無法建立,請重新進入");
}

TEST_F(ServerData, TheDataGroupMatchesNoBlankGroupAndTakesALongList) {
    // A0 sorts before A1, so First would give A0 if the empty entry between the two commas of the
    // list matched it.
    exec("INSERT INTO " + head + " (tradeno, titleno, dtgno) VALUES ('A0', 'C1', '')");
    env().set("_xdtgmark", 1);
    env().set("_xdtglist", "G1,,G3");
    EXPECT_EQ(key(KeyMove::First), "A1");  // A0 has no group
    // An entry of 300 characters must neither break the query nor cut off what follows it: G3
    // still counts, and A4 is its only row.
    env().set("_xdtglist", QString(300, 'X') + ",G3");
    EXPECT_EQ(key(KeyMove::First), "A4");
    EXPECT_EQ(key(KeyMove::Previous, "A4"), "<none>");
    env().set("_xdtglist", "");
    EXPECT_EQ(key(KeyMove::Last), "<none>");
}

TEST_F(ServerData, KeyChecksFirstValuesAndPhrasesFromTheServer) {
    test::createDeclaredDatabases();
    // The optional keeps three answers apart: the key is there, it is not there, or the server
    // could not be asked, as after the connection is closed below.
    EXPECT_EQ(serverHasKey(head, "tradeno", "A2", {}), std::optional<bool>(true));
    // The extra condition begins with AND because it is added to the key test. A2 exists, but
    // under C2, so the answer is false.
    EXPECT_EQ(serverHasKey(head, "tradeno", "A2", "AND titleno = 'C1'"), std::optional<bool>(false));
    EXPECT_EQ(serverHasKey(head, "tradeno", "A2' OR 'x'='x", {}), std::optional<bool>(false));
    // The flag picks the end: false gives the smallest key, true the greatest.
    EXPECT_EQ(serverExtremeKey(head, "tradeno", false).value_or("?"), "A1");
    EXPECT_EQ(serverExtremeKey(head, "tradeno", true).value_or("?"), "A4");

    const QString phrases = "sd_phrase_" + QString::number(QCoreApplication::applicationPid());
    exec("DROP TABLE IF EXISTS " + phrases);
    exec("CREATE TABLE " + phrases +
         " (phraseno char(20), phrasename char(60), phmstno char(40), pkno integer, phrefdata char(10))");
    exec("INSERT INTO " + phrases +
         " VALUES ('1', '乙', '共用片語', 1, 'R1'), ('2', '甲', '備註', 2, 'R2'), "
         "('3', '丙', '備註二', 3, 'R1'), ('4', 'COMM', 'COMMDATA', 4, 'R1')");
    db::DataSession session("sd");
    fw::PhrasePick pick{QStringLiteral("備註"), QStringLiteral("共用片語")};
    pick.table = phrases;
    auto names = [&](db::Cursor* c) {
        QStringList out;
        for (c->goTop(); c && !c->eof(); c->skip()) out << c->text("phrasename").trimmed();
        return out;
    };
    // The box's group and the shared one, no group that only begins so, no COMMDATA.
    EXPECT_EQ(names(fw::serverPhraseList(session, "p1", pick)), (QStringList{"乙", "甲"}));
    // The reference narrows the groups further: of the two phrases found before, 乙 has R1 and 甲
    // has R2, so only 乙 is left.
    pick.refdata = "R1";
    EXPECT_EQ(names(fw::serverPhraseList(session, "p2", pick)), QStringList{"乙"});
    // With the table gone the list is a null cursor, not an empty one.
    exec("DROP TABLE " + phrases);
    EXPECT_EQ(fw::serverPhraseList(session, "p3", pick), nullptr);

    closeConnection(handle);
    EXPECT_EQ(serverHasKey(head, "tradeno", "A2", {}), std::nullopt);
    // Messages of the call before are dropped so that the count below belongs to serverExtremeKey
    // alone.
    ui->shown.clear();
    EXPECT_EQ(serverExtremeKey(head, "tradeno", true), std::nullopt);
    EXPECT_EQ(ui->shown.size(), 1u);
    // TearDown still has tables to drop, so a new connection takes the place of the closed one
    // both in handle and in _xconnectionid.
    handle = test::openTestServer();
    env().set("_xconnectionid", handle);
}

TEST_F(ServerData, AListEditedWholeIsWrittenBackRowByRow) {
    db::DataSession session("sd");
    db::Cursor& c = openServerView(session, "heads", head, "tradeno", {db::C("tradeno", 10), db::C("titleno", 4)});
    c.requery();
    ASSERT_EQ(c.count(), 4);
    c.goTop();
    // deleteRow leaves the following row current, so the next setValue lands on A2 without a skip.
    c.deleteRow();                // A1 goes
    c.setValue("titleno", "C9");  // A2 changed
    c.append();
    c.setValue("tradeno", "A7");
    c.setValue("titleno", "C7");
    ASSERT_TRUE(saveRows(c));
    // PostgreSQL drops the padding of char values when it joins them with ||, so A2 and C9 read as
    // "A2C9". One save has removed A1, changed A2 and added A7.
    EXPECT_EQ(column("SELECT tradeno || titleno FROM " + head + " ORDER BY 1"), (QStringList{"A2C9", "A3C1", "A4C1", "A7C7"}));
    // One row refused: nothing of the save is stored.
    c.requery();
    c.goTop();
    c.setValue("titleno", "C8");
    c.skip();
    c.deleteRow();
    // The constraint can be added because no stored row has C8 yet; only the pending change of A2
    // breaks it. A3 must survive too, although its delete was acceptable by itself.
    exec("ALTER TABLE " + head + " ADD CONSTRAINT refuse CHECK (titleno <> 'C8')");
    EXPECT_FALSE(saveRows(c));
    EXPECT_EQ(column("SELECT tradeno || titleno FROM " + head + " ORDER BY 1"), (QStringList{"A2C9", "A3C1", "A4C1", "A7C7"}));
}

TEST_F(ServerData, DeleteMarksOrRemovesTheDocumentWhole) {
    env().set("_xtoday", QDate(2024, 5, 6));
    // The setting keeps this value for both deletes below; it is the last argument of
    // deleteDocument that switches from marking to removing.
    setmark("1", 76, 1, "1");
    ASSERT_TRUE(deleteDocument(head, {line}, "tradeno", "A1", true));
    // Joining with || gives null if either column is null, so one string checks that both the mark
    // and the date were written.
    EXPECT_EQ(column("SELECT delmark || '|' || deldate FROM " + head + " WHERE tradeno = 'A1'"), QStringList{"1|2024-05-06"});
    EXPECT_EQ(column("SELECT pkno FROM " + line + " WHERE tradeno = 'A1'").size(), 2);  // the lines stay

    // A header that is already marked can still be removed, and this time both lines of A1 go with
    // it.
    ASSERT_TRUE(deleteDocument(head, {line}, "tradeno", "A1", false));
    EXPECT_EQ(column("SELECT tradeno FROM " + head + " ORDER BY 1"), (QStringList{"A2", "A3", "A4"}));
    EXPECT_EQ(column("SELECT tradeno FROM " + line), QStringList{"A3"});

    // A refused header delete keeps the lines already deleted in the same transaction.
    exec("CREATE RULE keep AS ON DELETE TO " + head + " WHERE old.tradeno = 'A3' DO INSTEAD SELECT 1/0");
    // The rule replaces the header delete with a division by zero, which the server reports as an
    // error. A3's line is found afterwards only if its delete was rolled back.
    EXPECT_FALSE(deleteDocument(head, {line}, "tradeno", "A3", false));
    EXPECT_EQ(column("SELECT tradeno FROM " + line), QStringList{"A3"});
    // The connection is automatic again: a plain statement is stored at once.
    exec("INSERT INTO " + line + " VALUES ('A9', 1)");
    // PostgreSQL refuses statements in a failed transaction until it is rolled back, so the insert
    // would not work if one were still open. The two rows are A3's and A9.
    EXPECT_EQ(column("SELECT count(*) FROM " + line), QStringList{"2"});
}

TEST_F(ServerData, ASaveStoresAllOrNothing) {
    // The query is built on the database handed in, so the insert belongs to the transaction that
    // saveInTransaction runs. A failed prepare skips the bind and the exec and gives false.
    auto insert = [&](QSqlDatabase& db, const QString& no) {
        QSqlQuery q(db);
        return q.prepare("INSERT INTO " + line + " VALUES (?, 1)") && (q.addBindValue(no), q.exec());
    };
    EXPECT_TRUE(saveInTransaction([&](QSqlDatabase& db) { return insert(db, "B1") && insert(db, "B2"); }));
    // B3 is inserted without an error; the false returned by the step is what makes the save undo
    // it.
    EXPECT_FALSE(saveInTransaction([&](QSqlDatabase& db) { return insert(db, "B3") && false; }));
    EXPECT_EQ(column("SELECT tradeno FROM " + line + " WHERE tradeno LIKE 'B%' ORDER BY 1"), (QStringList{"B1", "B2"}));
}

}  // namespace

// ---------------------------------------------------------------- a window in server mode

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/data/docviews.h"
#include "services/db/database.h"
#include "services/runtime.h"
#include "services/text.h"
#include "testwindow.h"

#include <QToolButton>

namespace {

using zv::fw::CmdMenu;
using zv::fw::FPointer;

// A header-and-lines window declared in the server data mode, over server tables of
// the test's own names that count text widths in Big5 bytes.
class ServerWindow : public test::ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        test::declareFrameworkFixture();
        // The catalog entry is dereferenced at once, so both databases must be declared before
        // this line.
        for (const char* n : {"st", "rc"}) Runtime::instance().database()->ensureTables(*db::Catalog::global().database(n));
        setmark("1", 113, 1, "1");   // no "continue?" question
        setmark("1", 81, 3, "1  ");  // one attempt at the transaction calls
        const QString pid = QString::number(QCoreApplication::applicationPid());
        doc = "sw_doc_" + pid;
        line = "sw_line_" + pid;
        line2 = "sw_line2_" + pid;
        exec("DROP TABLE IF EXISTS " + doc + ", " + line + ", " + line2);
        exec("CREATE TABLE " + doc + " (docno char(10) PRIMARY KEY, name char(20)" + test::big5Limit("name", 20) +
             ", amt numeric(14,2), flag smallint, delmark numeric(1), deldate date)");
        // The check on item lets a test make the server refuse a single line and so fail a save
        // part way.
        exec("CREATE TABLE " + line + " (docno char(10), pkno numeric(5), item char(10) CHECK (item <> 'BAD'))");
        exec("CREATE TABLE " + line2 + " (docno char(10), pkno numeric(5), memo char(10))");
        exec("INSERT INTO " + doc + " (docno, name, amt, flag) VALUES ('D1', 'first', 10.50, 1), ('D2', 'second', 0, 0)");
        exec("INSERT INTO " + line + " VALUES ('D1', 1, 'A'), ('D1', 2, 'B'), ('D2', 1, 'C')");
    }
    void TearDown() override {
        // The window goes first, while its tables and the connection are still there.
        w.reset();
        if (handle > 0) exec("DROP TABLE IF EXISTS " + doc + ", " + line + ", " + line2);
        ConnectedTest::TearDown();
    }
    // Kept out of SetUp so that a test can change the connection before the window is built, as
    // the lost channel test does.
    void open() {
        w = std::make_unique<test::TestWindow>(true, "tdocwin", QStringList{doc, line, line2});
        w->open({1, 1});
        w->refresh();
    }
    // QLineEdit::setText clears the modified flag, so the flag is set after it and before commit,
    // as if the user had typed the text.
    static void type(fw::BoundLineEdit* box, const QString& text) {
        box->setText(text);
        box->setModified(true);
        box->commit();
    }
    void press(CmdMenu::Button b) { w->bar->button(b)->click(); }
    QStringList shown() const {
        QStringList out;
        for (const auto& m : ui->shown) out << m.text;
        return out;
    }
    // Walking the rows moves the cursor; it is left on the first row, so an edit that follows a
    // call works there.
    QStringList held(db::Cursor* c, const QString& field) {
        QStringList out;
        for (c->goTop(); !c->eof(); c->skip()) out << text::rtrim(c->text(field));
        c->goTop();
        return out;
    }

    QString doc, line, line2;
    std::unique_ptr<test::TestWindow> w;
};

TEST_F(ServerWindow, OpensOnTheGreatestKeyAndSavesHeaderAndLinesOnTheServer) {
    open();
    EXPECT_EQ(w->pDispkey, "D2");
    EXPECT_EQ(w->name->text().trimmed(), "second");
    EXPECT_EQ(held(w->lines, "item"), QStringList{"C"});

    // A new number the server holds already is refused by the key box.
    press(CmdMenu::New);
    type(w->key, "D1");
    EXPECT_EQ(shown().value(0), "此編號已存在檔內");
    // Cleared so that the check after Save sees only messages that come later.
    ui->shown.clear();

    // The refused number leaves the addition open, and another can be typed without pressing New
    // again.
    type(w->key, "D3");
    // Six characters take twelve bytes in Big5, within the 20 that the name column allows.
    type(w->name, QStringLiteral("一般客戶租車"));
    for (int i = 1; i <= 2; ++i) {
        w->lines->append();
        w->lines->setValue("docno", "D3");
        w->lines->setValue("pkno", QVariant::fromValue(Decimal(i)));
        w->lines->setValue("item", QString("L%1").arg(i));
    }
    press(CmdMenu::Save);
    EXPECT_TRUE(shown().isEmpty()) << shown().join("\n").toStdString();
    EXPECT_EQ(w->condflag(), fw::kIdle);
    EXPECT_EQ(w->pDispkey, "D3");
    EXPECT_EQ(column("SELECT name FROM " + doc + " WHERE docno = 'D3'"), QStringList{QStringLiteral("一般客戶租車")});
    EXPECT_EQ(column("SELECT item FROM " + line + " WHERE docno = 'D3' ORDER BY pkno"), (QStringList{"L1", "L2"}));

    // An edit: the header's changed field, and the lines as they are held now.
    press(CmdMenu::Edit);
    type(w->name, "edited");
    w->lines->goTop();
    // Deleting L1 makes L2 the current row, so the next line turns L2 into L2x and the document
    // ends with that one line.
    w->lines->deleteRow();
    w->lines->setValue("item", "L2x");
    press(CmdMenu::Save);
    // No amount was typed for D3, yet it reads 0.00: the addition stored a zero, as a null would
    // make the whole joined string null.
    EXPECT_EQ(column("SELECT name || '|' || amt FROM " + doc + " WHERE docno = 'D3'"), QStringList{"edited|0.00"});
    EXPECT_EQ(column("SELECT item FROM " + line + " WHERE docno = 'D3'"), QStringList{"L2x"});
    EXPECT_EQ(column("SELECT count(*) FROM " + line + " WHERE docno = 'D1'"), QStringList{"2"});  // others' lines stay

    // The navigator walks the server's keys.
    w->nav->button(FPointer::Top)->click();
    EXPECT_EQ(w->pDispkey, "D1");
    EXPECT_EQ(held(w->lines, "item"), (QStringList{"A", "B"}));
    w->nav->button(FPointer::Next)->click();
    EXPECT_EQ(w->name->text().trimmed(), "second");
}

TEST_F(ServerWindow, AFailedSaveStoresNothingAndKeepsWhatWasTyped) {
    open();
    // The window opens on D2, so it is moved to D1, the document with two lines.
    w->nav->button(FPointer::Top)->click();
    press(CmdMenu::Edit);
    type(w->name, "changed");
    w->lines->goTop();
    w->lines->setValue("item", "BAD");  // the server refuses the line
    press(CmdMenu::Save);
    EXPECT_EQ(shown().value(0), "存檔不成功!請檢查及重新輸入!(10111111111)");
    EXPECT_EQ(w->condflag(), fw::kEditing);
    EXPECT_EQ(w->name->text().trimmed(), "changed");
    // The new name was acceptable by itself; it is missing on the server because header and lines
    // are saved in one transaction.
    EXPECT_EQ(column("SELECT name FROM " + doc + " WHERE docno = 'D1'"), QStringList{"first"});
    EXPECT_EQ(column("SELECT item FROM " + line + " WHERE docno = 'D1' ORDER BY pkno"), (QStringList{"A", "B"}));

    // Changed at another workstation since it was read: a document overwrites.
    ui->shown.clear();
    // Puts back a value the server accepts. The window is still editing after the refusal, so Save
    // can be pressed again.
    w->lines->setValue("item", "A");
    type(w->name, "mine");
    exec("UPDATE " + doc + " SET amt = 99 WHERE docno = 'D1'");
    press(CmdMenu::Save);
    EXPECT_TRUE(shown().isEmpty()) << shown().join("\n").toStdString();
    // Only the changed field is written: the name typed here wins, while amt, untouched here,
    // keeps the 99 from outside instead of going back to 10.50.
    EXPECT_EQ(column("SELECT name || '|' || amt FROM " + doc + " WHERE docno = 'D1'"), QStringList{"mine|99.00"});
}

TEST_F(ServerWindow, DeleteMarksOrRemovesAndShowsTheGreatestKey) {
    open();
    env().set("_xtoday", QDate(2024, 5, 6));
    setmark("1", 76, 1, "1");
    // The answer is queued before the click, because the question comes up while the click is
    // handled.
    ui->answer(kYes);
    press(CmdMenu::Delete);
    EXPECT_EQ(column("SELECT delmark || '|' || deldate FROM " + doc + " WHERE docno = 'D2'"), QStringList{"1|2024-05-06"});
    EXPECT_EQ(column("SELECT count(*) FROM " + line + " WHERE docno = 'D2'"), QStringList{"1"});

    setmark("1", 76, 1, "0");
    ui->answer(kYes);
    // Marking left D2 stored and on show, so this second Delete removes that same document. D1 is
    // then the greatest key left.
    press(CmdMenu::Delete);
    EXPECT_EQ(column("SELECT docno FROM " + doc), QStringList{"D1"});
    EXPECT_EQ(column("SELECT count(*) FROM " + line + " WHERE docno = 'D2'"), QStringList{"0"});
    EXPECT_EQ(w->pDispkey, "D1");
    EXPECT_EQ(held(w->lines, "item"), (QStringList{"A", "B"}));
    EXPECT_TRUE(w->nav->button(FPointer::Top)->isEnabled());
    EXPECT_FALSE(w->nav->button(FPointer::End)->isEnabled());
    EXPECT_EQ(w->condflag(), fw::kIdle);
}

TEST_F(ServerWindow, UndoShowsTheGreatestKeyAfterAnAdditionAndTheStoredDocumentAfterAnEdit) {
    open();
    // Leaves D2 first, so that Undo ending on D2 shows it goes to the greatest key and not back to
    // the document seen before New.
    w->nav->button(FPointer::Top)->click();
    press(CmdMenu::New);
    type(w->key, "D9");
    press(CmdMenu::Undo);
    EXPECT_EQ(w->pDispkey, "D2");
    EXPECT_EQ(w->key->text().trimmed(), "D2");

    press(CmdMenu::Edit);
    type(w->name, "typed");
    w->lines->goTop();
    w->lines->deleteRow();
    press(CmdMenu::Undo);
    EXPECT_EQ(w->name->text().trimmed(), "second");
    EXPECT_EQ(held(w->lines, "item"), QStringList{"C"});
    EXPECT_EQ(column("SELECT count(*) FROM " + doc), QStringList{"2"});
}

TEST_F(ServerWindow, ALostChannelSaysSoAndChangesNothing) {
    // The window works on a connection of its own, which then goes.
    QString error;
    const int own = test::openTestServer(&error);
    ASSERT_GT(own, 0) << error.toStdString();
    // Must be set before open(). The fixture's own connection in handle stays open for the checks
    // at the end.
    env().set("_xconnectionid", own);
    open();
    press(CmdMenu::Edit);
    type(w->name, "lost");
    closeConnection(own);

    press(CmdMenu::Save);
    EXPECT_EQ(w->condflag(), fw::kEditing);
    EXPECT_EQ(w->name->text().trimmed(), "lost");
    // ASSERT, since last() may not be called on an empty list.
    ASSERT_FALSE(shown().isEmpty());
    EXPECT_TRUE(shown().last().startsWith("通道連結不成功")) << shown().join("\n").toStdString();
    press(CmdMenu::Undo);
    // Drops what Save and Undo reported, so that the list below holds the navigator's message
    // alone.
    ui->shown.clear();

    w->nav->button(FPointer::Top)->click();
    EXPECT_EQ(shown(), QStringList{"通道無法建立,請重新進入"});
    // The move to D1 failed, so key and name must both still be those of D2.
    EXPECT_EQ(w->pDispkey, "D2");
    EXPECT_EQ(w->name->text().trimmed(), "second");

    ui->shown.clear();
    press(CmdMenu::New);
    type(w->key, "D1");
    // D1 is stored, but without a connection the key box cannot know that, and it reports the
    // channel instead of a duplicate number.
    EXPECT_EQ(shown(), QStringList{"無法連接資料通道,請重新執行"});
    press(CmdMenu::Undo);
    // The closed connection is replaced by the fixture's before the stored rows are read.
    env().set("_xconnectionid", handle);
    EXPECT_EQ(column("SELECT name FROM " + doc + " ORDER BY docno"), (QStringList{"first", "second"}));
}

}  // namespace

namespace {

// The local key query of the window set (pcsview): the same moves and group rule
// over a local table.
TEST_F(ServerWindow, TheLocalKeyQueryWalksTheLocalTableUnderTheDataGroup) {
    // The table is added to the catalog first, since ensureTables works from the declaration
    // looked up there.
    db::Catalog::global().add({"st", {{"st", "sdkey", {db::C("docno", 10), db::C("dtgno", 4)}, {}}}, {}});
    db::Database& local = *Runtime::instance().database();
    local.ensureTables(*db::Catalog::global().database("st"));
    local.exec("INSERT INTO st.sdkey (docno, dtgno) VALUES ('K1', 'G1'), ('K2', ''), ('K3', 'G2'), ('K4', 'G1')");
    auto move = [](KeyMove m, const QString& from = {}) {
        return moveLocalKey(m, "sdkey", "docno", {}, from).value_or("<none>").trimmed();
    };
    EXPECT_EQ(move(KeyMove::Last), "K4");
    // With no group rule set, K2 counts although its group is blank. Once the list is G1, the same
    // move passes over K2 and K3 and gives K4.
    EXPECT_EQ(move(KeyMove::Next, "K1"), "K2");
    EXPECT_EQ(moveLocalKey(KeyMove::First, "sdkey", "docno", "dtgno = 'G2'").value_or(""), "K3");
    env().set("_xdtgmark", 1);
    env().set("_xdtglist", "G1");
    EXPECT_EQ(move(KeyMove::Next, "K1"), "K4");
    EXPECT_EQ(move(KeyMove::Previous, "K1"), "<none>");
    EXPECT_EQ(greatestLocalKey("sdkey", "docno").value_or("").trimmed(), "K4");
    env().set("_xdtglist", "G9");
    // No row has G9, so there is no key: unlike greatestKey on the server, the local query does
    // follow the group list.
    EXPECT_EQ(greatestLocalKey("sdkey", "docno"), std::nullopt);
}

}  // namespace
