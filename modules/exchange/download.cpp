#include "download.h"

#include "schema/st/rows.h"
#include "services/db/database.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/sqlconn.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <chrono>
#include <vector>
#include <future>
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

// Numbers every row of the table 1, 2, 3, ... in stored order, into each of the fields.
void renumber(db::Database& local, const db::TableDef& table, const QStringList& fields) {
    QVector<qint64> recnos;
    db::Statement all = local.prepare(QString("SELECT %1 FROM %2 ORDER BY %1").arg(db::kRecnoColumn, table.qualifiedName()));
    while (all.step()) recnos << all.columnInt(0);
    for (qsizetype i = 0; i < recnos.size(); ++i) {
        QVariantList numbers;
        for (const QString& f : fields)
            numbers << (table.field(f).type == db::FieldType::Integer ? QVariant(qint64(i + 1))
                                                                        : QVariant::fromValue(Decimal(i + 1)));
        schema::writeFields(local, table, recnos[i], fields, numbers);
    }
}

}  // namespace

const QVector<DownloadKind>& downloadKinds() {
    static const QVector<DownloadKind> kinds = {
        {1, 1, true},    {2, 2, true},   {3, 3, true},   {4, 4, true},   {5, 12, false}, {6, 13, false},
        {7, 14, false},  {8, 15, false}, {9, 5, true},   {10, 6, true}, {11, 7, true}, {12, 8, true},
        {13, 9, true},   {14, 10, true}, {15, 16, false}, {16, 17, false},
        {17, 18, false, {}, {}, {"quantity", "cost"}},
        {18, 22, false}, {19, 11, false},
        {20, 19, false, {}, {"pkno"}},
        {21, 20, false}, {22, 21, false},
        {23, 23, false, {}, {"line_no"}},
        {24, 24, false, {}, {"line_no", "pkno"}},
        {25, 25, false}, {26, 26, false},
        {27, 27, false, "證件類別檔", {"line_no", "pkno"}},
        {28, 28, false}, {29, 29, false}, {30, 30, false},
    };
    return kinds;
}

DownloadOptions DownloadOptions::fromSettings() {
    DownloadOptions o;
    if (getNmark("4", 165, 1) == "1") o.branchDept = getNmark("4", 155, 10).trimmed();
    return o;
}

namespace {

// What the server reads of a kind gave: the rows of each table, or the query that failed.
struct Fetched {
    QVector<Rows> rows;
    int failedQuery = -1;
};

Fetched fetchKind(QSqlDatabase& server, const QStringList& sqls, const QVariantList& params,
                  const QVector<QVector<ServerColumn>>& cols) {
    Fetched out;
    for (int t = 0; t < sqls.size(); ++t) {
        auto rows = fetch(server, sqls[t], params, cols[t]);
        if (!rows) {
            out.failedQuery = t;
            return out;
        }
        out.rows << std::move(*rows);
    }
    return out;
}

class Downloader {
public:
    Downloader(QSqlDatabase server, DownloadOptions options, Uploader::Progress progress)
        : server_(std::move(server)), options_(std::move(options)), progress_(std::move(progress)) {}

    // One kind; false when the run ends here (the server could not be reached, or the clerk canceled).
    bool runKind(const DownloadKind& k, const KindRange& range);

private:
    bool tell(const QString& text, qint64 done = -1, qint64 total = -1) {
        if (!progress_ || progress_(text, done, total)) return true;
        canceled_ = true;
        return false;
    }
    Fetched fetchOffThread(const DownloadKind& k, const QStringList& sqls, const QVariantList& params,
                           const QVector<QVector<ServerColumn>>& cols);
    void write(const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const QVector<Rows>& rows);

