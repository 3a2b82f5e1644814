#include "runtime.h"

#include "changelog.h"
#include "clock.h"
#include "env.h"
#include "filesave.h"
#include "interaction.h"
#include "screen.h"
#include "keyboard.h"
#include "messages.h"
#include "progress.h"
#include "settingnames.h"
#include "settings.h"

#include <QGuiApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <malloc.h>
#include <unistd.h>

namespace zv {

// ---------------------------------------------------------------- Runtime

namespace {

// A print, a preview or an export takes and frees large buffers page after page (a
// PDF page's content, a page's laid-out items). By default glibc gives such blocks
// back to the system at each free and trims the heap whenever its free top passes
// its threshold, so the next page faults the same memory in again (a fifth of a long
// list's print went to those faults and their TLB flushes). Blocks up to 32 MB stay
// in the heap, and its top is trimmed above 128 MB.
bool keepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return true;
}

}  // namespace

Runtime& Runtime::instance() {
    [[maybe_unused]] static const bool tuned = keepFreedMemory();
    static Runtime r;
    return r;
}

void Runtime::setProgramDir(const QString& dir) { programDir_ = QDir(dir).absolutePath(); }

QString Runtime::path(const QString& relative) const { return QDir(programDir_).filePath(relative); }

db::Database& Runtime::openDatabases(bool checkFiles, const db::Catalog* declarations) {
    if (!db_) {
        enterFolder();
        adopt(db::Database::open(programDir_, checkFiles, declarations));
    }
    return *db_;
}

db::Database& Runtime::openDatabasesBeside(bool checkFiles, const db::Catalog* declarations,
                                           const std::function<void(db::Database&)>& prepare,
                                           const std::function<void()>& meanwhile) {
    if (db_) {
        meanwhile();
        if (prepare) prepare(*db_);
        return *db_;
    }
    enterFolder();
    // The connection is handed to this thread only once the other is done with it.
    std::future<std::unique_ptr<db::Database>> opened =
        std::async(std::launch::async, [dir = programDir_, checkFiles, declarations, &prepare] {
            std::unique_ptr<db::Database> d = db::Database::open(dir, checkFiles, declarations);
            if (prepare) prepare(*d);
            return d;
        });
    try {
        meanwhile();
    } catch (...) {
        opened.wait();
        throw;
    }
    adopt(opened.get());
    return *db_;
}

void Runtime::enterFolder() {
    // Present in the folder before the first read, so maintenance never runs under us.
    if (!presence_) presence_ = std::make_unique<PresenceLock>(path("data"));
    // A folder whose share does not lock between workstations is not written from
    // here: found before anything can be typed, and the other one is told too.
    QStringList unlocked;
    if (presence_->lockUnseen()) {
        if (Screen::current().hasWindows())
            runInBackground(zhEn(QStringLiteral("檢查其他工作站"), QStringLiteral("Looking at the other workstations")),
                            [&](LongWork&) { unlocked = presence_->waitForUnlockedOthers(); });
        else unlocked = presence_->waitForUnlockedOthers();
    }
    if (!unlocked.isEmpty()) {
        presence_->postNotice(QStringLiteral("unlocked"), PresenceLock::workstation());
        presence_.reset();
        throw db::DbError::toClerk(unlockedShareText(unlocked), SQLITE_BUSY);
    }
}

void Runtime::adopt(std::unique_ptr<db::Database> opened) {
    db_ = std::move(opened);
    ++openings_;
    db_->setWriteErrorHandler([this] { afterWriteError(); });
    if (QCoreApplication::instance()) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [this] { presenceBeat(); });
        timer->start(PresenceLock::heartbeatMs());
        beatTimer_.reset(timer);
    }
}

void Runtime::checkDatabasesInBackground() { checkFilesInBackground(false); }

void Runtime::checkFilesInBackground(bool full) {
    if (!db_) return;
    const quint64 opening = openings_;
    db_->checkInBackground(
        [this, opening](const QString& file, const QString& technical) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, opening, file, technical] {
                    // The databases closed since (closing waits for the check) are not these.
                    if (!db_ || openings_ != opening) return;
                    db_->markDamaged(file, technical);
                    // Every workstation of the folder stops writing too.
                    if (presence_) presence_->postNotice(QStringLiteral("damaged"), QFileInfo(file).fileName());
                    msgbox("W" + db::Database::damageText(file));
                },
                Qt::QueuedConnection);
        },
        full);
}

void Runtime::afterWriteError() {
    // A write that failed half-way through the disk or the share may have left a
    // file damaged that a quick look would pass: the whole check, off this thread.
    checkFilesInBackground(true);
}

void Runtime::refuseUnlockedShare(const QStringList& others, bool tellClerk) {
    if (!db_ || !db_->writesRefused().isEmpty()) return;
    const QString text = unlockedShareText(others);
    db_->refuseWrites(text);
    if (tellClerk) msgbox("W" + text);
}

