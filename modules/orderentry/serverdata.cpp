#include "serverdata.h"

#include "schema/ts/ts.h"
#include "services/db/schema.h"
#include "services/decimal.h"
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

QVector<Row> serverRows(const QString& table, const QVector<Match>& where, const QStringList& order, int limit) {
    const db::TableDef* t = db::Catalog::global().table(table);
    const QString server = schema::serverTableName(table);
    if (!t || server.isEmpty()) throw ServerReadError("no server table for " + table);
    const std::optional<QSqlDatabase> connection = currentConnection();
    if (!connection) throw ServerReadError("no server connection");
    QStringList conditions, sort;
    for (const Match& m : where) conditions << t->field(m.field).name + " = ?";
    for (const QString& f : order) sort << t->field(f).name;
    QString sql = "SELECT * FROM " + server;
    if (!conditions.isEmpty()) sql += " WHERE " + conditions.join(" AND ");
    if (!sort.isEmpty()) sql += " ORDER BY " + sort.join(", ");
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
    if (!q.exec()) throw ServerReadError(q.lastError().text());
    QVector<Row> rows;
    while (q.next() && (limit <= 0 || rows.size() < limit)) {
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

QVector<Row> TableSource::rows(const QString& table, const QVector<Match>& where, const QStringList& order) const {
    return server ? serverRows(table, where, order) : readRows(db, table, where, order);
}

std::optional<Row> TableSource::first(const QString& table, const QVector<Match>& where) const {
    const QVector<Row> found = server ? serverRows(table, where, {}, 1) : readRows(db, table, where, {}, 1, 1);
    if (found.isEmpty()) return std::nullopt;
    return found[0];
}

}  // namespace zv::orderentry
