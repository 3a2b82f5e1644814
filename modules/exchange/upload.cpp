#include "upload.h"

#include "services/db/database.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace zv::exchange {
namespace {

QStringList names(const QVector<ServerColumn>& cols) {
    QStringList r;
    for (const ServerColumn& c : cols) r << c.field.name;
    return r;
}

// The local rows of a table: every column of `cols`, as the fields hold them.
QVector<QVariantList> localRows(const TableSpec& spec, const QVector<ServerColumn>& cols, const QString& where,
                                const QVariantList& params, const QVector<const db::FieldDef*>& paramFields,
                                const QString& order) {
    db::Database& db = *Runtime::instance().database();
    const db::TableDef& t = localTable(spec);
    db::Statement st = db.prepare("SELECT " + names(cols).join(", ") + " FROM " + t.qualifiedName() +
                                  (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY " + order);
    for (int i = 0; i < params.size(); ++i) st.bind(i + 1, params[i], *paramFields[i]);
    QVector<QVariantList> rows;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < cols.size(); ++i) row << st.columnAs(i, cols[i].field);
        rows << row;
    }
    return rows;
}

QString paddedKey(const QVariant& key, const db::FieldDef& f) { return key.toString().leftJustified(f.width, ' ', true); }

// The insert of one row naming its columns, every value a parameter.
QString insertStatement(const QString& table, const QStringList& columns) {
    return "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + QStringList(columns.size(), "?").join(", ") + ")";
}

// Text that binds as text: a null QString would bind as null.
QVariant textValue(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

}  // namespace

UploadOptions UploadOptions::fromSettings() {
    UploadOptions o;
    o.replace = getNmark("4", 82, 1) == "0";
    o.branchDepartment = getNmark("4", 83, 1) != "0";
    o.branchDept = getNmark("4", 72, 10).trimmed();
    return o;
}

Uploader::Uploader(QSqlDatabase server, UploadOptions options, Progress progress)
    : server_(std::move(server)), options_(std::move(options)), progress_(std::move(progress)) {}

QVariant Uploader::boundValue(const ServerColumn& c, const QVariant& v) const {
    switch (c.form) {
    case Form::Text: return textValue(v.toString().trimmed());
    case Form::Key: return paddedKey(v, c.field);
    case Form::Department:
        return textValue(options_.branchDepartment ? options_.branchDept : paddedKey(v, c.field));
    case Form::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
    }
    case Form::QuotedDate: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString("yyyyMMdd") : QString(8, ' ');
    }
    case Form::Logical: return v.toBool() ? 1 : 0;
    case Form::NextNumber:  // asked of the server when the name is sent
        return {};
    case Form::Integer:
    case Form::QuotedInteger: {
        const qint64 n = v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>()
                             ? v.value<Decimal>().round(0).toInt64()
                             : v.toLongLong();
        return c.form == Form::Integer ? QVariant(n) : QVariant(QString::number(n));
    }
    case Form::Decimal: {
        const Decimal d = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>() : Decimal(v.toLongLong());
        return d.round(c.field.decimals).toString(c.field.decimals);
    }
    }
    return v;
}

Uploader::Sent Uploader::lost() {
    server_.rollback();
    channelLost_ = true;
    return Sent::Failed;
}

