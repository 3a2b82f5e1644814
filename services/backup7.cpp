#include "backup7.h"

#include "clock.h"
#include "db/faultvfs.h"
#include "env.h"
#include "errorlog.h"
#include "filesave.h"
#include "interaction.h"
#include "messages.h"
#include "runtime.h"
#include "progress.h"
#include "settings.h"
#include "db/schema.h"
#include "text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zv {

namespace {

int big5Collate(void*, int n1, const void* p1, int n2, const void* p2) {
    return text::compareBig5Bytes(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2);
}

bool isDatabaseFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// Files of the data folder that are not data: the presence lock and its list, and
// journals, which belong to the live file and are never copied on their own.
bool copiedFromData(const QString& name) {
    return name != "zv.lock" && name != "zv.users" && name != kBackupManifest && !name.endsWith("-journal");
}

// The cause of a failed write of `r` into the folder of `target`.
CopyCause writeCause(const FileSaveResult& r, const QString& target) {
    if (r.diskFull) return CopyCause::DiskFull;
    const FileSaveResult probe = probeWritable(QFileInfo(target).path());
    return probe.diskFull ? CopyCause::DiskFull : probe.ok ? CopyCause::Failed : CopyCause::ReadOnly;
}

// A file that is not a database, checked as it is written.
DatabaseCopy copyPlainFile(const QString& file, const QString& target, bool ownerOnly = false) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {CopyCause::Failed, file + ": " + in.errorString()};
    const FileSaveResult r = saveFile(target, in.readAll(), ownerOnly);
    if (r.ok) return {};
    return {writeCause(r, target), r.error};
}

// Every file (not sub-folders) of `from` into the existing folder `to`; the
// databases of a data folder together, as of one moment.
DatabaseCopy copyFolderFiles(const QString& from, const QString& to, bool dataFolder, LongWork& work) {
    const QDir src(from);
    QStringList databases, copies;
    for (const QString& name : src.entryList(QDir::Files)) {
        if (dataFolder && !copiedFromData(name)) continue;
        const QString file = src.filePath(name), target = QDir(to).filePath(name);
        if (dataFolder && isDatabaseFile(file)) {
            databases << file;
            copies << target;
        } else if (DatabaseCopy r = copyPlainFile(file, target); !r.ok()) {
            return r;
        }
        if (work.canceled()) return {CopyCause::Canceled, {}};
    }
    if (!databases.isEmpty())
        if (DatabaseCopy r = copyDatabaseSet(databases, copies, &work); !r.ok()) return r;
    if (!dataFolder) return {};
    // Last, the list of what was copied.
    QStringList copied;
    for (const QString& name : QDir(to).entryList(QDir::Files)) copied << QDir(to).filePath(name);
    return writeBackupManifest(to, copied, &work);
}

DatabaseCopy renameFolder(const QString& from, const QString& to) {
    if (QDir().rename(from, to)) return {};
    return {CopyCause::Failed, zhEn(QStringLiteral("無法更名 "), QStringLiteral("Cannot rename ")) + from + " -> " + to};
}

QString progressText(int done) {
    QString s = QStringLiteral("C") + zhEn(QStringLiteral("資料整理中>"), QStringLiteral("Data compilation>"));
    for (int i = 1; i <= 7; ++i) s += QString::number(i) + (i <= done ? ">>" : "--");
    return s + "OK";
}