void Runtime::presenceBeat() {
    // Not while a save holds the databases, nor while maintenance looks at the list.
    if (!presence_ || !db_ || db_->inTransaction() || exclusiveCheck_) return;
    presence_->beat();
    for (const auto& [kind, text] : presence_->newNotices()) {
        if (kind == QLatin1String("unlocked")) {
            refuseUnlockedShare({text}, true);
        } else if (kind == QLatin1String("damaged") && db_->damagedFile().isEmpty()) {
            const QString inData = QDir(db_->dataDir()).filePath(text);
            const QString file = QFileInfo::exists(inData) ? inData : path(text);
            db_->markDamaged(file, "found by another workstation");
            msgbox("W" + db::Database::damageText(file));
        }
    }
    if (const QStringList unlocked = presence_->unlockedOthers(); !unlocked.isEmpty()) refuseUnlockedShare(unlocked, true);
}

void Runtime::closeDatabases() {
    beatTimer_.reset();
    closeAllSessions();
    current_ = nullptr;
    default_.reset();
    db_.reset();
    if (presence_ && !presence_->exclusive()) presence_.reset();
}

bool Runtime::takeExclusiveUse(QStringList* others) {
    if (!presence_) presence_ = std::make_unique<PresenceLock>(path("data"));
    // Entries whose locks cannot be seen are watched for a heartbeat or two.
    if (!presence_->lockUnseen() || !Screen::current().hasWindows()) return presence_->makeExclusive(others);
    bool ok = false;
    exclusiveCheck_ = true;
    runInBackground(zhEn(QStringLiteral("檢查其他工作站"), QStringLiteral("Looking at the other workstations")),
                    [&](LongWork&) { ok = presence_->makeExclusive(others); });
    exclusiveCheck_ = false;
    return ok;
}

void Runtime::endExclusiveUse() {
    if (!presence_) return;
    presence_->makeShared();
    if (!db_) presence_.reset();
}

// ---------------------------------------------------------------- presence lock

namespace {
constexpr int kPresenceByte = 0;  // shared by every program, exclusive for maintenance
constexpr int kListByte = 1;      // held while the list of workstations is rewritten
constexpr int kSlotBase = 16;     // from here, each entry's own byte
constexpr int kSlots = 4096;
constexpr char kLockFile[] = "zv.lock";
constexpr char kListFile[] = "zv.users";
constexpr char kNoticeFile[] = "zv.notice";
constexpr int kNoticesKept = 50;

// The fields of an entry: workstation, process, token, own byte, heartbeat. An
// entry of three fields comes from a program that had no heartbeat yet.
enum EntryField { kWorkstation, kProcess, kToken, kSlot, kBeat, kFields };

// An entry of another program of this workstation whose process is gone.
bool staleHere(const QStringList& fields) {
    // A line that is no program's entry (a list the machine stopped in the middle of
    // writing) names no one: it goes.
    if (fields.size() < 2) return true;
    if (fields[kWorkstation] != PresenceLock::workstation()) return false;
    bool ok = false;
    const qint64 pid = fields[kProcess].toLongLong(&ok);
    return ok && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool onUiThread() { return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(); }
}  // namespace

PresenceLockLayer systemPresenceLocks() {
    PresenceLockLayer layer;
    layer.lock = [](int fd, short type, int byte, bool wait) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = byte;
        fl.l_len = 1;
        // Open-file-description locks: a conversion that conflicts fails and keeps the old lock.
        while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0)
            if (errno != EINTR) return false;
        return true;
    };
    layer.heldElsewhere = [](int fd, int byte) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = byte;
        fl.l_len = 1;
        // A test that fails says nothing either way: taken as a lock seen.
        return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    };
    return layer;
}

PresenceLockLayer& presenceLockLayer() {
    static PresenceLockLayer layer = systemPresenceLocks();
    return layer;
}

int& PresenceLock::heartbeatMs() {
    static int ms = 10000;
    return ms;
}