Uploader::Sent Uploader::sendDocument(const UploadKind& kind, const QVariantList& header, QString& flags) {
    const int n = static_cast<int>(kind.tables.size());
    const QVector<ServerColumn> headerCols = serverColumns(kind.header(), true);
    int keyIndex = 0;
    while (headerCols[keyIndex].form != Form::Key) ++keyIndex;
    const db::FieldDef& keyField = headerCols[keyIndex].field;
    const QString key = paddedKey(header[keyIndex], keyField);
    int deptIndex = -1;
    for (int i = 0; i < headerCols.size(); ++i)
        if (headerCols[i].form == Form::Department) deptIndex = i;

    // The line rows, read before anything goes to the server.
    QVector<QVector<QVariantList>> lines(n);
    QVector<QVector<ServerColumn>> cols(n);
    cols[0] = headerCols;
    for (int t = 1; t < n; ++t) {
        const TableSpec& spec = kind.tables[t];
        cols[t] = serverColumns(spec, false);
        const db::FieldDef& lineKey = localTable(spec).field(spec.keyField);
        lines[t] = localRows(spec, cols[t], spec.keyField + " = ?1", {header[keyIndex]}, {&lineKey},
                             db::kRecnoColumn);
    }

    if (!server_.transaction()) return lost();
    auto fail = [&](int step) {
        flags[step] = '0';
        server_.rollback();
        return Sent::Failed;
    };
    QSqlQuery q(server_);
    q.setForwardOnly(true);
    // The existence check also reads the department of a document that has one, so
    // that another branch's document of the same number is never replaced by this one
    // (a blank department on either side claims nothing).
    const QString deptColumn = deptIndex >= 0 ? ", " + headerCols[deptIndex].field.name : QString();
    if (!q.prepare("SELECT " + kind.header().keyField + deptColumn + " FROM " + kind.header().server + " WHERE " +
                   kind.header().keyField + " = ?"))
        return lost();
    q.addBindValue(key);
    if (!q.exec()) return lost();
    bool exists = false, otherDepartment = false;
    const QString ownDept = deptIndex >= 0 ? boundValue(headerCols[deptIndex], header[deptIndex]).toString().trimmed() : QString();
    while (q.next()) {
        exists = true;
        const QString theirs = deptIndex >= 0 ? q.value(1).toString().trimmed() : QString();
        if (!theirs.isEmpty() && !ownDept.isEmpty() && theirs != ownDept) otherDepartment = true;
    }
    q.finish();
    if (exists && (otherDepartment || !options_.replace)) {
        server_.rollback();
        return otherDepartment ? Sent::Collision : Sent::Skipped;
    }
    if (exists) {
        for (int t = 0; t < n; ++t) {
            const TableSpec& spec = kind.tables[t];
            QSqlQuery d(server_);
            if (!d.prepare("DELETE FROM " + spec.server + " WHERE " + spec.keyField + " = ?")) return fail(t);
            d.addBindValue(key);
            if (!d.exec()) return fail(t);
        }
    }
    auto insert = [&](int t, const QVariantList& row) {
        const TableSpec& spec = kind.tables[t];
        QSqlQuery ins(server_);
        const QStringList cn = names(cols[t]);
        if (!ins.prepare(insertStatement(spec.server, cn))) return false;
        for (int i = 0; i < cols[t].size(); ++i) ins.addBindValue(boundValue(cols[t][i], row[i]));
        return ins.exec();
    };
    if (!insert(0, header)) return fail(n);
    for (int t = 1; t < n; ++t)
        for (const QVariantList& row : lines[t])
            if (!insert(t, row)) return fail(n + t);
    if (!server_.commit()) return fail(n);
    return Sent::Done;
}

