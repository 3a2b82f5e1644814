#pragma once
// Reads of the order-entry tables kept on the database server: the rows of a local
// table's server twin (its prefixed name, the same columns) over the connection
// `_xconnectionid`, every value bound as a parameter, each value in the type its
// local field declares.
#include "menudata.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace zv::orderentry {

// The server could not answer a read (no connection, or the statement failed).
class ServerReadError : public std::runtime_error {
public:
    explicit ServerReadError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// The rows of the server twin of a local table matching every condition, in `order`
// (empty: as the server gives them), at most `limit` rows (0: all) after the first
// `offset`. A null reads as the empty value of its field. Throws ServerReadError.
QVector<Row> serverRows(const QString& table, const QVector<Match>& where, const QStringList& order = {},
                        int limit = 0, int offset = 0);
// How many rows of the server twin match every condition. Throws ServerReadError.
int serverCount(const QString& table, const QVector<Match>& where);

// Where the order-entry screens read a table: the local table, or in server data mode
// (the screen's `psqlquery`) its server twin. Server reads throw ServerReadError.
struct TableSource {
    db::Database& db;
    bool server = false;

    // Page `page` (1 = first) of `perPage` rows; perPage 0: all rows.
    QVector<Row> rows(const QString& table, const QVector<Match>& where, const QStringList& order = {}, int page = 0,
                      int perPage = 0) const;
    std::optional<Row> first(const QString& table, const QVector<Match>& where) const;
    int count(const QString& table, const QVector<Match>& where) const;
};

// Runs a click's step over the tables; a server that cannot answer ends it with the
// channel message, leaving what the step had done so far.
void endingOnFailedRead(const std::function<void()>& step);

}  // namespace zv::orderentry
