// A failed save, number take or action says what the clerk did by its caption and
// the cause in words; the databases' own text goes to the error log only.
#include "formsfixture.h"

#include "framework/controls/guard.h"

#include "services/db/database.h"
#include "services/errorlog.h"
#include "services/filesave.h"
#include "services/numbering.h"
#include "services/settings.h"
#include "tests/support/busyholder.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <optional>

using namespace zv;
using fw::CmdMenu;

namespace {

// The databases' and the program's own words, never the clerk's.
const QRegularExpression kOwnText(
    QStringLiteral("\\b(SELECT|INSERT|UPDATE|DELETE|COMMIT|BEGIN)\\b|constraint|database is locked|not a database|"
                   "readonly|disk is full|xdoc|xline|xcode|savebtn|nextbtn|step:"),
    QRegularExpression::CaseInsensitiveOption);

// Takes a number that starts with "N" for xdoc's docno. The save hook and the check at the end of
// the first test share it, so the take that failed and the one that must succeed are the same
// call.
QString takeNumber() { return getbotno("xcode", "code", "N", kTake, {}, "xdoc", "docno"); }

}  // namespace

// Every test starts with documents D1 and D2 and the one code K1. The counts of 2 and 1 checked
// after a failed save rest on these rows.
class ClerkWords : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        answers = test::cancelRetriesFromNow(ui);
        documents();
        exec("INSERT INTO rv.xcode (code, name) VALUES ('K1', 'first')");
        setmark("1", 113, 1, "1");  // no question after a save
    }
    // Faults are lifted before the base class cleans up, so that neither its work nor the next
    // test meets a full or read-only disk when a test body ends early.
    void TearDown() override {
        filefault::clear();
        FormsTest::TearDown();
    }
    // Gives the whole error log, or an empty string if it cannot be opened, which makes the checks
    // for logged text fail and not pass unnoticed.
    QString log() const {
        QFile f(errorLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    std::shared_ptr<test::CancelsRetries> answers;
};

// Each case opens a new window, starts a document, and lets the fault hold during the save alone.
// The clerk's messages, the log and the tables are then compared: the cause in plain words on
// screen, SQLite's text in the log, nothing stored.
TEST_F(ClerkWords, AFailedSaveOrNumberTakeNamesTheCauseAndLogsTheDatabasesText) {
    const QString data = QDir(dir.path()).filePath("data");
    enum class Fault { DiskFull, ReadOnly, Locked, Unique };
    struct Case {
        const char* what;
        Fault fault;
        bool number;         // the save takes the document's number
        const char* words;   // in a message the clerk reads
        const char* logged;  // in the error log
    };
    const Case cases[] = {
        {"a full disk at the save", Fault::DiskFull, false, "磁碟空間已滿,請清出空間後再存檔", "full"},
        {"a full disk at the number take", Fault::DiskFull, true, "無法取得單據編號:磁碟空間已滿", "full"},
        {"a read-only data folder at the save", Fault::ReadOnly, false, "資料夾無法寫入(唯讀或權限不足)",
         "unable to open database file"},
        {"a read-only data folder at the number take", Fault::ReadOnly, true, "無法取得單據編號:資料夾無法寫入",
         "unable to open database file"},
        {"a lock another workstation holds", Fault::Locked, true, "資料正被其他工作站使用中", "locked"},
        {"a value already on file where it is unique", Fault::Unique, false, "檔內已有相同編號的資料",
         "UNIQUE constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = window();
        // With this hook the save itself asks for the document's number, so the fault strikes at
        // the take. Cases without it type the number beforehand and strike at a later step of the
        // save.
        if (c.number) w->bar()->saveHooks.number = [](db::SaveContext&) { return takeNumber(); };
        // A posting that writes a row of a unique code, as a save's postings write theirs.
        if (c.fault == Fault::Unique)
            w->bar()->saveHooks.postings = [](db::SaveContext& s) { s.db.exec("INSERT INTO rv.xcode (code) VALUES ('K1')"); };
        w->bar()->button(CmdMenu::New)->click();
        // The number is typed and committed before any fault is set, so the failure cannot come
        // from checking the key.
        if (!c.number) {
            w->number->setText("N9");
            w->number->setModified(true);
            ASSERT_TRUE(w->number->commit());
        }
        w->state->text1()->setFocus();
        w->state->text1()->setText("typed state");
        w->state->text1()->setModified(true);
        // Messages from before this point are left out, so what is checked below was said during
        // the save.
        const size_t before = ui->shown.size();
        {
            // The optional is filled in the Locked case alone and destroyed at the closing brace,
            // so the databases are no longer held when the queries below count the rows.
            std::optional<test::DatabasesHeldBusy> busy;
            if (c.fault == Fault::DiskFull) filefault::fillDisk(data, 0);
            if (c.fault == Fault::ReadOnly) filefault::makeReadOnly(data);
            if (c.fault == Fault::Locked) busy.emplace(dir.path());
            w->bar()->button(CmdMenu::Save)->click();
            QApplication::processEvents();
            filefault::clear();
        }
        QStringList said;
        for (size_t i = before; i < ui->shown.size(); ++i) said << ui->shown[i].text;
        // The expected words may stand in any of the messages, but every single message must be
        // free of SQL, table names and internal button names.
        EXPECT_TRUE(said.join('\n').contains(QString::fromUtf8(c.words))) << said.join("|").toStdString();
        for (const QString& m : said) EXPECT_FALSE(kOwnText.match(m).hasMatch()) << m.toStdString();
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged), Qt::CaseInsensitive)) << log().toStdString();
        // Nothing stored, the document still on screen as typed.
        EXPECT_EQ(scalar("SELECT count(*) FROM rv.xdoc").toInt(), 2);
        EXPECT_EQ(scalar("SELECT count(*) FROM rv.xcode").toInt(), 1);
        // The window is still adding and keeps the typed text, so the clerk can save again once
        // the cause is gone.
        EXPECT_EQ(w->condflag(), fw::kAdding);
        EXPECT_EQ(w->state->text1()->text(), "typed state");
        // The connection outlives the window, so a transaction left open here would reach into the
        // next case.
        EXPECT_FALSE(Runtime::instance().database()->inTransaction());
        w->release();
        QApplication::processEvents();
    }
    // The number is taken once the folder can be written again.
    EXPECT_EQ(takeNumber().left(1), "N");
}

