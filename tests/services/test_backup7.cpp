/*
 * Runs the weekday backup against a folder that plays the backup drive, then tests the SQLite
 * copying by itself. The fixture names drive, folder and program in env(), and a fixed clock
 * decides which weekday folder a run fills. Answers to questions are queued before the call that
 * asks them, and messages are read from ui->shown afterwards. The CopyDatabase tests use no
 * fixture: they build, damage or lock their own files and check both the reported cause and that a
 * refused copy leaves no file.
 */
#include "services/backup7.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/filesave.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace zv;

namespace {

// Replaces the hook that ends the program with a counter, so that a backup can run to its end
// inside the test process.
class WeekdayBackup : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Saved before the next line overwrites it, since the hook is shared by the whole process.
        previousEnd_ = backupEndProgram();
        backupEndProgram() = [this] { ++ended; };
        drive = dir.filePath("drive");
        QDir().mkpath(drive);
        env().set("_xbkdisk", drive);
        env().set("_xbkdir", "ZV_BACK");
        env().set("_xprogram", "ZVRC");
        put("rpt/r1.rpt", "layout");
        put("prg/p1.js", "program");
        put("sysinit.ovl", "settings");
        put("sysinit.key", "secrets");
        db::Database& db = *Runtime::instance().database();
        db.exec("CREATE TABLE st.probe (v TEXT)");
        db.exec("INSERT INTO st.probe VALUES ('first')");
    }
    // The counting hook captures this, so it must be gone before the fixture is destroyed. The
    // clock is released too, or a fixed date would reach later tests.
    void TearDown() override {
        backupEndProgram() = previousEnd_;
        Clock::release();
        RuntimeTest::TearDown();
    }
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads a copy through its own SQLite handle, apart from the program's database. The rows come
    // back joined by commas, as in "first,second"; if the query fails the result is an empty
    // string, so a missing copy shows as a mismatch.
    static QString probe(const QString& file) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        QString v;
        if (sqlite3_prepare_v2(db, "SELECT group_concat(v) FROM probe", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close_v2(db);
        return v;
    }
    QStringList waits() const {
        QStringList out;
        for (const auto& w : ui->waits) out << w.first;
        return out;
    }
    // 3 January 2024 is a Wednesday, and whole weeks added to it keep the weekday, so each run
    // lands in folder 3.
    void onWednesday(int week) { Clock::fix(QDateTime(QDate(2024, 1, 3).addDays(7 * week), QTime(18, 0))); }

    QString drive;
    int ended = 0;

private:
    std::function<void()> previousEnd_;
};

}  // namespace

TEST_F(WeekdayBackup, FoldersFollowTheWeekdayAndTheSettings) {
    struct Case {
        QDate day;
        QString folder, program;
        QString want;  // relative to the drive
    };
    // The last part is the day number, Monday 1 to Sunday 7, and the part before it comes from the
    // program: ZVRC gives RC. With a blank folder setting the program part is left out as well.
    const Case cases[] = {
        {QDate(2024, 1, 3), "ZV_BACK", "ZVRC", "ZV_BACK/RC/3"},    // a Wednesday
        {QDate(2024, 1, 1), "ZV_BACK\\", "ZVRC", "ZV_BACK/RC/1"},  // Monday; a trailing backslash changes nothing
        {QDate(2024, 1, 7), "  ", "ZVRC", "7"},                    // Sunday; no folder: under the drive itself
        {QDate(2024, 1, 6), "A\\B", "", "A/B/RV/6"},               // no program named: this program's own code
    };
    for (const Case& c : cases) {
        env().set("_xbkdir", c.folder);
        env().set("_xprogram", c.program);
        const WeekdayFolders w = weekdayFolders(c.day);
        EXPECT_EQ(w.folder(), QDir::cleanPath(drive + "/" + c.want)) << c.want.toStdString();
    }
    EXPECT_EQ(env().text("_xbkdir"), "A\\B");  // the trimmed setting stays
}

