/*
 * Reads and writes order-entry tables either in the local database or in their server twins, as
 * the `server` flag of a TableSource decides. Server reads go through serverQuery and come back as
 * rows typed by the table's declaration; server writes turn their values into bound parameters and
 * go through serverWrite. Failures on the server side travel as ServerReadError or
 * ServerWriteError, so a step that uses several calls can run inside endingOnFailedRead and stop
 * at the first one. Steps that must be stored together go through atomically.
 */
#include "serverdata.h"

#include "framework/data/serverdata.h"
#include "services/db/rows.h"
#include "schema/ts/ts.h"
#include "services/sqlserver.h"
#include "services/db/schema.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zv::orderentry {

namespace {

// Brings a server value to the type its field is declared with, whatever type the driver gave.
// Numbers, integers and logicals all become Decimal: null and unreadable text give 0, a true bit
// gives 1. A null date becomes an invalid QDate. Texts lose their trailing blanks but keep leading
// ones, so "ab  " reads as "ab".
QVariant typed(const QVariant& v, const db::FieldDef& f) {
    const bool null = v.isNull();
    switch (f.type) {
    case db::FieldType::Numeric:
    case db::FieldType::Integer:
    case db::FieldType::Logical:
        if (null) return QVariant::fromValue(Decimal());
        if (v.typeId() == QMetaType::Bool) return QVariant::fromValue(Decimal(v.toBool() ? 1 : 0));
        return QVariant::fromValue(Decimal::parse(v.toString().trimmed()).value_or(Decimal()));
    case db::FieldType::Date: return null ? QVariant(QDate()) : QVariant(v.toDate());
    default: {
        QString s = null ? QString() : v.toString();
        while (s.endsWith(' ')) s.chop(1);
        return s;
    }
    }
}

}  // namespace

namespace {

// A value as it goes to the server: texts without the blanks that pad them (and never
// null), numbers in their exact decimal text.
QVariant serverValue(const db::FieldDef& f, const QVariant& v) {
    // The trim works on both ends, unlike the one in typed. A null QString would be bound as SQL
    // NULL, hence the explicit empty text.
    if (f.type == db::FieldType::Char || f.type == db::FieldType::Memo) {
        const QString s = v.toString().trimmed();
        return s.isNull() ? QString("") : s;
    }
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
    return v;
}

// Used by the writes, where an undeclared table is a SchemaError. That is not one of the two
// errors endingOnFailedRead names, while serverQuery reports the same case as a ServerReadError.
const db::TableDef& declared(const QString& table) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw db::SchemaError("no declaration of table " + table);
    return *t;
}

// The server twin's name; a table kept only locally has none.
QString serverName(const QString& table) {
    const QString server = schema::serverTableName(table);
    if (server.isEmpty()) throw db::SchemaError("no server table for " + table);
    return server;
}

// A prepared read of the server twin of `table`: `what` over the rows matching every
// condition, then the dialect's tail (order, row count), each value bound. Throws
// ServerReadError.
QSqlQuery serverQuery(const db::TableDef*& t, const QString& table, const QString& what, const QVector<Match>& where,
                      const QStringList& order = {}, int limit = 0, int offset = 0) {
    // `t` is handed back to the caller and is also what the lambda below looks up fields in, so it
    // is set before anything else.
    t = db::Catalog::global().table(table);
    const QString server = schema::serverTableName(table);
    if (!t || server.isEmpty()) throw ServerReadError("no server table for " + table);
    const std::optional<QSqlDatabase> connection = currentConnection();
    if (!connection) throw ServerReadError("no server connection");
    QSqlQuery q(*connection);
    // The rows are walked once with next(), so the driver need not keep those already passed.
    q.setForwardOnly(true);
    const bool prepared = sql::prepareServer(q, [&](const sql::Dialect& dialect, QVariantList& params) {
        // The placeholders are positional: the values of the conditions go in first, in the order
        // of `where`, and page() adds its own after them because its text comes last.
        for (const Match& m : where) params << serverValue(t->field(m.field), m.value);
        return "SELECT " + what + " FROM " + server + whereClause(*t, where) + dialect.page(order, limit, offset, params);
    });
    if (!prepared) throw ServerReadError(q.lastError().text());
    if (!q.exec()) throw ServerReadError(q.lastError().text());
    return q;
}

}  // namespace