bool runBackup(bool brackets) {
    Runtime& rt = Runtime::instance();
    auto shown = [brackets](const QString& path) { return brackets ? "[" + path + "]" : path; };
    msgbox(zhEn(QStringLiteral("C備份執行中請稍候......"), QStringLiteral("CPlease wait while the backup execution......")));
    const WeekdayFolders w = weekdayFolders(Clock::today());
    if (!QDir::isAbsolutePath(w.drive) || !QFileInfo(w.drive).isDir()) {
        msgbox(zhEn(QStringLiteral("S 設定備份磁碟不存在,請檢查設定"),
                    QStringLiteral("S Setting the backup disk does not exist, check the settings")));
        return false;
    }
    rt.currentSession().closeAll();
    const QString cannotCreate =
        zhEn(QStringLiteral("W備份目錄無法產生,請確認權限或磁碟空間是否足夠"),
             QStringLiteral("WBackup directory can not generate,please check authority or disk space is sufficient"));
    if (!QFileInfo(w.root).isDir()) {
        env().set("nchoice", 0);
        if (msgbox(zhEn(QStringLiteral("Y備份目錄不存,產生備份目錄"),
                        QStringLiteral("YBackup directory not exist, generate backup directory")) +
                   shown(w.root)) != kYes)
            return false;
        bool made = QDir().mkpath(w.root);
        for (int d = 1; made && d <= 7; ++d) made = QDir().mkpath(QDir(w.root).filePath(QString::number(d)));
        if (!made) {
            msgbox(cannotCreate);
            return false;
        }
    }
    // The new generation is written beside the old one and replaces it only when whole.
    const QString current = w.folder(), fresh = current + ".new", previous = current + ".old";
    QDir(fresh).removeRecursively();
    const QStringList subFolders = {"rpt", "data", "prg"};
    for (const QString& sub : subFolders)
        if (!QDir().mkpath(QDir(fresh).filePath(sub))) {
            QDir(fresh).removeRecursively();
            msgbox(cannotCreate);
            return false;
        }
    const QString settingsFile = rt.path("sysinit.ovl");
    // The secrets the settings file leaves blank go with it, or a restore loses them.
    const QString secretsFile = settingsSecretsFile(settingsFile);
    const QString rpt = rt.path("rpt"), data = rt.path("data"), prg = rt.path("prg");
    bool movedBackFailed = false;
    // Each step runs off the UI thread under the progress window.
    const std::function<DatabaseCopy(LongWork&)> steps[] = {
        [&](LongWork& work) { return copyFolderFiles(rpt, QDir(fresh).filePath("rpt"), false, work); },
        [&](LongWork& work) { return copyFolderFiles(data, QDir(fresh).filePath("data"), true, work); },
        [&](LongWork& work) { return copyFolderFiles(prg, QDir(fresh).filePath("prg"), false, work); },
        [&](LongWork&) {
            DatabaseCopy r;
            if (QFile::exists(settingsFile)) r = copyPlainFile(settingsFile, QDir(fresh).filePath("sysinit.ovl"));
            if (r.ok() && QFile::exists(secretsFile)) r = copyPlainFile(secretsFile, QDir(fresh).filePath("sysinit.key"), true);
            return r;
        },
        [&](LongWork&) {
            if (!QDir(previous).removeRecursively()) return DatabaseCopy{CopyCause::Failed, previous};
            return QFileInfo(current).exists() ? renameFolder(current, previous) : DatabaseCopy{};
        },
        [&](LongWork&) {
            DatabaseCopy r = renameFolder(fresh, current);
            if (r.ok()) return r;
            // The previous generation goes back; when it cannot, it stays where it is.
            if (QFileInfo(previous).exists())
                if (const DatabaseCopy back = renameFolder(previous, current); !back.ok()) {
                    movedBackFailed = true;
                    r.detail += "; " + back.detail +
                                zhEn(QStringLiteral(",上一代備份保留於 "), QStringLiteral(", the previous backup is kept in ")) +
                                previous;
                }
            return r;
        },
        // The old generation is only a leftover now; the next backup clears what stays.
        [&](LongWork&) {
            QDir(previous).removeRecursively();
            return DatabaseCopy{};
        },
    };
    int done = 0;
    DatabaseCopy failure;
    for (const auto& step : steps) {
        msgbox(progressText(done));
        // The copies stop at a cancel; the renames that follow them do not look.
        runInBackground(zhEn(QStringLiteral("資料庫備份"), QStringLiteral("Backup")),
                        [&](LongWork& work) { failure = step(work); });
        if (!failure.ok()) break;
        ++done;
    }
    if (done == 7) {
        msgbox(progressText(done));
        msgbox(zhEn(QStringLiteral("S備份完成,請離開系統,重新進入!"),
                    QStringLiteral("SBackup is complete,please leave the system,re-enter!")));
    } else {
        QDir(fresh).removeRecursively();
        if (failure.cause == CopyCause::InUse || failure.cause == CopyCause::Missing || failure.cause == CopyCause::Failed)
            msgbox("W " + shown(w.root) +
                   zhEn(QStringLiteral("資料被暫用或是檔案不存在，請確定其他人都退出系統或檢查目錄"),
                        QStringLiteral("Data temporary file not exist, make sure that other people have to exit the system or "
                                       "check the directory")) +
                   (movedBackFailed ? "\n" + failure.detail : QString()));
        else
            msgbox("W " + shown(w.root) + copyCauseText(failure.cause) +
                   (failure.detail.isEmpty() ? QString() : ": " + failure.detail));
    }
    backupEndProgram()();
    return done == 7;
}

}  // namespace