// Two runs a week apart fill the same weekday folder: the first creates the folders, the second
// must replace the copy as a whole.
TEST_F(WeekdayBackup, CopiesTheFoldersAndReplacesLastWeeksCopyWhenComplete) {
    onWednesday(0);
    ui->answer(kYes);  // create the backup folder
    EXPECT_TRUE(backup7());
    const QString root = drive + "/ZV_BACK/RC";
    EXPECT_EQ(ui->shown.front().text, QStringLiteral("備份目錄不存,產生備份目錄") + root);
    // The first run makes the folders of all seven days, not just today's.
    for (int d = 1; d <= 7; ++d) EXPECT_TRUE(QFileInfo(root + "/" + QString::number(d)).isDir()) << d;
    EXPECT_TRUE(QFile::exists(root + "/3/rpt/r1.rpt"));
    EXPECT_TRUE(QFile::exists(root + "/3/prg/p1.js"));
    EXPECT_TRUE(QFile::exists(root + "/3/sysinit.ovl"));
    // The secrets the settings file leaves blank go along, for the owner only.
    EXPECT_EQ(QFile::permissions(root + "/3/sysinit.key") & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Needed beside the permission check, which a missing file would pass, having no permissions
    // at all.
    EXPECT_TRUE(QFile::exists(root + "/3/sysinit.key"));
    EXPECT_EQ(probe(root + "/3/data/st.db"), "first");
    EXPECT_FALSE(QFile::exists(root + "/3/data/zv.lock"));
    // Kept outside the backup folders, because the second run replaces folder 3 and this older
    // copy is needed for the manifest check at the end.
    ASSERT_TRUE(QFile::copy(root + "/3/data/st.db", drive + "/st-first.db"));
    // The first wait is left out of the comparison. The other eight show the progress line, each
    // turning one more "--" into ">>": none at the start, seven when OK is reached.
    EXPECT_EQ(waits().mid(1),
              (QStringList{
                  QStringLiteral("資料整理中>1--2--3--4--5--6--7--OK"), QStringLiteral("資料整理中>1>>2--3--4--5--6--7--OK"),
                  QStringLiteral("資料整理中>1>>2>>3--4--5--6--7--OK"), QStringLiteral("資料整理中>1>>2>>3>>4--5--6--7--OK"),
                  QStringLiteral("資料整理中>1>>2>>3>>4>>5--6--7--OK"), QStringLiteral("資料整理中>1>>2>>3>>4>>5>>6--7--OK"),
                  QStringLiteral("資料整理中>1>>2>>3>>4>>5>>6>>7--OK"), QStringLiteral("資料整理中>1>>2>>3>>4>>5>>6>>7>>OK")}));
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("備份完成,請離開系統,重新進入!"));
    EXPECT_EQ(ended, 1);

    // A week later: no question, and what the old copy held alone is gone.
    put("drive/ZV_BACK/RC/3/rpt/old.rpt", "stale");
    // Written to the live database, so a copy holding both values must come from the second run.
    Runtime::instance().database()->exec("INSERT INTO st.probe VALUES ('second')");
    onWednesday(1);
    // Emptied so that the count below covers this run alone: the folders exist now, and the only
    // message is the one at completion.
    ui->shown.clear();
    EXPECT_TRUE(backup7());
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_FALSE(QFile::exists(root + "/3/rpt/old.rpt"));
    EXPECT_EQ(probe(root + "/3/data/st.db"), "first,second");
    // The data folder's list names this week's files: last week's st.db is refused.
    EXPECT_TRUE(checkBackupManifest(root + "/3/data", {{"st.db", root + "/3/data/st.db"}}).ok());
    // The right name with last week's content: the list tells files apart by more than their
    // names, and the detail names the file that does not belong.
    const DatabaseCopy mixed = checkBackupManifest(root + "/3/data", {{"st.db", drive + "/st-first.db"}});
    EXPECT_EQ(mixed.cause, CopyCause::NotOneBackup);
    EXPECT_TRUE(mixed.detail.startsWith("st.db")) << mixed.detail.toStdString();
    // Neither the folder for the new copy nor the one for the old may remain beside folder 3.
    EXPECT_FALSE(QFileInfo::exists(root + "/3.new"));
    EXPECT_FALSE(QFileInfo::exists(root + "/3.old"));
}

