/*
 * Finds document keys on the server and in the local database, loads server views and writes them
 * back. The server's min and max queries go through ask, which reports a broken channel. Saves and
 * deletes go through saveInTransaction, so their statements are committed or rolled back together.
 * View fields pass through held when read and through bound when written. The saves rely on the
 * table and key field that openServerView stores as a cursor's origin.
 */
#include "framework/data/serverdata.h"

#include "services/db/database.h"
#include "services/db/schema.h"
#include "services/decimal.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "services/runtime.h"
#include "services/sqlserver.h"
#include "services/text.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace zv::fw::serverdata {
namespace {

// Table and field names are joined into the SQL text, because a placeholder can stand only for a
// value. A name that is no plain identifier throws before its statement is sent.
QString checked(const QString& name) {
    if (!db::isPlainIdentifier(name)) throw std::logic_error(("server data: not a plain name: " + name).toStdString());
    return name;
}

void channelFailed() {
    msgbox(zhEn(QStringLiteral("W通道無法建立,請重新進入"),
                QStringLiteral("WThe connection can not be established, please re-enter")));
}

int connectionHandle() { return static_cast<int>(env().number("_xconnectionid").toInt64()); }

// The conditions every key query carries: the window's, the data group's and the company's.
QString conditions(const sql::Dialect& dialect, const QString& where, QStringList extra, QVariantList& params) {
    // The brackets keep an OR inside the window's condition from escaping the ANDs added after it.
    // The condition goes first and must hold no placeholder of its own, since params has no value
    // for one.
    if (!where.trimmed().isEmpty()) extra.prepend("(" + where.trimmed() + ")");
    if (env().number("_xdtgmark").toInt64() == 1) extra << dialect.occursIn("dtgno", env().text("_xdtglist"), params);
    if (env().number("_xcpymk").toInt64() == 1) {
        extra << "titleno = ?";
        params << env().text("_xstitleno");
    }
    return extra.isEmpty() ? QString() : " WHERE " + extra.join(" AND ");
}

// Tells two empty outcomes apart: a failed connection or query shows the message and gives an
// answer not reached, while a query that ran but found no key gives one that is reached and has no
// key.
KeyAnswer ask(const sql::StatementBuilder& build) {
    const auto server = currentConnection();
    QSqlQuery q(server ? *server : QSqlDatabase());
    q.setForwardOnly(true);
    if (!server || !sql::prepareServer(q, build) || !q.exec()) {
        channelFailed();
        return {};
    }
    KeyAnswer a{true, {}};
    // min and max return one row even when no record matches, with a null in it, so the value has
    // to be tested as well as the row. A blank key counts as none.
    if (q.next() && !q.value(0).isNull() && !q.value(0).toString().trimmed().isEmpty())
        a.key = text::rtrim(q.value(0).toString());
    return a;
}

}  // namespace

KeyAnswer moveKey(KeyMove move, const QString& table, const QString& keyField, const QString& where, const QString& current) {
    const QString k = checked(keyField);
    const QString t = checked(table);
    return ask([&](const sql::Dialect& dialect, QVariantList& params) {
        QStringList extra;
        if (move == KeyMove::Previous) extra << k + " < ?";
        if (move == KeyMove::Next) extra << k + " > ?";
        // The current key is bound before conditions() adds its values, as its comparison also
        // stands before theirs in the text. Placeholders are matched by position, so both orders
        // must change together.
        if (move == KeyMove::Previous || move == KeyMove::Next) params << current;
        const QString cond = conditions(dialect, where, extra, params);
        // The next key is the smallest of the greater ones, the previous key the greatest of the
        // smaller ones. With keys A01, A02 and A05 and A02 current, Next gives A05 and Previous
        // gives A01.
        const bool smallest = move == KeyMove::First || move == KeyMove::Next;
        return QString("SELECT %1(%2) AS exp FROM %3").arg(smallest ? "min" : "max", k, t) + cond;
    });
}

// Here `where` is added as it stands and must bring its own WHERE, unlike the bare condition
// moveKey takes. The data group and company conditions are not added.
KeyAnswer greatestKey(const QString& table, const QString& keyField, const QString& where) {
    // The condition is a text of the window's design, as the opening query sends it.
    const QString sql = QString("SELECT max(%1) AS exp FROM %2").arg(checked(keyField), checked(table)) +
                        (where.trimmed().isEmpty() ? QString() : " " + where.trimmed());
    return ask([&](const sql::Dialect&, QVariantList&) { return sql; });
}