namespace {

QString sqliteText(sqlite3* db) { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"); }

// The file a message names; what SQLite said of it goes to the log only.
QString logged(const QString& file, const QString& said) {
    logError(file, said);
    return file;
}

// A rollback-journal database file says so in its header; a WAL file's readers do
// not hold its writers back, so a copy of several such files is no one moment.
bool walFile(const QString& path) {
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    return head.size() == 20 && (head[18] == 2 || head[19] == 2);
}

CopyCause causeOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return CopyCause::InUse;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return CopyCause::Damaged;
    case SQLITE_CANTOPEN: return CopyCause::Missing;
    case SQLITE_FULL: return CopyCause::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM: return CopyCause::ReadOnly;
    default: return CopyCause::Failed;
    }
}

DatabaseCopy failed(CopyCause cause, const QString& detail) { return {cause, detail}; }

int exec(sqlite3* db, const QString& sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

qint64 pragmaNumber(sqlite3* db, const QString& sql) {
    sqlite3_stmt* s = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

// Takes the read lock of every attached file inside one read transaction. A file
// that another workstation is committing to makes it let go of all of them and
// start again, so it never holds some files while a commit waits for them and
// it waits for the others: the locks are had between two commits, and while they
// are held no commit can change any of the files.
DatabaseCopy lockAll(sqlite3* db, const QStringList& schemas, const QStringList& sources, LongWork* work) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int rc = exec(db, "BEGIN");
        int at = 0;
        for (; rc == SQLITE_OK && at < schemas.size(); ++at) {
            rc = exec(db, "SELECT count(*) FROM " + schemas[at] + ".sqlite_master");
            if (rc != SQLITE_OK) break;
        }
        if (rc == SQLITE_OK) return {};
        const QString where = sources.value(at);
        const QString said = sqliteText(db);
        exec(db, "ROLLBACK");
        const CopyCause cause = causeOf(rc);
        if (cause != CopyCause::InUse) return failed(cause, logged(where, said));
        if (work && work->canceled()) return failed(CopyCause::Canceled, {});
        if (clock.elapsed() > databaseSetLockWaitMs()) return failed(CopyCause::InUse, where);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + QRandomGenerator::global()->bounded(20)));
    }
}

