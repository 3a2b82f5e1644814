#pragma once
// Copies of the databases, and the weekday backups: the report layouts, data and
// user programs of the program folder and the settings file copied into a folder
// named after the day of the week (1 Monday .. 7 Sunday) under the backup folder
// of the settings, one generation per weekday.
#include <QDate>
#include <QString>

#include <functional>

namespace zv {

// Copies a database file into a new file, one state of its data while others use
// it (the file streamed under a read transaction; in WAL mode SQLite's backup API),
// and checks the copy's pages with quick_check. False, with
// `error`, when either fails; no partial copy is left behind.
bool copyDatabase(const QString& source, const QString& target, QString* error = nullptr);

// Where a backup of `today` goes, from the settings `_xbkdisk` (the backup drive,
// here a folder; blank: the user's home folder), `_xbkdir` (the
// backup folder, trimmed, one trailing backslash dropped; the trimmed value stays
// in `_xbkdir`) and the program code `_xprogram` from its third character on.
struct WeekdayFolders {
    QString drive;
    QString root;     // drive/folder/code, or the drive itself when the folder is blank
    int weekday = 0;  // 1 Monday .. 7 Sunday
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