// The errors are thrown by hand inside fw::guarded, which catches them, returns false and shows
// one message made of the button's caption and the cause. This covers actions other than a save.
TEST_F(ClerkWords, AnActionThatFailsNamesItsButtonByItsCaption) {
    auto w = window();
    QAbstractButton* next = w->navigator()->button(fw::FPointer::Next);
    EXPECT_EQ(fw::actionCaption(next), QStringLiteral("下筆"));
    EXPECT_EQ(fw::actionCaption(w->bar()->button(CmdMenu::Save)), QStringLiteral("存檔"));
    struct Case {
        db::DbError error;
        const char* words;
    };
    // The words follow from the SQLite result code: a damaged file and a full disk have wording of
    // their own, while the plain SQLITE_ERROR of a faulty statement gets the general sentence that
    // points to the log.
    const Case cases[] = {
        {db::DbError("step: SELECT * FROM rv.xdoc: file is not a database", SQLITE_NOTADB), "資料檔已損壞,請由最近的備份回存"},
        {db::DbError("step: UPDATE rv.xdoc SET amt = ?: database or disk is full", SQLITE_FULL), "磁碟空間已滿"},
        {db::DbError("prepare: SELECT x FROM rv.xcode: no such column: x", SQLITE_ERROR), "程式發生錯誤,詳見記錄檔 zverror.log"},
    };
    for (const Case& c : cases) {
        const size_t before = ui->shown.size();
        // An action named by the control's internal name still says its caption.
        EXPECT_FALSE(fw::guarded(next, next->objectName(), [&] { throw c.error; }));
        // Exactly one message for each failure; the check must stop the test, as back() below
        // needs an entry to read.
        ASSERT_EQ(ui->shown.size(), before + 1);
        const QString m = ui->shown.back().text;
        EXPECT_TRUE(m.startsWith(QStringLiteral("作業未完成(下筆):\n") + QString::fromUtf8(c.words))) << m.toStdString();
        // What is kept from the clerk is not lost: the error's full text, SQL included, goes to
        // the log.
        EXPECT_TRUE(log().contains(c.error.message)) << log().toStdString();
    }
}
