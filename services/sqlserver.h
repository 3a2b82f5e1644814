#pragma once
// Lookups and statements on the database server over the connection `_xconnectionid`
// (server data mode), the retried transaction and commit calls of a server save, a
// connection builder and the list of SQL Server instances. Values always travel as
// bound parameters; the table, key and column names callers pass are plain names,
// checked before they go into a statement.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace zv {

// The result column of the first row selecting `selectList` from `table` where the
// key equals the value; a null value answers one blank at once. No row: the typed
// empty value of the column (one blank, 0, the empty date, false). A failed attempt
// shows a wait window and is tried again, at most setting 1/101 times (0: until the
// user presses Tab); giving up answers one blank.
QVariant getsqlname(const QVariant& value, const QString& table, const QString& keyField, const QString& selectList,
                    const QString& resultColumn);
// Two keys; a numeric first or second value is compared as a number of 14 digits with 4 decimals.
QVariant get2sqlname(const QVariant& value1, const QVariant& value2, const QString& table, const QString& keyField1,
                     const QString& keyField2, const QString& selectList, const QString& resultColumn);
QVariant get3sqlname(const QVariant& value1, const QVariant& value2, const QVariant& value3, const QString& table,
                     const QString& keyField1, const QString& keyField2, const QString& keyField3, const QString& selectList,
                     const QString& resultColumn);

// Runs a statement on the server, its rows into a cursor of the current session when
// a name is given. A failure shows "W通道無法建立,請重新進入" and answers false.
bool sqlrun(const QString& statement, const QString& cursorName = {});
bool sqlrun(const QString& statement, const QVariantList& params, const QString& cursorName = {});

// Transaction mode 1 (automatic) or 2 (manual) of a connection, and its commit: 1 on
// success, else the last result after the attempts of setting 1/81 (0 or blank: 20).
int sqlsettrans(int handle, int mode);
int sqlsetcomi(int handle);

// SQL Server's "host" or "host,port": the host and the port (empty when none is
// named), blanks around each dropped. None when the port named is not a number from
// 1 to 65535: no connection is tried to it.
struct ServerAddress {
    QString host;
    QString port;
};
std::optional<ServerAddress> splitServerAddress(const QString& server);
// The DRIVER, SERVER and PORT (when named) attributes of a connection string to it.
QString sqlServerAttributes(const ServerAddress& address);

// A new connection through the SQL Server driver to a server ("host" or "host,port")
// and database, as the logged-in user; its handle, or -1 (also for a bad port).
int getcnt(const QString& server, const QString& database);

// The SQL Server instances the ODBC driver manager finds by browsing, sorted; one
// empty name when none. Always true.
bool GetSQLServersList(QStringList& names);
// Adds the names of one browse answer ("SERVER:Server={a,b,(local)}...") to the list:
// trimmed, "(local)" as the computer name, each name once whatever its case.
void addBrowsedServers(const QString& answer, const QString& computerName, QStringList& names);

}  // namespace zv
