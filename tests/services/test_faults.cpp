// Faults an office meets: a full disk, a read-only folder, a crash part-way
// through creating or swapping databases, texts Big5 cannot hold, two
// workstations waiting on each other's locks.
#include "services/changelog.h"
#include "services/db/creation.h"
#include "services/db/database.h"
#include "services/db/swap.h"
#include "services/env.h"
#include "services/filesave.h"
#include "services/mail.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs `child` in a forked process and returns its exit status as waitpid gives it.
template <class F>
int inChild(F&& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

struct FaultsCleared {
    ~FaultsCleared() { filefault::clear(); }
};

// A small database of two tables with tags, for creation and swap cases.
db::DatabaseDef sampleDatabase(const QString& name) {
    using namespace db;
    DatabaseDef d;
    d.name = name;
    d.tables = {TableDef{name, "tone", {C("code", 10), C("name", 20)}, {TagDef{"code", "code", {"code"}, true}}},
                TableDef{name, "ttwo", {C("code", 10), I("qty")}, {TagDef{"code", "code", {"code"}, false}}}};
    return d;
}

QStringList indexesOf(db::Database& db, const QString& schema) {
    QStringList out;
    db::Statement s = db.prepare(QString("SELECT name FROM %1.sqlite_master WHERE type='index' ORDER BY name").arg(schema));
    while (s.step()) out << s.columnText(0);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- every write checked

class FileWrites : public test::RuntimeTest {};

TEST_F(FileWrites, AFullDiskKeepsTheOldFileAndSaysSo) {
    FaultsCleared cleared;
    const QString settings = dir.filePath("sysinit.ovl");
    env().set("_xtitle", "before");
    ASSERT_TRUE(saveSettingsFile(settings).ok);
    const QByteArray before = readAll(settings);
    MailAccount account{"clerk@example.com", "secret"};
    ASSERT_TRUE(saveDefaultMailAccount(account));
    const QByteArray mailBefore = readAll(mailAccountFile());

    // Room for a few bytes only, as on a nearly full disk.
    filefault::fillDisk(dir.path(), 100);
    env().set("_xtitle", "after");
    const SettingsFileResult r = saveSettingsFile(settings);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(diskFullText())) << r.error.toStdString();
    EXPECT_EQ(readAll(settings), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"sysinit.ovl*"}, QDir::Files), QStringList{"sysinit.ovl"});  // no half file left

    filefault::fillDisk(QFileInfo(mailAccountFile()).path(), 3);
    QString why;
    EXPECT_FALSE(saveDefaultMailAccount({"other@example.com", "other"}, &why));
    EXPECT_TRUE(why.contains(diskFullText()));
    EXPECT_EQ(readAll(mailAccountFile()), mailBefore);

    // The presence list: the user is told, the old list stays.
    filefault::fillDisk(dir.filePath("data"), 0);
    const QByteArray users = readAll(dir.filePath("data/zv.users"));
    ui->shown.clear();
    { PresenceLock second(dir.filePath("data")); }
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.back().text.contains(diskFullText()));
    EXPECT_EQ(readAll(dir.filePath("data/zv.users")), users);
    EXPECT_EQ(QDir(dir.filePath("data")).entryList({"zv.users*"}, QDir::Files), QStringList{"zv.users"});

    filefault::clear();
    const SettingsFileResult restored = restoreSettingsFile(settings);
    EXPECT_TRUE(restored.ok);
    EXPECT_EQ(env().text("_xtitle"), "before");  // the next start reads the last good file, not defaults
}