// Runs `writes` in manual transaction mode and commits only when it returns true. A false result
// or an exception rolls everything back, and the exception then goes on to the caller. The
// connection is set back to automatic mode on each of these ways out.
bool saveInTransaction(const std::function<bool(QSqlDatabase&)>& writes) {
    const int handle = connectionHandle();
    if (sqlsettrans(handle, 2) != 1) return false;
    auto server = connectionOf(handle);
    auto giveUp = [&] {
        if (server) {
            server->rollback();
            // Back to automatic, with nothing left to commit.
            server->transaction();
        }
        sqlsettrans(handle, 1);
    };
    bool ok = false;
    try {
        ok = server && writes(*server);
    } catch (...) {
        giveUp();
        throw;
    }
    if (!ok) {
        giveUp();
        return false;
    }
    // Success needs the commit itself to be confirmed, so false can also mean that all statements
    // ran but the commit did not.
    ok = sqlsetcomi(handle) == 1;
    sqlsettrans(handle, 1);
    return ok;
}

bool deleteDocument(const QString& headerTable, const QStringList& lineTables, const QString& keyField, const QString& key,
                    bool killMark) {
    const QString k = checked(keyField);
    // Marking needs both the caller's killMark and the setting. It changes only the header row;
    // the lines stay stored under the key.
    const bool soft = killMark && sysmark::softDelete() == "1";
    return saveInTransaction([&](QSqlDatabase& db) {
        auto run = [&](const QString& sql, const QVariantList& params) {
            QSqlQuery q(db);
            return sql::prepareServer(q, sql, params) && q.exec();
        };
        if (soft)
            return run("UPDATE " + checked(headerTable) + " SET delmark = 1, deldate = ? WHERE " + k + " = ?",
                       {env().date("_xtoday"), key});
        // Lines go before their header, and the first refused statement ends the work with false,
        // which makes saveInTransaction restore the lines already deleted. A key that matches no
        // row is no failure.
        for (const QString& t : lineTables)
            if (!run("DELETE FROM " + checked(t) + " WHERE " + k + " = ?", {key})) return false;
        return run("DELETE FROM " + checked(headerTable) + " WHERE " + k + " = ?", {key});
    });
}

// Gives nullopt when the server could not be asked, without showing a message, so the caller must
// tell that from false. `where` follows an existing condition and therefore has to begin with AND.
std::optional<bool> serverHasKey(const QString& table, const QString& keyField, const QString& value, const QString& where) {
    const QString k = checked(keyField);
    const auto server = currentConnection();
    QSqlQuery q(server ? *server : QSqlDatabase());
    q.setForwardOnly(true);
    const QString sql = "SELECT " + k + " FROM " + checked(table) + " WHERE " + k + " = ?" +
                        (where.trimmed().isEmpty() ? QString() : " " + where.trimmed());
    if (!server || !sql::prepareServer(q, sql, {value}) || !q.exec()) return std::nullopt;
    std::optional<QString> last;
    while (q.next()) last = q.value(0).toString();
    return last && !last->trimmed().isEmpty();
}

// An empty string means that the table was reached but holds no key; nullopt means that it was not
// reached.
std::optional<QString> serverExtremeKey(const QString& table, const QString& keyField, bool largest) {
    const QString sql = QString("SELECT %1(%2) AS exp1 FROM %3").arg(largest ? "max" : "min", checked(keyField), checked(table));
    const KeyAnswer a = ask([&](const sql::Dialect&, QVariantList&) { return sql; });
    if (!a.reached) return std::nullopt;
    return a.key.value_or(QString());
}

// ---------------------------------------------------------------- server views