TEST_F(WeekdayBackup, AFailedCopyKeepsThePreviousOneAndStops) {
    onWednesday(0);
    ui->answer(kYes);
    ASSERT_TRUE(backup7());
    const QString root = drive + "/ZV_BACK/RC";
    // A database file that cannot be read whole.
    put("data/broken.db", QByteArray("SQLite format 3", 16) + QByteArray(2000, '\x07'));
    onWednesday(1);
    ui->shown.clear();
    EXPECT_FALSE(backup7());
    EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
    // The cause in words: a damaged file, not data in use.
    EXPECT_TRUE(ui->shown.back().text.startsWith(root + QStringLiteral("資料庫檔案已損壞: ")))
        << ui->shown.back().text.toStdString();
    EXPECT_EQ(probe(root + "/3/data/st.db"), "first");
    EXPECT_TRUE(QFile::exists(root + "/3/rpt/r1.rpt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/3.new"));
    // One from each run: a failed copy also calls the end hook.
    EXPECT_EQ(ended, 2);
}

// Covers the two ways to stop early: the drive is missing, or the user declines to create the
// folder.
TEST_F(WeekdayBackup, StopsBeforeCopyingWithoutDriveOrFolder) {
    onWednesday(0);
    env().set("_xbkdisk", dir.filePath("no-such-drive"));
    EXPECT_FALSE(backup7());
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("設定備份磁碟不存在,請檢查設定"));

    env().set("_xbkdisk", drive);
    ui->shown.clear();
    ui->answer(kNo);
    EXPECT_FALSE(backupcld());
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.front().text, QStringLiteral("備份目錄不存,產生備份目錄[") + drive + "/ZV_BACK/RC]");
    EXPECT_FALSE(QFileInfo::exists(drive + "/ZV_BACK"));
    // Unlike a copy that fails part-way, a stop before copying does not end the program.
    EXPECT_EQ(ended, 0);
}

