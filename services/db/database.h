#pragma once
// The one SQLite connection of the program: the change log file as the main
// database and the five databases of the data folder attached under their names,
// so that one transaction spans them all.
#include "schema.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zv::db {

// What a failure of the databases comes to for the clerk, whatever the statement
// was: the data in use by another workstation, a record another workstation
// changed, a full disk, a folder or file that cannot be written, an input/output
// error of the disk or the share, a damaged file, a value already on file where it
// must be unique, or anything else.
enum class Failure { InUse, Changed, DiskFull, NotWritable, IoError, Damaged, Duplicate, Other };

// By SQLite's result code (extended or primary).
Failure failureOfCode(int code);
// By the text of an error as the databases and the saves report it (SQLite's own
// message is in it), for failures known only by their text.
Failure failureOfText(const QString& error);

class DbError : public std::runtime_error {
public:
    DbError(const QString& m, int code) : std::runtime_error(m.toStdString()), message(m), code(code) {}
    // A failure the program words for the clerk itself (a lost file at the start).
    static DbError toClerk(const QString& text, int code) {
        DbError e(text, code);
        e.clerkText = text;
        return e;
    }
    QString message;    // the statement and SQLite's own text: for the error log
    int code;           // the SQLite result code
    QString clerkText;  // shown as it stands when set
    bool busy() const;
    bool diskFull() const;  // the disk (or the file's size limit) is full
    bool readOnly() const;  // the folder or file cannot be written
    // A database file is damaged; `message` then says which, in the clerk's words.
    bool damaged() const;
    Failure failure() const;
};

class Database;

// A prepared statement; binds only parameters, never spliced text.
class Statement {
public:
    Statement() = default;
    Statement(Database* db, sqlite3_stmt* s, bool owned);
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    ~Statement();

    Statement& bind(int index, const QVariant& v);  // 1-based; QString, integers, double, null
    // A value compared with or written to a column of that field: in the field's
    // stored form (an N(w,d) decimal as its scaled integer), so `price = ?` matches.
    // Throws FieldError when the value does not fit the field.
    Statement& bind(int index, const QVariant& v, const FieldDef& field);
    // A value a cursor of that field holds (already of the field's type), bound in
    // its stored form straight from the value, as bind(index, field.toStorage(v)).
    Statement& bindHeld(int index, const QVariant& v, const FieldDef& field);
    Statement& bindInt(int index, qint64 v);
    Statement& bindAll(const QVariantList& params);
    bool step();  // true while a row is there
    void reset();
    // Ready to step again, the values bound kept (for a statement whose every
    // parameter is bound anew before each step).
    void rewind();
    int columnCount() const;
    QVariant column(int i) const;
    qint64 columnInt(int i) const;
    QString columnText(int i) const;
    // The column as the field holds it (QString, Decimal, qint64, QDate, bool).
    QVariant columnAs(int i, const FieldDef& f) const;
    // A date column (ISO text, empty for none).
    QDate columnDate(int i) const;
    sqlite3_stmt* handle() const { return s_; }

private:
    Database* db_ = nullptr;
    sqlite3_stmt* s_ = nullptr;
    bool owned_ = true;
};

class Database {
public:
    static inline const QStringList kDatabases = {"st", "ga", "rv", "rc", "cr"};
    // The page cache of each database file, in KB.
    static constexpr int kCacheKb = 8192;

    // Opens, creating them when missing, programDir/syszvlog.db and the five
    // databases programDir/data/<name>.db. `checkFiles` false leaves the check of
    // the whole files (below) to checkInBackground. With `declarations`, a file that
    // does not exist is made whole before it is attached: each database with the
    // tables declared for it, under a temporary name and renamed into place once it
    // is on disk; without, attaching creates it empty.
    static std::unique_ptr<Database> open(const QString& programDir, bool checkFiles = true,
                                          const Catalog* declarations = nullptr);
    // Tests: called with a missing file's name as the making of it begins (on the
    // thread that makes it).
    static std::function<void(const QString& file)>& beforeMakingHook();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString programDir() const { return programDir_; }
    QString dataDir() const;
    QString fileOf(const QString& database) const;  // "" for an unknown name
    sqlite3* handle() const { return db_; }

    Statement prepare(const QString& sql);
    // A statement kept for the life of the connection; reset before it is handed out.
    Statement& cached(const QString& sql);
    void exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowid() const;
    int changes() const;

    // A busy database is waited for (the busy timeout, 5 s unless set) with short
    // polls; a connection that commits while others wait for it steps aside for a
    // moment, so workstations saving back to back take turns.
    // Called when a lock cannot be had after the wait; returns true to try again.
    // Without a handler a busy database fails at once with a DbError.
    using BusyHandler = std::function<bool(int attempt)>;
    void setBusyHandler(BusyHandler h) { busyHandler_ = std::move(h); }
    BusyHandler busyHandler() const { return busyHandler_; }
    void setBusyTimeout(int ms);
    bool retryBusy(int attempt);
    // The longest single wait for a lock so far, in milliseconds.
    qint64 longestLockWaitMs() const { return longestWaitMs_; }

