#include "database.h"

#include "faultvfs.h"
#include "swap.h"

#include "../decimal.h"
#include "../text.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringEncoder>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <future>
#include <mutex>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace zv::db {

Failure failureOfCode(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Failure::InUse;
    case SQLITE_FULL: return Failure::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return Failure::NotWritable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Failure::Damaged;
    case SQLITE_CONSTRAINT:
        return (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) ? Failure::Duplicate : Failure::Other;
    case SQLITE_IOERR: return Failure::IoError;
    default: return Failure::Other;
    }
}

Failure failureOfText(const QString& error) {
    // SQLite's messages for those codes, the system's for the file layer, and the
    // cursors' own for a record changed since it was read.
    static const struct {
        const char* text;
        Failure failure;
    } known[] = {
        {"database is locked", Failure::InUse},
        {"database table is locked", Failure::InUse},
        {"changed or removed by another user", Failure::Changed},
        {"disk is full", Failure::DiskFull},
        {"No space left", Failure::DiskFull},
        {"readonly database", Failure::NotWritable},
        {"unable to open database file", Failure::NotWritable},
        {"Read-only file system", Failure::NotWritable},
        {"Permission denied", Failure::NotWritable},
        {"disk I/O error", Failure::IoError},
        {"file is not a database", Failure::Damaged},
        {"database disk image is malformed", Failure::Damaged},
        {"UNIQUE constraint failed", Failure::Duplicate},
    };
    for (const auto& k : known)
        if (error.contains(QLatin1String(k.text), Qt::CaseInsensitive)) return k.failure;
    return Failure::Other;
}

bool DbError::busy() const { return failureOfCode(code) == Failure::InUse; }
bool DbError::diskFull() const { return failureOfCode(code) == Failure::DiskFull; }
bool DbError::readOnly() const { return failureOfCode(code) == Failure::NotWritable; }
Failure DbError::failure() const {
    const Failure byCode = failureOfCode(code);
    return byCode != Failure::Other ? byCode : failureOfText(message);
}
bool DbError::damaged() const { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

namespace {
bool damageCode(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }
// The five databases and the change log.
QStringList everyFile() { return QStringList(Database::kDatabases) << QStringLiteral("main"); }
}  // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Database* db, sqlite3_stmt* s, bool owned) : db_(db), s_(s), owned_(owned) {}

Statement::Statement(Statement&& o) noexcept : db_(o.db_), s_(o.s_), owned_(o.owned_) { o.s_ = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        if (s_ && owned_) sqlite3_finalize(s_);
        db_ = o.db_;
        s_ = o.s_;
        owned_ = o.owned_;
        o.s_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (s_ && owned_) sqlite3_finalize(s_);
}

Statement& Statement::bind(int index, const QVariant& v) {
    int rc;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(s_, index);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short: rc = sqlite3_bind_int64(s_, index, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(s_, index, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(s_, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                // Without its field a decimal goes as its text (logs, the server's own
                // numeric columns); against an N(w,d) column bind it with its field.
                const QByteArray u = v.value<Decimal>().toString().toUtf8();
                rc = sqlite3_bind_text(s_, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
                break;
            }
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text(s_, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK) db_->fail("bind", rc);
    return *this;
}

Statement& Statement::bind(int index, const QVariant& v, const FieldDef& field) {
    return bind(index, field.toStorage(field.normalize(v)));
}

Statement& Statement::bindHeld(int index, const QVariant& v, const FieldDef& field) {
    int rc;
    switch (field.type) {
    case FieldType::Numeric: {
        // The value as held, read in place (a cursor's values are of its field's type).
        const Decimal d =
            v.metaType() == QMetaType::fromType<Decimal>() ? *static_cast<const Decimal*>(v.constData()) : v.value<Decimal>();
        rc = sqlite3_bind_int64(s_, index, d.unitsAt(field.decimals));
        break;
    }
    case FieldType::Integer: rc = sqlite3_bind_int64(s_, index, v.toLongLong()); break;
    case FieldType::Logical: rc = sqlite3_bind_int64(s_, index, v.toBool() ? 1 : 0); break;
    case FieldType::Char:
    case FieldType::Memo: {
        // Encoded into one buffer kept for the thread, which SQLite copies: no
        // allocation for each value (a null text binds as the empty one).
        thread_local QByteArray u;
        const QString* t = v.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString*>(v.constData()) : nullptr;
        const QString converted = t ? QString() : v.toString();
        const QString& text = t ? *t : converted;
        QStringEncoder utf8(QStringEncoder::Utf8);
        u.resize(utf8.requiredSpace(text.size()));
        const qsizetype n = utf8.appendToBuffer(u.data(), text) - u.data();
        rc = sqlite3_bind_text(s_, index, u.constData(), static_cast<int>(n), SQLITE_TRANSIENT);
        break;
    }
    default: return bind(index, field.toStorage(v));
    }
    if (rc != SQLITE_OK) db_->fail("bind", rc);
    return *this;
}

Statement& Statement::bindInt(int index, qint64 v) {
    if (const int rc = sqlite3_bind_int64(s_, index, v); rc != SQLITE_OK) db_->fail("bind", rc);
    return *this;
}

Statement& Statement::bindAll(const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) bind(i + 1, params[i]);
    return *this;
}

bool Statement::step() {
    if (!sqlite3_stmt_readonly(s_)) db_->refuseWriteWhenDamaged();
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_step(s_);
        db_->endWait();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(s_);
        if ((rc & 0xff) == SQLITE_BUSY && !db_->inTransaction() && db_->retryBusy(attempt)) continue;
        db_->fail(QString("step: %1").arg(QString::fromUtf8(sqlite3_sql(s_))), rc);
    }
}

void Statement::reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

void Statement::rewind() { sqlite3_reset(s_); }

int Statement::columnCount() const { return sqlite3_column_count(s_); }

QVariant Statement::column(int i) const {
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(s_, i));
    case SQLITE_FLOAT: return sqlite3_column_double(s_, i);
    case SQLITE_NULL: return {};
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(s_, i)), sqlite3_column_bytes(s_, i));
    default: return columnText(i);
    }
}