PresenceLock::PresenceLock(const QString& dataDir) : dir_(dataDir) {
    if (!QDir().mkpath(dir_)) throw db::DbError("cannot create folder " + dir_, SQLITE_CANTOPEN);
    fd_ = ::open(QFile::encodeName(QDir(dir_).filePath(kLockFile)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw db::DbError(QDir(dir_).filePath(kLockFile) + ": " + QString::fromLocal8Bit(strerror(errno)), SQLITE_CANTOPEN);
    if (!lockByte(F_RDLCK, kPresenceByte, false)) {
        const QString who = others().join(", ");
        ::close(fd_);
        fd_ = -1;
        throw db::DbError(zhEn(QStringLiteral("資料維護中,請稍後再進入本系統("),
                               QStringLiteral("The data is being maintained; enter later (")) +
                              who + ")",
                          SQLITE_BUSY);
    }
    token_ = QString::number(QRandomGenerator::system()->generate64(), 36);
    // A byte of its own, one no listed entry names and no other holder has locked.
    QSet<int> named;
    for (const QString& e : entries())
        if (const QStringList f = e.split('\t'); f.size() >= kFields) named << f[kSlot].toInt();
    for (int attempt = 0; attempt < 64 && slot_ < 0; ++attempt) {
        const int slot = int(QRandomGenerator::global()->bounded(kSlots));
        if (!named.contains(slot) && lockByte(F_WRLCK, kSlotBase + slot, false)) slot_ = slot;
    }
    editList([this](QStringList& list) { list << entryLine(); });
    newNotices();  // what was posted before this program came in is not for it
}

PresenceLock::~PresenceLock() {
    if (fd_ < 0) return;
    editList([this](QStringList& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [this](const QString& e) { return ownEntry(e); }), list.end());
    });
    ::close(fd_);  // the locks of this open file go with it
}

QString PresenceLock::workstation() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString PresenceLock::entryLine() const {
    return QStringList{workstation(), QString::number(::getpid()), token_, QString::number(slot_),
                       QString::number(beats_) + "." + QString::number(QDateTime::currentMSecsSinceEpoch())}
        .join('\t');
}

bool PresenceLock::ownEntry(const QString& line) const { return line.section('\t', kToken, kToken) == token_; }

bool PresenceLock::lockByte(short type, int byte, bool wait) const { return presenceLockLayer().lock(fd_, type, byte, wait); }

QStringList PresenceLock::entries() const {
    QFile f(QDir(dir_).filePath(kListFile));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void PresenceLock::editList(const std::function<void(QStringList&)>& change, bool tell) {
    lockByte(F_WRLCK, kListByte, true);
    QStringList list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [](const QString& e) { return staleHere(e.split('\t')); }), list.end());
    change(list);
    // The lock itself is the byte lock; a list that cannot be written (a full disk)
    // keeps its old content, and the user is told.
    // The list names the programs running now, none of which outlives a stop of the
    // machine: it is replaced whole without waiting for the disk (every start and
    // every heartbeat rewrites it).
    const FileSaveResult saved = replaceFile(QDir(dir_).filePath(kListFile), (list.join('\n') + '\n').toUtf8());
    lockByte(F_UNLCK, kListByte, false);
    if (!saved.ok && tell && onUiThread())
        msgbox(zhEn(QStringLiteral("W使用者名單無法寫入:"), QStringLiteral("WThe list of users cannot be written: ")) +
               saved.error);
}

QStringList PresenceLock::others() const {
    QStringList names;
    for (const QString& e : entries()) {
        const QStringList fields = e.split('\t');
        if (ownEntry(e) || staleHere(fields)) continue;
        if (!names.contains(fields[kWorkstation])) names << fields[kWorkstation];
    }
    return names;
}

void PresenceLock::beat() {
    ++beats_;
    editList(
        [this](QStringList& list) {
            const auto own = std::find_if(list.begin(), list.end(), [this](const QString& e) { return ownEntry(e); });
            if (own == list.end()) list << entryLine();
            else *own = entryLine();
        },
        false);
}

QStringList PresenceLock::unlockedOthers() {
    QStringList names;
    for (const QString& e : entries()) {
        const QStringList f = e.split('\t');
        if (ownEntry(e) || f.size() < kFields || staleHere(f)) continue;
        if (presenceLockLayer().heldElsewhere(fd_, kSlotBase + f[kSlot].toInt())) {
            seenBeats_.remove(f[kToken]);
            continue;
        }
        const auto seen = seenBeats_.constFind(f[kToken]);
        if (seen != seenBeats_.cend() && *seen != f[kBeat] && !names.contains(f[kWorkstation])) names << f[kWorkstation];
        seenBeats_[f[kToken]] = f[kBeat];
    }
    return names;
}

bool PresenceLock::lockUnseen() const {
    for (const QString& e : entries()) {
        const QStringList f = e.split('\t');
        if (ownEntry(e) || f.size() < kFields || staleHere(f)) continue;
        if (!presenceLockLayer().heldElsewhere(fd_, kSlotBase + f[kSlot].toInt())) return true;
    }
    return false;
}