// serverQuery throws on failure, so a 0 from here is not a failed read.
int serverCount(const QString& table, const QVector<Match>& where) {
    const db::TableDef* t = nullptr;
    QSqlQuery q = serverQuery(t, table, "COUNT(*)", where);
    return q.next() ? q.value(0).toInt() : 0;
}

QVector<Row> serverRows(const QString& table, const QVector<Match>& where, const QStringList& order, int limit, int offset) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw ServerReadError("no server table for " + table);
    QStringList sort;
    // Sort names are taken from the declaration and not from the caller's spelling, as they become
    // part of the SQL text.
    for (const QString& f : order) sort << t->field(f).name;
    QSqlQuery q = serverQuery(t, table, "*", where, sort, limit, offset);
    QVector<Row> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Row r;
        // The declaration decides what a row holds: a declared field the server does not return
        // gets the empty value of its type, and a server column that is not declared is dropped.
        for (const db::FieldDef& f : t->fields) {
            const int i = rec.indexOf(f.name);
            r.insert(f.name, typed(i < 0 ? QVariant() : rec.value(i), f));
        }
        rows << r;
    }
    return rows;
}

QVector<Row> TableSource::rows(const QString& table, const QVector<Match>& where, const QStringList& order, int page, int perPage,
                               const QStringList& fields) const {
    // `fields` narrows only the local read; the server read selects every column, so a caller must
    // not count on the others being absent.
    if (!server) return readRows(db, table, where, order, page, perPage, fields);
    // Pages count from 1 and become an offset: page 3 with 20 a page skips 40 rows. A page of 0 or
    // less reads as the first.
    return serverRows(table, where, order, perPage, perPage > 0 ? qMax(0, page - 1) * perPage : 0);
}

int TableSource::count(const QString& table, const QVector<Match>& where) const {
    return server ? serverCount(table, where) : countRows(db, table, where);
}

namespace {

// A write to the server twin through sqlrun, which tells the clerk when it fails.
void serverWrite(const QString& sql, const QVariantList& params) {
    if (!sqlrun(sql, params)) throw ServerWriteError("the server refused: " + sql);
}

// The values for the placeholders of whereClause, in the order of `where`. A local value is
// normalized and put into storage form just as update does for the values it sets, so that both
// sides of a comparison have the same form.
QVariantList whereValues(const db::TableDef& t, const QVector<Match>& where, bool server) {
    QVariantList out;
    for (const Match& m : where) {
        const db::FieldDef& f = t.field(m.field);
        out << (server ? serverValue(f, m.value) : f.toStorage(f.normalize(m.value)));
    }
    return out;
}

}  // namespace

// `values` must hold at least one field, as an empty SET list is not valid SQL.
void TableSource::update(const QString& table, const Row& values, const QVector<Match>& where) const {
    const db::TableDef& t = declared(table);
    QStringList sets;
    QVariantList params;
    // One loop fills names and values together, which keeps each "?" beside its own value.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const db::FieldDef& f = t.field(it.key());
        sets << f.name + " = ?";
        params << (server ? serverValue(f, it.value()) : f.toStorage(f.normalize(it.value())));
    }
    // The condition values follow the set values, as WHERE follows SET: setting one field to 3
    // where a key is 7 binds 3, then 7.
    params << whereValues(t, where, server);
    const QString tail = " SET " + sets.join(", ") + whereClause(t, where);
    if (server) serverWrite("UPDATE " + serverName(table) + tail, params);
    else db.exec("UPDATE " + t.qualifiedName() + tail, params);
}