namespace {

// A value as it goes to a server column of the field: texts without the blanks that
// pad them, numbers in their exact text, the empty date as null, logicals as 1 or 0.
QVariant bound(const db::FieldDef& f, const QVariant& v) {
    switch (f.type) {
    case db::FieldType::Char:
    case db::FieldType::Memo: return QString(text::rtrim(v.toString()));
    case db::FieldType::Numeric:
        // Decimals travel as text, so no digit is lost through a double. A blank text becomes 0,
        // which the server can take as a number.
        return v.metaType() == QMetaType::fromType<Decimal>() ? QVariant(v.value<Decimal>().toString())
                                                              : QVariant(v.toString().trimmed().isEmpty() ? "0" : v.toString());
    case db::FieldType::Integer: return v.toLongLong();
    case db::FieldType::Logical: return v.toBool() ? 1 : 0;
    // The null keeps its date type, so the driver still knows what kind of value it binds.
    case db::FieldType::Date: return v.toDate().isValid() ? QVariant(v.toDate()) : QVariant(QMetaType::fromType<QDate>());
    }
    return v;
}

// A server value as the field holds it; a null is the field's empty value.
QVariant held(const db::FieldDef& f, const QVariant& v) {
    if (v.isNull()) return f.emptyValue();
    switch (f.type) {
    case db::FieldType::Numeric:
    case db::FieldType::Integer:
        // Text that does not parse as a number becomes 0 instead of failing the load.
        return f.normalize(QVariant::fromValue(Decimal::parse(v.toString().trimmed()).value_or(Decimal(0))));
    case db::FieldType::Logical: return v.toString().trimmed() == "1" || v.toBool();
    case db::FieldType::Date: return v.toDate();
    default: return text::rtrim(v.toString());
    }
}

// A condition that the stored value of the field is still `v`, a null counting as
// the empty value.
QString stillHolds(const db::FieldDef& f, const QVariant& v, QVariantList& params) {
    // Adds at most one value to params, in step with the placeholder returned. COALESCE is needed
    // because held shows a stored null as the empty value: an untouched null number reads as 0 and
    // must still match 0.
    switch (f.type) {
    case db::FieldType::Char:
    case db::FieldType::Memo: params << bound(f, v); return "COALESCE(" + f.name + ", '') = ?";
    case db::FieldType::Date:
        // A comparison with null is never true in SQL, so an empty date needs IS NULL and binds
        // nothing.
        if (!v.toDate().isValid()) return f.name + " IS NULL";
        params << bound(f, v);
        return f.name + " = ?";
    default: params << bound(f, v); return "COALESCE(" + f.name + ", 0) = ?";
    }
}

struct Writer {
    QSqlDatabase& db;
    bool run(const sql::StatementBuilder& build, int* affected = nullptr) {
        QSqlQuery q(db);
        if (!sql::prepareServer(q, build) || !q.exec()) return false;
        if (affected) *affected = q.numRowsAffected();
        return true;
    }
    bool run(const QString& sql, const QVariantList& params, int* affected = nullptr) {
        return run(
            [&](const sql::Dialect&, QVariantList& p) {
                p = params;
                return sql;
            },
            affected);
    }
    bool insert(const QString& table, const db::Cursor& c) {
        QStringList names, marks;
        QVariantList params;
        for (const db::FieldDef& f : c.fields()) {
            names << checked(f.name);
            marks << "?";
            params << bound(f, c.value(f.name));
        }
        return run("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", params);
    }
    // The current row of a header: added, or its changed fields set in the one row
    // of its key (a row changed elsewhere since it was read fails unless overwritten).
    bool header(db::Cursor& c, bool overwrite) {
        // The cursor must have an origin; it is dereferenced without a test.
        const db::Cursor::Origin& o = *c.origin();
        if (c.eof() || c.state() == db::RowState::Clean) return true;
        const QString table = checked(o.table);
        if (c.state() == db::RowState::New) return insert(table, c);
        const QVector<int> changed = c.changedFields();
        if (changed.isEmpty()) return true;
        QStringList sets, where;
        // Two lists are kept because the placeholders of SET come before those of WHERE. For
        // changed fields a and b the values run: new a, new b, stored key, old a, old b. With
        // overwrite the old values are left out.
        QVariantList params, tail;
        for (int i : changed) {
            const db::FieldDef& f = c.fields()[i];
            sets << checked(f.name) + " = ?";
            params << bound(f, c.value(i));
            if (!overwrite) where << stillHolds(f, c.originalValue(f.name), tail);
        }
        const db::FieldDef& k = c.field(o.keyField);
        where.prepend(checked(k.name) + " = ?");
        // The key is the one originally read, so a header whose key was edited still finds its
        // stored row.
        params << bound(k, c.originalValue(k.name)) << tail;
        // An UPDATE that matches no row still executes without error. Only the count shows that
        // the row was changed or removed elsewhere, so anything but exactly one row is a failure.
        int affected = -1;
        return run("UPDATE " + table + " SET " + sets.join(", ") + " WHERE " + where.join(" AND "), params, &affected) &&
               affected == 1;
    }
    // The lines of a document: what is stored under its keys is replaced by the rows held.
    bool lines(db::Cursor& c, const QVariantList& keys) {
        // Unchanged lines are left alone on the server; a single change rewrites the whole set.
        if (!c.hasChanges()) return true;
        const db::Cursor::Origin& o = *c.origin();
        const QString table = checked(o.table);
        const db::FieldDef& k = c.field(o.keyField);
        for (const QVariant& key : keys)
            if (!run("DELETE FROM " + table + " WHERE " + checked(k.name) + " = ?", {bound(k, key)})) return false;
        // The walk moves the cursor, so its row is remembered and made current again, also after a
        // failed insert.
        const int recno = c.recno();
        bool ok = true;
        for (c.goTop(); ok && !c.eof(); c.skip()) ok = insert(table, c);
        c.go(recno);
        return ok;
    }
};

}  // namespace