    QSqlDatabase server_;
    DownloadOptions options_;
    Uploader::Progress progress_;
    bool canceled_ = false;
};

Fetched Downloader::fetchOffThread(const DownloadKind& k, const QStringList& sqls, const QVariantList& params,
                                   const QVector<QVector<ServerColumn>>& cols) {
    // The reads wait on the server: they run on a thread of their own, over a
    // connection of that thread, while this one keeps the windows painting.
    auto reads = std::async(std::launch::async, [&] {
        ThreadConnection c(server_);
        if (!c.isOpen()) return Fetched{{}, 0};
        return fetchKind(c.db(), sqls, params, cols);
    });
    const QString text = k.name() + "資料下載中..";
    while (reads.wait_for(std::chrono::milliseconds(progress_ ? 20 : 1000)) != std::future_status::ready) tell(text, 0, 0);
    return reads.get();
}

bool Downloader::runKind(const DownloadKind& k, const KindRange& range) {
    const UploadKind& u = k.tables();
    const int n = static_cast<int>(u.tables.size());
    if (!tell(k.name() + "資料下載中..", 0, 0)) return false;
    QVariantList params;
    const QString where = headerCondition(k, range, options_, params);
    QVector<QVector<ServerColumn>> cols(n);
    QStringList sqls;
    for (int t = 0; t < n; ++t) {
        cols[t] = serverColumns(u.tables[t], t == 0);
        const TableSpec& spec = u.tables[t];
        sqls << (t == 0 ? "SELECT " + selectList(cols[t], "h") + " FROM " + spec.server + " h" + where + " ORDER BY h." +
                              u.orderField
                        : "SELECT " + selectList(cols[t], "l") + " FROM " + spec.server + " l JOIN " +
                              u.header().server + " h ON h." + u.header().keyField + " = l." + spec.keyField + where +
                              " ORDER BY l." + spec.keyField);
    }
    const Fetched fetched = fetchOffThread(k, sqls, params, cols);
    if (fetched.failedQuery >= 0) {
        msgbox(serverUnreachable(k.name() + (fetched.failedQuery == 0 ? QString() : QStringLiteral("明細"))));
        return false;
    }
    if (canceled_) return false;
    write(k, cols, fetched.rows);
    return !canceled_;
}

void Downloader::write(const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const QVector<Rows>& rows) {
    db::Database& local = *Runtime::instance().database();
    const UploadKind& u = k.tables();
    const int n = static_cast<int>(u.tables.size());
    // The lines of each document by its key; lines whose header did not come (stored
    // on the server between the queries) are left out, so none is orphaned.
    const int hk = keyIndex(cols[0], u.header().keyField);
    QVector<QHash<QString, QVector<int>>> linesOf(n);
    for (int t = 1; t < n; ++t) {
        const int lk = keyIndex(cols[t], u.tables[t].keyField);
        for (int i = 0; i < rows[t].size(); ++i) linesOf[t][rows[t][i][lk].toString()] << i;
    }
    const db::TableDef& headerTable = localTable(u.header());
    // The header fields the server table lacks, and those the branch keeps as its
    // own, stay as they were for a key the branch already has; a new key gets them blank.
    QStringList kept = u.header().omitted;
    for (const QString& f : k.keptLocally)
        if (!kept.contains(f, Qt::CaseInsensitive)) kept << f;
    QStringList headerFields;
    for (const ServerColumn& c : cols[0])
        if (!kept.contains(c.field.name, Qt::CaseInsensitive)) headerFields << c.field.name;
    const QStringList appendedHeaderFields = headerFields + kept;
    QVector<int> headerColumn;  // the fetched column of each appended header field
    for (const QString& f : headerFields) headerColumn << keyIndex(cols[0], f);

    QVector<QStringList> lineFields(n);
    for (int t = 1; t < n; ++t)
        for (const ServerColumn& c : cols[t]) lineFields[t] << c.field.name;

    QSet<QString> done;
    try {
        db::Transaction tx(local);
        std::vector<db::Statement> deletes;
        for (int t = 0; t < n; ++t)
            deletes.push_back(local.prepare("DELETE FROM " + localTable(u.tables[t]).qualifiedName() + " WHERE " +
                                     u.tables[t].keyField + " = ?1"));
        const db::FieldDef& headerKey = headerTable.field(u.header().keyField);
        for (qsizetype i = 0; i < rows[0].size(); ++i) {
            const QVariantList& h = rows[0][i];
            const QString key = h[hk].toString();
            if (!tell(k.name() + "資料下載中.." + key, i, rows[0].size())) {
                tx.rollback();
                return;
            }
            // A key fetched twice (a list holding one name twice) is replaced once and appended twice.
            const bool first = !done.contains(key);
            done.insert(key);
            QVariantList keptValues;
            if (!kept.isEmpty()) {
                const auto recno = schema::firstRow(local, headerTable, {headerKey.name}, {key});
                for (int i = 0; i < kept.size(); ++i)
                    keptValues << (recno ? schema::readFields(local, headerTable, *recno, {kept[i]}).value(0)
                                         : headerTable.field(kept[i]).emptyValue());
            }
            if (first)
                for (int t = 0; t < n; ++t) {
                    deletes[t].bind(1, key, localTable(u.tables[t]).field(u.tables[t].keyField));
                    while (deletes[t].step()) {}
                    deletes[t].reset();
                }
            QVariantList values;
            for (int c : headerColumn) values << h[c];
            schema::appendRow(local, headerTable, appendedHeaderFields, values + keptValues);
            if (!first) continue;
            for (int t = 1; t < n; ++t)
                for (int i : linesOf[t].value(key)) schema::appendRow(local, localTable(u.tables[t]), lineFields[t], rows[t][i]);
        }
        if (!k.renumbered.isEmpty()) renumber(local, headerTable, k.renumbered);
        tx.commit();
    } catch (const std::exception&) {
        msgbox("S " + k.name() + "下載失敗");
    }
}

}  // namespace

void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options,
                 const Uploader::Progress& progress) {
    Downloader run(std::move(server), options, progress);
    for (const DownloadKind& k : downloadKinds()) {
        const auto it = std::find_if(ticked.begin(), ticked.end(), [&](const auto& t) { return t.first == k.no; });
        if (it == ticked.end()) continue;
        if (!run.runKind(k, it->second)) return;
    }
    msgbox("S 下載處理結束!");
}

}  // namespace zv::exchange
