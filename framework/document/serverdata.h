#pragma once
// The server data mode of the document windows: the key queries of the record
// navigator, the greatest key a window opens on and goes back to, the delete of a
// document and the transaction of a save, all over the connection `_xconnectionid`.
// Tables, key fields and the window's condition come from the window's design and
// are checked as plain names; every value travels as a bound parameter.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zv::fw::serverdata {

enum class KeyMove { First, Last, Previous, Next };

struct KeyAnswer {
    bool reached = false;        // false: the query failed, and "W通道無法建立,請重新進入" was shown
    std::optional<QString> key;  // none: no key found (an empty key counts as none)
};

// Where a move of the navigator goes: the smallest or largest key, the largest one
// below `current` or the smallest one above it, among the rows that meet the
// window's condition `where` (a text of its design, "" for none), the data group
// of the user when _xdtgmark is 1 and the company when _xcpymk is 1.
KeyAnswer moveKey(KeyMove move, const QString& table, const QString& keyField, const QString& where,
                  const QString& current = {});

// "select max(key) as exp from table [where]": the key a window opens on and
// returns to after a failed save, a delete or an undone addition.
KeyAnswer greatestKey(const QString& table, const QString& keyField, const QString& where);

// The writes of a save in one manual transaction of the connection (switched with
// the retries of sqlsettrans, committed through sqlsetcomi); a write that answers
// false, or throws, rolls everything back (the exception goes on to the caller). The
// connection is automatic again afterwards. False when nothing was stored.
bool saveInTransaction(const std::function<bool(QSqlDatabase&)>& writes);

// Deletes the document of `key` in one transaction: with 1/76 "1" and `killMark`
// the header row is only marked (delmark 1, deldate the working date) and its lines
// stay; else the header and its lines are removed. False, rolled back, when the
// server refused.
bool deleteDocument(const QString& headerTable, const QStringList& lineTables, const QString& keyField,
                    const QString& key, bool killMark);

}  // namespace zv::fw::serverdata