QStringList PresenceLock::waitForUnlockedOthers() {
    // The entries whose lock cannot be seen, and their heartbeat now.
    QHash<QString, QString> watched;
    for (const QString& e : entries()) {
        const QStringList f = e.split('\t');
        if (ownEntry(e) || f.size() < kFields || staleHere(f)) continue;
        if (!presenceLockLayer().heldElsewhere(fd_, kSlotBase + f[kSlot].toInt())) watched.insert(f[kToken], f[kBeat]);
    }
    if (watched.isEmpty()) return {};
    QElapsedTimer clock;
    clock.start();
    // The first beat half-way, out of step with one that has just entered.
    qint64 lastBeat = -heartbeatMs() / 2;
    const int poll = std::clamp(heartbeatMs() / 10, 10, 200);
    // Two heartbeats, and half of one more for a beat that comes late (its write
    // takes a moment) or that a crossing rewrite of the list lost.
    while (clock.elapsed() < 2 * qint64(heartbeatMs()) + heartbeatMs() / 2 + poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(poll));
        // Beating meanwhile, so that the others watching see this one too.
        if (clock.elapsed() - lastBeat >= heartbeatMs()) {
            beat();
            lastBeat = clock.elapsed();
        }
        QStringList live;
        for (const QString& e : entries()) {
            const QStringList f = e.split('\t');
            if (f.size() < kFields || !watched.contains(f[kToken])) continue;
            if (watched.value(f[kToken]) != f[kBeat] && !live.contains(f[kWorkstation])) live << f[kWorkstation];
        }
        if (!live.isEmpty()) {
            for (const QString& e : entries())
                if (const QStringList f = e.split('\t'); f.size() >= kFields) seenBeats_[f[kToken]] = f[kBeat];
            return live;
        }
        // An entry missing for a moment is not taken as gone: on a share that does not
        // lock, two programs' rewrites of the list can cross.
    }
    // Neither lock nor heartbeat: left by programs that ended abruptly.
    editList([&watched](QStringList& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&watched](const QString& e) { return watched.contains(e.section('\t', kToken, kToken)); }),
                   list.end());
    });
    return {};
}

void PresenceLock::postNotice(const QString& kind, const QString& text) {
    lockByte(F_WRLCK, kListByte, true);
    const QString file = QDir(dir_).filePath(kNoticeFile);
    QStringList lines;
    if (QFile f(file); f.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QString flat = text;
    flat.replace(QRegularExpression(QStringLiteral("[\\t\\r\\n]+")), QStringLiteral(" "));
    lines << QStringList{token_ + "." + QString::number(QRandomGenerator::global()->generate64(), 36), kind, flat}.join('\t');
    if (lines.size() > kNoticesKept) lines = lines.mid(lines.size() - kNoticesKept);
    saveFile(file, (lines.join('\n') + '\n').toUtf8());
    lockByte(F_UNLCK, kListByte, false);
    newNotices();  // its own is not news to it
}

QList<std::pair<QString, QString>> PresenceLock::newNotices() {
    QList<std::pair<QString, QString>> out;
    QFile f(QDir(dir_).filePath(kNoticeFile));
    const bool first = !noticesRead_;
    noticesRead_ = true;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        if (fields.size() < 3 || seenNotices_.contains(fields[0])) continue;
        seenNotices_.insert(fields[0]);
        if (!fields[0].startsWith(token_ + ".") && !first) out.append({fields[1], fields[2]});
    }
    return out;
}

bool PresenceLock::makeExclusive(QStringList* others) {
    if (exclusive_) return true;
    if (!lockByte(F_WRLCK, kPresenceByte, false)) {
        if (others) *others = this->others();
        return false;
    }
    // Every program whose locks reach this one has left; one whose heartbeat goes on
    // without a lock to be seen is in all the same.
    if (const QStringList unlocked = waitForUnlockedOthers(); !unlocked.isEmpty()) {
        lockByte(F_RDLCK, kPresenceByte, false);
        if (others) {
            others->clear();
            for (const QString& w : unlocked)
                *others << w + zhEn(QStringLiteral(" (此資料夾的共用無法在工作站之間鎖定)"),
                                    QStringLiteral(" (the folder's share does not lock between workstations)"));
        }
        return false;
    }
    exclusive_ = true;
    // What the list names besides, without a heartbeat, was left by programs of
    // before that ended abruptly.
    editList([this](QStringList& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const QString& e) { return !ownEntry(e) && e.count('\t') + 1 < kFields; }),
                   list.end());
        if (std::none_of(list.begin(), list.end(), [this](const QString& e) { return ownEntry(e); })) list << entryLine();
    });
    return true;
}

void PresenceLock::makeShared() {
    if (!exclusive_) return;
    lockByte(F_RDLCK, kPresenceByte, false);
    exclusive_ = false;
}

QString unlockedShareText(const QStringList& others) {
    return zhEn(QStringLiteral(
                    "此資料夾所在的網路共用無法在工作站之間鎖定檔案,兩台工作站同時使用會損壞資料。工作站 %1 正在使用此資料夾,"
                    "本工作站不寫入資料庫。請改用可以鎖定檔案的共用方式,或請其他工作站離開本系統後再進入。"),
                QStringLiteral(
                    "The share of this folder does not lock files between workstations; two workstations using it at once "
                    "damage the data. Workstation %1 is using this folder, so this one does not write the databases. "
                    "Use a share that locks files, or have the other workstation leave first."))
        .arg(others.join(", "));
}

