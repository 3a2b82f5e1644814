#include "database.h"

#include "../decimal.h"
#include "../text.h"

#include <QDate>
#include <QDir>

#include <sqlite3.h>

namespace zv::db {

bool DbError::busy() const { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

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
        case QMetaType::Short:
            rc = sqlite3_bind_int64(s_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(s_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(s_, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                // Unscaled use of a decimal in SQL: as its text, which SQLite compares numerically.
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

Statement& Statement::bindAll(const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) bind(i + 1, params[i]);
    return *this;
}

bool Statement::step() {
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_step(s_);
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

int Statement::columnCount() const { return sqlite3_column_count(s_); }

QVariant Statement::column(int i) const {
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(s_, i));
    case SQLITE_FLOAT: return sqlite3_column_double(s_, i);
    case SQLITE_NULL: return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s_, i)), sqlite3_column_bytes(s_, i));
    default: return columnText(i);
    }
}

qint64 Statement::columnInt(int i) const { return sqlite3_column_int64(s_, i); }

QString Statement::columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, i)) : QString();
}

QVariant Statement::columnAs(int i, const FieldDef& f) const {
    switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo: return columnText(i);
    case FieldType::Numeric:
        if (sqlite3_column_type(s_, i) == SQLITE_INTEGER)
            return QVariant::fromValue(Decimal::fromUnits(sqlite3_column_int64(s_, i), f.decimals));
        return f.normalize(column(i));
    case FieldType::Integer: return qint64(sqlite3_column_int64(s_, i));
    case FieldType::Date: {
        if (sqlite3_column_bytes(s_, i) == 0) return QDate();
        return QDate::fromString(columnText(i), Qt::ISODate);
    }
    case FieldType::Logical: return sqlite3_column_int64(s_, i) != 0;
    }
    return {};
}

// ---------------------------------------------------------------- Database

namespace {

int big5Collate(void*, int n1, const void* p1, int n2, const void* p2) {
    return text::compareBig5Bytes(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2);
}

}  // namespace

Database::Database(const QString& programDir) : programDir_(programDir) {}

Database::~Database() {
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

QString Database::dataDir() const { return QDir(programDir_).filePath("data"); }

QString Database::fileOf(const QString& database) const {
    if (database == "main") return QDir(programDir_).filePath("syszvlog.db");
    if (!kDatabases.contains(database)) return {};
    return QDir(dataDir()).filePath(database + ".db");
}

std::unique_ptr<Database> Database::open(const QString& programDir) {
    std::unique_ptr<Database> d(new Database(QDir(programDir).absolutePath()));
    if (!QDir().mkpath(d->dataDir())) throw DbError("cannot create folder " + d->dataDir(), SQLITE_CANTOPEN);
    const QByteArray mainFile = d->fileOf("main").toUtf8();
    int rc = sqlite3_open_v2(mainFile.constData(), &d->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) d->fail("open " + d->fileOf("main"), rc);
    sqlite3_extended_result_codes(d->db_, 1);
    // The collation must exist before any schema that names it is read.
    rc = sqlite3_create_collation_v2(d->db_, "BIG5", SQLITE_UTF8, nullptr, big5Collate, nullptr);
    if (rc != SQLITE_OK) d->fail("collation", rc);
    d->setBusyTimeout(2000);
    // Opening while other workstations commit may find a file busy for a moment:
    // wait for it a while longer than a statement would.
    d->setBusyHandler([](int attempt) { return attempt < 15; });
    auto pragmas = [&](const QString& schema) {
        // Rollback journals keep a commit over attached files atomic; WAL would not.
        d->exec(QString("PRAGMA %1.journal_mode=DELETE").arg(schema));
        d->exec(QString("PRAGMA %1.synchronous=FULL").arg(schema));
    };
    pragmas("main");
    for (const auto& name : kDatabases) {
        d->exec(QString("ATTACH DATABASE ? AS %1").arg(name), {d->fileOf(name)});
        pragmas(name);
    }
    d->setBusyHandler({});
    return d;
}

void Database::fail(const QString& what, int rc) const {
    QString msg = what;
    if (db_) msg += ": " + QString::fromUtf8(sqlite3_errmsg(db_));
    else msg += ": " + QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(msg, rc);
}

Statement Database::prepare(const QString& sql) {
    sqlite3_stmt* s = nullptr;
    const QByteArray u = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db_, u.constData(), static_cast<int>(u.size()), &s, nullptr);
    if (rc != SQLITE_OK) fail("prepare: " + sql, rc);
    return Statement(this, s, true);
}

Statement& Database::cached(const QString& sql) {
    const std::string key = sql.toStdString();
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) fail("prepare: " + sql, rc);
        it = cache_.emplace(key, std::make_unique<Statement>(this, s, true)).first;
    }
    it->second->reset();
    return *it->second;
}

void Database::exec(const QString& sql, const QVariantList& params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    while (s.step()) {
    }
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement s = prepare(sql);
    s.bindAll(params);
    return s.step() ? s.column(0) : QVariant();
}

qint64 Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

void Database::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

bool Database::retryBusy(int attempt) { return busyHandler_ && busyHandler_(attempt); }

void Database::begin(bool exclusive) {
    const char* sql = exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        if ((rc & 0xff) == SQLITE_BUSY && retryBusy(attempt)) continue;
        fail(sql, rc);
    }
}

void Database::commit() {
    for (int attempt = 1;; ++attempt) {
        int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        if ((rc & 0xff) == SQLITE_BUSY && retryBusy(attempt)) continue;
        QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw DbError("COMMIT: " + msg, rc);
    }
}

void Database::rollback() {
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Database::tableExists(const QString& database, const QString& table) {
    if (!isPlainIdentifier(database)) throw DbError("bad database name " + database, SQLITE_MISUSE);
    return scalar(QString("SELECT count(*) FROM %1.sqlite_master WHERE type='table' AND name=?").arg(database),
                  {table.toLower()})
               .toLongLong() > 0;
}

void Database::ensureTables(const DatabaseDef& def) {
    for (const auto& t : def.tables) {
        if (!tableExists(def.name, t.name))
            for (const auto& sql : tableDdl(t)) exec(sql);
        else if (!t.searchable.isEmpty() && !tableExists(def.name, searchIndexName(t)))
            for (const auto& sql : searchIndexDdl(t)) exec(sql);   // a table made before it had its index
    }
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
