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

// The server did not take a write (a statement or the transaction failed); the clerk
// has been told why.
class ServerWriteError : public std::runtime_error {
public:
    explicit ServerWriteError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// The rows of the server twin of a local table matching every condition, in `order`
// (empty: as the server gives them), at most `limit` rows (0: all) after the first
// `offset`. A null reads as the empty value of its field. Throws ServerReadError.
QVector<Row> serverRows(const QString& table, const QVector<Match>& where, const QStringList& order = {}, int limit = 0,
                        int offset = 0);
// How many rows of the server twin match every condition. Throws ServerReadError.
int serverCount(const QString& table, const QVector<Match>& where);

// Where the order-entry screens read and write a table: the local table, or in server
// data mode (the screen's `psqlquery`) its server twin. Server reads throw
// ServerReadError; server writes go through sqlrun, which tells the clerk when one
// fails, and then throw ServerWriteError.
struct TableSource {
    db::Database& db;
    bool server = false;

    // Page `page` (1 = first) of `perPage` rows; perPage 0: all rows. The local
    // tables give only the fields `fields` names when it names any.
    QVector<Row> rows(const QString& table, const QVector<Match>& where, const QStringList& order = {}, int page = 0,
                      int perPage = 0, const QStringList& fields = {}) const;
    std::optional<Row> first(const QString& table, const QVector<Match>& where) const;
    int count(const QString& table, const QVector<Match>& where) const;

    // Sets fields of every row matching the conditions.
    void update(const QString& table, const Row& values, const QVector<Match>& where) const;
    // Appends a row of these field values (the others empty).
    void insert(const QString& table, const Row& values) const;
    void remove(const QString& table, const QVector<Match>& where) const;
    // Inside `atomically`: holds the rows matching the conditions for this transaction,
    // so that what it reads of them stays true until it ends (another station's write
    // to them waits). Locally the transaction holds every table already.
    void holdRows(const QString& table, const QVector<Match>& where) const;
    // Runs `body` as one transaction of the source: under the local write lock, or as
    // one manual transaction of the server connection, where its reads see its writes.
    // Stored when the body answers true, rolled back when it answers false or throws.
    // Answers the body's verdict; throws ServerWriteError when the server or the
    // local databases did not store what the body wrote (nothing of it stays; the
    // clerk has been told why).
    bool atomically(const std::function<bool()>& body) const;
};

// Runs a click's step over the tables; a server that cannot answer ends it with the
// channel message, leaving what the step had done so far, and a write the server did
// not take (the clerk told already) ends it too.
void endingOnFailedRead(const std::function<void()>& step);

}  // namespace zv::orderentry
