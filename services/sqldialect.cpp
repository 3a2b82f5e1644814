#include "sqldialect.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include <algorithm>

#include <utility>

namespace zv::sql {
namespace {

StatementRecorder& recorder() {
    static StatementRecorder r;
    return r;
}

}  // namespace

Dialect Dialect::of(const QSqlDriver* driver) {
    return Dialect(driver && driver->dbmsType() == QSqlDriver::MSSqlServer ? TSql : PostgreSQL);
}

Dialect Dialect::of(const QSqlDatabase& db) { return of(db.driver()); }

QString Dialect::page(const QStringList& order, int limit, int offset, QVariantList& params) const {
    QString tail = order.isEmpty() ? QString() : " ORDER BY " + order.join(", ");
    if (limit <= 0) return tail;
    if (tsql()) {
        // OFFSET and FETCH belong to an ORDER BY; a constant one keeps the server's order.
        if (order.isEmpty()) tail += " ORDER BY (SELECT NULL)";
        params << qMax(0, offset) << limit;
        return tail + " OFFSET ? ROWS FETCH NEXT ? ROWS ONLY";
    }
    params << limit << qMax(0, offset);
    return tail + " LIMIT ? OFFSET ?";
}

Dialect::TableLock Dialect::holdTable(const QString& table) const {
    // One lock for the whole table, taken by the first statement and held to the
    // end: two transactions numbering the same table wait in turn, never on each other.
    if (tsql()) return {{}, " WITH (TABLOCKX, HOLDLOCK)"};
    return {"LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE", {}};
}

QString Dialect::occursIn(const QString& expr, const QString& list, QVariantList& params) const {
    // A blank code occurs in no list, on either server (one finds the empty text at
    // the first place, the other nowhere): a row without a group is no group's row.
    // The list goes as a varchar of its width, never as a long text type the string
    // functions refuse; its UTF-8 bytes are at least its bytes in any code page here.
    const qsizetype bytes = qMax<qsizetype>(1, list.toUtf8().size());
    const QString type = bytes > 8000 ? QStringLiteral("varchar(max)") : QString("varchar(%1)").arg(bytes);
    params << list;
    if (tsql()) return QString("(RTRIM(%1) <> '' AND CHARINDEX(RTRIM(%1), CAST(? AS %2)) > 0)").arg(expr, type);
    return QString("(rtrim(%1) <> '' AND strpos(CAST(? AS %2), rtrim(%1)) > 0)")
        .arg(expr, bytes > 8000 ? QStringLiteral("text") : type);
}

bool Dialect::mayRetry(const QSqlError& e) {
    // 1205: SQL Server's deadlock victim; 40001 and 40P01: the standard states of a
    // transaction rolled back for serialization or a deadlock. The driver gives the
    // native numbers or the states, one or more.
    static const QRegularExpression codes(R"((^|[^0-9A-Z])(1205|40001|40P01)($|[^0-9A-Z]))");
    return codes.match(e.nativeErrorCode()).hasMatch() ||
           e.databaseText().contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

QString Dialect::insertValues(const QString& table, const QStringList& columns, int rows) {
    return "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES " +
           QStringList(rows, "(" + QStringList(columns.size(), "?").join(", ") + ")").join(", ");
}

int Dialect::rowsPerInsert(qsizetype columns) {
    // A margin under the limit: the driver's call that prepares and runs a statement
    // passes parameters of its own beside the statement's.
    constexpr qsizetype kBudget = kMaxParameters - 100;
    return static_cast<int>(std::clamp<qsizetype>(kBudget / std::max<qsizetype>(columns, 1), 1, kMaxValuesRows));
}

QString Dialect::insertRows(const QString& table, const QStringList& columns) const {
    if (tsql()) return {};
    const QString list = columns.join(", ");
    return "INSERT INTO " + table + " (" + list + ") SELECT " + list + " FROM json_populate_recordset(CAST(NULL AS " + table +
           "), CAST(? AS json))";
}

QString Dialect::keyLookup(const QString& table, const QString& keyField, const QString& outer, const QString& inner) const {
    // OFFSET 0 keeps the lookup a query of its own for each key, through the index.
    return "SELECT " + outer + " FROM json_populate_recordset(CAST(NULL AS " + table +
           "), CAST(? AS json)) AS k CROSS JOIN LATERAL (SELECT " + inner + " FROM " + table + " AS t WHERE t." + keyField +
           " = k." + keyField + " OFFSET 0) AS h";
}

QString Dialect::rowsWithKeys(const QString& table, const QString& keyField, const QStringList& columns, int count) const {
    if (tsql())
        return "SELECT " + columns.join(", ") + " FROM " + table + " WHERE " + keyField + " IN (" +
               QStringList(count, "?").join(", ") + ")";
    QStringList outer;
    for (const QString& c : columns) outer << "h." + c;
    return keyLookup(table, keyField, outer.join(", "), columns.join(", "));
}

QString Dialect::deleteWithKeys(const QString& table, const QString& keyField, int count) const {
    if (tsql()) return "DELETE FROM " + table + " WHERE " + keyField + " IN (" + QStringList(count, "?").join(", ") + ")";
    return "DELETE FROM " + table + " WHERE ctid = ANY (ARRAY(" + keyLookup(table, keyField, "h.ctid", "ctid") + "))";
}

QVariantList Dialect::keyParams(const QString& keyField, const QStringList& keys) const {
    if (tsql()) return QVariantList(keys.begin(), keys.end());
    return {rowsText({keyField}, keys.size(), [&](qsizetype r, int) { return QVariant(keys[r]); })};
}

namespace {

// A text as a JSON string, every character that JSON does not take as it stands escaped.
void appendJsonString(QString& out, const QString& s) {
    out += '"';
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20) out += QString("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0'));
            else out += c;
        }
    }
    out += '"';
}

}  // namespace

QString Dialect::rowsText(const QStringList& columns, qsizetype count,
                          const std::function<QVariant(qsizetype row, int column)>& value) {
    // The server matches the keys to the table's column names as it folds them.
    QStringList keys;
    for (const QString& c : columns) {
        QString key;
        appendJsonString(key, c.toLower());
        keys << key + ':';
    }
    QString out = "[";
    for (qsizetype r = 0; r < count; ++r) {
        out += r ? ",{" : "{";
        for (int c = 0; c < keys.size(); ++c) {
            if (c) out += ',';
            out += keys[c];
            const QVariant v = value(r, c);
            if (v.isNull()) out += QLatin1String("null");
            else if (v.metaType().id() == QMetaType::QDate) appendJsonString(out, v.toDate().toString(Qt::ISODate));
            else appendJsonString(out, v.toString());
        }
        out += '}';
    }
    return out + ']';
}

bool prepareServer(QSqlQuery& q, const StatementBuilder& build) {
    const Dialect own = Dialect::of(q.driver());
    QVariantList params;
    const QString sql = build(own, params);
    if (const StatementRecorder& r = recorder()) {
        r(own.kind(), sql);
        QVariantList unused;
        const Dialect other(own.tsql() ? Dialect::PostgreSQL : Dialect::TSql);
        r(other.kind(), build(other, unused));
    }
    if (!q.prepare(sql)) return false;
    for (const QVariant& p : params) q.addBindValue(p);
    return true;
}

bool prepareServer(QSqlQuery& q, const QString& sql, const QVariantList& params) {
    return prepareServer(q, [&](const Dialect&, QVariantList& p) {
        p = params;
        return sql;
    });
}

StatementRecorder setStatementRecorder(StatementRecorder r) { return std::exchange(recorder(), std::move(r)); }

}  // namespace zv::sql