db::DataSession& Runtime::defaultSession() {
    if (!default_ || default_->database() != db_.get()) default_ = std::make_unique<db::DataSession>("default", db_.get());
    return *default_;
}

db::DataSession& Runtime::currentSession() { return current_ ? *current_ : defaultSession(); }

void Runtime::setCurrentSession(db::DataSession* s) {
    // The default session is "no session of a window": it is made anew with the databases.
    current_ = s == default_.get() ? nullptr : s;
}

db::DataSession& Runtime::newSession(const QString& name) {
    sessions_.push_back(std::make_unique<db::DataSession>(name, db_.get()));
    return *sessions_.back();
}

void Runtime::dropSession(db::DataSession* s) {
    if (current_ == s) current_ = nullptr;
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->get() == s) {
            sessions_.erase(it);
            return;
        }
}

bool Runtime::hasSession(const db::DataSession* s) const {
    if (s && s == default_.get()) return true;
    return std::any_of(sessions_.begin(), sessions_.end(), [s](const auto& own) { return own.get() == s; });
}

void Runtime::closeAllSessions() {
    for (auto& s : sessions_) s->closeAll();
    if (default_) default_->closeAll();
}

void Runtime::registerWindow(const QString& name, QObject* window) { windows_.insert(name.toLower(), window); }

QObject* Runtime::window(const QString& name) const { return windows_.value(name.toLower()).data(); }

// ---------------------------------------------------------------- variables

void declareProgramVariables() {
    Environment& e = env();
    for (const QString& s : Environment::markSuffixes()) {
        e.declare(Environment::markVariable(s), VarType::Text, QString());
        if (!s[0].isLetter()) e.declare(Environment::markVariable(s, true), VarType::Text, QString(500, '0'));
    }
    struct Var {
        const char* name;
        VarType type;
        QVariant start;
        bool saved;
    };
    const Var vars[] = {
        // configuration, saved in the settings file
        {"_xtemppath", VarType::Text, QString(), true},
        {"_xformrgb", VarType::Number, 14215660, true},
        {"_xsyspath", VarType::Text, QString(), true},
        {"_xprgver", VarType::Text, QString(), true},
        {"_xcpymk", VarType::Number, 0, true},
        {"_xlog_head", VarType::Text, QString(), true},
        {"_xtouchmode", VarType::Text, QString(), true},
        {"_xbkdisk", VarType::Text, QString(), true},  // no drive letters here
        {"_xbkdir", VarType::Text, QStringLiteral("ZV_BACK"), true},
        {"_xprogram", VarType::Text, kProgramName, true},
        {"_xtitle", VarType::Text, QString(), true},
        {"_xaddress", VarType::Text, QString(), true},
        {"_xtel", VarType::Text, QString(), true},
        {"_xfax", VarType::Text, QString(), true},
        {"_xmail", VarType::Text, QString(), true},
        {"_xip", VarType::Text, QString(), true},
        {"_xetitle", VarType::Text, QString(), true},
        {"_xeaddress1", VarType::Text, QString(), true},
        {"_xeaddress2", VarType::Text, QString(), true},
        {"_xeaddress3", VarType::Text, QString(), true},
        {"_xverno", VarType::Text, QString(), true},
        {"_xoldverno", VarType::Text, QString(), true},
        {"_xnowuser", VarType::Text, QString(), true},
        {"_xsyspwdhash", VarType::Text, QString(), true},
        // commands and devices of this workstation
        {"_xfaxcmd", VarType::Text, QString(), true},
        {"_xcalccmd", VarType::Text, QString(), true},
        {"_xcalleridport", VarType::Text, QString(), true},
        {"_xtop1", VarType::Number, 0, true},
        {"_xtop2", VarType::Number, 0, true},
        {"_xtop3", VarType::Number, 0, true},
        {"_xtop4", VarType::Number, 0, true},
        {"_xleft1", VarType::Number, 0, true},
        {"_xleft2", VarType::Number, 0, true},
        {"_xleft3", VarType::Number, 0, true},
        {"_xleft4", VarType::Number, 0, true},
        // the session's own values, made anew at every start
        {"_xnowpwd", VarType::Text, QString(), false},
        {"_xsysrunid", VarType::Text, QString(), false},
        {"_xtoday", VarType::Date, QDate(), false},
        {"_xtfile", VarType::Text, QString(), false},
        {"_xalias", VarType::Text, QString(), false},
        {"_xconnectionid", VarType::Number, 0, false},
        {"_xdtglist", VarType::Text, QStringLiteral("DBUSER"), false},
        {"_xnowdtgno", VarType::Text, QStringLiteral("DBUSER"), false},
        {"_xdtgmark", VarType::Number, 0, false},
        {"_xsethelp", VarType::Text, QString(), false},
        {"_xhelptable", VarType::Text, QString(), false},
        {"nchoice", VarType::Number, 0, false},
        {"ctablename", VarType::Text, QString(), false},
    };
    for (const Var& v : vars) e.declare(v.name, v.type, v.start, v.saved);
}