// The list is rewritten by every start without waiting for the disk; every
// workstation must still read it (a temporary file's owner-only permissions would hide
// this program from the others).
TEST_F(FileWrites, ThePresenceListIsReplacedWholeAndReadableByEveryProgram) {
    const QString list = dir.filePath("data/zv.users");
    // The entries of this workstation: lines that begin with its name (a random token
    // may hold the name's letters too).
    const auto entriesHere = [&] {
        int n = 0;
        for (const QString& line : QString::fromUtf8(readAll(list)).split('\n'))
            if (line.startsWith(PresenceLock::workstation() + '\t')) ++n;
        return n;
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (int round = 0; round < 2; ++round) {  // made, then replaced
        PresenceLock other(dir.filePath("data"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(entriesHere(), 2);  // this test's and the other's
        EXPECT_EQ(QDir(dir.filePath("data")).entryList({"zv.users*"}, QDir::Files), QStringList{"zv.users"});
    }
    EXPECT_EQ(entriesHere(), 1);

    // A list the machine stopped in the middle of writing: what is no program's entry
    // goes at the next change; another workstation's entry stays.
    const QByteArray kept = readAll(list);
    const QByteArray elsewhere = "far-desk\t4242\ttoken\t3\t17\n";
    QFile damaged(list);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Append));
    damaged.write(elsewhere + QByteArray(40, '\0') + "\nhalf-a-li");
    damaged.close();
    { PresenceLock other(dir.filePath("data")); }
    EXPECT_EQ(readAll(list), kept + elsewhere);
}

TEST_F(FileWrites, ARealFileSizeLimitFailsTheSaveToo) {
    // The kernel's own refusal (EFBIG past the limit), not the test hook.
    const QString settings = dir.filePath("sysinit.ovl");
    env().set("_xtitle", QString(2000, 'x'));
    ASSERT_TRUE(saveSettingsFile(settings).ok);
    const QByteArray before = readAll(settings);
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        env().set("_xtitle", QString(3000, 'y'));
        const SettingsFileResult r = saveSettingsFile(settings);
        ::_exit(!r.ok && r.error.contains(diskFullText()) ? 7 : 1);
    });
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readAll(settings), before);
}

TEST_F(FileWrites, ADatabaseWriteOnAFullDiskNamesTheCause) {
    FaultsCleared cleared;
    db::Database& db = *Runtime::instance().database();
    db.exec("CREATE TABLE st.tfull (v TEXT)");
    filefault::fillDisk(dir.filePath("data"), 0);  // no journal, no page can be written
    try {
        db::Transaction t(db);
        db.exec("INSERT INTO st.tfull VALUES (?)", {QString(5000, 'x')});
        t.commit();
        FAIL() << "the write went through";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.diskFull()) << e.message.toStdString();
        EXPECT_TRUE(dbFailureText(e).startsWith(diskFullText()));
    }
    filefault::clear();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM st.tfull").toLongLong(), 0);
}

TEST(FailureCause, NamesWhatTheClerkCanActOn) {
    const struct {
        const char* error;
        const char* starts;
    } cases[] = {
        {"COMMIT: database or disk is full", "磁碟空間已滿"},
        {"step: attempt to write a readonly database", "資料夾無法寫入"},
        {"chead: 1 row(s) changed or removed by another user since they were read", "資料已被其他工作站修改"},
        {"BEGIN IMMEDIATE: database is locked", "資料正被其他工作站使用中"},
        {"step: INSERT INTO rc.x (a) VALUES (?): UNIQUE constraint failed: x.a", "檔內已有相同編號的資料"},
        {"step: SELECT a FROM st.x: file is not a database", "資料檔已損壞"},
        {"something else", "程式發生錯誤,詳見記錄檔"},  // its own text is the log's
    };
    for (const auto& c : cases)
        EXPECT_TRUE(failureCause(QString::fromUtf8(c.error)).startsWith(QString::fromUtf8(c.starts))) << c.error;
}

// ---------------------------------------------------------------- the change log

class ChangeLogFaults : public test::RuntimeTest {};

TEST_F(ChangeLogFaults, ALogThatCannotBeCreatedLeavesTheProgramRunning) {
    FaultsCleared cleared;
    db::Database& db = *Runtime::instance().database();
    db.exec("DROP TABLE IF EXISTS main.syszvlog");
    filefault::fillDisk(dir.filePath("syszvlog.db"), 0);
    EXPECT_THROW(checkChangeLog(db), db::DbError);
    setmark("1", 104, 1, "1");
    ui->shown.clear();
    insertlog("test", "A1", "SAVEBTN", "", "", "");  // no log: nothing written, nothing thrown
    EXPECT_TRUE(ui->shown.empty());
    // The data databases are not on the full file: saving goes on.
    db.exec("CREATE TABLE st.tgoes (v TEXT)");
    db.exec("INSERT INTO st.tgoes VALUES ('x')");
    filefault::clear();
    checkChangeLog(db);
    insertlog("test", "A1", "SAVEBTN", "", "", "");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM main.syszvlog").toLongLong(), 1);
}