Uploader::Sent Uploader::sendName(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row,
                                  QString& flags) {
    const TableSpec& spec = kind.header();
    const QString name = paddedKey(row[0], cols[0].field);
    // The check, the highest numbers and the insert hold the table against another
    // branch's upload, so that two new names never get the same numbers.
    const QSqlDriver::DbmsType dbms = server_.driver() ? server_.driver()->dbmsType() : QSqlDriver::UnknownDbms;
    const QString hold = dbms == QSqlDriver::MSSqlServer ? " WITH (UPDLOCK, HOLDLOCK)" : QString();
    if (!server_.transaction()) return lost();
    QSqlQuery q(server_);
    q.setForwardOnly(true);
    if (dbms == QSqlDriver::PostgreSQL && !q.exec("LOCK TABLE " + spec.server + " IN SHARE ROW EXCLUSIVE MODE"))
        return lost();
    if (!q.prepare("SELECT " + spec.keyField + " FROM " + spec.server + hold + " WHERE " + spec.keyField + " = ?"))
        return lost();
    q.addBindValue(name);
    if (!q.exec()) return lost();
    const bool exists = q.next();
    q.finish();
    if (exists) {
        server_.rollback();
        return Sent::Skipped;
    }
    auto fail = [&](int step) {
        flags[step] = '0';
        server_.rollback();
        return Sent::Failed;
    };
    const QStringList numbered = kind.numberedColumns();
    QStringList highest;
    for (const QString& c : numbered) highest << "max(" + c + ")";
    QSqlQuery m(server_);
    m.setForwardOnly(true);
    m.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m.exec("SELECT " + highest.join(", ") + " FROM " + spec.server + hold) || !m.next()) return fail(0);
    QHash<QString, qint64> next;
    for (int i = 0; i < numbered.size(); ++i) {
        const QVariant v = m.value(i);
        const auto d = v.isNull() ? std::optional<Decimal>() : Decimal::parse(v.toString().trimmed());
        next[numbered[i]] = (d ? d->round(0).toInt64() : 0) + 1;
    }
    m.finish();
    QSqlQuery ins(server_);
    const QStringList cn = names(cols);
    if (!ins.prepare(insertStatement(spec.server, cn))) return fail(1);
    for (int i = 0; i < cols.size(); ++i)
        ins.addBindValue(cols[i].form == Form::NextNumber ? QVariant(next.value(cols[i].field.name))
                                                          : boundValue(cols[i], row[i]));
    if (!ins.exec() || !server_.commit()) return fail(1);
    return Sent::Done;
}

KindOutcome Uploader::runKind(const UploadKind& kind, const KindRange& range) {
    KindOutcome out;
    out.flags = QString(kind.stepCount(), '1');
    const TableSpec& spec = kind.header();
    const QVector<ServerColumn> cols = serverColumns(spec, true);
    QVector<QVariantList> headers;
    if (kind.rangeField.isEmpty()) {
        headers = localRows(spec, cols, {}, {}, {}, kind.orderField);
    } else {
        const db::FieldDef& rf = localTable(spec).field(kind.rangeField);
        // An empty date stores as the earliest of all, so an empty begin takes the undated rows too.
        headers = localRows(spec, cols, kind.rangeField + " BETWEEN ?1 AND ?2", {range.begin, range.end}, {&rf, &rf},
                            kind.orderField);
    }
    int keyIndex = 0;
    while (cols[keyIndex].form != Form::Key) ++keyIndex;
    for (const QVariantList& h : headers) {
        if (progress_ && !progress_(kind.progressText(paddedKey(h[keyIndex], cols[keyIndex].field)))) {
            canceled_ = true;
            return out;
        }
        const Sent sent = kind.nameList ? sendName(kind, cols, h, out.flags) : sendDocument(kind, h, out.flags);
        if (sent == Sent::Failed) {
            if (channelLost_) {
                msgbox(kind.channelMessage());
                return out;
            }
            out.failed = true;
            break;
        }
        if (sent == Sent::Collision) out.collisions << h[keyIndex].toString().trimmed();
        (sent == Sent::Done ? out.sent : out.skipped)++;
    }
    if (!out.collisions.isEmpty()) msgbox(kind.collisionMessage(out.collisions));
    if (out.failed) msgbox(kind.failureMessage(out.flags));
    return out;
}

void runUpload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const UploadOptions& options,
               const Uploader::Progress& progress) {
    Uploader up(std::move(server), options, progress);
    for (const UploadKind& kind : uploadKinds()) {
        for (const auto& [no, range] : ticked) {
            if (no != kind.no) continue;
            up.runKind(kind, range);
            if (up.channelLost() || up.canceled()) return;
        }
    }
    msgbox("S 上傳處理結束!");
}

}  // namespace zv::exchange