// The descriptor the system's file layer of SQLite reads an attached file through,
// for a copy inside the kernel: that layer's file begins with its methods, its
// layer, its lock record and the descriptor. Taken only where the file is that
// layer's (one of the registered layers, of the system's kind) and the descriptor is
// open on the very file; else -1. Never closed here: closing any descriptor of the
// file would drop this process's locks on it.
int sqliteDescriptor(sqlite3_file* file, const QString& source) {
    struct SystemFileHead {
        const sqlite3_io_methods* methods;
        sqlite3_vfs* vfs;
        void* locks;
        int fd;
    };
    const auto* head = reinterpret_cast<const SystemFileHead*>(file);
    bool registered = false;
    for (sqlite3_vfs* v = sqlite3_vfs_find(nullptr); v && !registered; v = v->pNext) registered = v == head->vfs;
    if (!registered || !head->vfs->zName || qstrncmp(head->vfs->zName, "unix", 4) != 0) return -1;
    struct stat opened {
    }, named{};
    if (fstat(head->fd, &opened) != 0 || stat(QFile::encodeName(source).constData(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return -1;
    return head->fd;
}

// An attached file as the copy reads it: SQLite's own handle of it, as a second
// descriptor closed in this process would drop its locks, and that handle's
// descriptor where the kernel can copy from it (else -1).
struct SourceFile {
    sqlite3_file* file = nullptr;
    int fd = -1;
};

SourceFile sourceFile(sqlite3* db, const QString& schema, const QString& source) {
    SourceFile f;
    if (sqlite3_file_control(db, schema.toUtf8().constData(), SQLITE_FCNTL_FILE_POINTER, &f.file) != SQLITE_OK || !f.file ||
        !f.file->pMethods)
        f.file = nullptr;
    else f.fd = sqliteDescriptor(f.file, source);
    return f;
}

// Streams `bytes` of an attached file into `target`: inside the kernel from its
// descriptor where it has one, else through SQLite's reads; written through the
// checked writer, so a full disk says so.
DatabaseCopy streamFile(const SourceFile& from, const QString& source, const QString& target, qint64 bytes, qint64 pageSize,
                        qint64* copied, qint64 total, LongWork* work) {
    if (!from.file || pageSize <= 0) return failed(CopyCause::Damaged, source);
    QSaveFile out(target);
    FileSaveResult r = openForSave(out);
    QByteArray chunk;
    const qint64 step = std::max<qint64>(pageSize, from.fd >= 0 ? 32 << 20 : 4 << 20) / pageSize * pageSize;
    for (qint64 at = 0; r.ok && at < bytes; at += step) {
        if (work && work->canceled()) {
            out.cancelWriting();
            return failed(CopyCause::Canceled, {});
        }
        const int n = int(std::min<qint64>(step, bytes - at));
        if (from.fd >= 0) {
            copyIntoFile(out, from.fd, at, n, r);
        } else {
            chunk.resize(n);
            if (from.file->pMethods->xRead(from.file, chunk.data(), n, at) != SQLITE_OK) {
                out.cancelWriting();
                return failed(CopyCause::Damaged,
                              source + ": " + zhEn(QStringLiteral("無法讀取"), QStringLiteral("cannot be read")));
            }
            writeAll(out, chunk, r);
        }
        *copied += n;
        if (work) work->setProgress(*copied, total);
    }
    r = finishSave(out, r);
    if (r.ok) return {};
    return failed(r.diskFull                                   ? CopyCause::DiskFull
                  : probeWritable(QFileInfo(target).path()).ok ? CopyCause::Failed
                                                               : CopyCause::ReadOnly,
                  r.error);
}

// A single file in WAL mode: SQLite's backup API, one step holding the source's
// read lock for the whole copy.
DatabaseCopy backupWal(const QString& source, const QString& target) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    DatabaseCopy out;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        out = failed(causeOf(sqlite3_errcode(src)), logged(source, sqliteText(src)));
    } else if (sqlite3_open_v2(QFile::encodeName(target).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               db::faultVfsName()) != SQLITE_OK) {
        out = failed(CopyCause::ReadOnly, logged(target, sqliteText(dst)));
    } else {
        sqlite3_busy_timeout(src, 5000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            out = failed(CopyCause::Failed, logged(target, sqliteText(dst)));
        } else {
            sqlite3_backup_step(b, -1);
            if (const int rc = sqlite3_backup_finish(b); rc != SQLITE_OK)
                out = failed(causeOf(rc),
                             ((rc & 0xff) == SQLITE_FULL ? target + ": " + diskFullText() : logged(source, sqliteText(dst))));
        }
    }
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
    return out;
}

// The declared tables a database file lacks, for a file named after a declared database.
QStringList missingTables(sqlite3* db, const QString& schema, const QString& file) {
    const QString name = QFileInfo(file).completeBaseName();
    const db::DatabaseDef* def = db::Catalog::global().database(name);
    QStringList missing;
    if (!def) return missing;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT 1 FROM " + schema + ".sqlite_master WHERE type = 'table' AND name = ?").toUtf8().constData(),
                       -1, &s, nullptr);
    for (const db::TableDef& t : def->tables) {
        sqlite3_reset(s);
        const QByteArray n = t.name.toUtf8();
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_ROW) missing << name + "." + t.name;
    }
    sqlite3_finalize(s);
    return missing;
}

}  // namespace

int& databaseSetLockWaitMs() {
    static int ms = 30000;
    return ms;
}

