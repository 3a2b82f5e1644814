/*
 * Drives BackupWindow over a runtime folder with real SQLite databases, and checks the messages
 * and what is left on disk after a success, a refusal, a cancel or a failure. The usual course is
 * a backup of data() into bak(), a change to the live rows so the two differ, then another run
 * through runWindow(). rows() counts in the live databases, customersIn() in a database file
 * opened on its own. Faults and hooks are set before the run they are meant for and taken off
 * again after it.
 */
#include "modules/settings/backup.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/filesave.h"
#include "services/settings.h"
#include "services/backup7.h"
#include "services/progress.h"
#include "tests/support/busyholder.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QLineEdit>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;
using namespace zv::settings;

namespace {

// Each test starts with two customers and one costi row, so rows() is 3; the counts expected below
// build on that.
class BackupRestore : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases()) db().ensureTables(*db::Catalog::global().database(name));
        db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C1', 'first'), ('C2', 'second')");
        db().exec("INSERT INTO rc.costi (itemno) VALUES ('I1')");
        QDir().mkpath(bak());
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString data() const { return Runtime::instance().path("data"); }
    QString bak() const { return Runtime::instance().path("bak"); }
    int rows() { return db().scalar("SELECT (SELECT count(*) FROM st.ctm) + (SELECT count(*) FROM rc.costi)").toInt(); }
    // The customers of a database file st.db in `folder`; -1 when it cannot be read.
    static int customersIn(const QString& folder) {
        sqlite3* h = nullptr;
        int n = -1;
        sqlite3_stmt* s = nullptr;
        // NOT INDEXED makes SQLite walk the table itself; a count(*) may otherwise be answered
        // from an index alone. A failure at any step leaves n at -1.
        if (sqlite3_open_v2(QFile::encodeName(QDir(folder).filePath("st.db")).constData(), &h, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(h, "SELECT count(*) FROM ctm NOT INDEXED", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        // Runs whichever step failed: both calls accept a null pointer, and a failed open can
        // still leave a handle to close. The statement goes first, since sqlite3_close() refuses
        // while one is open.
        sqlite3_finalize(s);
        sqlite3_close(h);
        return n;
    }
    QStringList keptFolders() const { return QDir(Runtime::instance().path("bak")).entryList({"replaced-*"}, QDir::Dirs); }
    // Through the window: its boxes as typed, yes to its question.
    QString runWindow(bool restore, const QString& first, const QString& second) {
        // Box 1 is the source folder and box 2 the target, for backup and restore alike. The
        // answer is queued before run(), and the earlier messages are cleared so that the one
        // returned belongs to this run.
        BackupWindow w(restore);
        w.box(1)->setText(first);
        w.box(2)->setText(second);
        ui->answer(kYes);
        ui->shown.clear();
        w.run();
        return lastMessage();
    }
    // Another workstation's program, in a process of its own, entered in the data
    // folder until it is killed; -1 when it could not enter.
    pid_t otherProgram() {
        // The pipe is the handshake: the parent's read blocks until the child reports 1 for
        // entered or 0 for refused, so no test goes on before the lock is held. The caller has to
        // kill and reap the child.
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            bool in = false;
            try {
                // Static, so that the lock outlives the try block; a plain local would be released
                // at its end.
                static PresenceLock lock(data());
                in = true;
            } catch (...) {}
            (void)!::write(ready[1], in ? "1" : "0", 1);
            // The child must not return, or it would run on through the rest of the tests as a
            // second copy.
            for (;;) ::pause();
        }
        char in = 0;
        const bool ok = ::read(ready[0], &in, 1) == 1 && in == '1';
        ::close(ready[0]);
        ::close(ready[1]);
        return ok ? child : -1;
    }
};

// The window offers the folders the program makes, so a first backup needs no typing.
TEST_F(BackupRestore, TheFirstBackupIntoTheOfferedFolderSucceeds) {
    // Built here rather than through runWindow(), which would overwrite the offered folders.
    BackupWindow w(false);
    EXPECT_EQ(w.box(2)->text(), bak() + "/");
    ui->answer(kYes);
    ui->shown.clear();
    w.run();
    EXPECT_EQ(lastMessage(), QStringLiteral("資料庫備份完成，請重新進入系統"));
    EXPECT_EQ(customersIn(bak()), 2);
}

TEST_F(BackupRestore, ABackupRestoresEveryRowAndTheSettings) {
    // The mark is 2 in the backup and set to 0 afterwards, so reading 2 at the end proves that the
    // restored file was used. It has to be saved to sysinit.ovl, the file that the backup takes
    // along.
    setmark("1", 31, 1, "2");
    ASSERT_TRUE(saveSettingsFile(Runtime::instance().path("sysinit.ovl")).ok);
    QFile stale(QDir(bak()).filePath("old.db"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(runWindow(false, data(), bak() + "\\"), QStringLiteral("資料庫備份完成，請重新進入系統"));
    EXPECT_FALSE(stale.exists());  // only the new backup is left
    EXPECT_TRUE(QFile::exists(QDir(bak()).filePath("sysinit.ovl")));

    db().exec("DELETE FROM st.ctm");
    db().exec("UPDATE rc.costi SET itemno = 'damaged'");
    setmark("1", 31, 1, "0");
    ASSERT_TRUE(saveSettingsFile(Runtime::instance().path("sysinit.ovl")).ok);
    EXPECT_EQ(runWindow(true, bak(), data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(db().scalar("SELECT itemno FROM rc.costi").toString(), "I1");
    // The replaced data is kept, and the settings come back at the next start.
    const QStringList kept = QDir(Runtime::instance().path("bak")).entryList({"replaced-*"}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    start();
    EXPECT_EQ(getmark(31, 1), "2");
    // A second restore at once keeps what it replaced beside the first's.
    EXPECT_EQ(runWindow(true, bak(), data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(QDir(Runtime::instance().path("bak")).entryList({"replaced-*"}, QDir::Dirs).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(QDir(Runtime::instance().path("bak")).filePath(kept[0] + "/st.db")));
}

TEST_F(BackupRestore, ARestoreThatCannotCompleteLeavesTheDataAsItWas) {
    // The cases run in this order on the same folders and build on each other: the third makes a
    // good backup over the junk of the second and adds customer C3, so the live count goes from 3
    // to 4 and stays there for the fourth.
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString says;
        int rowsLeft;  // the current data, as it was
    } cases[] = {
        {"no databases", [] {}, QStringLiteral("沒有完整的資料庫備份"), 3},
        {"an unreadable copy",
         [&] {
             for (const QString& n : db::Catalog::global().databases()) {
                 QFile f(QDir(bak()).filePath(n + ".db"));
                 f.open(QIODevice::WriteOnly);
                 f.write("this is no database");
             }
         },
         QStringLiteral("資料庫檔案已損壞"), 3},
        {"a whole backup but its last database damaged",
         [&] {
             ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
             db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C3', 'after the backup')");
             // Only the last database is damaged: a restore that replaced them one by one would
             // already have swapped the others when it met this one.
             QFile f(QDir(bak()).filePath(db::Catalog::global().databases().last() + ".db"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Skips the 100-byte SQLite header, so the file still passes for a database and the
             // damage shows only in its pages.
             f.seek(100);
             f.write(QByteArray(4096, '\xff'));
         },
         QStringLiteral("資料庫檔案已損壞"), 4},
        {"the same folder", [] {}, QStringLiteral("不可相同"), 4},
    };
    for (const auto& c : cases) {
        c.prepare();
        const bool same = QString(c.what) == "the same folder";
        const QString says = runWindow(true, same ? data() : bak(), data());
        EXPECT_TRUE(says.contains(c.says)) << c.what << ": " << says.toStdString();
        // The cause in words; what SQLite said goes to the log.
        for (const char* own : {"not a database", "malformed", "disk image", "error code"})
            EXPECT_FALSE(says.contains(own)) << c.what << ": " << says.toStdString();
        EXPECT_EQ(rows(), c.rowsLeft) << c.what;
    }
}

// A backup lists its files last; a restore takes a set only as its list has it.
// Files of two backups mixed in one folder, a listed file missing, an unlisted one
// added or a damaged list: refused, naming the file, with the data as it was.
TEST_F(BackupRestore, AMixedBackupSetIsRefusedNamingTheFile) {
    const QString first = bak() + "/first", second = bak() + "/second";
    QDir().mkpath(first);
    QDir().mkpath(second);
    ASSERT_TRUE(saveSettingsFile(Runtime::instance().path("sysinit.ovl")).ok);
    ASSERT_EQ(runWindow(false, data(), first), QStringLiteral("資料庫備份完成，請重新進入系統"));
    // Both databases and the settings change between the two backups, so each file swapped in
    // below really differs from its counterpart.
    db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C3', 'after the first')");
    db().exec("INSERT INTO rc.costi (itemno) VALUES ('I2')");
    setmark("1", 31, 1, "2");
    ASSERT_TRUE(saveSettingsFile(Runtime::instance().path("sysinit.ovl")).ok);
    ASSERT_EQ(runWindow(false, data(), second), QStringLiteral("資料庫備份完成，請重新進入系統"));
    ASSERT_TRUE(QFile::exists(QDir(second).filePath(kBackupManifest)));
    // The live data now has no customers and 2 costi rows, 2 in all; the second backup has 3 and
    // 2, so a completed restore shows as 5.
    db().exec("DELETE FROM st.ctm");
    const QString mixed = bak() + "/mixed";
    auto copySet = [&] {
        // Started afresh for each case, or the changes of one would carry over into the next.
        QDir(mixed).removeRecursively();
        QDir().mkpath(mixed);
        for (const QString& f : QDir(second).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(second).filePath(f), QDir(mixed).filePath(f)));
    };
    auto replace = [&](const QString& name) {
        QFile::remove(QDir(mixed).filePath(name));
        ASSERT_TRUE(QFile::copy(QDir(first).filePath(name), QDir(mixed).filePath(name)));
    };
    const struct {
        const char* what;
        std::function<void()> tamper;
        QString named;
    } cases[] = {
        {"st.db of the other backup", [&] { replace("st.db"); }, "st.db"},
        {"rc.db of the other backup", [&] { replace("rc.db"); }, "rc.db"},
        {"the settings file of the other backup", [&] { replace("sysinit.ovl"); }, "sysinit.ovl"},
        {"the settings file missing", [&] { QFile::remove(QDir(mixed).filePath("sysinit.ovl")); }, "sysinit.ovl"},
        {"a file the list does not name",
         [&] {
             QFile::rename(QDir(mixed).filePath("sysinit.ovl"), QDir(mixed).filePath("keep.ovl"));
             QFile f(QDir(mixed).filePath(kBackupManifest));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             QByteArrayList lines = f.readAll().split('\n');
             f.close();
             // A list line ends in a space and the file name. With that line gone and the file
             // back in place, the folder holds one file more than the list names.
             lines.removeIf([](const QByteArray& l) { return l.endsWith(" sysinit.ovl"); });
             ASSERT_TRUE(saveFile(f.fileName(), lines.join('\n')).ok);
             QFile::rename(QDir(mixed).filePath("keep.ovl"), QDir(mixed).filePath("sysinit.ovl"));
         },
         "sysinit.ovl"},
        {"a damaged list", [&] { ASSERT_TRUE(saveFile(QDir(mixed).filePath(kBackupManifest), "zvbackup 1\nnonsense\n").ok); },
         kBackupManifest},
    };
    for (const auto& c : cases) {
        copySet();
        c.tamper();
        const QString says = runWindow(true, mixed, data());
        EXPECT_TRUE(says.contains(QStringLiteral("不是同一次備份"))) << c.what << ": " << says.toStdString();
        EXPECT_TRUE(says.contains(c.named)) << c.what << ": " << says.toStdString();
        EXPECT_EQ(rows(), 2) << c.what;  // nothing replaced
        EXPECT_TRUE(keptFolders().isEmpty()) << c.what;
    }
    // The same copy untouched is accepted: the refusals came from the changes, not from the set
    // having been copied.
    copySet();
    EXPECT_EQ(runWindow(true, mixed, data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(rows(), 5);
}

// The replaced files are kept by a second name; where none can be made, by a copy,
// and a copy that cannot be made stops the restore before anything is replaced.
TEST_F(BackupRestore, TheReplacedDataIsKeptByLinkOrByCopy) {
    const auto previousLink = replacedFileLink();
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    // The live data now has one customer and the backup two, which tells kept files from restored
    // ones.
    db().exec("DELETE FROM st.ctm WHERE ctmno = 'C2'");
    // Counts the attempts of one case: links++ == 0 lets the first through and fails the rest, so
    // the fallback sets in with one file already linked.
    int links = 0;
    const struct {
        const char* what;
        std::function<bool(const QString&, const QString&)> link;
        bool diskFull;
        bool restored;
    } cases[] = {
        {"linked", previousLink, false, true},
        {"no link past the first: copied", [&](const QString& a, const QString& b) { return links++ == 0 && previousLink(a, b); },
         false, true},
        {"no link past the first, and the disk of bak/ full",
         [&](const QString& a, const QString& b) { return links++ == 0 && previousLink(a, b); }, true, false},
    };
    for (const auto& c : cases) {
        links = 0;
        replacedFileLink() = c.link;
        if (c.diskFull) filefault::fillDisk(Runtime::instance().path("bak"), 0);
        const QStringList before = keptFolders();
        const QString says = runWindow(true, bak(), data());
        // Both are put back before the checks, so an early exit from the case leaves no fault
        // behind.
        filefault::clear();
        replacedFileLink() = previousLink;
        if (!c.restored) {
            EXPECT_TRUE(says.contains(diskFullText())) << c.what << ": " << says.toStdString();
            EXPECT_EQ(rows(), 2) << c.what;  // as it was
            EXPECT_EQ(keptFolders(), before) << c.what;
            continue;
        }
        EXPECT_EQ(says, QStringLiteral("資料庫還原成功，請重新進入系統")) << c.what;
        EXPECT_EQ(rows(), 3) << c.what;
        // Earlier cases have left their folders, so the new one is found by taking those away.
        QStringList kept = keptFolders();
        for (const QString& f : before) kept.removeOne(f);
        ASSERT_EQ(kept.size(), 1) << c.what;
        // The kept data is the replaced one, not the restored one.
        EXPECT_EQ(customersIn(QDir(Runtime::instance().path("bak")).filePath(kept[0])), 1) << c.what;
        db().exec("DELETE FROM st.ctm WHERE ctmno = 'C2'");
    }
}

TEST_F(BackupRestore, ARestoreIsRefusedWhileAnotherWorkstationIsIn) {
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    db().exec("DELETE FROM st.ctm");
    {
        // Held for this block alone; once it is released the same restore goes through.
        PresenceLock other(data());
        EXPECT_TRUE(runWindow(true, bak(), data()).contains(QStringLiteral("本系統目前有使用使用中")));
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_EQ(runWindow(true, bak(), data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(rows(), 3);
}

TEST_F(BackupRestore, ARestoreWaitsForAnotherProgramToEndHoweverItEnds) {
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    db().exec("DELETE FROM st.ctm");
    const pid_t other = otherProgram();
    ASSERT_GT(other, 0);
    EXPECT_TRUE(runWindow(true, bak(), data()).contains(QStringLiteral("本系統目前有使用使用中"))) << lastMessage().toStdString();
    EXPECT_EQ(rows(), 1);  // nothing replaced
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    // SIGKILL gives the child no chance to clean up, and waitpid() returns once it is gone, so
    // this succeeds only if the lock ends with its process.
    EXPECT_EQ(runWindow(true, bak(), data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(rows(), 3);
}

// A backup or restore that fails says why, in words, and leaves both the data and
// the last backup as they were.
TEST_F(BackupRestore, AFailureNamesItsCause) {
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    // C3 is live but not in the backup: 4 rows here against 2 customers there. A restore that went
    // through after all would show 3 rows, a backup that did so 3 customers.
    db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C3', 'after the backup')");
    const struct {
        const char* what;
        bool restore;
        std::function<void()> arm;
        QString says;
    } cases[] = {
        {"backup, the disk full", false, [&] { filefault::fillDisk(bak(), 20000); }, QStringLiteral("磁碟空間已滿")},
        {"backup, a read-only folder", false, [&] { filefault::makeReadOnly(bak()); }, QStringLiteral("目錄無法寫入")},
        {"restore, the disk full", true, [&] { filefault::fillDisk(data(), 20000); }, QStringLiteral("磁碟空間已滿")},
        {"restore, a read-only data folder", true, [&] { filefault::makeReadOnly(data()); }, QStringLiteral("目錄無法寫入")},
    };
    for (const auto& c : cases) {
        c.arm();
        const QString says = c.restore ? runWindow(true, bak(), data()) : runWindow(false, data(), bak());
        filefault::clear();
        EXPECT_TRUE(says.contains(c.says)) << c.what << ": " << says.toStdString();
        EXPECT_FALSE(says.contains(QStringLiteral("暫用"))) << c.what;
        EXPECT_EQ(rows(), 4) << c.what;
        EXPECT_EQ(customersIn(bak()), 2) << c.what;
    }
    // Another workstation in the middle of a long save: in use, and no backup made.
    const test::Replaced<int> wait(databaseSetLockWaitMs(), 300);
    test::DatabasesHeldBusy busy(Runtime::instance().path("."));
    ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
    const QString says = runWindow(false, data(), bak());
    EXPECT_TRUE(says.contains(QStringLiteral("其他工作站使用中"))) << says.toStdString();
    EXPECT_EQ(customersIn(bak()), 2);
}

// 取消 in the middle of the copy: the last backup stays whole, nothing half-copied is left.
TEST_F(BackupRestore, ACanceledBackupKeepsTheLastOne) {
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    db().exec("CREATE TABLE st.bulk (b BLOB)");
    // 40 rows of 1 << 20 random bytes, 40 MiB in all, give the copy enough to do that the progress
    // window comes up while it runs. The recursion starts at 1 and adds rows while i < 40.
    db().exec(
        "INSERT INTO st.bulk SELECT randomblob(1 << 20) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 40) SELECT i FROM n)");
    // With no delay the progress window shows at once, and the hook presses its cancel button as
    // it appears.
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
        if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
    });
    const QString says = runWindow(false, data(), bak());
    EXPECT_TRUE(says.contains(QStringLiteral("已取消"))) << says.toStdString();
    EXPECT_EQ(customersIn(bak()), 2);
    // The name begins with a dot, so QDir::Hidden is needed for a leftover to be listed at all.
    EXPECT_EQ(QDir(bak()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".zv-backup-new"),
              QStringList());
}

// 取消 in the middle of a restore: the data in use stays as it was, with nothing
// half-copied left beside it and nothing kept as replaced.
TEST_F(BackupRestore, ACanceledRestoreLeavesTheDataAsItWas) {
    // Filled before the backup, unlike in the test above, so that it is the restore that has 40
    // MiB to copy.
    db().exec("CREATE TABLE st.bulk (b BLOB)");
    db().exec(
        "INSERT INTO st.bulk SELECT randomblob(1 << 20) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 40) SELECT i FROM n)");
    ASSERT_EQ(runWindow(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C3', 'after the backup')");
    // Set after the backup has been made, or that run would be canceled too.
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
        if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
    });
    const QString says = runWindow(true, bak(), data());
    EXPECT_TRUE(says.contains(QStringLiteral("已取消"))) << says.toStdString();
    // The 3 seeded rows and C3; a restore that went through would give 3.
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM st.bulk").toInt(), 40);
    EXPECT_EQ(QDir(data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".zv-restore-new"),
              QStringList());
    EXPECT_TRUE(keptFolders().isEmpty());
}

TEST_F(BackupRestore, TheWindowsChecksComeFirst) {
    // The yes that runWindow() queues must change nothing: each check's message is the last one
    // shown.
    EXPECT_EQ(runWindow(false, "", bak()), QStringLiteral("目錄不可為空白，請輸入"));
    EXPECT_EQ(runWindow(false, data() + "/missing", bak()), QStringLiteral("資料庫來源目錄不存在，請先建立"));
    EXPECT_EQ(runWindow(true, bak(), data() + "/missing"), QStringLiteral("資料庫還原目錄不存在，請先建立"));
}

}  // namespace