qint64 Statement::columnInt(int i) const { return sqlite3_column_int64(s_, i); }

QString Statement::columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, i)) : QString();
}

namespace {

// A stored date, "yyyy-MM-dd", read from its bytes; anything else through the
// general ISO reading.
QDate isoDate(const char* p, int n) {
    const auto digit = [p](int k) { return p[k] >= '0' && p[k] <= '9'; };
    if (n == 10 && p[4] == '-' && p[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) && digit(5) && digit(6) &&
        digit(8) && digit(9)) {
        const auto number = [p](int k, int len) {
            int v = 0;
            for (int j = k; j < k + len; ++j) v = v * 10 + (p[j] - '0');
            return v;
        };
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }
    return QDate::fromString(QString::fromUtf8(p, n), Qt::ISODate);
}

}  // namespace

QVariant Statement::columnAs(int i, const FieldDef& f) const {
    switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo: {
        // The text is made in the value's own storage, not copied into it.
        QVariant v(QMetaType::fromType<QString>());
        if (const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i)))
            *static_cast<QString*>(v.data()) = QString::fromUtf8(p, sqlite3_column_bytes(s_, i));
        return v;
    }
    case FieldType::Numeric:
        if (sqlite3_column_type(s_, i) == SQLITE_INTEGER)
            return QVariant::fromValue(Decimal::fromUnits(sqlite3_column_int64(s_, i), f.decimals));
        return f.normalize(column(i));
    case FieldType::Integer: return qint64(sqlite3_column_int64(s_, i));
    case FieldType::Date: return columnDate(i);
    case FieldType::Logical: return sqlite3_column_int64(s_, i) != 0;
    }
    return {};
}

QDate Statement::columnDate(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    const int n = sqlite3_column_bytes(s_, i);
    return n == 0 || !p ? QDate() : isoDate(p, n);
}

// ---------------------------------------------------------------- Database

namespace {

int big5Collate(void*, int n1, const void* p1, int n2, const void* p2) {
    return text::compareBig5Bytes(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2);
}

}  // namespace

Database::Database(const QString& programDir) : programDir_(programDir) {}

// The check of the files off the UI thread: one connection at a time, read-only,
// which the destructor interrupts before it waits for the thread.
struct Database::BackgroundCheck {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex lock;
    sqlite3* current = nullptr;  // under `lock`
    ~BackgroundCheck() {
        stop = true;
        {
            const std::lock_guard guard(lock);
            if (current) sqlite3_interrupt(current);
        }
        if (thread.joinable()) thread.join();
    }
};