// ---------------------------------------------------------------- read-only folder

class ReadOnlyFolder : public test::RuntimeTest {};

TEST_F(ReadOnlyFolder, IsFoundByTheProbeAndSavesNameIt) {
    FaultsCleared cleared;
    EXPECT_TRUE(probeWritable(dir.path()).ok);
    db::Database& db = *Runtime::instance().database();
    db.exec("CREATE TABLE st.tro (v TEXT)");
    filefault::makeReadOnly(dir.path());
    const FileSaveResult probe = probeWritable(dir.path());
    EXPECT_FALSE(probe.ok);
    EXPECT_FALSE(probe.diskFull);
    // A commit over several files needs its super-journal beside the log: refused, and said why.
    try {
        db::Transaction t(db);
        db.exec("INSERT INTO st.tro VALUES ('x')");
        db.exec("INSERT INTO main.syszvlog (sysname) VALUES ('x')");
        t.commit();
        FAIL() << "the commit went through";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.readOnly()) << e.code << " " << e.message.toStdString();
        EXPECT_TRUE(dbFailureText(e).startsWith(QStringLiteral("資料夾無法寫入"))) << dbFailureText(e).toStdString();
    }
    filefault::clear();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM st.tro").toLongLong(), 0);
}

// ---------------------------------------------------------------- texts outside Big5

TEST(Big5Keys, CharactersOutsideBig5AreFoundAndNeverCompareEqual) {
    EXPECT_EQ(text::outsideCp950(QStringLiteral("王大明01")), "");
    EXPECT_EQ(text::outsideCp950(QStringLiteral("王喆01")), QStringLiteral("喆"));
    EXPECT_EQ(text::outsideCp950(QStringLiteral("ab🚗")), QStringLiteral("🚗"));
    EXPECT_EQ(text::outsideCp950(QStringLiteral("?")), "");
    EXPECT_NE(text::compareBig5(QStringLiteral("王喆01"), QStringLiteral("王堃01")), 0);
    EXPECT_EQ(text::compareBig5(QStringLiteral("王喆01"), QStringLiteral("王喆01  ")), 0);  // trailing blanks still ignored
    const int ab = text::compareBig5(QStringLiteral("王喆01"), QStringLiteral("王堃01"));
    EXPECT_EQ(ab, -text::compareBig5(QStringLiteral("王堃01"), QStringLiteral("王喆01")));
    // Big5 order still leads: the tie-break only parts texts that encode alike.
    EXPECT_LT(text::compareBig5(QStringLiteral("王"), QStringLiteral("汽")), 0);

    QTemporaryDir dir;
    auto db = db::Database::open(dir.path());
    db->exec("CREATE TABLE st.tkey (code TEXT COLLATE BIG5)");
    db->exec("CREATE UNIQUE INDEX st.tkey_code ON tkey (code)");
    db->exec("INSERT INTO st.tkey VALUES (?)", {QStringLiteral("王喆01")});
    EXPECT_NO_THROW(db->exec("INSERT INTO st.tkey VALUES (?)", {QStringLiteral("王堃01")}));  // two keys
    EXPECT_THROW(db->exec("INSERT INTO st.tkey VALUES (?)", {QStringLiteral("王喆01")}), db::DbError);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM st.tkey WHERE code = ?", {QStringLiteral("王堃01")}).toLongLong(), 1);
}

// ---------------------------------------------------------------- creating and swapping