TEST(CopyDatabase, RefusesWhatIsNotAWholeDatabase) {
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length 16 takes in the literal's closing zero byte, which completes the signature of an
    // SQLite file. The file thus starts like a database, and the bytes after it make no valid
    // header.
    f.write(QByteArray("SQLite format 3", 16) + QByteArray(2000, '\x07'));
    f.close();
    QString error;
    EXPECT_FALSE(copyDatabase(dir.filePath("bad.db"), dir.filePath("copy.db"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("copy.db")));
    EXPECT_FALSE(copyDatabase(dir.filePath("none.db"), dir.filePath("copy.db")));
}

// Damage past the file's first page (its schema reads well) is found by the check
// of the set, and no copy is left; a sound file of the same set copies whole.
TEST(CopyDatabase, DamageInsideASourceFailsTheSetAndLeavesNoCopy) {
    QTemporaryDir dir;
    for (const char* name : {"sound.db", "torn.db"}) {
        sqlite3* w = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &w), SQLITE_OK);
        // 2000 rows of 600 hex digits are about 1.2 million bytes, and the index holds the values
        // again. That is well over the 100 pages of 4096 bytes asserted below.
        ASSERT_EQ(
            sqlite3_exec(w,
                         "PRAGMA page_size = 4096; CREATE TABLE probe (v TEXT); CREATE INDEX probe_v ON probe (v);"
                         "INSERT INTO probe SELECT hex(randomblob(300)) FROM "
                         "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i FROM n);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(w);
    }
    const QStringList sources{dir.filePath("sound.db"), dir.filePath("torn.db")};
    const QStringList copies{dir.filePath("sound.copy"), dir.filePath("torn.copy")};
    // The undamaged set copies first, which shows that the later failure comes from the damage. It
    // also leaves copies in place that the failed run must not leave behind.
    ASSERT_TRUE(copyDatabaseSet(sources, copies).ok());
    EXPECT_TRUE(checkDatabaseSet(copies).ok());
    QFile torn(sources[1]);
    ASSERT_TRUE(torn.open(QIODevice::ReadWrite));
    ASSERT_GT(torn.size(), 100 * 4096);
    // The division rounds down to the start of a page: half of 2500000 is 1250000, which gives
    // page offset 305 * 4096 = 1249280. One whole page in the middle is overwritten, and the first
    // page with the schema stays intact.
    torn.seek(torn.size() / 2 / 4096 * 4096);
    torn.write(QByteArray(4096, '\x5a'));
    torn.close();
    const DatabaseCopy r = copyDatabaseSet(sources, copies);
    EXPECT_EQ(r.cause, CopyCause::Damaged);
    EXPECT_TRUE(r.detail.contains("torn.db")) << r.detail.toStdString();
    // The copy of the sound file must go too, as the set counts only as a whole.
    for (const QString& c : copies) EXPECT_FALSE(QFile::exists(c)) << c.toStdString();
}

// The copy holds one committed state of the source, and a full disk says so.
TEST(CopyDatabase, CopiesTheCommittedDataAndReportsAFullDisk) {
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath("src.db"));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.constData(), &writer), SQLITE_OK);
    // The DELETE stays uncommitted while the copy is made. BEGIN IMMEDIATE takes the write lock
    // but still lets others read, so the copy can go ahead and must hold all 500 rows.
    ASSERT_EQ(sqlite3_exec(writer,
                           "CREATE TABLE probe (v TEXT); INSERT INTO probe SELECT hex(randomblob(500)) FROM "
                           "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) SELECT i FROM n);"
                           "BEGIN IMMEDIATE; DELETE FROM probe;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A writer part-way through its transaction: the copy has the rows it has not yet deleted.
    ASSERT_TRUE(copyDatabase(dir.filePath("src.db"), dir.filePath("copy.db")));
    sqlite3* copy = nullptr;
    sqlite3_open_v2(QFile::encodeName(dir.filePath("copy.db")).constData(), &copy, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(copy, "SELECT count(*) FROM probe", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 500);
    sqlite3_finalize(s);
    sqlite3_close(copy);
    // Ends the open transaction, so the next copy reads a source with its 500 rows of 1000
    // characters, far more than the 100000 given to fillDisk.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    QDir().mkpath(dir.filePath("full"));
    filefault::fillDisk(dir.filePath("full"), 100000);
    QString error;
    EXPECT_FALSE(copyDatabase(dir.filePath("src.db"), dir.filePath("full/copy.db"), &error));
    // Lifted right after the failed copy, so that the simulated full disk does not reach later
    // tests.
    filefault::clear();
    EXPECT_TRUE(error.contains(diskFullText())) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("full/copy.db")));
}

// Files whose readers do not hold their writers back (WAL) cannot be copied as of one
// moment together: the copy is refused with that reason, and nothing is left.
TEST(CopyDatabase, ASetThatCannotBeOneMomentIsRefused) {
    QTemporaryDir dir;
    for (const char* name : {"a.db", "b.db"}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &db), SQLITE_OK);
        // Comparing with a QByteArray compares the text, not the pointers. Only b.db is switched
        // to WAL, a mode SQLite stores in the file, so it still holds after the close.
        const QByteArray sql = QByteArray(name == QByteArray("b.db") ? "PRAGMA journal_mode=WAL;" : "") +
                               "CREATE TABLE t (v); INSERT INTO t VALUES (1);";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const DatabaseCopy r =
        copyDatabaseSet({dir.filePath("a.db"), dir.filePath("b.db")}, {dir.filePath("a2.db"), dir.filePath("b2.db")});
    EXPECT_EQ(r.cause, CopyCause::NotOneMoment);
    EXPECT_TRUE(copyCauseText(r.cause).contains(QStringLiteral("同一時點"))) << copyCauseText(r.cause).toStdString();
    // a.db is in the ordinary journal mode, yet its copy is not kept either: one unsuitable file
    // refuses the whole set.
    EXPECT_FALSE(QFile::exists(dir.filePath("a2.db")));
    // Each alone is one state of its data.
    EXPECT_TRUE(copyDatabase(dir.filePath("b.db"), dir.filePath("b2.db")));
    EXPECT_TRUE(copyDatabaseSet({dir.filePath("a.db")}, {dir.filePath("a2.db")}).ok());
}
