#pragma once
// The run-time environment: the program folder, the database connection, the data
// sessions and the open windows; `init` and the small procedures every window calls
// (temporary names, opening and locking tables, menu tests, keys).
#include "db/cursor.h"
#include "db/database.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zv {

// How the presence lock takes and tests its byte locks on data/zv.lock: the
// system's record locks. Tests put in a layer whose locks reach no other process,
// as a share that does not lock between workstations grants them.
struct PresenceLockLayer {
    // Sets (F_RDLCK, F_WRLCK) or releases (F_UNLCK) a lock on one byte; false when
    // another holder's lock is in the way.
    std::function<bool(int fd, short type, int byte, bool wait)> lock;
    // Whether another holder's lock on the byte can be seen from here.
    std::function<bool(int fd, int byte)> heldElsewhere;
};
PresenceLockLayer& presenceLockLayer();
// The layer of the system's record locks.
PresenceLockLayer systemPresenceLocks();

// Presence in a data folder: every program that has its databases open holds a
// shared lock on data/zv.lock and is listed by workstation in data/zv.users beside
// it; maintenance needs the lock to itself. The locks belong to the open file, so
// two programs of one workstation (or two holders in one process) exclude each other.
//
// Each entry of the list names a byte of its own that its holder keeps locked, and
// carries a heartbeat its holder renews. An entry whose byte shows no lock from here
// while its heartbeat goes on is a program whose locks do not reach this one: the
// share of the folder does not lock between workstations, and the databases must
// not be written from both. An entry without lock and without heartbeat was left by
// a program that ended abruptly.
class PresenceLock {
public:
    // Takes the shared lock and enters the list; throws db::DbError, naming the
    // workstation, while a maintenance holds the folder.
    explicit PresenceLock(const QString& dataDir);
    ~PresenceLock();
    PresenceLock(const PresenceLock&) = delete;
    PresenceLock& operator=(const PresenceLock&) = delete;

    // The lock to itself; false while other programs hold it, `others` then names
    // their workstations. Programs whose locks cannot be seen from here but whose
    // heartbeat goes on hold it too (see unlockedOthers). The shared lock is kept
    // either way.
    bool makeExclusive(QStringList* others);
    void makeShared();
    bool exclusive() const { return exclusive_; }
    // The workstations listed as in the folder, this holder left out.
    QStringList others() const;
    static QString workstation();

    // The heartbeat: renews this holder's entry (entering it again where another
    // program's rewrite of the list lost it). Between two beats of its own a
    // holder sees whose heartbeat went on.
    void beat();
    // The workstations of entries whose lock cannot be seen from here and whose
    // heartbeat went on since this holder's previous look (or beat).
    QStringList unlockedOthers();
    // The same, watching entries whose lock cannot be seen for two heartbeats and
    // half of a third (a beat that comes late), the caller's own renewed meanwhile;
    // those whose heartbeat stood still are removed from the list. Returns at once when every entry's lock is
    // seen.
    QStringList waitForUnlockedOthers();
    // Whether any entry's lock cannot be seen from here (waitForUnlockedOthers would look).
    bool lockUnseen() const;
    // The time between two heartbeats (ms); tests shorten it.
    static int& heartbeatMs();

    // Notices to every program of the folder (data/zv.notice): a kind and a text.
    void postNotice(const QString& kind, const QString& text);
    // The notices posted since this holder entered the list (or last asked), its own
    // left out: pairs of kind and text.
    QList<std::pair<QString, QString>> newNotices();

private:
    bool lockByte(short type, int byte, bool wait) const;
    QStringList entries() const;
    // `tell`: a list that cannot be written is told to the clerk (the heartbeat's is not).
    void editList(const std::function<void(QStringList&)>& change, bool tell = true);
    QString entryLine() const;
    bool ownEntry(const QString& line) const;

    QString dir_;
    int fd_ = -1;
    bool exclusive_ = false;
    QString token_;
    int slot_ = -1;
    qint64 beats_ = 0;
    QHash<QString, QString> seenBeats_;  // token -> the heartbeat last seen
    QSet<QString> seenNotices_;
    bool noticesRead_ = false;
};

class Runtime {
public:
    static Runtime& instance();

    void setProgramDir(const QString& dir);
    QString programDir() const { return programDir_; }
    QString path(const QString& relative) const;

    // Opens the databases of the program folder (once); throws db::DbError.
    // `checkFiles` false leaves the check of the whole files to checkInBackground;
    // a database missing from the folder is made whole from `declarations`.
    db::Database& openDatabases(bool checkFiles = true, const db::Catalog* declarations = nullptr);
    // The same, the files opened and `prepare` run over them on a thread of their own
    // while `meanwhile` (which uses no database) runs on this one; a failure of the
    // opening or of `prepare` is thrown here once both are done.
    db::Database& openDatabasesBeside(bool checkFiles, const db::Catalog* declarations,
                                      const std::function<void(db::Database&)>& prepare, const std::function<void()>& meanwhile);
    // The check of the whole files that opening leaves out, off the UI thread; a file
    // found damaged is marked as a damaged page read marks it (every write refused
    // from then on) and the clerk is told, on the UI thread.
    void checkDatabasesInBackground();
    db::Database* database() const { return db_.get(); }
    // Closes the connection; the presence lock goes with it unless a maintenance
    // holds it exclusively.
    void closeDatabases();
    // Maintenance: the data folder to this program alone (false, with the others'
    // workstations, while other programs are in), and back to shared use.
    bool takeExclusiveUse(QStringList* others);
    void endExclusiveUse();
    PresenceLock* presence() const { return presence_.get(); }
    // The heartbeat of the presence while the databases are open: each beat looks
    // for programs whose locks do not reach this one and for the notices of the
    // others (a damaged file found); either refuses every write from then on and
    // tells the clerk.
    void presenceBeat();

