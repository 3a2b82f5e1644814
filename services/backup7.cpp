#include "backup7.h"

#include "clock.h"
#include "db/faultvfs.h"
#include "env.h"
#include "filesave.h"
#include "interaction.h"
#include "messages.h"
#include "runtime.h"
#include "settings.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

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
    return name != "zv.lock" && name != "zv.users" && !name.endsWith("-journal");
}

// A file that is not a database, checked as it is written.
bool copyPlainFile(const QString& file, const QString& target, QString* why, bool ownerOnly = false) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = file + ": " + in.errorString();
        return false;
    }
    const FileSaveResult r = saveFile(target, in.readAll(), ownerOnly);
    if (!r.ok) *why = r.error;
    return r.ok;
}

// Every file (not sub-folders) of `from` into the existing folder `to`.
bool copyFolderFiles(const QString& from, const QString& to, bool dataFolder, QString* why) {
    const QDir src(from);
    for (const QString& name : src.entryList(QDir::Files)) {
        if (dataFolder && !copiedFromData(name)) continue;
        const QString file = src.filePath(name), target = QDir(to).filePath(name);
        const bool ok = dataFolder && isDatabaseFile(file) ? copyDatabase(file, target, why) : copyPlainFile(file, target, why);
        if (!ok) return false;
    }
    return true;
}