// ---------------------------------------------------------------- init

namespace {

const char* const kDefaultSysPath = "rpt;prg;udf;jpg;frm;lib";

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

void installLockRetry(db::Database& db) {
    db.setBusyHandler([](int) {
        return msgbox(zhEn(QStringLiteral("R目前檔案被鎖定,請重試"),
                           QStringLiteral("RThe current file is locked, please try again"))) == kRetry;
    });
}

void makeFolders() {
    Runtime& rt = Runtime::instance();
    QStringList folders;
    folders << env().text("_xtemppath");
    for (const char* f : {"upd", "bak", "jpg", "prg"}) folders << rt.path(f);
    for (const QString& f : folders) {
        if (blank(f) || QDir().mkpath(f)) continue;
        msgbox(zhEn(QStringLiteral("W無法建立資料夾("), QStringLiteral("WCannot create the folder (")) + f + ")");
    }
}

InitResult startUp(bool reduced) {
    Runtime& rt = Runtime::instance();
    Environment& e = env();
    rt.defaultSession().closeAll();
    e.release();
    declareProgramVariables();
    if (reduced)
        for (const char* n : {"_xprgver", "_xbkdisk", "_xbkdir", "_xlog_head", "_xcpymk", "_xtouchmode"}) e.remove(n);
    const SettingsFileResult restored = restoreSettingsFile(rt.path("sysinit.ovl"));
    // Defaults would switch the login off and every numbering to manual: a damaged
    // file is put right from its copy, or the program does not start.
    if (!restored.ok) {
        msgbox(zhEn(QStringLiteral(
                        "S設定檔(sysinit.ovl)已損壞,也沒有完好的複本,系統無法啟動。請由最近一次的備份回存設定檔後再進入本系統。"),
                    QStringLiteral("SThe settings file (sysinit.ovl) is damaged and has no whole copy; the program cannot start. "
                                   "Restore the settings file from the last backup, then start again.")));
        qWarning().noquote() << restored.error;  // the technical detail, for whoever looks into it
        return InitResult::Refused;
    }
    if (restored.restoredFromCopy) {
        msgbox(zhEn(QStringLiteral("W設定檔(sysinit.ovl)已損壞,已由它的複本回復。"),
                    QStringLiteral("WThe settings file (sysinit.ovl) was damaged; it has been put back from its copy.")));
        qWarning().noquote() << restored.error;  // the technical detail, for whoever looks into it
    }
    e.set("_xsysrunid", tempfile("C"));
    e.clearRights();
    padSettingsStrings();
    if (!reduced && blank(e.text("_xprgver"))) e.set("_xprgver", "DBF");
    if (blank(e.text("_xsyspath"))) e.set("_xsyspath", kDefaultSysPath);
    // A folder kept from before, not given from the root, is the program folder's.
    if (blank(e.text("_xtemppath"))) e.set("_xtemppath", QDir::tempPath() + "/");
    else if (QDir::isRelativePath(e.text("_xtemppath").trimmed()))
        e.set("_xtemppath", QDir::cleanPath(rt.path(e.text("_xtemppath").trimmed())) + "/");
    if (QFile::exists(rt.path("helpzv.dbf"))) e.set("_xhelptable", rt.path("helpzv.dbf"));
    e.set("_xtoday", Clock::today());

    if (QFile::exists(rt.path("sysinit.exe"))) {
        if (rt.parameterConsole) rt.parameterConsole();
        else msgbox(zhEn(QStringLiteral("S參數主控台尚無法使用"), QStringLiteral("SThe parameter console is not available")));
        QFile::remove(rt.path("sysinit.exe"));
        return InitResult::EndProgram;
    }
    if (!reduced && sysmark::changeLogOn() == "1" && rt.database()) checkChangeLog(*rt.database());
    decl_winapi();
    if (!reduced && sysmark::switchKeyboardLayouts() == "!") decl_activekb();
    e.set("_xtoday", Clock::today());
    e.set("_xtfile", tempfile("F"));
    makeFolders();
    if (e.number("_xformrgb").isZero()) e.set("_xformrgb", 14215660);
    e.set("_xnowpwd", QString());
    if (rt.database()) installLockRetry(*rt.database());
    return InitResult::Continue;
}

}  // namespace

