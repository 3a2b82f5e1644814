#include "download.h"

#include "schema/st/rows.h"
#include "services/db/database.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace zv::exchange {
namespace {

using Rows = QVector<QVariantList>;

// A fetched value as the local field holds it: nulls become the blank value, dates
// sent as YYYYMMDD text become dates again.
QVariant localValue(const ServerColumn& c, const QVariant& v) {
    if (v.isNull()) return c.field.emptyValue();
    if (c.field.type == db::FieldType::Date) {
        if (v.metaType().id() == QMetaType::QDate) return v;
        if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? QVariant(QDate()) : QVariant(QDate::fromString(s, "yyyyMMdd"));
    }
    if (c.field.type == db::FieldType::Logical) return v.toInt() != 0;
    return c.field.normalize(v);
}

// The range and department condition on the server header table `h`.
QString headerCondition(const DownloadKind& k, const KindRange& r, const DownloadOptions& o, QVariantList& params) {
    const UploadKind& u = k.tables();
    QStringList where;
    if (!u.rangeField.isEmpty()) {
        const QString f = "h." + u.rangeField;
        bool quoted = false;
        for (const ServerColumn& c : serverColumns(u.header(), true))
            if (c.field.name == u.rangeField) quoted = c.form == Form::QuotedDate;
        // No begin: no lower bound; no end: nothing. A date and time on the end day is in.
        if (r.begin.isValid()) {
            where << f + " >= ?";
            params << (quoted ? QVariant(r.begin.toString("yyyyMMdd")) : QVariant(r.begin));
        }
        if (!r.end.isValid()) {
            where << "1 = 0";
        } else if (quoted) {
            where << f + " <= ?";
            params << r.end.toString("yyyyMMdd");
        } else {
            where << f + " < ?";
            params << r.end.addDays(1);
        }
    }
    if (k.departmentFilter && !o.branchDept.isEmpty()) {
        where << "h.deptno = ?";
        params << o.branchDept;
    }
    return where.isEmpty() ? QString() : " WHERE " + where.join(" AND ");
}

std::optional<Rows> fetch(QSqlDatabase& server, const QString& sql, const QVariantList& params,
                          const QVector<ServerColumn>& cols) {
    QSqlQuery q(server);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);  // numbers as exact text
    if (!q.prepare(sql)) return std::nullopt;
    for (const QVariant& p : params) q.addBindValue(p);
    if (!q.exec()) return std::nullopt;
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < cols.size(); ++i) row << localValue(cols[i], q.value(i));
        rows << row;
    }
    return rows;
}

QString selectList(const QVector<ServerColumn>& cols, const QString& alias) {
    QStringList r;
    for (const ServerColumn& c : cols) r << alias + "." + c.field.name;
    return r.join(", ");
}

int keyIndex(const QVector<ServerColumn>& cols, const QString& key) {
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.name.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace

const QVector<DownloadKind>& downloadKinds() {
    static const QVector<DownloadKind> kinds = {
        {1, 1, true},    {2, 2, true},   {3, 3, true},   {4, 4, true},   {5, 12, false}, {6, 13, false},
        {7, 14, false},  {8, 15, false}, {9, 5, true},   {10, 6, true, "f2"}, {11, 7, true}, {12, 8, true},
        {13, 9, true},   {14, 10, true}, {15, 16, false}, {16, 17, false}, {17, 18, false}, {18, 22, false},
        {19, 11, false}, {20, 19, false}, {21, 20, false}, {22, 21, false}, {25, 25, false}, {26, 26, false},
        {28, 28, false}, {29, 29, false}, {30, 30, false},
    };
    return kinds;
}

DownloadOptions DownloadOptions::fromSettings() {
    DownloadOptions o;
    if (getNmark("4", 165, 1) == "1") o.branchDept = getNmark("4", 155, 10).trimmed();
    return o;
}

void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options) {
    db::Database& local = *Runtime::instance().database();
    for (const DownloadKind& k : downloadKinds()) {
        const auto it = std::find_if(ticked.begin(), ticked.end(), [&](const auto& t) { return t.first == k.no; });
        if (it == ticked.end()) continue;
        const UploadKind& u = k.tables();
        const int n = static_cast<int>(u.tables.size());
        QVariantList params;
        const QString where = headerCondition(k, it->second, options, params);
        QVector<QVector<ServerColumn>> cols(n);
        QVector<Rows> rows(n);
        for (int t = 0; t < n; ++t) {
            cols[t] = serverColumns(u.tables[t], t == 0);
            const TableSpec& spec = u.tables[t];
            const QString sql =
                t == 0 ? "SELECT " + selectList(cols[t], "h") + " FROM " + spec.server + " h" + where + " ORDER BY h." +
                             u.orderField
                       : "SELECT " + selectList(cols[t], "l") + " FROM " + spec.server + " l JOIN " + u.header().server +
                             " h ON h." + u.header().keyField + " = l." + spec.keyField + where + " ORDER BY l." +
                             spec.keyField;
            auto fetched = fetch(server, sql, params, cols[t]);
            if (!fetched) {
                const QString mark = t == 0 ? "f" : t == 1 ? "f1" : k.secondLineMark;
                msgbox("S 無法建立通道,請重新進入系統(" + u.name + mark + ")");
                return;
            }
            rows[t] = std::move(*fetched);
        }
        // Lines whose header came in: a header stored between the queries brings no orphan lines.
        QSet<QString> keys;
        const int hk = keyIndex(cols[0], u.header().keyField);
        for (const QVariantList& h : rows[0]) keys.insert(h[hk].toString());
        try {
            db::Transaction tx(local);
            for (int t = 0; t < n; ++t) {
                const db::TableDef& table = localTable(u.tables[t]);
                db::Statement del = local.prepare("DELETE FROM " + table.qualifiedName() + " WHERE " +
                                                  u.tables[t].keyField + " = ?1");
                const db::FieldDef& kf = table.field(u.tables[t].keyField);
                for (const QString& key : keys) {
                    del.bind(1, key, kf);
                    while (del.step()) {}
                    del.reset();
                }
                QStringList fields;
                for (const ServerColumn& c : cols[t]) fields << c.field.name;
                const int lk = keyIndex(cols[t], u.tables[t].keyField);
                for (const QVariantList& row : rows[t])
                    if (t == 0 || keys.contains(row[lk].toString())) schema::appendRow(local, table, fields, row);
            }
            tx.commit();
        } catch (const std::exception&) {
            msgbox("S " + u.name + "下載失敗");
        }
    }
    msgbox("S 下載處理結束!");
}

}  // namespace zv::exchange