bool renameFolder(const QString& from, const QString& to, QString* why) {
    if (QDir().rename(from, to)) return true;
    *why = zhEn(QStringLiteral("無法更名 "), QStringLiteral("Cannot rename ")) + from + " -> " + to;
    return false;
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
    const QString cannotCreate = zhEn(QStringLiteral("W備份目錄無法產生,請確認權限或磁碟空間是否足夠"),
                                      QStringLiteral("WBackup directory can not generate,please check authority or disk space is sufficient"));
    if (!QFileInfo(w.root).isDir()) {
        env().set("nchoice", 0);
        if (msgbox(zhEn(QStringLiteral("Y備份目錄不存,產生備份目錄"), QStringLiteral("YBackup directory not exist, generate backup directory")) +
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
    QString why;  // the cause of a failed step, when it is known
    bool movedBackFailed = false;
    const std::function<bool()> steps[] = {
        [&] { return copyFolderFiles(rt.path("rpt"), QDir(fresh).filePath("rpt"), false, &why); },
        [&] { return copyFolderFiles(rt.path("data"), QDir(fresh).filePath("data"), true, &why); },
        [&] { return copyFolderFiles(rt.path("prg"), QDir(fresh).filePath("prg"), false, &why); },
        [&] {
            return (!QFile::exists(settingsFile) || copyPlainFile(settingsFile, QDir(fresh).filePath("sysinit.ovl"), &why)) &&
                   (!QFile::exists(secretsFile) || copyPlainFile(secretsFile, QDir(fresh).filePath("sysinit.key"), &why, true));
        },
        [&] {
            return QDir(previous).removeRecursively() && (!QFileInfo(current).exists() || renameFolder(current, previous, &why));
        },
        [&] {
            if (renameFolder(fresh, current, &why)) return true;
            // The previous generation goes back; when it cannot, it stays where it is.
            QString back;
            if (QFileInfo(previous).exists() && !renameFolder(previous, current, &back)) {
                movedBackFailed = true;
                why += "; " + back + zhEn(QStringLiteral(",上一代備份保留於 "), QStringLiteral(", the previous backup is kept in ")) + previous;
            }
            return false;
        },
        // The old generation is only a leftover now; the next backup clears what stays.
        [&] {
            QDir(previous).removeRecursively();
            return true;
        },
    };
    int done = 0;
    for (const auto& step : steps) {
        msgbox(progressText(done));
        if (!step()) break;
        ++done;
    }
    if (done == 7) {
        msgbox(progressText(done));
        msgbox(zhEn(QStringLiteral("S備份完成,請離開系統,重新進入!"), QStringLiteral("SBackup is complete,please leave the system,re-enter!")));
    } else {
        QDir(fresh).removeRecursively();
        if (why.contains(diskFullText()))
            msgbox("W " + shown(w.root) + zhEn(QStringLiteral("備份磁碟空間已滿,請清出空間或改用其他磁碟:"),
                                               QStringLiteral("The backup disk is full; free some space or use another disk: ")) + why);
        else
            msgbox("W " + shown(w.root) +
                   zhEn(QStringLiteral("資料被暫用或是檔案不存在，請確定其他人都退出系統或檢查目錄"),
                        QStringLiteral("Data temporary file not exist, make sure that other people have to exit the system or check the directory")) +
                   (movedBackFailed ? "\n" + why : QString()));
    }
    backupEndProgram()();
    return done == 7;
}

}  // namespace

namespace {

QString pragmaText(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    QString v;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return v;
}

// Streams the file of `src`, a database with a rollback journal, into `target`
// inside a read transaction: while it lasts no writer can commit, and taking it
// rolls back what a crashed writer left. The file is read through SQLite's own
// handle, as a second descriptor closed in this process would drop its locks.
// Written through the checked writer, so a full disk says so.
bool streamDatabase(sqlite3* src, const QString& source, const QString& target, QString* why) {
    auto failed = [&] {
        *why = source + ": " + QString::fromUtf8(sqlite3_errmsg(src));
        sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
    const qint64 pageSize = pragmaText(src, "PRAGMA page_size").toLongLong();
    const qint64 bytes = pageSize * pragmaText(src, "PRAGMA page_count").toLongLong();
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(src, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods || pageSize <= 0)
        return failed();
    QSaveFile out(target);
    FileSaveResult r = openForSave(out);
    QByteArray chunk(int(std::max<qint64>(pageSize, 4 << 20) / pageSize * pageSize), Qt::Uninitialized);
    for (qint64 at = 0; r.ok && at < bytes; at += chunk.size()) {
        const int n = int(std::min<qint64>(chunk.size(), bytes - at));
        if (file->pMethods->xRead(file, chunk.data(), n, at) != SQLITE_OK) {
            out.cancelWriting();
            *why = source + ": " + zhEn(QStringLiteral("無法讀取"), QStringLiteral("cannot be read"));
            sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        writeAll(out, n == chunk.size() ? chunk : chunk.left(n), r);
    }
    r = finishSave(out, r);
    sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!r.ok) *why = r.error;
    return r.ok;
}

// Checks a finished copy's pages with quick_check on a read-only connection of its
// own, reading the file through a memory map: the copy's pages are in the page
// cache, so the check reads them where they are instead of copying each one out.
// The pages were copied verbatim, so a copy can only add damage to pages, which
// quick_check finds; it skips only comparing each index with its table, which the
// copy cannot change.
bool checkCopy(const QString& target, QString* why) {
    sqlite3* db = nullptr;
    auto failed = [&] {
        *why = target + ": " + QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return failed();
    // The index tags compare text in machine order; the check needs that order too.
    sqlite3_create_collation_v2(db, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
    const QByteArray mapped = "PRAGMA mmap_size = " + QByteArray::number(QFileInfo(target).size());
    sqlite3_exec(db, mapped.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) != SQLITE_OK) return failed();
    QStringList lines;
    while (sqlite3_step(s) == SQLITE_ROW) lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    if (sqlite3_finalize(s) != SQLITE_OK) return failed();
    sqlite3_close_v2(db);
    if (lines == QStringList{"ok"}) return true;
    *why = target + ": " + lines.join("; ");
    return false;
}

}  // namespace

bool copyDatabase(const QString& source, const QString& target, QString* error) {
    QFile::remove(target);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    QString why;
    auto failed = [&](sqlite3* db, const QString& what) {
        why = what + ": " + QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        return false;
    };
    auto copy = [&] {
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return failed(src, source);
        sqlite3_busy_timeout(src, 5000);
        // With a rollback journal the file alone is the data; else SQLite's backup.
        if (pragmaText(src, "PRAGMA journal_mode") != "wal") return streamDatabase(src, source, target, &why);
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            db::faultVfsName()) != SQLITE_OK)
            return failed(dst, target);
        // One step holds the source's read lock for the whole copy: one state of the data.
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) return failed(dst, target);
        sqlite3_backup_step(b, -1);
        if (const int rc = sqlite3_backup_finish(b); rc != SQLITE_OK) {
            if ((rc & 0xff) != SQLITE_FULL) return failed(dst, source);
            why = target + ": " + diskFullText();
            return false;
        }
        return true;
    };
    bool ok = copy();
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
    ok = ok && checkCopy(target, &why);
    if (ok) return true;
    QFile::remove(target);
    if (error) *error = why;
    return false;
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
    const QString code = e.text("_xprogram").mid(2).trimmed();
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