TEST(FolderCreation, AStartKilledWhileCreatingLeavesAFolderTheNextStartCompletes) {
    QTemporaryDir dir;
    const QVector<db::DatabaseDef> defs = {sampleDatabase("st"), sampleDatabase("ga"), sampleDatabase("cr")};
    // Kills at growing moments of a first start: each leaves each database whole or empty.
    for (int delayUs : {0, 2000, 5000, 10000, 20000}) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto db = db::Database::open(dir.path());
            for (const auto& d : defs) db->ensureTables(d);
            ::_exit(0);
        }
        ::usleep(delayUs);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        auto db = db::Database::open(dir.path());  // never refused: the folder holds no data yet
        for (const auto& d : defs) db->ensureTables(d);
        for (const QString n : {"st", "ga", "cr"}) {
            EXPECT_EQ(db->integrityCheck(n), "ok");
            EXPECT_EQ(indexesOf(*db, n), (QStringList{"tone_code", "ttwo_code"})) << n.toStdString() << " after " << delayUs;
        }
    }
}

namespace {
// The declarations a first start makes its databases from: st, ga and cr (rv and rc
// have none and are made empty).
db::Catalog sampleCatalog() {
    db::Catalog c;
    for (const char* n : {"st", "ga", "cr"}) c.add(sampleDatabase(n));
    return c;
}

// The tables of the file under a database's real name, read without opening it as
// the program would (no journal played back).
QStringList tablesInFile(const QString& file) {
    sqlite3* h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &s, nullptr) !=
            SQLITE_OK)
            out << "unreadable";
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(h);
    return out;
}

QStringList unfinishedFiles(const QTemporaryDir& dir) {
    return QDir(dir.filePath("data")).entryList({"*.new-*"}, QDir::Files | QDir::Hidden) +
           QDir(dir.path()).entryList({"*.new-*"}, QDir::Files | QDir::Hidden);
}

void waitFor(const QString& marker) {
    for (int i = 0; i < 5000 && !QFileInfo::exists(marker); ++i) ::usleep(1000);
}
}  // namespace

