#include "serverdata.h"

#include "schema/ts/ts.h"
#include "services/db/schema.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/sqlconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zv::orderentry {

namespace {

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

// A prepared read of the server twin of `table`: `what` over the rows matching every
// condition, then `tail` (order, row count), each value bound. Throws ServerReadError.
QSqlQuery serverQuery(const db::TableDef*& t, const QString& table, const QString& what,
                      const QVector<Match>& where, const QString& tail, const QVariantList& tailValues) {
    t = db::Catalog::global().table(table);
    const QString server = schema::serverTableName(table);
    if (!t || server.isEmpty()) throw ServerReadError("no server table for " + table);
    const std::optional<QSqlDatabase> connection = currentConnection();
    if (!connection) throw ServerReadError("no server connection");
    QStringList conditions;
    for (const Match& m : where) conditions << t->field(m.field).name + " = ?";
    QString sql = "SELECT " + what + " FROM " + server;
    if (!conditions.isEmpty()) sql += " WHERE " + conditions.join(" AND ");
    sql += tail;
    QSqlQuery q(*connection);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ServerReadError(q.lastError().text());
    for (const Match& m : where) {
        const db::FieldDef& f = t->field(m.field);
        // Keys go to the server without the blanks that pad them.
        if (f.type == db::FieldType::Char) q.addBindValue(m.value.toString().trimmed());
        else if (m.value.userType() == qMetaTypeId<Decimal>()) q.addBindValue(m.value.value<Decimal>().toString());
        else q.addBindValue(m.value);
    }
    for (const QVariant& v : tailValues) q.addBindValue(v);
    if (!q.exec()) throw ServerReadError(q.lastError().text());
    return q;
}

}  // namespace

int serverCount(const QString& table, const QVector<Match>& where) {
    const db::TableDef* t = nullptr;
    QSqlQuery q = serverQuery(t, table, "COUNT(*)", where, {}, {});
    return q.next() ? q.value(0).toInt() : 0;
}

QVector<Row> serverRows(const QString& table, const QVector<Match>& where, const QStringList& order, int limit,
                        int offset) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw ServerReadError("no server table for " + table);
    QStringList sort;
    for (const QString& f : order) sort << t->field(f).name;
    QString tail = sort.isEmpty() ? QString() : " ORDER BY " + sort.join(", ");
    QVariantList counts;
    if (limit > 0) {
        tail += " LIMIT ? OFFSET ?";
        counts << limit << qMax(0, offset);
    }
    QSqlQuery q = serverQuery(t, table, "*", where, tail, counts);
    QVector<Row> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Row r;
        for (const db::FieldDef& f : t->fields) {
            const int i = rec.indexOf(f.name);
            r.insert(f.name, typed(i < 0 ? QVariant() : rec.value(i), f));
        }
        rows << r;
    }
    return rows;
}

QVector<Row> TableSource::rows(const QString& table, const QVector<Match>& where, const QStringList& order, int page,
                               int perPage) const {
    if (!server) return readRows(db, table, where, order, page, perPage);
    return serverRows(table, where, order, perPage, perPage > 0 ? qMax(0, page - 1) * perPage : 0);
}

int TableSource::count(const QString& table, const QVector<Match>& where) const {
    return server ? serverCount(table, where) : countRows(db, table, where);
}

void endingOnFailedRead(const std::function<void()>& step) {
    try {
        step();
    } catch (const ServerReadError&) {
        msgbox(QStringLiteral("S 無法建立通道,請重新進入系統"));
    }
}

std::optional<Row> TableSource::first(const QString& table, const QVector<Match>& where) const {
    const QVector<Row> found = server ? serverRows(table, where, {}, 1) : readRows(db, table, where, {}, 1, 1);
    if (found.isEmpty()) return std::nullopt;
    return found[0];
}

}  // namespace zv::orderentry
