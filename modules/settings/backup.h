#pragma once
// Backup and restore of the data folder: the windows "資料庫備份" (pbackup) and
// "資料庫還原" (preduce), and the copies they run. Nothing is erased before its
// replacement is complete and checked: the databases are copied together as of one
// moment (copyDatabaseSet) into a staging folder and checked as a set (their pages,
// and for a restore the declared tables); only then do the new files take the old
// ones' place, and a restore keeps the data it replaces in
// bak/replaced-<date>-<time> of the program folder (the replaced files themselves,
// by a second name, or checked copies). The copies run under a progress window; a
// failure names its cause (a full disk, a folder that cannot be written, data in
// use by another workstation, a damaged file).
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QEvent;

namespace zv::settings {

struct CopyOutcome {
    bool ok = false;
    QString message;  // its first character is the kind of message box
};

// The backup of the databases of `dataDir` and the settings file into `backupDir`.
CopyOutcome backupData(const QString& dataDir, const QString& backupDir);
// The restore of the databases of `backupDir` into the running program's data
// folder `dataDir`, refused while another workstation is in; the backup's settings
// file replaces the program folder's, in force at the next start.
CopyOutcome restoreData(const QString& backupDir, const QString& dataDir);

// How a restore gives a replaced database file its second name in bak/ (a hard
// link); false: it is copied instead. Tests replace it.
std::function<bool(const QString& from, const QString& to)>& replacedFileLink();

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    // `restore`: the restore window preduce, else the backup window pbackup.
    explicit BackupWindow(bool restore, QWidget* parent = nullptr);
    QLineEdit* box(int n) const { return n == 1 ? first_ : second_; }
    // OK: the question, the checks, the copy, the message.
    void run();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void browse(QLineEdit* box);
    bool restore_;
    QLineEdit* first_;
    QLineEdit* second_;
    QWidget* ok_ = nullptr;
};

void registerBackupWindows();

}  // namespace zv::settings