void Database::checkInBackground(std::function<void(const QString& file, const QString& technical)> found, bool full) {
    QStringList files;
    for (const QString& name : everyFile()) files << fileOf(name);
    check_ = std::make_unique<BackgroundCheck>();
    check_->thread = std::thread([check = check_.get(), files, found = std::move(found), full] {
        for (const QString& file : files) {
            if (check->stop) return;
            sqlite3* c = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close_v2(c);
                continue;  // gone or not readable: the program's own reads will say so
            }
            sqlite3_create_collation_v2(c, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
            sqlite3_busy_timeout(c, 5000);
            {
                const std::lock_guard guard(check->lock);
                check->current = c;
            }
            sqlite3_stmt* s = nullptr;
            int rc = sqlite3_prepare_v2(c, full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)", -1, &s, nullptr);
            QString result = "ok";
            if (rc == SQLITE_OK) rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            else if (damageCode(rc)) result = QString::fromUtf8(sqlite3_errmsg(c));
            sqlite3_finalize(s);
            {
                const std::lock_guard guard(check->lock);
                check->current = nullptr;
            }
            sqlite3_close_v2(c);
            if (result != "ok" && !check->stop) {
                found(file, result);
                return;
            }
        }
    });
}

void Database::refuseWrites(const QString& clerkText) {
    if (refused_.isEmpty()) refused_ = clerkText;
}

void Database::afterIoError(int rc) const {
    if ((rc & 0xff) == SQLITE_IOERR && writeErrorHandler_) writeErrorHandler_();
}

void Database::markDamaged(const QString& file, const QString& technical) {
    if (damaged_.isEmpty()) damaged_ = file;
    qWarning().noquote() << "damaged database" << file << ":" << technical;
}

Database::~Database() {
    check_.reset();
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    if (waitFd_ >= 0) ::close(waitFd_);
}

QString Database::dataDir() const { return QDir(programDir_).filePath("data"); }

QString Database::fileOf(const QString& database) const {
    if (database == "main") return QDir(programDir_).filePath("syszvlog.db");
    if (!kDatabases.contains(database)) return {};
    return QDir(dataDir()).filePath(database + ".db");
}

namespace {

bool missingOrEmpty(const QString& file) {
    const QFileInfo fi(file);
    return !fi.exists() || fi.size() == 0;
}

// Whether a database file holds a row in any table (a file that cannot be read
// counts as holding data: it is never replaced on a guess).
bool holdsRows(const QString& file) {
    sqlite3* h = nullptr;
    bool rows = true;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt* tables = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'", -1, &tables,
                               nullptr) == SQLITE_OK) {
            rows = false;
            int rc;
            while (!rows && (rc = sqlite3_step(tables)) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
                sqlite3_stmt* any = nullptr;
                const QByteArray sql = ("SELECT 1 FROM \"" + QString(name).replace('"', "\"\"") + "\" LIMIT 1").toUtf8();
                const int prc = sqlite3_prepare_v2(h, sql.constData(), -1, &any, nullptr);
                rows = prc != SQLITE_OK || sqlite3_step(any) != SQLITE_DONE;
                sqlite3_finalize(any);
            }
            if (!rows && rc != SQLITE_DONE) rows = true;
        }
        sqlite3_finalize(tables);
    }
    sqlite3_close_v2(h);
    return rows;
}

// What a database file is named while it is being made: beside its real name, so
// that the rename that gives it that name stays inside the folder.
constexpr const char* kUnfinished = ".new-";

void syncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives `from` the name `to` unless a file has that name already (another start
// made it first, and may have cleared `from` away since): false then.
bool renameUnlessTaken(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST || (errno == ENOENT && QFileInfo::exists(to))) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw DbError(QString("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))),
                      SQLITE_CANTOPEN);
    // A file system without the no-replace rename: a second name, then the first goes.
    if (::link(f.constData(), t.constData()) != 0) {
        if (errno == EEXIST || (errno == ENOENT && QFileInfo::exists(to))) return false;
        throw DbError(QString("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))),
                      SQLITE_CANTOPEN);
    }
    ::unlink(f.constData());
    return true;
}

// A declaration's digest: FNV-1a from its offset basis over every statement, each
// mixed in by mixInto.
constexpr quint32 kDigestSeed = 2166136261u;
void mixInto(quint32& h, QStringView text);

// Makes the database `file` whole before anyone attaches it: its declared tables
// (none without a declaration: the file then holds its first page only) written in
// one transaction without a journal into a new file beside it, synced once, and
// only then given its name. A start killed part-way leaves no half-made database
// under the real name, only the new file, which a later open clears away.
void makeWhole(const QString& file, const QString& schema, const DatabaseDef* def) {
    if (Database::beforeMakingHook()) Database::beforeMakingHook()(file);
    const QString unfinished = file + kUnfinished + QString::number(QRandomGenerator::system()->generate64(), 36);
    sqlite3* c = nullptr;
    auto fail = [&](const QString& what, int rc) {
        const QString text = what + ": " + (c ? QString::fromUtf8(sqlite3_errmsg(c)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(c);
        QFile::remove(unfinished);
        throw DbError("create " + file + ": " + text, rc);
    };
    int rc = sqlite3_open_v2(":memory:", &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, faultVfsName());
    if (rc != SQLITE_OK) fail("open", rc);
    sqlite3_extended_result_codes(c, 1);
    sqlite3_create_collation_v2(c, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
    // Attached under its own name, the declarations' statements apply as they stand.
    sqlite3_stmt* attach = nullptr;
    const QByteArray attachSql = QString("ATTACH DATABASE ? AS %1").arg(schema).toUtf8(), path = unfinished.toUtf8();
    rc = sqlite3_prepare_v2(c, attachSql.constData(), -1, &attach, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(attach, 1, path.constData(), int(path.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK && (rc = sqlite3_step(attach)) == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(attach);
    if (rc != SQLITE_OK) fail("attach", rc);
    QStringList sql{QString("PRAGMA %1.journal_mode=OFF").arg(schema), QString("PRAGMA %1.synchronous=FULL").arg(schema),
                    "BEGIN IMMEDIATE"};
    // The declaration's digest over the same statements, as declarationDigest works it out.
    quint32 digest = kDigestSeed;
    if (def)
        for (const TableDef& t : def->tables)
            for (const QString& s : tableDdl(t)) {
                mixInto(digest, s);
                sql << s;
            }
    for (const QString& s : sql) {
        rc = sqlite3_exec(c, s.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(s, rc);
    }
    sql.clear();
    if (def) {
        // Marked as ensureTables marks a database it looked through, so a start finds
        // it whole without looking.
        sqlite3_stmt* cookie = nullptr;
        const QByteArray cookieSql = QString("PRAGMA %1.schema_version").arg(schema).toUtf8();
        qint64 version = -1;
        if (sqlite3_prepare_v2(c, cookieSql.constData(), -1, &cookie, nullptr) == SQLITE_OK && sqlite3_step(cookie) == SQLITE_ROW)
            version = sqlite3_column_int64(cookie, 0);
        sqlite3_finalize(cookie);
        if (version >= 0) sql << QString("PRAGMA %1.user_version = %2").arg(schema).arg(schemaMark(digest, version));
    }
    sql << "COMMIT";
    for (const QString& s : sql) {
        rc = sqlite3_exec(c, s.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(s, rc);
    }
    rc = sqlite3_close_v2(c);
    c = nullptr;
    if (rc != SQLITE_OK) fail("close", rc);
    try {
        if (!renameUnlessTaken(unfinished, file)) QFile::remove(unfinished);
    } catch (...) {
        QFile::remove(unfinished);
        throw;
    }
}

// Clears the new files of databases that a killed start left behind once the
// database has its file (any start still making one then fails its rename and
// takes the file there).
void clearUnfinished(const QString& dir, const QStringList& files) {
    const QStringList left = QDir(dir).entryList({QStringLiteral("*.db") + kUnfinished + "*"}, QDir::Files | QDir::Hidden);
    for (const QString& f : left) {
        const QString real = QDir(dir).filePath(f.left(f.indexOf(kUnfinished)));
        if (files.contains(real) && QFileInfo::exists(real)) QFile::remove(QDir(dir).filePath(f));
    }
}

}  // namespace

std::function<void(const QString&)>& Database::beforeMakingHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::unique_ptr<Database> Database::open(const QString& programDir, bool checkFiles, const Catalog* declarations) {
    // Before SQLite's first use in the process: no count of its memory, which takes a
    // mutex of the whole process at every allocation (connections on several
    // threads then wait for each other at every statement).
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
    std::unique_ptr<Database> d(new Database(QDir(programDir).absolutePath()));
    if (!QDir().mkpath(d->dataDir())) throw DbError("cannot create folder " + d->dataDir(), SQLITE_CANTOPEN);
    const QString unswapped = recoverDatabaseSwap(d->dataDir());
    if (!unswapped.isEmpty()) throw DbError::toClerk(QStringLiteral("資料庫檔案更換未完成: ") + unswapped, SQLITE_CANTOPEN);
    // A new folder gets its databases; a folder that holds data never gets an empty
    // one in place of a lost file (attaching would create it silently).
    QStringList lost, present;
    for (const auto& name : kDatabases) (missingOrEmpty(d->fileOf(name)) ? lost : present) << d->fileOf(name);
    if (!lost.isEmpty())
        for (const QString& file : present)
            if (holdsRows(file))
                throw DbError::toClerk(QStringLiteral("資料庫檔案遺失或是空的,請由備份回存: ") + lost.join(", "),
                                       SQLITE_CANTOPEN);
    // The syncs of the folders a new file was named in: each on a thread of its own
    // while the files are attached (their schemas read), and waited for before the
    // connection is handed over, so that every new file is on disk by then.
    std::vector<std::future<void>> folderSyncs;
    if (declarations) {
        // A new folder's files are made whole, each on a thread of its own (the
        // statements that make a database's tables take milliseconds of processor
        // time), then the folders synced once each.
        std::vector<std::future<void>> made;
        for (const auto& name : everyFile())
            if (!QFileInfo::exists(d->fileOf(name)))
                made.push_back(std::async(std::launch::async, makeWhole, d->fileOf(name),
                                          name == "main" ? QStringLiteral("log") : name,
                                          name == "main" ? nullptr : declarations->database(name)));
        std::exception_ptr failed;
        for (auto& m : made) {
            try {
                m.get();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
        if (!made.empty())
            for (const QString& dir : {d->dataDir(), d->programDir_})
                folderSyncs.push_back(std::async(std::launch::async, syncFolder, dir));
    }
    {
        QStringList files;
        for (const auto& name : kDatabases) files << d->fileOf(name);
        clearUnfinished(d->dataDir(), files);
        clearUnfinished(d->programDir_, {d->fileOf("main")});
    }
    d->waitFd_ =
        ::open(QFile::encodeName(QDir(d->dataDir()).filePath("zv.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const QByteArray mainFile = d->fileOf("main").toUtf8();
    int rc = sqlite3_open_v2(mainFile.constData(), &d->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, faultVfsName());
    if (rc != SQLITE_OK) d->fail("open " + d->fileOf("main"), rc);
    sqlite3_extended_result_codes(d->db_, 1);
    // The collation must exist before any schema that names it is read.
    rc = sqlite3_create_collation_v2(d->db_, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
    if (rc != SQLITE_OK) d->fail("collation", rc);
    sqlite3_busy_handler(d->db_, &Database::waitForLock, d.get());
    // Opening while other workstations commit (or one archives the change log) may
    // find a file busy: wait for it a while longer than a statement would.
    d->setBusyHandler([](int attempt) { return attempt < 6; });
    auto pragmas = [&](const QString& schema) {
        // Rollback journals keep a commit over attached files atomic; WAL would not.
        d->exec(QString("PRAGMA %1.journal_mode=DELETE").arg(schema));
        d->exec(QString("PRAGMA %1.synchronous=FULL").arg(schema));
        // Room for every inner page of a million-row table and its indexes (a few
        // MB), so a page of a browse or a query reads only its own rows' pages; the
        // rest stays in the system's file cache. Pages are not memory-mapped: the
        // data folder may be a share, where a failed read through a map ends the
        // program instead of failing the statement.
        d->exec(QString("PRAGMA %1.cache_size=-%2").arg(schema).arg(kCacheKb));
    };
    pragmas("main");
    for (const auto& name : kDatabases) {
        try {
            d->exec(QString("ATTACH DATABASE ? AS %1").arg(name), {d->fileOf(name)});
            pragmas(name);
        } catch (const DbError& e) {
            if (!e.damaged()) throw;
            d->damaged_.clear();  // found while it was attached: this is the file
            d->refuseDamaged(name, e.message, e.code);
        }
    }
    d->removeStaleSuperJournals();
    if (checkFiles) d->checkAllFiles();
    d->setBusyHandler({});
    for (auto& synced : folderSyncs) synced.get();
    return d;
}

// ---------------------------------------------------------------- damage

QString Database::damageText(const QString& file) {
    const QString name =
        file.isEmpty() ? QStringLiteral("data") : QDir(QFileInfo(file).dir().dirName()).filePath(QFileInfo(file).fileName());
    return QStringLiteral(
               "資料庫檔案 %1 已損壞,為免損壞擴大,本系統已停止寫入任何資料。請結束本系統,由最近一次的備份回存資料後再進入。")
        .arg(name);
}

QString Database::checkFile(const QString& database) {
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = QString("PRAGMA %1.quick_check(1)").arg(database).toUtf8();
    int rc = sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr);
    QString result;
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    else if (damageCode(rc)) result = QString::fromUtf8(sqlite3_errmsg(db_));
    else result = "ok";  // busy or another failure: no sign of damage
    sqlite3_finalize(s);
    endWait();
    return result == "ok" ? QString() : result;
}

// The whole of every file, in one read so that no commit of another workstation
// runs between the files. (About 1.7 seconds for a database of 1.2 GB in the
// system's file cache; other workstations' commits wait that long meanwhile.)
void Database::checkAllFiles() {
    const bool own = !inTransaction() && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& name : everyFile()) {
        const QString wrong = checkFile(name);
        if (wrong.isEmpty()) continue;
        if (own) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        refuseDamaged(name, wrong, SQLITE_CORRUPT);
    }
    if (own) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

void Database::refuseDamaged(QString database, const QString& technical, int rc) {
    if (damaged_.isEmpty()) {
        // SQLite does not say which attached file the page belongs to: the first
        // one that fails its check is the one.
        if (database.isEmpty())
            for (const QString& name : everyFile())
                if (!checkFile(name).isEmpty()) {
                    database = name;
                    break;
                }
        damaged_ = database.isEmpty() ? dataDir() : fileOf(database);
    }
    qWarning().noquote() << "damaged database" << damaged_ << ":" << technical;
    throw DbError::toClerk(damageText(damaged_), rc);
}

void Database::refuseWriteWhenDamaged() const {
    if (!damaged_.isEmpty()) throw DbError::toClerk(damageText(damaged_), SQLITE_CORRUPT);
    if (!refused_.isEmpty()) throw DbError::toClerk(refused_, SQLITE_READONLY);
}

// The super-journal of a commit over several files lies beside the change log. A
// crash can leave one behind after its databases are whole again; with every
// database locked nobody is committing, so what is left then is stale.
void Database::removeStaleSuperJournals() {
    const QDir dir(programDir_);
    const QStringList left = dir.entryList({"syszvlog.db-mj*"}, QDir::Files);
    if (left.isEmpty()) return;
    // Taking every lock plays back every hot journal first; the journals there are
    // then this transaction's own, and no commit of anyone needs a super-journal.
    if (sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
        for (const QString& f : left) QFile::remove(dir.filePath(f));
    endWait();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // busy: left for a later start
}

// ---------------------------------------------------------------- waiting for locks

namespace {
constexpr int kWaitingByte = 2;  // bytes 0 and 1 of zv.lock belong to the presence lock

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
}  // namespace

int Database::waitForLock(void* self, int count) {
    auto* d = static_cast<Database*>(self);
    if (count == 0 || d->waitStartMs_ < 0) {
        d->waitStartMs_ = nowMs();
        d->announceWaiting(true);
    }
    const qint64 waited = nowMs() - d->waitStartMs_;
    d->longestWaitMs_ = std::max(d->longestWaitMs_, waited);
    if (waited >= d->busyTimeoutMs_) {
        d->finishWait();
        return 0;
    }
    // Short polls with a little jitter: a lock given up is found at once, and
    // waiters do not wake in step.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + QRandomGenerator::global()->bounded(1500)));
    return 1;
}

void Database::finishWait() {
    longestWaitMs_ = std::max(longestWaitMs_, nowMs() - waitStartMs_);
    waitStartMs_ = -1;
    announceWaiting(false);
}

void Database::announceWaiting(bool waiting) {
    if (waitFd_ < 0) return;
    struct flock fl {};
    fl.l_type = waiting ? F_RDLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWaitingByte;
    fl.l_len = 1;
    ::fcntl(waitFd_, F_OFD_SETLK, &fl);
}

bool Database::othersWaiting() const {
    if (waitFd_ < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWaitingByte;
    fl.l_len = 1;
    return ::fcntl(waitFd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

void Database::fail(const QString& what, int rc) const {
    QString msg = what;
    if (db_) msg += ": " + QString::fromUtf8(sqlite3_errmsg(db_));
    else msg += ": " + QString::fromUtf8(sqlite3_errstr(rc));
    if (db_ && damageCode(rc)) const_cast<Database*>(this)->refuseDamaged({}, msg, rc);
    afterIoError(rc);
    throw DbError(msg, rc);
}

namespace {
// Preparing reads the schema of the databases, so a busy file is retried there as
// in a statement.
sqlite3_stmt* prepareRetrying(Database& db, const QString& sql, unsigned flags) {
    const QByteArray u = sql.toUtf8();
    for (int attempt = 1;; ++attempt) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(db.handle(), u.constData(), static_cast<int>(u.size()), flags, &s, nullptr);
        db.endWait();
        if (rc == SQLITE_OK) return s;
        if ((rc & 0xff) == SQLITE_BUSY && !db.inTransaction() && db.retryBusy(attempt)) continue;
        db.fail("prepare: " + sql, rc);
    }
}
}  // namespace

Statement Database::prepare(const QString& sql) { return Statement(this, prepareRetrying(*this, sql, 0), true); }

Statement& Database::cached(const QString& sql) {
    const std::string key = sql.toStdString();
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        sqlite3_stmt* s = prepareRetrying(*this, sql, SQLITE_PREPARE_PERSISTENT);
        it = cache_.emplace(key, std::make_unique<Statement>(this, s, true)).first;
    }
    it->second->reset();
    return *it->second;
}

void Database::exec(const QString& sql, const QVariantList& params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    while (s.step()) {}
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    return s.step() ? s.column(0) : QVariant();
}

qint64 Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

void Database::setBusyTimeout(int ms) { busyTimeoutMs_ = ms; }

bool Database::retryBusy(int attempt) { return busyHandler_ && busyHandler_(attempt); }

void Database::begin(bool exclusive) {
    refuseWriteWhenDamaged();
    const char* sql = exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        endWait();
        if (rc == SQLITE_OK) return;
        if ((rc & 0xff) == SQLITE_BUSY && retryBusy(attempt)) continue;
        fail(sql, rc);
    }
}

void Database::commit() {
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        endWait();
        if (rc == SQLITE_OK) {
            // Others wait for the lock just given up: step aside so one of them has
            // it before this workstation's next save takes it again.
            if (othersWaiting()) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return;
        }
        if ((rc & 0xff) == SQLITE_BUSY && retryBusy(attempt)) continue;
        QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (damageCode(rc)) refuseDamaged({}, "COMMIT: " + msg, rc);
        afterIoError(rc);
        throw DbError("COMMIT: " + msg, rc);
    }
}

void Database::rollback() {
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Database::tableExists(const QString& database, const QString& table) {
    if (!isPlainIdentifier(database)) throw DbError("bad database name " + database, SQLITE_MISUSE);
    return scalar(QString("SELECT count(*) FROM %1.sqlite_master WHERE type='table' AND name=?").arg(database), {table.toLower()})
               .toLongLong() > 0;
}

namespace {
QString tagIndexName(const TableDef& t, const TagDef& tag) { return (t.name + "_" + tag.name).toLower(); }
}  // namespace

namespace {
// FNV-1a, with a separator after each text.
void mixInto(quint32& h, QStringView text) {
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    h ^= 0xffffu;
    h *= 16777619u;
}
}  // namespace

quint32 declarationDigest(const DatabaseDef& def) {
    // Over the statements that make the declaration.
    quint32 h = kDigestSeed;
    for (const TableDef& t : def.tables)
        for (const QString& sql : tableDdl(t)) mixInto(h, sql);
    return h;
}

qint64 schemaMark(quint32 digest, qint64 schemaCookie) {
    mixInto(digest, QString::number(schemaCookie));
    return qint64(digest & 0x7fffffffu) | 1;  // never 0, what a database without a mark holds
}

qint64 schemaMark(const DatabaseDef& def, qint64 schemaCookie) { return schemaMark(declarationDigest(def), schemaCookie); }

QStringList Database::ensureTables(const DatabaseDef& def, std::optional<quint32> digest) {
    if (!isPlainIdentifier(def.name)) throw DbError("bad database name " + def.name, SQLITE_MISUSE);
    // A database marked as holding this declaration on its schema as it stands is not
    // looked through again (the look reads every table's columns and every index's):
    // any change of its schema since, by anyone, moves SQLite's schema cookie and so
    // the mark it should bear.
    const auto cookie = [&] { return scalar(QString("PRAGMA %1.schema_version").arg(def.name)).toLongLong(); };
    const quint32 declared = digest ? *digest : declarationDigest(def);
    const auto mark = [&] { exec(QString("PRAGMA %1.user_version = %2").arg(def.name).arg(schemaMark(declared, cookie()))); };
    if (scalar(QString("PRAGMA %1.user_version").arg(def.name)).toLongLong() == schemaMark(declared, cookie())) return {};
    // The statements of what the database lacks: whole tables, or the tags of one.
    auto missing = [&] {
        QSet<QString> have;
        Statement s = prepare(
            QString("SELECT lower(name) FROM %1.sqlite_master WHERE type IN ('table', 'index', 'trigger')").arg(def.name));
        while (s.step()) have.insert(s.columnText(0));
        // The columns of each index, so that a tag declared with other fields is made again.
        QHash<QString, QStringList> indexed;
        Statement cols =
            prepare(QString("SELECT lower(m.name), lower(i.name) FROM %1.sqlite_master m, pragma_index_info(m.name, '%1') i "
                            "WHERE m.type = 'index' ORDER BY m.name, i.seqno")
                        .arg(def.name));
        while (cols.step()) indexed[cols.columnText(0)] << cols.columnText(1);
        // The columns of each table, so that a field added to a declared table reaches a
        // data folder made before it (its stored rows read the field as empty).
        QHash<QString, QSet<QString>> columns;
        Statement fields =
            prepare(QString("SELECT lower(m.name), lower(c.name) FROM %1.sqlite_master m, pragma_table_info(m.name, '%1') c "
                            "WHERE m.type = 'table'")
                        .arg(def.name));
        while (fields.step()) columns[fields.columnText(0)].insert(fields.columnText(1));
        QStringList ddl;
        for (const auto& t : def.tables) {
            const QStringList all = tableDdl(t);
            if (!have.contains(t.name.toLower())) {
                ddl << all;
                continue;
            }
            const QSet<QString>& stored = columns[t.name.toLower()];
            for (const auto& f : t.fields)
                if (!stored.contains(f.name.toLower()))
                    ddl << QString("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t.qualifiedName(), f.name, f.sqlType());
            if (!stored.contains(kVersionColumn))
                ddl << QString("ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 0").arg(t.qualifiedName(), kVersionColumn);
            for (int i = 0; i < t.tags.size(); ++i) {
                const QString index = tagIndexName(t, t.tags[i]);
                QStringList declared;
                for (const QString& c : t.tags[i].indexColumns()) declared << c.toLower();
                if (have.contains(index) && indexed.value(index) == declared) continue;
                if (have.contains(index)) ddl << QString("DROP INDEX %1.%2").arg(def.name, index);
                ddl << all.value(i + 1);
            }
            if (!t.searchable.isEmpty() && !have.contains(searchIndexName(t).toLower()))
                ddl << searchIndexDdl(t);  // a table made before it had its search index
            // A table made before its monthly sums, or one made again without their
            // triggers: the sums are made again from its rows.
            const QStringList sums = monthSumsObjects(t);
            if (std::any_of(sums.begin(), sums.end(), [&](const QString& o) { return !have.contains(o.toLower()); }))
                ddl << monthSumsDdl(t);
        }
        return ddl;
    };
    if (missing().isEmpty()) {
        // Marked for the next start when the database can be written now; else it is
        // looked through again then.
        try {
            mark();
        } catch (const DbError&) {}
        return {};
    }
    const bool own = !inTransaction();
    if (own) begin();
    QStringList unmade;
    try {
        for (const QString& sql : missing()) {  // again under the lock: another start may have made them
            if (!sql.startsWith("CREATE UNIQUE INDEX")) {
                exec(sql);
                continue;
            }
            exec("SAVEPOINT unique_tag");
            try {
                exec(sql);
            } catch (const DbError& e) {
                if ((e.code & 0xff) != SQLITE_CONSTRAINT) throw;
                exec("ROLLBACK TO unique_tag");
                unmade << sql.section(' ', 3, 3);  // "CREATE UNIQUE INDEX <db.table_tag> ON ..."
            }
            exec("RELEASE unique_tag");
        }
        if (unmade.isEmpty()) mark();
        if (own) commit();
    } catch (...) {
        if (own) rollback();
        throw;
    }
    return unmade;
}

void Database::recreateTables(const DatabaseDef& def) {
    for (const auto& t : def.tables) {
        exec(QString("DROP TABLE IF EXISTS %1").arg(t.qualifiedName()));
        for (const auto& sql : tableDdl(t)) exec(sql);
    }
}

QString Database::integrityCheck(const QString& database) {
    if (!isPlainIdentifier(database)) throw DbError("bad database name " + database, SQLITE_MISUSE);
    Statement s = prepare(QString("PRAGMA %1.integrity_check").arg(database));
    QStringList lines;
    while (s.step()) lines << s.columnText(0);
    return lines.join("\n");
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, bool exclusive) : db_(db) {
    db_.begin(exclusive);
    active_ = true;
}

Transaction::~Transaction() {
    if (active_) db_.rollback();
}

void Transaction::commit() {
    active_ = false;
    db_.commit();
}

void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    db_.rollback();
}

}  // namespace zv::db