db::Cursor& openServerView(db::DataSession& session, const QString& alias, const QString& table, const QString& keyField,
                           QVector<db::FieldDef> fields, const QString& headerAlias) {
    auto c = std::make_unique<db::Cursor>(alias, fields);
    const QString t = checked(table), k = checked(keyField);
    QStringList names;
    for (const db::FieldDef& f : fields) names << checked(f.name);
    db::DataSession* s = &session;
    // The loader holds a pointer to the session and looks the header up by alias at each run, so
    // it follows the header's current row. The session must outlive the cursor.
    c->setOrigin({t, k}, [s, t, k, names, headerAlias](db::Cursor& cursor) {
        QVariant key = cursor.parameter();
        if (!headerAlias.isEmpty()) {
            const db::Cursor* h = s->cursor(headerAlias);
            // Without a header row the key is invalid and is bound as the field's empty value, so
            // the view does not load the whole table. Only a view with neither header nor
            // parameter reads every row.
            key = h && !h->eof() && h->fieldIndex(k) >= 0 ? h->value(k) : QVariant();
        }
        const db::FieldDef& kf = cursor.field(k);
        const auto server = currentConnection();
        QSqlQuery q(server ? *server : QSqlDatabase());
        q.setForwardOnly(true);
        // High precision makes the driver hand numbers over as text, which held parses into a
        // Decimal without rounding through a double.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        const bool every = headerAlias.isEmpty() && !key.isValid();
        const QString sql = "SELECT " + names.join(", ") + " FROM " + t + (every ? " ORDER BY " + k : " WHERE " + k + " = ?");
        if (!server || !sql::prepareServer(q, sql, every ? QVariantList{} : QVariantList{bound(kf, key)}) || !q.exec()) {
            channelFailed();
            throw ChannelError("server view " + t.toStdString() + ": " + q.lastError().text().toStdString());
        }
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> row;
            // The SELECT names its columns in the order of the cursor's fields, so column i
            // belongs to field i.
            for (int i = 0; i < names.size(); ++i) row << held(cursor.fields()[i], q.value(i));
            rows << row;
        }
        for (QVector<QVariant>& row : rows) cursor.appendStored(std::move(row));
    });
    db::Cursor& added = session.add(std::move(c));
    return added;
}

bool saveRows(db::Cursor& cursor) {
    const db::Cursor::Origin* o = cursor.origin();
    if (!o) throw std::logic_error(("server data: " + cursor.alias() + " is no server view").toStdString());
    const QString table = checked(o->table);
    // The key field must be among the cursor's fields, since k indexes both the field list and the
    // original values below.
    const int k = cursor.fieldIndex(o->keyField);
    const QVector<db::FieldDef>& fields = cursor.fields();
    return saveInTransaction([&](QSqlDatabase& db) {
        Writer w{db};
        for (const db::Cursor::Change& c : cursor.changes()) {
            QStringList names, marks;
            QVariantList params;
            if (c.state == db::RowState::Deleted) {
                if (!w.run("DELETE FROM " + table + " WHERE " + fields[k].name + " = ?", {bound(fields[k], c.original[k])}))
                    return false;
                continue;
            }
            for (int i = 0; i < fields.size(); ++i) {
                // A changed row sends only the fields that differ; a new row sends them all.
                if (c.state == db::RowState::Changed && fields[i].equal(c.values[i], c.original[i])) continue;
                names << checked(fields[i].name);
                marks << "?";
                params << bound(fields[i], c.values[i]);
            }
            if (c.state == db::RowState::New) {
                if (!w.run("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", params))
                    return false;
                continue;
            }
            // The stored key is bound last, for the WHERE, so an edited key is written by SET
            // while the row is found by its old value.
            params << bound(fields[k], c.original[k]);
            // The join puts the placeholder between names and the tail adds the last one: a and b
            // give "a = ?, b = ?".
            if (!w.run("UPDATE " + table + " SET " + names.join(" = ?, ") + " = ? WHERE " + fields[k].name + " = ?", params))
                return false;
        }
        return true;
    });
}