QString copyCauseText(CopyCause cause) {
    switch (cause) {
    case CopyCause::None: return {};
    case CopyCause::Missing: return zhEn(QStringLiteral("資料庫檔案不存在"), QStringLiteral("a database file is missing"));
    case CopyCause::Damaged: return zhEn(QStringLiteral("資料庫檔案已損壞"), QStringLiteral("a database file is damaged"));
    case CopyCause::InUse:
        return zhEn(
            QStringLiteral("資料正由其他工作站使用中(存檔未完成),請稍後再試或請其他人退出系統"),
            QStringLiteral(
                "another workstation is using the data (a save is under way); try again later or ask the others to leave"));
    case CopyCause::NotOneMoment:
        return zhEn(QStringLiteral("資料庫為 WAL 模式,各檔案無法於同一時點複製"),
                    QStringLiteral("the databases are in WAL mode and cannot be copied as of one moment"));
    case CopyCause::NotOneBackup:
        return zhEn(
            QStringLiteral("備份的檔案與備份清單不符(不是同一次備份的檔案),未還原任何資料"),
            QStringLiteral("the backup's files do not match its list (they are not of one backup); nothing was restored"));
    case CopyCause::DiskFull:
        return zhEn(QStringLiteral("磁碟空間已滿,請清出空間或改用其他磁碟"),
                    QStringLiteral("the disk is full; free some space or use another disk"));
    case CopyCause::ReadOnly:
        return zhEn(QStringLiteral("目錄無法寫入(唯讀或沒有權限),請檢查目錄"),
                    QStringLiteral("the folder cannot be written (read-only or no permission)"));
    case CopyCause::Canceled:
        return zhEn(QStringLiteral("已取消,原有的檔案保留不變"), QStringLiteral("canceled; the files there stay as they were"));
    case CopyCause::Failed: return zhEn(QStringLiteral("檔案無法複製"), QStringLiteral("a file cannot be copied"));
    }
    return {};
}

namespace {

// Checks the attached files `files` (schema c0, c1, ... or as named in `schemas`)
// of `db`: each one's pages whole (quick_check) and, with `declaredTables`, each
// file named after a declared database holding its declared tables.
DatabaseCopy checkAttached(sqlite3* db, const QStringList& schemas, const QStringList& files, bool declaredTables) {
    for (int i = 0; i < files.size(); ++i) {
        const QString& schema = schemas[i];
        // The pages are in the page cache: the check reads them where they are.
        exec(db, QString("PRAGMA %1.mmap_size = %2").arg(schema).arg(QFileInfo(files[i]).size()));
        sqlite3_stmt* s = nullptr;
        QStringList lines;
        int rc = sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".quick_check").toUtf8().constData(), -1, &s, nullptr);
        while (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (sqlite3_finalize(s) != SQLITE_OK || rc != SQLITE_OK) {
            if (sqlite3_errcode(db) == SQLITE_INTERRUPT) return failed(CopyCause::Canceled, {});
            return failed(CopyCause::Damaged, logged(files[i], sqliteText(db)));
        }
        if (lines != QStringList{"ok"}) return failed(CopyCause::Damaged, logged(files[i], lines.join("; ")));
        if (declaredTables)
            if (const QStringList missing = missingTables(db, schema, files[i]); !missing.isEmpty())
                return failed(CopyCause::Damaged,
                              zhEn(QStringLiteral("缺少資料表 "), QStringLiteral("Missing tables ")) + missing.join(", "));
    }
    return {};
}

}  // namespace

DatabaseCopy checkDatabaseSet(const QStringList& files, bool declaredTables) {
    if (files.isEmpty()) return {};
    sqlite3* db = nullptr;
    DatabaseCopy out;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return failed(CopyCause::Failed, "out of memory");
    }
    // The index tags compare text in machine order; the check needs that order too.
    sqlite3_create_collation_v2(db, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
    // The set opened together, as the program opens it; each file read-only.
    QStringList schemas;
    for (int i = 0; i < files.size() && out.ok(); ++i) {
        schemas << "c" + QString::number(i);
        const QString uri = QUrl::fromLocalFile(files[i]).toString(QUrl::FullyEncoded) + "?mode=ro";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, ("ATTACH DATABASE ? AS " + schemas.last()).toUtf8().constData(), -1, &s, nullptr);
        const QByteArray u = uri.toUtf8();
        sqlite3_bind_text(s, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            out = failed(causeOf(rc) == CopyCause::Failed ? CopyCause::Damaged : causeOf(rc), logged(files[i], sqliteText(db)));
    }
    if (out.ok()) out = checkAttached(db, schemas, files, declaredTables);
    sqlite3_close_v2(db);
    return out;
}