InitResult init(int loadType) {
    Runtime& rt = Runtime::instance();
    switch (loadType) {
    case 1: return startUp(false);
    case 3: return startUp(true);
    case 2: env().set("_xtoday", Clock::today()); break;
    case 0:
        if (sysmark::closeAllSessionsAtExit() == "1") rt.closeAllSessions();
        else rt.currentSession().closeAll();
        env().release();
        break;
    default: break;
    }
    return InitResult::Continue;
}

// ---------------------------------------------------------------- temporary names

namespace {
QSet<QString>& issuedNames() {
    static QSet<QString> issued;
    return issued;
}

// The folder with its links resolved; empty when it does not exist.
QString realFolder(const QString& dir) { return dir.trimmed().isEmpty() ? QString() : QFileInfo(dir).canonicalFilePath(); }

bool isInside(const QString& path, const QString& folder) {
    return !folder.isEmpty() && (path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/'));
}
}  // namespace

QString typedTempFolder(const QString& typed, QString* why) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return {};
    if (QDir::isRelativePath(t)) {
        if (why)
            *why = zhEn(QStringLiteral("S暫存目錄需輸入完整路徑(由/開始):"),
                        QStringLiteral("SThe temporary folder must be a full path (from /): ")) +
                   t;
        return {};
    }
    return t.endsWith('/') || t.endsWith('\\') ? t : t + '/';
}

QString tempfile(const QString& kind) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString folder = env().text("_xtemppath");
    QString name;
    do {
        name = "_";
        for (int i = 0; i < 9; ++i) name += QChar(alphabet[QRandomGenerator::system()->bounded(36)]);
    } while (issuedNames().contains(name) || (!folder.isEmpty() && QFile::exists(QDir(folder).filePath(name))));
    issuedNames().insert(name);
    env().set("_xalias", name);
    if (kind.trimmed().toUpper() != "F") return name;
    return folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\') ? folder + name : folder + "/" + name;
}

bool issuedByTempfile(const QString& name) { return issuedNames().contains(name.trimmed().toUpper()); }

bool erasetemp(const QString& name, QString* why) {
    auto refuse = [&](const QString& text) {
        if (why)
            *why = zhEn(QStringLiteral("W只能刪除暫存檔名:"), QStringLiteral("WOnly temporary names can be erased: ")) + name +
                   " " + text;
        return false;
    };
    const QFileInfo fi(name.trimmed());
    const QString base = fi.fileName();
    if (!issuedByTempfile(base))
        return refuse(zhEn(QStringLiteral("(非暫存檔名)"), QStringLiteral("(not a name tempfile gave out)")));
    const bool bare = !name.contains('/') && !name.contains('\\');
    const QString temp = realFolder(env().text("_xtemppath"));
    if (!bare && realFolder(fi.absolutePath()) != temp)
        return refuse(zhEn(QStringLiteral("(不在暫存資料夾)"), QStringLiteral("(not in the temporary folder)")));
    if (bare) Runtime::instance().currentSession().close(base);
    if (temp.isEmpty()) return true;
    QDir dir(temp);
    for (const QString& f : dir.entryList({base, base + ".*"}, QDir::Files | QDir::System)) dir.remove(f);
    return true;
}

QString exportFolder() { return Runtime::instance().path("export"); }

bool insideProgramFolders(const QString& path, QString* resolved, QString* why) {
    const QFileInfo fi(path.trimmed());
    // The folder of the file with its links and `..` resolved, then the file itself
    // when it is there (a link inside the folder may point out of it).
    QString real = realFolder(fi.absolutePath());
    if (!real.isEmpty() && !fi.fileName().isEmpty()) {
        real = QDir(real).filePath(fi.fileName());
        if (fi.isSymLink() || QFileInfo(real).isSymLink()) real = QFileInfo(real).canonicalFilePath();
    }
    QDir().mkpath(exportFolder());
    const bool ok = !real.isEmpty() && !fi.fileName().isEmpty() && !fi.isDir() &&
                    (isInside(real, realFolder(env().text("_xtemppath"))) || isInside(real, realFolder(exportFolder())));
    if (ok) {
        if (resolved) *resolved = real;
        return true;
    }
    if (why)
        *why = zhEn(QStringLiteral("W程式只能存取暫存資料夾及匯出資料夾(export)內的檔案:"),
                    QStringLiteral("WPrograms may only use files in the temporary folder and the export folder: ")) +
               path;
    return false;
}

// ---------------------------------------------------------------- tables