SaveAnswer saveDocument(db::Cursor& header, const std::array<db::Cursor*, 10>& lines, bool overwriteHeader) {
    SaveAnswer a;
    bool wrote = false;
    const bool stored = saveInTransaction([&](QSqlDatabase& db) {
        wrote = true;
        Writer w{db};
        // Every cursor is tried: a statement the server refuses fails alone (the
        // driver or the server undoes just that statement), so the code tells each
        // cursor's own result, and any failure rolls the whole back.
        auto attempt = [&](int slot, const std::function<bool()>& write) {
            // Slot 0 is the header and slot i + 1 is lines[i], so a refusal of lines[2] sets
            // code[3] to '0'.
            if (!write()) a.code[slot] = '0';
        };
        attempt(0, [&] { return w.header(header, overwriteHeader); });
        QVariantList keys;
        if (!header.eof()) {
            const QString k = header.origin()->keyField;
            keys << header.value(k);
            // When the key was edited, the lines are still stored under the old one. Changing A01
            // to A02 gives both keys, so the old lines are deleted too. Trailing blanks do not
            // count as a change.
            if (header.state() != db::RowState::New &&
                text::rtrim(header.originalValue(k).toString()) != text::rtrim(header.text(k)))
                keys << header.originalValue(k);
        }
        for (int i = 0; i < int(lines.size()); ++i)
            if (lines[i] && lines[i]->origin()) attempt(i + 1, [&] { return w.lines(*lines[i], keys); });
        return !a.code.contains('0');
    });
    a.ok = stored;
    // A save that failed with no slot at '0' was stopped by the connection or the commit, not by a
    // cursor, and counts as not reached.
    a.reached = wrote && (stored || a.code.contains('0'));
    return a;
}

// ---------------------------------------------------------------- local key queries

namespace {

// Runs a one-value query on the local database, with %T standing for the table's qualified name
// from the catalog. An unknown table or a database that is not open throws; no key, or a blank
// one, gives nullopt.
std::optional<QString> localKey(const QString& table, const QString& sqlOf, QVariantList params) {
    const db::TableDef* t = db::Catalog::global().table(table);
    db::Database* local = Runtime::instance().database();
    if (!t || !local) throw std::logic_error(("server data: no local table " + table).toStdString());
    QString sql = sqlOf;
    sql.replace("%T", t->qualifiedName());
    db::Statement st = local->prepare(sql);
    st.bindAll(params);
    std::optional<QString> key;
    if (st.step() && !text::rtrim(st.columnText(0)).isEmpty()) key = st.columnText(0);
    return key;
}

// The data group's condition over a local table: the same rule as on the server.
QString localGroup(QVariantList& params) {
    if (env().number("_xdtgmark").toInt64() != 1) return {};
    params << env().text("_xdtglist");
    // The blank test is needed because instr finds an empty text in any list. With the list
    // "A1,B2", a row of group "B2 " is trimmed, found at position 4 and kept.
    return "(rtrim(dtgno) <> '' AND instr(?, rtrim(dtgno)) > 0)";
}

}  // namespace

std::optional<QString> greatestLocalKey(const QString& table, const QString& keyField) {
    QVariantList params;
    const QString group = localGroup(params);
    return localKey(table, "SELECT max(" + checked(keyField) + ") FROM %T" + (group.isEmpty() ? QString() : " WHERE " + group),
                    params);
}

std::optional<QString> moveLocalKey(KeyMove move, const QString& table, const QString& keyField, const QString& where,
                                    const QString& current) {
    const QString k = checked(keyField);
    QStringList extra;
    QVariantList params;
    if (!where.trimmed().isEmpty()) extra << "(" + where.trimmed() + ")";
    // The key's value is added before localGroup adds its own, matching the order of the
    // conditions in the text.
    if (move == KeyMove::Previous || move == KeyMove::Next) {
        extra << k + (move == KeyMove::Previous ? " < ?" : " > ?");
        params << text::rtrim(current);
    }
    if (const QString group = localGroup(params); !group.isEmpty()) extra << group;
    const bool smallest = move == KeyMove::First || move == KeyMove::Next;
    return localKey(table,
                    QString("SELECT %1(%2) FROM %T").arg(smallest ? "min" : "max", k) +
                        (extra.isEmpty() ? QString() : " WHERE " + extra.join(" AND ")),
                    params);
}

}  // namespace zv::fw::serverdata