DatabaseCopy copyDatabaseSet(const QStringList& sources, const QStringList& targets, LongWork* work, bool declaredTables) {
    if (sources.size() != targets.size()) return failed(CopyCause::Failed, targets.join(", "));
    for (const QString& t : targets) QFile::remove(t);
    auto removeTargets = [&](DatabaseCopy r) {
        for (const QString& t : targets) QFile::remove(t);
        return r;
    };
    for (const QString& s : sources) {
        if (!QFileInfo(s).isFile()) return failed(CopyCause::Missing, s);
        if (!isDatabaseFile(s)) return failed(CopyCause::Damaged, s);
    }
    if (sources.size() == 1 && walFile(sources[0])) {
        if (DatabaseCopy r = backupWal(sources[0], targets[0]); !r.ok()) return removeTargets(r);
        if (DatabaseCopy r = checkDatabaseSet(targets, declaredTables); !r.ok()) return removeTargets(r);
        return {};
    }
    for (const QString& s : sources)
        if (walFile(s)) return failed(CopyCause::NotOneMoment, s);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return failed(CopyCause::Failed, "out of memory");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 50);
    QStringList schemas;
    DatabaseCopy out;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < sources.size() && out.ok(); ++i) {
        schemas << "f" + QString::number(i);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, ("ATTACH DATABASE ? AS " + schemas.last()).toUtf8().constData(), -1, &s, nullptr);
        const QByteArray f = QFile::encodeName(sources[i]);
        sqlite3_bind_text(s, 1, f.constData(), int(f.size()), SQLITE_TRANSIENT);
        // Attaching reads the file's schema, which a commit under way holds back a moment.
        int rc;
        while ((rc = sqlite3_step(s)) != SQLITE_DONE && causeOf(rc) == CopyCause::InUse &&
               clock.elapsed() < databaseSetLockWaitMs() && !(work && work->canceled())) {
            sqlite3_reset(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (rc != SQLITE_DONE) out = failed(causeOf(rc), logged(sources[i], sqliteText(db)));
        sqlite3_finalize(s);
    }
    if (out.ok()) out = lockAll(db, schemas, sources, work);
    // Copied inside the kernel, a copy is the very bytes of its source as the read
    // transaction holds it: the sources are checked in that transaction while the
    // kernel copies them, instead of reading the copies again afterwards.
    bool checkedWhileCopying = false;
    if (out.ok()) {
        QVector<qint64> bytes, pageSizes;
        QVector<SourceFile> files;
        qint64 total = 0, copied = 0;
        bool inKernel = true;
        for (int i = 0; i < schemas.size(); ++i) {
            pageSizes << pragmaNumber(db, "PRAGMA " + schemas[i] + ".page_size");
            bytes << pageSizes.last() * pragmaNumber(db, "PRAGMA " + schemas[i] + ".page_count");
            total += bytes.last();
            files << sourceFile(db, schemas[i], sources[i]);
            inKernel = inKernel && files.last().fd >= 0;
        }
        DatabaseCopy check;
        std::thread checker;
        if (inKernel) {
            sqlite3_create_collation_v2(db, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
            checker = std::thread([&] { check = checkAttached(db, schemas, sources, declaredTables); });
            checkedWhileCopying = true;
        }
        for (int i = 0; i < schemas.size() && out.ok(); ++i)
            out = streamFile(files[i], sources[i], targets[i], bytes[i], pageSizes[i], &copied, total, work);
        if (checker.joinable()) {
            if (!out.ok()) sqlite3_interrupt(db);
            checker.join();
            if (out.ok()) out = check;
        }
        exec(db, "ROLLBACK");
    }
    sqlite3_close_v2(db);
    if (out.ok() && !checkedWhileCopying) out = checkDatabaseSet(targets, declaredTables);
    return out.ok() ? out : removeTargets(out);
}

bool copyDatabase(const QString& source, const QString& target, QString* error) {
    const DatabaseCopy r = copyDatabaseSet({source}, {target});
    if (!r.ok() && error) *error = r.detail.isEmpty() ? copyCauseText(r.cause) : r.detail;
    return r.ok();
}

namespace {

constexpr char kManifestHead[] = "zvbackup 1";

// The size and SHA-256 (hex) of a file read whole; false when it cannot be read.
bool fileDigest(const QString& path, qint64* size, QByteArray* digest, LongWork* work, bool* canceled) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (work && work->canceled()) {
            *canceled = true;
            return false;
        }
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        total += n;
    }
    *size = total;
    *digest = hash.result().toHex();
    return true;
}

}  // namespace

DatabaseCopy backupManifest(const QStringList& files, QByteArray* text, LongWork* work) {
    QByteArray out = QByteArray(kManifestHead) + "\n";
    for (const QString& file : files) {
        qint64 size = 0;
        QByteArray digest;
        bool canceled = false;
        if (!fileDigest(file, &size, &digest, work, &canceled))
            return canceled ? DatabaseCopy{CopyCause::Canceled, {}} : DatabaseCopy{CopyCause::Failed, file};
        out += digest + ' ' + QByteArray::number(size) + ' ' + QFileInfo(file).fileName().toUtf8() + '\n';
    }
    *text = out;
    return {};
}