namespace {

bool openTable(bool exclusive) {
    Runtime& rt = Runtime::instance();
    const QString requested = env().text("ctablename").trimmed();
    const QString base = QFileInfo(requested).completeBaseName().toLower();
    db::DataSession& s = rt.currentSession();
    const bool bareName = !requested.contains('/') && !requested.contains('\\');
    if (exclusive && bareName && s.cursor(base)) {
        msgbox(zhEn(QStringLiteral("W檔案使用中"), QStringLiteral("WFile in use")) + "(" + requested + ")");
        return false;
    }
    const db::TableDef* t = db::Catalog::global().table(base);
    if (!t || !rt.database()) {
        msgbox(zhEn(QStringLiteral("W檔案無法開啟("), QStringLiteral("WThe file cannot be opened (")) + requested + ")");
        return false;
    }
    // A table opened whole: stored order, written back by record number.
    db::ViewDef v{t->name, db::ViewFamily::Edit, t->name, {}, db::ViewRows::All, {}, {}, {}, {}, true, {}};
    try {
        auto c = std::make_unique<db::Cursor>(base, *rt.database(), v, *t);
        c->requery();
        s.add(std::move(c));
    } catch (const std::exception& ex) {
        msgbox(zhEn(QStringLiteral("W檔案無法開啟("), QStringLiteral("WThe file cannot be opened (")) + requested + ") " +
               QString::fromUtf8(ex.what()));
        return false;
    }
    return true;
}

bool beginLock(const QString& zh, const QString& en) {
    db::Database* db = Runtime::instance().database();
    if (!db) return false;
    if (db->inTransaction()) return true;
    // The busy handler shows this lock's own message while it retries.
    db->setBusyHandler([m = zhEn(zh, en)](int) { return msgbox(m) == kRetry; });
    bool ok = true;
    try {
        db->begin();
    } catch (const db::DbError&) {
        ok = false;
    }
    installLockRetry(*db);
    return ok;
}

}  // namespace

bool openfile() { return openTable(false); }
bool openonly() { return openTable(true); }

bool lockfdb() {
    return beginLock(QStringLiteral("R目前檔案被鎖定,請重試"), QStringLiteral("RThe current file is locked, please try again"));
}

bool lockrdb() {
    return beginLock(QStringLiteral("R目前記錄被鎖定,請重試"), QStringLiteral("RThe current record is locked, please try again"));
}

bool appenddb() {
    db::Cursor* c = Runtime::instance().currentSession().selected();
    if (!c || !lockrdb()) return false;
    c->append();
    return true;
}

bool unlockdb() {
    db::Database* db = Runtime::instance().database();
    if (!db || !db->inTransaction()) return true;
    db::Cursor* c = Runtime::instance().currentSession().selected();
    try {
        if (c && c->hasChanges()) {
            db::WriteOutcome o = c->write(*db, true);
            if (!o.ok) {
                db->rollback();
                c->discardWrite();
                return false;
            }
        }
        db->commit();
    } catch (const db::DbError&) {
        db->rollback();
        if (c) c->discardWrite();
        return false;
    }
    if (c) c->acceptWrite();
    return true;
}

// ---------------------------------------------------------------- menu tests

bool isnullobj(const QString& path) {
    const QString name = path.section('.', 0, 0).trimmed();
    return Runtime::instance().window(name) != nullptr;
}

bool isgetright(int pad, int bar) {
    if (sysmark::loginRequired() != "1") return false;
    const QString r = env().right(pad, bar);
    return !r.isEmpty() && r.startsWith('0');
}

namespace {
QObject* childNamed(QObject* parent, const QString& name) {
    for (QObject* c : parent->children())
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
    for (QObject* c : parent->children())
        if (QObject* found = childNamed(c, name)) return found;
    return nullptr;
}
}  // namespace

QObject* objectAtPath(QObject* root, const QString& path) {
    if (!root || path.trimmed().isEmpty()) return nullptr;
    QObject* o = root;
    for (const QString& part : path.trimmed().split('.')) {
        o = childNamed(o, part.trimmed());
        if (!o) return nullptr;
    }
    return o;
}

QVariant propertyAtPath(QObject* root, const QString& path, bool* ok) {
    *ok = false;
    if (!root) return {};
    const QString p = path.trimmed();
    const qsizetype dot = p.lastIndexOf('.');
    QObject* o = dot < 0 ? root : objectAtPath(root, p.left(dot));
    if (!o) return {};
    const QString prop = p.mid(dot + 1);
    const QMetaObject* mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (prop.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return mo->property(i).read(o);
        }
    for (const QByteArray& dyn : o->dynamicPropertyNames())
        if (prop.compare(QString::fromLatin1(dyn), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return o->property(dyn.constData());
        }
    return {};
}

QVariant isSenabled(const QString& path) {
    Runtime& rt = Runtime::instance();
    QObject* active = rt.activeWindow ? rt.activeWindow() : Screen::current().activeWindow();
    bool ok = false;
    QVariant v = propertyAtPath(active, path, &ok);
    return ok ? v : QVariant(false);
}

bool appendkey(int key, int mode) {
    if ((mode != 1 && mode != 3) || key != 13) return false;
    QObject* target = QGuiApplication::focusObject();
    if (!target) return false;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    return true;
}

}  // namespace zv