void TableSource::insert(const QString& table, const Row& values) const {
    const db::TableDef& t = declared(table);
    // The local append gets the names and values as two lists, which match by position because
    // both come from the same Row.
    if (!server) {
        db::appendRow(db, t, values.keys(), values.values());
        return;
    }
    QStringList names, marks;
    QVariantList params;
    // Only the fields in `values` are named, so the server fills in the rest by its own column
    // defaults.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const db::FieldDef& f = t.field(it.key());
        names << f.name;
        marks << "?";
        params << serverValue(f, it.value());
    }
    serverWrite("INSERT INTO " + serverName(table) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", params);
}

void TableSource::remove(const QString& table, const QVector<Match>& where) const {
    const db::TableDef& t = declared(table);
    const QVariantList params = whereValues(t, where, server);
    if (server) serverWrite("DELETE FROM " + serverName(table) + whereClause(t, where), params);
    else db.exec("DELETE FROM " + t.qualifiedName() + whereClause(t, where), params);
}

void TableSource::holdRows(const QString& table, const QVector<Match>& where) const {
    // Local tables are not held. Without a condition nothing is done either, so the call cannot
    // lock a whole table.
    if (!server || where.isEmpty()) return;
    // A write that changes nothing takes the rows' write locks on any server.
    const db::TableDef& t = declared(table);
    // The field of the first condition is set to itself, which leaves its value as it was. Locks
    // end with their transaction, so this belongs inside the body of atomically.
    const QString f = t.field(where.first().field).name;
    serverWrite("UPDATE " + serverName(table) + " SET " + f + " = " + f + whereClause(t, where), whereValues(t, where, true));
}

// Runs `body` as one transaction, with three results: true when it was stored, false when the body
// itself declined and nothing is kept, and a ServerWriteError when storing failed. The error is
// the same for local tables, so callers handle both sources alike.
bool TableSource::atomically(const std::function<bool()>& body) const {
    if (!server) {
        // A body answering false is refused with nothing to say; a failure is told
        // as a save's, and ends the step as a write the server did not take does.
        const db::SaveOutcome r = db::runWrite(db, QStringLiteral("tables"), [&] {
            if (!body()) throw db::SaveRefusal({});
        });
        if (r.refused) return false;
        if (!reportSave(QStringLiteral("點餐"), r)) throw ServerWriteError("the databases did not store the transaction");
        return true;
    }
    // saveInTransaction gives one bool for several cases, and these two tell them apart: `ran`
    // still false means the transaction never began, `verdict` true without `stored` means the
    // commit failed, and `verdict` false is the body's own refusal.
    bool ran = false, verdict = false;
    const bool stored = fw::serverdata::saveInTransaction([&](QSqlDatabase&) {
        ran = true;
        verdict = body();
        return verdict;
    });
    // The transaction could not begin or commit: its own message has been shown.
    if (!ran || (verdict && !stored)) throw ServerWriteError("the server did not store the transaction");
    return verdict;
}

// A failed call ends the rest of `step` but not the program, and the caller gets no result to tell
// it so; work that depends on success belongs inside `step`. A read error has not been shown yet
// and gets one message here, whatever its cause. Other exceptions pass through.
void endingOnFailedRead(const std::function<void()>& step) {
    try {
        step();
    } catch (const ServerReadError&) {
        msgbox(QStringLiteral("S 無法建立通道,請重新進入系統"));
    } catch (const ServerWriteError&) {
        // sqlrun or the transaction's calls have said why.
    }
}

// Both sources are asked for one row and no order, so with several matches it is open which one
// comes back; `where` should name a single row. No match gives nullopt, while a failed server read
// throws.
std::optional<Row> TableSource::first(const QString& table, const QVector<Match>& where) const {
    const QVector<Row> found = server ? serverRows(table, where, {}, 1) : readRows(db, table, where, {}, 1, 1);
    if (found.isEmpty()) return std::nullopt;
    return found[0];
}

}  // namespace zv::orderentry