    // Write transactions: BEGIN IMMEDIATE (or EXCLUSIVE for maintenance).
    void begin(bool exclusive = false);
    void commit();
    void rollback();
    bool inTransaction() const;

    bool tableExists(const QString& database, const QString& table);
    // Creates each declared table that does not exist yet, each declared field and tag
    // its table lacks, all in one transaction, so a start killed part-way leaves either
    // nothing or everything of the database. A unique tag that rows stored before it
    // break is left unmade (the saves check the same rule under the lock); the answer
    // names each such table and tag.
    // `digest`: declarationDigest(def), when it was worked out ahead.
    QStringList ensureTables(const DatabaseDef& def, std::optional<quint32> digest = std::nullopt);
    // Drops and creates every table of a database: every row is gone.
    void recreateTables(const DatabaseDef& def);
    // PRAGMA integrity_check of one database ("main" for the log); "ok" when whole.
    QString integrityCheck(const QString& database);

    // Damage. Opening checks every file whole (SQLite's quick check: each page of
    // every table and index is read and its structure checked), and a damaged page
    // met at any time later (SQLITE_CORRUPT or SQLITE_NOTADB) marks the file found
    // damaged: from then on every write is refused, so nothing more is written
    // into any of the files, and reads of the damaged page fail. The errors say
    // which file and to restore the last backup; SQLite's own text goes to the log.
    QString damagedFile() const { return damaged_; }
    static QString damageText(const QString& file);
    // The check of opening, for a database opened without it: every file whole, one
    // after the other on connections of its own, off this thread. `found(file,
    // technical)` is called on the checking thread for the first file found damaged
    // (markDamaged then marks it on this object's thread). The check stops when this
    // object goes.
    // With `full`, the check is SQLite's integrity check (every row against its
    // indexes too), as after an input/output error.
    void checkInBackground(std::function<void(const QString& file, const QString& technical)> found, bool full = false);
    // Marks `file` found damaged, as reading a damaged page does.
    void markDamaged(const QString& file, const QString& technical);
    // Refuses every write from now on with `clerkText` (the folder cannot be shared
    // safely); reads go on.
    void refuseWrites(const QString& clerkText);
    QString writesRefused() const { return refused_; }
    // Called after a statement or a commit failed with an input/output error (on
    // this object's thread, before the error is thrown): the files may be damaged.
    void setWriteErrorHandler(std::function<void()> h) { writeErrorHandler_ = std::move(h); }

    [[noreturn]] void fail(const QString& what, int rc) const;

    // Ends the account of a wait for a lock (after each call that may have waited).
    void endWait() {
        if (waitStartMs_ >= 0) finishWait();
    }

private:
    explicit Database(const QString& programDir);
    static int waitForLock(void* self, int count);
    void finishWait();
    void announceWaiting(bool waiting);
    bool othersWaiting() const;
    void removeStaleSuperJournals();
    // What is wrong with a database ("" when whole), read without raising errors.
    QString checkFile(const QString& database);
    void checkAllFiles();
    struct BackgroundCheck;
    std::unique_ptr<BackgroundCheck> check_;
    [[noreturn]] void refuseDamaged(QString database, const QString& technical, int rc);
    void refuseWriteWhenDamaged() const;
    friend class Statement;
    QString programDir_;
    sqlite3* db_ = nullptr;
    BusyHandler busyHandler_;
    int busyTimeoutMs_ = 5000;
    qint64 waitStartMs_ = -1;
    qint64 longestWaitMs_ = 0;
    QString damaged_;  // the file found damaged; every write is refused once it is set
    QString refused_;  // why every write is refused, in the clerk's words
    std::function<void()> writeErrorHandler_;
    void afterIoError(int rc) const;
    int waitFd_ = -1;  // data/zv.lock: a shared lock on byte 2 says "waiting for the databases"
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// The mark ensureTables leaves in a database (its user_version) once it holds every
// table, field and tag of `def`, on the schema whose cookie is `schemaCookie`.
qint64 schemaMark(const DatabaseDef& def, qint64 schemaCookie);
// The mark's part that depends on the declaration alone (a digest of the statements
// that make it), which can be worked out on another thread while the files open.
quint32 declarationDigest(const DatabaseDef& def);
qint64 schemaMark(quint32 digest, qint64 schemaCookie);

// Runs a write transaction and rolls it back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db, bool exclusive = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    Database& db_;
    bool active_ = false;
};

}  // namespace zv::db
