/*
 * Keeps open database connections in one registry and hands out numbers for them.
 * openOdbcConnection() opens and registers a connection, connectionOf() and currentConnection()
 * turn a number back into it, and closeConnection() ends it. The registry takes no lock.
 * ThreadConnection stays outside it and holds a clone under a name of its own.
 */
#include "sqlconn.h"

#include "env.h"
#include "errorlog.h"

#include <QHash>

#include <atomic>
#include <QRegularExpression>
#include <QSqlError>

namespace zv {
namespace {
struct Registry {
    QHash<int, QSqlDatabase> connections;
    // Connections registered through addConnection() alone have no entry, so closeConnection()
    // leaves their Qt names in place.
    QHash<int, QString> opened;  // Qt connection names of the connections opened here
    // Only grows, so the number of a closed connection is not given to another.
    int next = 1;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

int addConnection(const QSqlDatabase& db) {
    Registry& r = registry();
    int h = r.next++;
    r.connections.insert(h, db);
    return h;
}

std::optional<QSqlDatabase> connectionOf(int handle) {
    auto it = registry().connections.find(handle);
    if (it == registry().connections.end() || !it->isOpen()) return std::nullopt;
    return *it;
}

// Forgets the handle without closing the connection, unlike closeConnection().
void removeConnection(int handle) { registry().connections.remove(handle); }

std::optional<QSqlDatabase> currentConnection() {
    return connectionOf(static_cast<int>(env().number("_xconnectionid").toInt64()));
}

// The first match wins, so the order matters: a text with both "password" and "connect" reads as a
// refused login.
QString connectionFailureText(const QSqlError& e) {
    const QString states = e.nativeErrorCode(), all = e.text();
    // The driver's own words go to the error log; the clerk reads the cause.
    logError(QStringLiteral("SQL Server"), states + " " + all);
    const auto says = [&all](const char* words) { return all.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (states.contains("28") || says("password") || says("login failed"))
        return QStringLiteral("伺服器拒絕登入,請確認登入帳號與密碼");
    if (states.contains("IM002") || states.contains("IM003") || says("driver"))
        return QStringLiteral("找不到連線伺服器所需的驅動程式,請洽系統管理人員安裝");
    if (states.contains("3D000") || says("database"))
        return QStringLiteral("伺服器上沒有這個資料庫,或此帳號不能使用它,請確認資料庫名稱");
    // `states` may list several codes parted by ";". Class 08 counts only at the start of one, as
    // in "01000;08001", so an 08 inside another number does not match.
    if (states.startsWith("08") || states.contains(";08") || states.contains("HYT0") || says("connect") || says("timeout"))
        return QStringLiteral("無法連上伺服器,請確認伺服器名稱、連接埠與網路,以及伺服器是否已開啟");
    return QStringLiteral("伺服器無法連線,原因已記在錯誤紀錄中");
}

int openOdbcConnection(const QString& connectionString, QString* error, int timeoutSeconds) {
    Registry& r = registry();
    // The number is the handle addConnection() will give. A failed open does not use it up, and
    // the name is free again after removeDatabase().
    const QString name = QString("zv_odbc_%1").arg(r.next);
    {
        // The inner block ends the life of `db` before removeDatabase() below, which must not run
        // while a copy is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", name);
        // The whole connection string: Qt would append user and password unescaped.
        // A string without DRIVER= or SERVER= gets "DSN=" put in front by Qt itself.
        QString conn = connectionString.trimmed();
        if (conn.startsWith("DSN=", Qt::CaseInsensitive) && !conn.contains("DRIVER=", Qt::CaseInsensitive) &&
            !conn.contains("SERVER=", Qt::CaseInsensitive))
            conn = conn.mid(4);
        db.setDatabaseName(conn);
        if (timeoutSeconds > 0)
            db.setConnectOptions(QString("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(timeoutSeconds));
        if (db.open()) {
            const int h = addConnection(db);
            r.opened.insert(h, name);
            return h;
        }
        if (error) *error = connectionFailureText(db.lastError());
    }
    QSqlDatabase::removeDatabase(name);
    return -1;
}

void closeConnection(int handle) {
    Registry& r = registry();
    // The name is taken first and removed from Qt last, after the registry's copy is closed and
    // erased. An unknown handle does nothing.
    const QString name = r.opened.take(handle);
    if (auto it = r.connections.find(handle); it != r.connections.end()) {
        it->close();
        r.connections.erase(it);
    }
    if (!name.isEmpty()) QSqlDatabase::removeDatabase(name);
}

ThreadConnection::ThreadConnection(const QSqlDatabase& db) {
    // Atomic because constructors may run on several threads, and each clone needs a name of its
    // own.
    static std::atomic<int> serial{0};
    name_ = QString("zv_thread_%1").arg(++serial);
    // A connection that is not open (none was made) gives one that is not open either.
    if (db.isValid() && db.isOpen() && !db.connectionName().isEmpty()) {
        db_ = QSqlDatabase::cloneDatabase(db.connectionName(), name_);
        // A failed open is not reported here; callers ask isOpen().
        db_.open();
    }
}

ThreadConnection::~ThreadConnection() {
    const bool added = db_.isValid();
    if (added) db_.close();
    // Lets go of the last copy held here before the name is removed.
    db_ = QSqlDatabase();
    if (added) QSqlDatabase::removeDatabase(name_);
}

// A plain value gives "KEY=abc;", while "x}y" gives "KEY={x}}y};".
QString odbcAttribute(const QString& key, const QString& value) {
    static const QRegularExpression special(R"([;{}]|^\s|\s$)");
    if (!value.contains(special)) return key + "=" + value + ";";
    QString v = value;
    return key + "={" + v.replace("}", "}}") + "};";
}

QString sqlServerDriver() {
    const QString d = qEnvironmentVariable("ZV_ODBC_DRIVER").trimmed();
    return d.isEmpty() ? QStringLiteral("FreeTDS") : d;
}

}  // namespace zv