TEST(FolderCreation, DatabasesMadeFromTheirDeclarationsAppearWholeOrNotAtAll) {
    QTemporaryDir dir;
    const db::Catalog catalog = sampleCatalog();
    for (int delayUs : {0, 1000, 2000, 4000, 8000, 20000}) {
        QDir(dir.filePath("data")).removeRecursively();
        QFile::remove(dir.filePath("syszvlog.db"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            db::Database::open(dir.path(), true, &catalog);
            ::_exit(0);
        }
        ::usleep(delayUs);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Under its own name a database is either not there or has every table.
        for (const QString n : {"st", "ga", "cr"}) {
            const QString file = dir.filePath("data/" + n + ".db");
            if (QFileInfo::exists(file)) {
                EXPECT_EQ(tablesInFile(file), (QStringList{"tone", "ttwo"})) << n.toStdString() << " after " << delayUs;
            }
        }
        // The next start makes what is missing and clears what the killed one left.
        auto db = db::Database::open(dir.path(), true, &catalog);
        for (const QString n : {"st", "ga", "cr"}) EXPECT_EQ(indexesOf(*db, n), (QStringList{"tone_code", "ttwo_code"}));
        EXPECT_EQ(db->scalar("SELECT count(*) FROM rv.sqlite_master").toInt(), 0);
        EXPECT_EQ(unfinishedFiles(dir), QStringList()) << "after " << delayUs;
    }
}

// A start finds a database made from its declarations whole by its mark alone,
// whether the declaration's digest is worked out then or ahead; a database whose
// schema changed since is looked through and marked again.
TEST(FolderCreation, TheMarkOfANewDatabaseIsFoundWithTheDigestWorkedOutAhead) {
    QTemporaryDir dir;
    const db::Catalog catalog = sampleCatalog();
    auto db = db::Database::open(dir.path(), false, &catalog);
    const db::DatabaseDef& st = *catalog.database("st");
    const auto version = [&](const char* pragma) { return db->scalar(QString("PRAGMA st.%1").arg(pragma)).toLongLong(); };
    const qint64 mark = version("user_version");
    EXPECT_EQ(mark, db::schemaMark(st, version("schema_version")));
    EXPECT_EQ(mark, db::schemaMark(db::declarationDigest(st), version("schema_version")));
    for (const std::optional<quint32> digest : {std::optional<quint32>(), std::optional(db::declarationDigest(st))}) {
        EXPECT_TRUE(db->ensureTables(st, digest).isEmpty());
        EXPECT_EQ(version("user_version"), mark);  // nothing written
    }
    db->exec("CREATE TABLE st.extra (v TEXT)");
    EXPECT_TRUE(db->ensureTables(st, db::declarationDigest(st)).isEmpty());
    EXPECT_NE(version("user_version"), mark);
    EXPECT_EQ(version("user_version"), db::schemaMark(st, version("schema_version")));
}

TEST(FolderCreation, AFullDiskWhileMakingTheDatabasesLeavesNoneUnderTheirNames) {
    FaultsCleared cleared;
    QTemporaryDir dir;
    const db::Catalog catalog = sampleCatalog();
    QDir().mkpath(dir.filePath("data"));
    filefault::fillDisk(dir.filePath("data"), 4096);  // room for a page
    try {
        db::Database::open(dir.path(), true, &catalog);
        FAIL() << "the databases were made on a full disk";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.diskFull()) << e.message.toStdString();
    }
    for (const QString n : {"st", "ga", "cr"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/" + n + ".db"))) << n.toStdString();
    EXPECT_EQ(unfinishedFiles(dir), QStringList());
    filefault::clear();
    auto db = db::Database::open(dir.path(), true, &catalog);
    EXPECT_EQ(indexesOf(*db, "st"), (QStringList{"tone_code", "ttwo_code"}));
}

// Two workstations starting at once on a new folder: neither takes a database away
// from under the other. The first finds st missing and is held there while the
// second makes the folder, attaches it and writes a row: that row stays.
TEST(FolderCreation, TwoStartsMakingTheSameFolderShareItsDatabases) {
    QTemporaryDir dir;
    const db::Catalog catalog = sampleCatalog();
    const QString waiting = dir.filePath("first-waits"), written = dir.filePath("second-wrote");
    auto start = [&](int k) {
        try {
            auto db = db::Database::open(dir.path(), true, &catalog);
            db->setBusyHandler([](int attempt) { return attempt < 20; });
            db->exec("INSERT INTO st.tone (code, name) VALUES (?, 'started')", {QString("W%1").arg(k)});
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "start %d: %s\n", k, qPrintable(e.message));
            ::_exit(1);
        }
    };
    const pid_t first = ::fork();
    if (first == 0) {
        db::Database::beforeMakingHook() = [&](const QString& file) {
            if (!file.endsWith("st.db")) return;
            put(waiting, {});
            waitFor(written);
        };
        start(0);
        ::_exit(0);
    }
    const pid_t second = ::fork();
    if (second == 0) {
        waitFor(waiting);
        start(1);
        put(written, {});
        ::_exit(0);
    }
    for (pid_t pid : {first, second}) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto db = db::Database::open(dir.path(), true, &catalog);
    EXPECT_EQ(db->scalar("SELECT group_concat(code) FROM (SELECT code FROM st.tone ORDER BY code)").toString(), "W0,W1");
    EXPECT_EQ(unfinishedFiles(dir), QStringList());
}

TEST(FolderCreation, MissingTagsAreMadeAtStartAndALostFileStopsTheStart) {
    QTemporaryDir dir;
    {
        auto db = db::Database::open(dir.path());
        db->ensureTables(sampleDatabase("st"));
        db->exec("INSERT INTO st.tone (code, name) VALUES ('A1', 'kept')");
        db->exec("DROP INDEX st.tone_code");
    }
    {
        auto db = db::Database::open(dir.path());
        db->ensureTables(sampleDatabase("st"));
        EXPECT_EQ(indexesOf(*db, "st"), (QStringList{"tone_code", "ttwo_code"}));
    }
    QFile::remove(dir.filePath("data/ga.db"));
    put(dir.filePath("data/rv.db"), {});  // an empty file counts as lost
    try {
        db::Database::open(dir.path());
        FAIL() << "an empty database took the place of a lost one";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message.contains("ga.db")) << e.message.toStdString();
        EXPECT_TRUE(e.message.contains("rv.db"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("data/ga.db")));
}

namespace {
// A data folder whose st and ga hold "old", and a staged folder whose hold "new".
struct SwapFolder {
    QTemporaryDir dir;
    QString data() const { return dir.filePath("data"); }
    QString staged() const { return dir.filePath("staged/data"); }
    SwapFolder() {
        for (const char* v : {"old", "new"}) {
            auto db = db::Database::open(QString(v) == QString("old") ? dir.path() : dir.filePath("staged"));
            for (const QString& n : db::Database::kDatabases) {
                db->exec(QString("CREATE TABLE %1.tv (v TEXT)").arg(n));
                db->exec(QString("INSERT INTO %1.tv VALUES (?)").arg(n), {v});
            }
        }
    }
    QString value(const QString& n) {
        auto db = db::Database::open(dir.path());
        return db->scalar(QString("SELECT v FROM %1.tv").arg(n)).toString();
    }
};
}  // namespace

TEST(DatabaseSwap, AKillBetweenTheRenamesIsCompletedAtTheNextOpen) {
    SwapFolder f;
    const int status = inChild([&] {
        db::swapStepHook() = [](const QString& step) {
            if (step == "renamed st") ::_exit(9);  // killed with st swapped and ga not
        };
        db::swapDatabaseFiles(f.data(), {"st", "ga"}, f.staged());
    });
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_TRUE(db::swapPending(f.data()));
    EXPECT_EQ(f.value("st"), "new");
    EXPECT_EQ(f.value("ga"), "new");
    EXPECT_FALSE(db::swapPending(f.data()));
    EXPECT_TRUE(QDir(f.data()).entryList({"*.old"}, QDir::Files).isEmpty());
}

TEST(DatabaseSwap, AFailedRenameUndoesTheOthers) {
    SwapFolder f;
    // ga's new file cannot be renamed over the live one.
    QFile::remove(QDir(f.staged()).filePath("ga.db"));
    QDir().mkpath(QDir(f.staged()).filePath("ga.db/x"));
    const QString error = db::swapDatabaseFiles(f.data(), {"st", "ga"}, f.staged());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(db::swapPending(f.data()));
    EXPECT_EQ(f.value("st"), "old");
    EXPECT_EQ(f.value("ga"), "old");
    EXPECT_TRUE(QDir(f.data()).entryList({"*.old"}, QDir::Files).isEmpty());
}

// ---------------------------------------------------------------- super-journals

TEST(SuperJournal, OneLeftByACrashGoesOnceTheDatabasesAreWhole) {
    QTemporaryDir dir;
    { db::Database::open(dir.path())->exec("CREATE TABLE st.t (v TEXT)"); }
    put(dir.filePath("syszvlog.db-mj1A2B3C4D"), "stale");
    auto db = db::Database::open(dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath("syszvlog.db-mj1A2B3C4D")));
}

// ---------------------------------------------------------------- lock waits

TEST(LockWaits, AWaitShorterThanTheTimeoutNeverReachesTheRetryQuestion) {
    QTemporaryDir dir;
    { db::Database::open(dir.path())->exec("CREATE TABLE st.t (v INTEGER)"); }
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    // Another workstation holds the lock for a moment, as a long save does.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto other = db::Database::open(dir.path());
        other->begin();
        other->exec("INSERT INTO st.t VALUES (1)");
        ::write(held[1], "h", 1);
        ::usleep(400000);
        other->commit();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    auto db = db::Database::open(dir.path());
    int asked = 0;
    db->setBusyHandler([&](int) {
        ++asked;
        return false;
    });
    db->begin();  // waits quietly for the lock
    db->exec("INSERT INTO st.t VALUES (2)");
    db->commit();
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_GE(db->longestLockWaitMs(), 200);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM st.t").toLongLong(), 2);
    ::close(held[0]);
    ::close(held[1]);
}
