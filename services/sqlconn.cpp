#include "sqlconn.h"

#include "env.h"

#include <QHash>

#include <atomic>
#include <QRegularExpression>
#include <QSqlError>

namespace zv {
namespace {
struct Registry {
    QHash<int, QSqlDatabase> connections;
    QHash<int, QString> opened;   // Qt connection names of the connections opened here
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

void removeConnection(int handle) { registry().connections.remove(handle); }

std::optional<QSqlDatabase> currentConnection() {
    return connectionOf(static_cast<int>(env().number("_xconnectionid").toInt64()));
}

int openOdbcConnection(const QString& connectionString, QString* error, int timeoutSeconds) {
    Registry& r = registry();
    const QString name = QString("zv_odbc_%1").arg(r.next);
    {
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
        if (error) *error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return -1;
}

void closeConnection(int handle) {
    Registry& r = registry();
    const QString name = r.opened.take(handle);
    if (auto it = r.connections.find(handle); it != r.connections.end()) {
        it->close();
        r.connections.erase(it);
    }
    if (!name.isEmpty()) QSqlDatabase::removeDatabase(name);
}

ThreadConnection::ThreadConnection(const QSqlDatabase& db) {
    static std::atomic<int> serial{0};
    name_ = QString("zv_thread_%1").arg(++serial);
    // A connection that is not open (none was made) gives one that is not open either.
    if (db.isValid() && db.isOpen() && !db.connectionName().isEmpty()) {
        db_ = QSqlDatabase::cloneDatabase(db.connectionName(), name_);
        db_.open();
    }
}

ThreadConnection::~ThreadConnection() {
    const bool added = db_.isValid();
    if (added) db_.close();
    db_ = QSqlDatabase();
    if (added) QSqlDatabase::removeDatabase(name_);
}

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
