#pragma once
// Connections to database servers, by the handle number that `_xconnectionid` and
// the server procedures pass around. Handles are positive; 0 or less is none.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace zv {

int addConnection(const QSqlDatabase& db);
std::optional<QSqlDatabase> connectionOf(int handle);
void removeConnection(int handle);
// The connection of `_xconnectionid`, if it holds a live handle.
std::optional<QSqlDatabase> currentConnection();

// Why a connection could not be opened, in the clerk's words (the driver's own text
// goes to the error log): a refused login, a missing driver, a database the server
// does not hold, a server out of reach.
QString connectionFailureText(const QSqlError& e);

// Opens an ODBC connection from a connection string through Qt's ODBC driver and
// registers it: its handle, or -1 when it cannot be opened (the reason, in words, in `error`).
// A `timeoutSeconds` above 0 limits the login and the connection's requests.
int openOdbcConnection(const QString& connectionString, QString* error = nullptr, int timeoutSeconds = 0);
// Closes a connection opened here and forgets its handle.
void closeConnection(int handle);
// A connection of the calling thread to the server of `db`, for server work on a
// thread of its own (a connection serves only the thread that opened it): the same
// connection string and options, opened here, closed and forgotten when it goes.
class ThreadConnection {
public:
    explicit ThreadConnection(const QSqlDatabase& db);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    bool isOpen() const { return db_.isOpen(); }
    QSqlDatabase& db() { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

// One attribute of a connection string, "KEY=value;". A value with a ";", a brace or
// blanks at an end goes in braces with "}" doubled, so that nothing inside it can end
// the attribute (the connection string rule that FreeTDS follows).
QString odbcAttribute(const QString& key, const QString& value);
// The ODBC driver that reaches SQL Server on this system (odbcinst.ini's name):
// FreeTDS, or the one the environment variable ZV_ODBC_DRIVER names.
QString sqlServerDriver();

}  // namespace zv
