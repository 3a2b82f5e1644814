#pragma once
// The server data mode of the document windows: the key queries of the record
// navigator, the greatest key a window opens on and goes back to, the delete of a
// document and the transaction of a save, all over the connection `_xconnectionid`.
// Tables, key fields and the window's condition come from the window's design and
// are checked as plain names; every value travels as a bound parameter.
#include "services/db/cursor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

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
KeyAnswer moveKey(KeyMove move, const QString& table, const QString& keyField, const QString& where, const QString& current = {});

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
bool deleteDocument(const QString& headerTable, const QStringList& lineTables, const QString& keyField, const QString& key,
                    bool killMark);

// Whether the server table holds a row whose `keyField` equals `value`, under the
// condition `where` (a text of the window's design, appended as it stands: "AND
// ..."); a last row with a blank key counts as none. None when the server could not
// be asked; the caller tells the clerk.
std::optional<bool> serverHasKey(const QString& table, const QString& keyField, const QString& value, const QString& where);

// The first value of a range box from the server: the smallest (`largest` false) or
// largest key of the table, "" when it has none; none when the server refused (and
// "W通道無法建立,請重新進入" was shown).
std::optional<QString> serverExtremeKey(const QString& table, const QString& keyField, bool largest);

// The server could not be read (no connection, or it refused the statement); the
// clerk has been told "W通道無法建立,請重新進入".
class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens in the session, under `alias`, a cursor of these fields over the rows of the
// server table `table` whose `keyField` equals the cursor's parameter or, with a
// `headerAlias`, the key of that cursor's current row (the lines of the document it
// shows); without either, every row of the table in key order (a list edited
// whole). Every requery reads them again; one that cannot reach the server throws
// ChannelError and leaves the rows as they were.
db::Cursor& openServerView(db::DataSession& session, const QString& alias, const QString& table, const QString& keyField,
                           QVector<db::FieldDef> fields, const QString& headerAlias = {});

// The result of a save on the server: `code` holds one character per cursor, as the
// local save's (header first, then the ten detail slots; "1" stored or not named, "0"
// refused); `reached` false when the transaction could not begin or commit (its own
// message has been shown).
struct SaveAnswer {
    bool ok = false;
    bool reached = true;
    QString code = QString(11, '1');
};

// Writes back to their server tables, in one manual transaction, what the header's
// current row and each detail cursor changed (cursors opened by openServerView). The
// lines overwrite what is stored for the document; the header overwrites a row
// changed elsewhere only with `overwriteHeader`, else such a change fails it. Every
// cursor is tried, so the code tells each one's own result; any failure stores
// nothing. The cursors keep what was typed either way.
SaveAnswer saveDocument(db::Cursor& header, const std::array<db::Cursor*, 10>& lines, bool overwriteHeader);

// Writes back to its server table, in one manual transaction, every row of a server
// view (openServerView) that was added, changed or deleted, each found by the value
// its key was read with; rows changed elsewhere meanwhile are overwritten. False,
// nothing stored, when the server refused any of them; the cursor keeps its rows.
bool saveRows(db::Cursor& cursor);

// The greatest key of a local table (the local key-query mode), under the data group
// of the user when _xdtgmark is 1; none when the table has no key.
std::optional<QString> greatestLocalKey(const QString& table, const QString& keyField);
// A move of the navigator over a local table, under the window's condition (a text
// of its design) and the data group of the user when _xdtgmark is 1.
std::optional<QString> moveLocalKey(KeyMove move, const QString& table, const QString& keyField, const QString& where,
                                    const QString& current = {});

}  // namespace zv::fw::serverdata