    // The default data session and the session of the window that is current.
    db::DataSession& defaultSession();
    db::DataSession& currentSession();
    void setCurrentSession(db::DataSession* s);
    db::DataSession& newSession(const QString& name);
    void dropSession(db::DataSession* s);
    // Whether a session is still there (a window's session goes with its window).
    bool hasSession(const db::DataSession* s) const;
    void closeAllSessions();

    // Open windows by name, for `isnullobj`; released windows drop out by themselves.
    void registerWindow(const QString& name, QObject* window);
    QObject* window(const QString& name) const;

    // Filled by the layers above: the parameter console, and the active window.
    std::function<void()> parameterConsole;
    std::function<QObject*()> activeWindow;

private:
    QString programDir_;
    std::unique_ptr<PresenceLock> presence_;
    std::unique_ptr<db::Database> db_;
    quint64 openings_ = 0;  // counts the openings, so a late word of a check finds its own
    std::unique_ptr<db::DataSession> default_;
    std::vector<std::unique_ptr<db::DataSession>> sessions_;
    db::DataSession* current_ = nullptr;
    QHash<QString, QPointer<QObject>> windows_;
    std::unique_ptr<QObject> beatTimer_;
    void refuseUnlockedShare(const QStringList& others, bool tellClerk);
    void checkFilesInBackground(bool full);
    bool exclusiveCheck_ = false;
    void afterWriteError();
    // The presence in the folder taken (once) before its files are opened; throws
    // when the share does not lock between workstations.
    void enterFolder();
    // The opened databases made the program's, with their heartbeat.
    void adopt(std::unique_ptr<db::Database> opened);
};

// What the clerk is told when the folder's share does not lock between the
// workstations `others` and this one.
QString unlockedShareText(const QStringList& others);

// Load types: 1 start-up, 2 a window's own data session, 0 shut-down, 3 reduced
// start-up. EndProgram: start-up ran the parameter console and the program must end.
// Refused: the settings could not be read whole; the program must not run.
enum class InitResult { Continue, EndProgram, Refused };
InitResult init(int loadType);

// Declares the program-wide variables with their start values (start-up step 3).
void declareProgramVariables();

// The temporary folder a user typed, as it is kept: a blank text stays blank (the
// system's own folder at start-up), a full path gets its separator at the end. A
// folder not given from the root would move with the working folder, so it is
// refused: the message saying so in `why`, and an empty text returned.
QString typedTempFolder(const QString& typed, QString* why);

// A new name of 10 characters, "_" and nine letters or digits, never given twice;
// also left in `_xalias`. Kind "F" puts the temporary folder in front.
QString tempfile(const QString& kind);
// Whether `tempfile` gave out this bare name in this process.
bool issuedByTempfile(const QString& name);
// Closes a cursor of that alias in the current session and erases every file of
// the name, with any extension. Only names `tempfile` gave out, and only in the
// temporary folder: anything else is refused (false, the reason in `why`) and
// nothing is closed or erased. A name without files erases nothing.
bool erasetemp(const QString& name, QString* why = nullptr);

// The folders user programs may write and open files in: the temporary folder and
// the program folder's export/. True when `path` (after `..` and symbolic links
// are resolved, the file itself too when it exists) lies inside one of them; the
// resolved path in `resolved`, otherwise a message in `why`.
bool insideProgramFolders(const QString& path, QString* resolved, QString* why);
QString exportFolder();

// The program's own name as `_xprogram` holds it; from its third character on it is
// the program's code, the folder of its weekday backups (~/ZV_BACK/RV).
inline const QString kProgramName = QStringLiteral("ZVRV");

// Open the table named by `ctablename` in the current session under its own name.
// False (after a message) when it cannot be opened.
bool openfile();
bool openonly();
// Locks: a write transaction on the databases; a busy lock is retried after the
// message until it is had or the user cancels (false).
bool lockfdb();
bool lockrdb();
bool appenddb();
// Writes what the selected cursor of the current session changed and ends the lock.
bool unlockdb();

bool isnullobj(const QString& path);
bool isgetright(int pad, int bar);
QVariant isSenabled(const QString& path);
// The object at a path of object names below root ("Form1.Cmdmenu1"), names compared
// without regard to case; nullptr when one on the path does not exist.
QObject* objectAtPath(QObject* root, const QString& path);
// The value of a property at a path of objects below root ("Cmdmenu1.Savebtn.enabled");
// ok is false when an object on the path does not exist.
QVariant propertyAtPath(QObject* root, const QString& path, bool* ok);

// Enter (13) in modes 1 and 3 puts a Down key into the keyboard queue; true then.
bool appendkey(int key, int mode);
inline void nothing() {}

}  // namespace zv
