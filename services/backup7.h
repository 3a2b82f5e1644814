#pragma once
// Copies of the databases, and the weekday backups: the report layouts, data and
// user programs of the program folder and the settings file copied into a folder
// named after the day of the week (1 Monday .. 7 Sunday) under the backup folder
// of the settings, one generation per weekday.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace zv {

class LongWork;

// Why a copy of databases failed, for the clerk's message.
enum class CopyCause { None, Missing, Damaged, InUse, NotOneMoment, NotOneBackup, DiskFull, ReadOnly, Canceled, Failed };
// The cause in words ("磁碟空間已滿,..."); empty for None.
QString copyCauseText(CopyCause cause);

struct DatabaseCopy {
    CopyCause cause = CopyCause::None;
    QString detail;  // the file concerned, and what was found there
    bool ok() const { return cause == CopyCause::None; }
};

// Copies the database files `sources` into `targets` (the same count) as of one
// moment: one connection attaches them all and holds one read transaction over
// every file while it streams them, so no commit of another workstation falls
// between two of the copies (a commit over several files needs each of them). Then
// the copies are checked as a set (checkDatabaseSet). Files in WAL mode cannot be
// held so and are refused (a single one is copied with SQLite's backup API). No
// partial copy is left behind. `work` shows the bytes copied and may cancel.
DatabaseCopy copyDatabaseSet(const QStringList& sources, const QStringList& targets, LongWork* work = nullptr,
                             bool declaredTables = false);
// How long copyDatabaseSet waits for a moment between other workstations' commits
// before it says the data is in use (milliseconds); tests shorten it.
int& databaseSetLockWaitMs();
// Checks database files as one set: opened together on one connection, each one's
// pages whole (quick_check) and, with `declaredTables`, each file named after a
// declared database holding its declared tables.
DatabaseCopy checkDatabaseSet(const QStringList& files, bool declaredTables = false);
// One file: copyDatabaseSet of it. False, with the cause and file in `error`.
bool copyDatabase(const QString& source, const QString& target, QString* error = nullptr);

// The list a backup leaves beside its files, written after all of them: each file's
// name, size and SHA-256, so that a restore takes only files of that one backup.
inline constexpr char kBackupManifest[] = "zvbackup.lst";
// The list's text for `files` (full paths; each is read whole).
DatabaseCopy backupManifest(const QStringList& files, QByteArray* text, LongWork* work = nullptr);
// Writes the list of `files` into `folder` (the files need not lie there).
DatabaseCopy writeBackupManifest(const QString& folder, const QStringList& files, LongWork* work = nullptr);
// Whether the files a restore would take from the backup in `folder` are those its
// list names: `files` pairs each name of the set with the file to compare (the
// backup's own, or a copy of it). A file of the set the list lacks, a listed one
// that is missing, or one of another size or content fails with NotOneBackup,
// naming the file. A backup without a list (made before there were lists) passes.
DatabaseCopy checkBackupManifest(const QString& folder, const QList<std::pair<QString, QString>>& files,
                                 LongWork* work = nullptr);

// Where a backup of `today` goes, from the settings `_xbkdisk` (the backup drive,
// here a folder; blank: the user's home folder), `_xbkdir` (the
// backup folder, trimmed, one trailing backslash dropped; the trimmed value stays
// in `_xbkdir`) and the program code `_xprogram` from its third character on.
struct WeekdayFolders {
    QString drive;
    QString root;            // drive/folder/code, or the drive itself when the folder is blank
    int weekday = 0;         // 1 Monday .. 7 Sunday
    QString folder() const;  // root/weekday
};
WeekdayFolders weekdayFolders(const QDate& today);

// The weekday backup. Returns false when it stops before copying (drive missing,
// root refused or not created, folders not made); otherwise the copy is made beside
// the previous one of that weekday and replaces it only once complete, and the
// program ends after success and failure alike.
bool backup7();
// The same, showing the folder paths in square brackets.
bool backupcld();

// How a backup that ran ends the program (closing the databases first); tests
// replace it.
std::function<void()>& backupEndProgram();

}  // namespace zv