DatabaseCopy writeBackupManifest(const QString& folder, const QStringList& files, LongWork* work) {
    QByteArray text;
    if (DatabaseCopy r = backupManifest(files, &text, work); !r.ok()) return r;
    const QString target = QDir(folder).filePath(kBackupManifest);
    const FileSaveResult r = saveFile(target, text);
    if (r.ok) return {};
    return {writeCause(r, target), r.error};
}

DatabaseCopy checkBackupManifest(const QString& folder, const QList<std::pair<QString, QString>>& files, LongWork* work) {
    QFile f(QDir(folder).filePath(kBackupManifest));
    if (!f.exists()) return {};
    const QString listName = f.fileName();
    if (!f.open(QIODevice::ReadOnly)) return {CopyCause::Failed, listName + ": " + f.errorString()};
    const QList<QByteArray> lines = f.readAll().split('\n');
    struct Listed {
        qint64 size;
        QByteArray digest;
    };
    QHash<QString, Listed> listed;
    const QString damaged = listName + zhEn(QStringLiteral(": 備份清單已損壞"), QStringLiteral(": the list is damaged"));
    if (lines.value(0) != kManifestHead) return {CopyCause::NotOneBackup, damaged};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const qsizetype a = lines[i].indexOf(' '), b = lines[i].indexOf(' ', a + 1);
        bool number = false;
        const qint64 size = a == 64 && b > a ? lines[i].mid(a + 1, b - a - 1).toLongLong(&number) : -1;
        if (!number || size < 0) return {CopyCause::NotOneBackup, damaged};
        listed.insert(QString::fromUtf8(lines[i].mid(b + 1)), {size, lines[i].left(a)});
    }
    for (const auto& [name, file] : files) {
        const bool exists = QFileInfo(file).isFile();
        const auto it = listed.constFind(name);
        if (it == listed.cend()) {
            if (!exists) continue;
            return {CopyCause::NotOneBackup,
                    name + zhEn(QStringLiteral(": 不在備份清單中"), QStringLiteral(": not in the list"))};
        }
        if (!exists) return {CopyCause::NotOneBackup, name + zhEn(QStringLiteral(": 檔案不存在"), QStringLiteral(": missing"))};
        qint64 size = 0;
        QByteArray digest;
        bool canceled = false;
        if (QFileInfo(file).size() != it->size)
            return {CopyCause::NotOneBackup, name + zhEn(QStringLiteral(": 檔案大小不符"), QStringLiteral(": of another size"))};
        if (!fileDigest(file, &size, &digest, work, &canceled))
            return canceled ? DatabaseCopy{CopyCause::Canceled, {}} : DatabaseCopy{CopyCause::Failed, file};
        if (size != it->size || digest != it->digest)
            return {CopyCause::NotOneBackup, name + zhEn(QStringLiteral(": 檔案內容不符"), QStringLiteral(": of other content"))};
    }
    return {};
}

QString WeekdayFolders::folder() const { return QDir(root).filePath(QString::number(weekday)); }

WeekdayFolders weekdayFolders(const QDate& today) {
    Environment& e = env();
    QString dir = e.text("_xbkdir").trimmed();
    if (dir.endsWith('\\') || dir.endsWith('/')) dir.chop(1);
    e.set("_xbkdir", dir);
    WeekdayFolders w;
    w.drive = e.text("_xbkdisk").trimmed();
    // Blank: the user's home, where the clerk may write (never the volume's root).
    if (w.drive.isEmpty()) w.drive = QDir::homePath();
    dir.replace('\\', '/');
    // A settings file that names no program backs up under this program's own code.
    QString code = e.text("_xprogram").mid(2).trimmed();
    if (code.isEmpty()) code = kProgramName.mid(2);
    w.root = dir.isEmpty() ? QDir::cleanPath(w.drive) : QDir::cleanPath(w.drive + "/" + dir + "/" + code);
    w.weekday = today.dayOfWeek();
    return w;
}

bool backup7() { return runBackup(false); }
bool backupcld() { return runBackup(true); }

std::function<void()>& backupEndProgram() {
    static std::function<void()> end = [] {
        // The program ends at once, without the ordinary shut-down.
        Runtime::instance().closeDatabases();
        std::exit(0);
    };
    return end;
}

}  // namespace zv
