/*
 * Sends the ticked kinds' local documents and name lists to the server. runUpload goes through the
 * kinds, and runKind reads each one in batches on the run's thread while jobs posted through
 * onServer do the SQL on the server thread. A batch goes whole through sendBatch, in one
 * transaction; when that gives nothing back, its documents go one by one through sendDocument,
 * which marks the failing step in the flags. Names go singly through sendName. server_ and
 * prepared_ belong to the server thread and are touched only in its jobs and its closing function.
 */
#include "upload.h"

#include "services/db/database.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqldialect.h"
#include "services/text.h"

#include "serverthread.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <future>
#include <utility>

namespace zv::exchange {
namespace {

// Keeps the order of the columns; values are bound by position, so value i must belong to name i.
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
    // Parameters count from 1, columns from 0. A null entry in paramFields binds the value as it
    // is, as for record numbers; a field entry binds it the way that local field holds it, as for
    // line keys. Both lists must be equally long.
    for (int i = 0; i < params.size(); ++i)
        if (paramFields[i]) st.bind(i + 1, params[i], *paramFields[i]);
        else st.bind(i + 1, params[i]);
    QVector<QVariantList> rows;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < cols.size(); ++i) row << st.columnAs(i, cols[i].field);
        rows << row;
    }
    return rows;
}

// A key as the local field holds it: its width counts Big5 bytes.
QString paddedKey(const QVariant& key, const db::FieldDef& f) { return text::big5Pad(key.toString(), f.width); }

// Keys as the server compares them: its collation ignores case.
QString keyOf(const QString& key) { return text::rtrim(key).toCaseFolded(); }

// Whether a server document's department claims it for another department than
// ours (a blank department on either side claims nothing).
bool otherDepartmentThan(const QString& ownDept, const QVariant& theirs) {
    // Only the server's value is trimmed here, so callers pass their own department trimmed
    // already. The comparison minds case, unlike that of keys.
    const QString t = theirs.toString().trimmed();
    return !t.isEmpty() && !ownDept.isEmpty() && t != ownDept;
}

// A batch's numbers are one statement's parameters where the server takes no list as one value.
static_assert(Uploader::kBatch <= sql::Dialect::kMaxParameters - 100);

// Text that binds as text: a null QString would bind as null.
QVariant textValue(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

}  // namespace

// Each setting is compared with "0" alone. Anything else, a blank included, means that existing
// documents are skipped and the branch department is sent.
UploadOptions UploadOptions::fromSettings() {
    UploadOptions o;
    o.replace = sysmark::uploadSkipsExisting() == "0";
    o.branchDepartment = sysmark::uploadOwnDept() != "0";
    o.branchDept = sysmark::uploadDept().trimmed();
    return o;
}

// Opens nothing yet: the server thread and its connection come with the first job.
Uploader::Uploader(QSqlDatabase server, UploadOptions options, Progress progress)
    : origin_(std::move(server)), options_(std::move(options)), progress_(std::move(progress)) {}

// The server thread goes first: its statements and connection close on it.
Uploader::~Uploader() { thread_.reset(); }

// Call this after the last job, since the thread takes no more work afterwards. Without any job
// there is no thread, and nothing happens.
void Uploader::finish() { finishShowing(thread_.get(), progress_); }

// Turns a local value into the one that is bound. The server thread and the encoding thread may
// both be in here at once, so it must go on reading nothing but its arguments and options_.
QVariant Uploader::boundValue(const ServerColumn& c, const QVariant& v) const {
    switch (c.form) {
    case Form::Text: return textValue(v.toString().trimmed());
    case Form::Key: return paddedKey(v, c.field);
    // With the option on, every row gets the same branch code, whatever department it holds
    // locally.
    case Form::Department: return textValue(options_.branchDepartment ? options_.branchDept : paddedKey(v, c.field));
    case Form::Date: {
        const QDate d = v.toDate();
        // The null keeps its date type, so that the driver binds an empty date and not an untyped
        // null.
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
    }
    case Form::QuotedDate: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString("yyyyMMdd") : QString(8, ' ');
    }
    case Form::Logical: return v.toBool() ? 1 : 0;
    // The null is a placeholder; sendNameOnce puts the real number in its place.
    case Form::NextNumber:  // asked of the server when the name is sent
        return {};
    case Form::Integer:
    case Form::QuotedInteger: {
        // Numeric fields can arrive as Decimal or as a plain integer, and only the former needs
        // rounding.
        const qint64 n = v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>()
                             ? v.value<Decimal>().round(0).toInt64()
                             : v.toLongLong();
        return c.form == Form::Integer ? QVariant(n) : QVariant(QString::number(n));
    }
    case Form::Decimal: {
        const Decimal d = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>() : Decimal(v.toLongLong());
        // Goes as text with the field's own number of decimals, so no binary floating point comes
        // between: 3 in a field of two decimals is sent as 3.00.
        return d.round(c.field.decimals).toString(c.field.decimals);
    }
    }
    return v;
}

// For statements whose text is the same in every dialect.
QSqlQuery* Uploader::statement(const QString& sql) {
    return statement([&](const sql::Dialect&, QVariantList&) { return sql; });
}

// Prepares a statement once and hands it out again whenever the same text is asked for. The
// pointer leads into prepared_, so callers are done with one statement before they ask for the
// next. Null means that it could not be prepared.
QSqlQuery* Uploader::statement(const sql::StatementBuilder& build) {
    QVariantList none;
    // The text is the cache key, so a statement for a short last batch is an entry of its own
    // beside that for full batches.
    const QString sql = build(sql::Dialect::of(server_), none);
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        QSqlQuery q(server_);
        q.setForwardOnly(true);
        // Numbers come back as text at full precision, which the highest numbers of a name list
        // rely on when they are parsed.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // A statement that fails here is not cached, so the next call tries it again.
        if (!sql::prepareServer(q, build)) return nullptr;
        it = prepared_.insert(sql, q);
    }
    return &*it;
}

// For failures before anything was written: they count as a lost connection, not as a failed step,
// and leave the flags alone. runKind reads channelLost_ only after the job's answer has come, so
// the two threads do not meet on it.
Uploader::Sent Uploader::lost() {
    server_.rollback();
    channelLost_ = true;
    return Sent::Failed;
}

// Sends one document in a transaction of its own. The flags hold two steps for each table, first
// the deletes and then the inserts: with a header and one line table, positions 0 and 1 are the
// deletes, 2 the header's insert and 3 the lines'. A step that fails turns its position to '0'.
Uploader::Sent Uploader::sendDocument(const UploadKind& kind, const QVariantList& header,
                                      const QVector<QVector<QVariantList>>& lines, QString& flags) {
    const int n = static_cast<int>(kind.tables.size());
    const QVector<ServerColumn> headerCols = serverColumns(kind.header(), true);
    // The search has no other end, so every header must have a column of form Key.
    int keyIndex = 0;
    while (headerCols[keyIndex].form != Form::Key) ++keyIndex;
    const db::FieldDef& keyField = headerCols[keyIndex].field;
    const QString key = paddedKey(header[keyIndex], keyField);
    // Stays -1 for a header without a department column; such a document can never be a collision.
    int deptIndex = -1;
    for (int i = 0; i < headerCols.size(); ++i)
        if (headerCols[i].form == Form::Department) deptIndex = i;

    const QVector<QVector<ServerColumn>> cols = kindColumns(kind);

    if (!server_.transaction()) return lost();
    // Rolls back everything, the deletes included, so the server keeps the document it had before.
    auto fail = [&](int step) {
        flags[step] = '0';
        server_.rollback();
        return Sent::Failed;
    };
    // The existence check also reads the department of a document that has one, so
    // that another branch's document of the same number is never replaced by this one.
    const QString deptColumn = deptIndex >= 0 ? ", " + headerCols[deptIndex].field.name : QString();
    QSqlQuery* q = statement("SELECT " + kind.header().keyField + deptColumn + " FROM " + kind.header().server + " WHERE " +
                             kind.header().keyField + " = ?");
    if (!q) return lost();
    q->bindValue(0, key);
    if (!q->exec()) return lost();
    bool exists = false, otherDepartment = false;
    // The department as it would be sent, so the branch's code when that option is on and the
    // row's own otherwise.
    const QString ownDept =
        deptIndex >= 0 ? boundValue(headerCols[deptIndex], header[deptIndex]).toString().trimmed() : QString();
    // All rows under the number are read; a single one of another department is enough to leave
    // the document alone.
    while (q->next()) {
        exists = true;
        if (deptIndex >= 0 && otherDepartmentThan(ownDept, q->value(1))) otherDepartment = true;
    }
    // Releases the result before the next statement, since an open one can block the connection.
    q->finish();
    // Another department's document is left alone even when replacing is on, and is reported as a
    // collision and not as skipped. Nothing was written yet, so the rollback only ends the
    // transaction.
    if (exists && (otherDepartment || !options_.replace)) {
        server_.rollback();
        return otherDepartment ? Sent::Collision : Sent::Skipped;
    }
    if (exists) {
        // Each table is cleared by its own key field, and in the same transaction as the inserts,
        // so the server never shows a document half replaced.
        for (int t = 0; t < n; ++t) {
            const TableSpec& spec = kind.tables[t];
            QSqlQuery* d = statement("DELETE FROM " + spec.server + " WHERE " + spec.keyField + " = ?");
            if (!d) return fail(t);
            d->bindValue(0, key);
            if (!d->exec()) return fail(t);
        }
    }
    // Expects the row's values in the order of cols[t], which is how localRows reads them.
    auto insert = [&](int t, const QVariantList& row) {
        QSqlQuery* ins = statement(sql::Dialect::insertValues(kind.tables[t].server, names(cols[t])));
        if (!ins) return false;
        for (int i = 0; i < cols[t].size(); ++i) ins->bindValue(i, boundValue(cols[t][i], row[i]));
        return ins->exec();
    };
    if (!insert(0, header)) return fail(n);
    for (int t = 1; t < n; ++t)
        for (const QVariantList& row : lines[t])
            if (!insert(t, row)) return fail(n + t);
    // A refused commit is marked at the header's insert, as it has no position of its own.
    if (!server_.commit()) return fail(n);
    return Sent::Done;
}

// Runs a statement for sendNameOnce and notes whether its error is one that another attempt may
// get past. A null statement fails without that note.
bool Uploader::run(QSqlQuery* q) {
    if (q && q->exec()) return true;
    if (q && sql::Dialect::mayRetry(q->lastError())) mayRetry_ = true;
    return false;
}

// Sends one name, up to five times as long as the error allows another try. An attempt that failed
// was rolled back, so the next one starts from nothing.
Uploader::Sent Uploader::sendName(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row,
                                  QString& flags) {
    const QString before = flags;
    for (int attempt = 1;; ++attempt) {
        mayRetry_ = false;
        const Sent sent = sendNameOnce(kind, cols, row, flags);
        if (sent != Sent::Failed || !mayRetry_ || attempt == 5) return sent;
        // lost() may have set this during the attempt; left on, it would end the whole run
        // although a later attempt succeeds.
        channelLost_ = false;
        // Takes back the '0' of the failed attempt, so that the flags tell of the last attempt
        // alone.
        flags = before;
    }
}

Uploader::Sent Uploader::sendNameOnce(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row,
                                      QString& flags) {
    const TableSpec& spec = kind.header();
    // The name is taken from column 0 without a search, so a name list's columns must begin with
    // its key.
    const QString name = paddedKey(row[0], cols[0].field);
    // The check, the highest numbers and the insert hold the whole table against
    // another branch's upload from the first statement on, so that two new names
    // never get the same numbers and two uploads never wait on each other.
    auto hold = [&](const sql::Dialect& d) { return d.holdTable(spec.server); };
    if (!server_.transaction()) return lost();
    // A dialect holds the table either by a statement of its own, run here, or by the hint inside
    // the select below. An empty statement means there is nothing to run.
    if (!hold(sql::Dialect::of(server_)).statement.isEmpty() &&
        !run(statement([&](const sql::Dialect& d, QVariantList&) { return hold(d).statement; })))
        return lost();
    QSqlQuery* q = statement([&](const sql::Dialect& d, QVariantList&) {
        return "SELECT " + spec.keyField + " FROM " + spec.server + hold(d).hint + " WHERE " + spec.keyField + " = ?";
    });
    if (!q) return lost();
    q->bindValue(0, name);
    if (!run(q)) return lost();
    const bool exists = q->next();
    q->finish();
    // A name the server has is never replaced, whatever options_.replace says.
    if (exists) {
        server_.rollback();
        return Sent::Skipped;
    }
    // Position 0 stands for reading the highest numbers, position 1 for the insert and the commit.
    auto fail = [&](int step) {
        flags[step] = '0';
        server_.rollback();
        return Sent::Failed;
    };
    const QStringList numbered = kind.numberedColumns();
    QStringList highest;
    // All numbered columns are asked in one select, which gives one row with the values in the
    // order of `numbered`.
    for (const QString& c : numbered) highest << "max(" + c + ")";
    QSqlQuery* m = statement("SELECT " + highest.join(", ") + " FROM " + spec.server);
    if (!run(m) || !m->next()) return fail(0);
    QHash<QString, qint64> next;
    for (int i = 0; i < numbered.size(); ++i) {
        const QVariant v = m->value(i);
        const auto d = v.isNull() ? std::optional<Decimal>() : Decimal::parse(v.toString().trimmed());
        // A highest number of 41 gives 42. An empty table has a null maximum and starts at 1, and
        // so does a column whose value does not parse as a number.
        next[numbered[i]] = (d ? d->round(0).toInt64() : 0) + 1;
    }
    m->finish();
    QSqlQuery* ins = statement(sql::Dialect::insertValues(spec.server, names(cols)));
    if (!ins) return fail(1);
    for (int i = 0; i < cols.size(); ++i)
        ins->bindValue(i,
                       cols[i].form == Form::NextNumber ? QVariant(next.value(cols[i].field.name)) : boundValue(cols[i], row[i]));
    if (!run(ins)) return fail(1);
    if (!server_.commit()) {
        // Asked before fail() rolls back, which could leave an error of its own on the connection.
        if (sql::Dialect::mayRetry(server_.lastError())) mayRetry_ = true;
        return fail(1);
    }
    return Sent::Done;
}

// The position in the list tells header from lines: table 0 is the header.
QVector<QVector<ServerColumn>> Uploader::kindColumns(const UploadKind& kind) const {
    QVector<QVector<ServerColumn>> cols;
    for (qsizetype t = 0; t < kind.tables.size(); ++t) cols << serverColumns(kind.tables[t], t == 0);
    return cols;
}

// Writes the documents' rows as texts, a list for each table, with at most kRowsPerStatement rows
// in a text. It uses neither server_ nor prepared_, so it can run on a thread of its own. A table
// without rows gets an empty list, and so no insert.
QVector<QStringList> Uploader::encoded(const UploadKind& kind, const QVector<Document>& docs) const {
    const QVector<QVector<ServerColumn>> cols = kindColumns(kind);
    const qsizetype n = kind.tables.size();
    QVector<QStringList> texts(n);
    for (qsizetype t = 0; t < n; ++t) {
        // Pointers into docs, to spare copying the rows; docs must stay unchanged until the texts
        // are made.
        QVector<const QVariantList*> rows;
        for (const Document& d : docs)
            if (t == 0) rows << &d.header;
            else
                for (const QVariantList& l : d.lines[t]) rows << &l;
        const QStringList cn = names(cols[t]);
        // The callback's r counts within one text, so from + r finds the row in the whole table.
        for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement)
            texts[t] << sql::Dialect::rowsText(cn, std::min(kRowsPerStatement, rows.size() - from),
                                               [&](qsizetype r, int c) { return boundValue(cols[t][c], (*rows[from + r])[c]); });
    }
    return texts;
}

// Sends a batch in one transaction and gives an outcome for each document, in the order of docs.
// An empty answer means that nothing of the batch was kept on the server. It sets neither flags
// nor channelLost_; runKind then sends the documents singly, which finds the cause.
std::optional<QVector<Uploader::Sent>> Uploader::sendBatch(const UploadKind& kind, const QVector<Document>& docs,
                                                           std::optional<Encoded> texts) {
    QVector<QVariantList> headers;
    for (const Document& d : docs) headers << d.header;
    const QVector<QVector<ServerColumn>> cols = kindColumns(kind);
    const int n = static_cast<int>(kind.tables.size());
    int keyIndex = 0, deptIndex = -1;
    while (cols[0][keyIndex].form != Form::Key) ++keyIndex;
    for (int i = 0; i < cols[0].size(); ++i)
        if (cols[0][i].form == Form::Department) deptIndex = i;
    QStringList keys;
    QSet<QString> distinct;
    for (const QVariantList& h : headers) {
        keys << paddedKey(h[keyIndex], cols[0][keyIndex].field);
        // Compared without trailing blanks and without case, as the server does: A01 and a01 count
        // as the same key.
        distinct << keyOf(keys.back());
    }
    // A key twice in the batch: each row replaces the one before it, document by document.
    if (distinct.size() != keys.size()) return std::nullopt;

    auto abandon = [&] {
        server_.rollback();
        return std::nullopt;
    };
    if (!server_.transaction()) return std::nullopt;
    const TableSpec& head = kind.header();
    const sql::Dialect dialect = sql::Dialect::of(server_);
    // Fixes the places read below: the key is value 0 and the department, where there is one,
    // value 1.
    QStringList checked = {head.keyField};
    if (deptIndex >= 0) checked << cols[0][deptIndex].field.name;
    QSqlQuery* check = statement([&](const sql::Dialect& d, QVariantList&) {
        return d.rowsWithKeys(head.server, head.keyField, checked, int(keys.size()));
    });
    if (!check) return abandon();
    // The dialect decides whether the keys travel as one value or as several parameters, so the
    // loop binds as many as keyParams gives.
    auto bindKeys = [&](QSqlQuery* q, const QString& keyField, const QStringList& values) {
        const QVariantList params = dialect.keyParams(keyField, values);
        for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
    };
    bindKeys(check, head.keyField, keys);
    if (!check->exec()) return abandon();
    // Filed under keyOf, so that a server key in other case or padding still meets the local one.
    // A key can have several rows, and the department of each is kept.
    QHash<QString, QVariantList> onServer;  // each key on the server, with the departments of its rows
    while (check->next()) onServer[keyOf(check->value(0).toString())] << (deptIndex >= 0 ? check->value(1) : QVariant());
    check->finish();

    // Done is only assumed until the commit; the caller sees these outcomes only once it
    // succeeded.
    QVector<Sent> sent(headers.size(), Sent::Done);
    QStringList replaced;
    QVector<int> sending;
    for (int i = 0; i < headers.size(); ++i) {
        const auto found = onServer.constFind(keyOf(keys[i]));
        if (found == onServer.constEnd()) {
            sending << i;
            continue;
        }
        const QString own =
            deptIndex >= 0 ? boundValue(cols[0][deptIndex], headers[i][deptIndex]).toString().trimmed() : QString();
        if (deptIndex >= 0 &&
            std::any_of(found->begin(), found->end(), [&](const QVariant& d) { return otherDepartmentThan(own, d); }))
            sent[i] = Sent::Collision;
        else if (!options_.replace) sent[i] = Sent::Skipped;
        else {
            // A replaced document stands in both lists: its old rows are deleted, then it is
            // inserted like a new one.
            replaced << keys[i];
            sending << i;
        }
    }
    if (!replaced.isEmpty())
        for (int t = 0; t < n; ++t) {
            QSqlQuery* d = statement([&](const sql::Dialect& dl, QVariantList&) {
                return dl.deleteWithKeys(kind.tables[t].server, kind.tables[t].keyField, int(replaced.size()));
            });
            if (!d) return abandon();
            bindKeys(d, kind.tables[t].keyField, replaced);
            if (!d->exec()) return abandon();
        }
    // The texts were made for the whole batch. If one document of fifty is skipped or collides,
    // its rows are still inside them, so they are dropped and made again for the other forty-nine.
    if (sending.size() != docs.size()) texts.reset();
    // Joins the rows of all documents to send, table by table, in the order of sending. The lists
    // run parallel to kind.tables, with the headers at 0.
    QVector<QVector<QVariantList>> rows(n);
    for (int i : sending) {
        rows[0] << headers[i];
        for (int t = 1; t < n; ++t) rows[t] += docs[i].lines[t];
    }
    for (int t = 0; t < n; ++t) {
        const QString& table = kind.tables[t].server;
        const int width = static_cast<int>(cols[t].size());
        const QStringList cn = names(cols[t]);
        auto value = [&](qsizetype from) {
            return [&, from](qsizetype r, int c) { return boundValue(cols[t][c], rows[t][from + r][c]); };
        };
        // Where the server takes many rows as one value, a table's rows go in a few
        // statements of one parameter each, their texts made while the batch before
        // was sent when every document of the batch goes.
        if (!dialect.insertRows(table, cn).isEmpty()) {
            // Checked at the first table only, as the texts cover all tables. Deferred work runs
            // at the first get() below, here on the server thread, and keeps its own copy of the
            // documents.
            if (t == 0 && !texts) {
                QVector<Document> sent;
                for (int i : sending) sent << docs[i];
                texts = std::async(std::launch::deferred, [this, &kind, sent] { return encoded(kind, sent); }).share();
            }
            // Waits when the encoding thread is still busy. The future is shared because get() is
            // called once for each table.
            for (const QString& text : texts->get()[t]) {
                QSqlQuery* ins = statement([&](const sql::Dialect& d, QVariantList&) {
                    return d.tsql() ? sql::Dialect::insertValues(table, cn, sql::Dialect::rowsPerInsert(width))
                                    : d.insertRows(table, cn);
                });
                if (!ins) return abandon();
                ins->bindValue(0, text);
                if (!ins->exec()) return abandon();
            }
            continue;
        }
        // Else in statements of many rows each, within SQL Server's limits of a statement.
        const int perStatement = sql::Dialect::rowsPerInsert(width);
        // The last piece may be shorter and then needs a statement text of its own. A table
        // without rows sends nothing.
        for (qsizetype from = 0; from < rows[t].size(); from += perStatement) {
            const int count = static_cast<int>(std::min<qsizetype>(perStatement, rows[t].size() - from));
            QSqlQuery* ins = statement(sql::Dialect::insertValues(table, cn, count));
            if (!ins) return abandon();
            // Parameters run row by row: with ten columns, row 2 and column 3 bind at position 23.
            const auto at = value(from);
            for (int r = 0; r < count; ++r)
                for (int c = 0; c < width; ++c) ins->bindValue(r * width + c, at(r, c));
            if (!ins->exec()) return abandon();
        }
    }
    if (!server_.commit()) return abandon();
    return sent;
}

// Reads the record numbers of a kind in sending order. An empty list can mean no rows or a cancel,
// so the caller asks canceled() afterwards.
QVector<qint64> Uploader::documentRecnos(const UploadKind& kind, const KindRange& range) {
    db::Database& db = *Runtime::instance().database();
    const TableSpec& spec = kind.header();
    const db::TableDef& t = localTable(spec);
    QString where;
    // The range is checked on each row ("+" keeps its index out), so that the rows come
    // in the order of the key's index with no sort to wait for, and the windows paint
    // between steps.
    if (!kind.rangeField.isEmpty()) where = " WHERE +" + kind.rangeField + " BETWEEN ?1 AND ?2";
    // The record number after the order field settles ties, so documents with equal order values
    // keep a fixed order. readSlice sorts the same way.
    db::Statement st = db.prepare("SELECT " + QString(db::kRecnoColumn) + " FROM " + t.qualifiedName() + where + " ORDER BY " +
                                  kind.orderField + ", " + db::kRecnoColumn);
    if (!kind.rangeField.isEmpty()) {
        // An empty date stores as the earliest of all, so an empty begin takes the undated rows too.
        const db::FieldDef& rf = t.field(kind.rangeField);
        st.bind(1, range.begin, rf);
        st.bind(2, range.end, rf);
    }
    QVector<qint64> recnos;
    while (st.step()) {
        recnos << st.columnInt(0);
        // Asked at every thousandth row only, to keep the reading quick.
        if (recnos.size() % 1000 == 0 && !progress_.tell(kind.progressText({}), 0, 0)) return {};
    }
    return recnos;
}

// Reads up to count documents from position from; past the end the result is empty.
QVector<Uploader::Document> Uploader::readDocuments(const UploadKind& kind, const QVector<QVector<ServerColumn>>& cols,
                                                    const QVector<qint64>& recnos, qsizetype from, qsizetype count) {
    // In slices, the progress shown between them, so that the windows paint.
    constexpr qsizetype kSlice = 100;
    QVector<Document> docs;
    for (qsizetype at = from; at < std::min(from + count, recnos.size()); at += kSlice) {
        // Not before the first slice, so a short batch shows nothing extra. The answer is ignored:
        // after a cancel the batch is still read to its end, and runKind stops later.
        if (at > from) progress_.tick();
        docs += readSlice(kind, cols, recnos, at, std::min(kSlice, from + count - at));
    }
    return docs;
}

QVector<Uploader::Document> Uploader::readSlice(const UploadKind& kind, const QVector<QVector<ServerColumn>>& cols,
                                                const QVector<qint64>& recnos, qsizetype from, qsizetype count) const {
    const qsizetype n = std::min(count, recnos.size() - from);
    if (n <= 0) return {};
    auto marks = [](qsizetype k) {
        // For three keys this gives ?1, ?2, ?3.
        QStringList m;
        for (qsizetype i = 1; i <= k; ++i) m << QString("?%1").arg(i);
        return m.join(", ");
    };
    // The headers of the slice of the sending order, in that order (a row deleted since
    // the order was read is left out).
    QVariantList params;
    for (qsizetype i = from; i < from + n; ++i) params << recnos[i];
    const QVector<QVariantList> headers =
        localRows(kind.header(), cols[0], QString(db::kRecnoColumn) + " IN (" + marks(n) + ")", params,
                  QVector<const db::FieldDef*>(n, nullptr), kind.orderField + ", " + db::kRecnoColumn);
    int keyIndex = 0;
    while (cols[0][keyIndex].form != Form::Key) ++keyIndex;
    QVector<Document> docs;
    QStringList keys;
    for (const QVariantList& h : headers) {
        // Gives every document a line list for each table, so that lines[t] belongs to tables[t];
        // place 0, the header's, stays empty.
        docs.push_back({h, QVector<QVector<QVariantList>>(kind.tables.size())});
        const QString key = h[keyIndex].toString();
        // A key goes into the line queries once, even when several headers bear it.
        if (!keys.contains(key)) keys << key;
    }
    // The lines of every document of the slice, each table in one statement, in stored order.
    for (qsizetype t = 1; t < kind.tables.size(); ++t) {
        const TableSpec& spec = kind.tables[t];
        const db::FieldDef& lineKey = localTable(spec).field(spec.keyField);
        int lineKeyIndex = 0;
        while (cols[t][lineKeyIndex].field.name.compare(spec.keyField, Qt::CaseInsensitive) != 0) ++lineKeyIndex;
        const QVector<QVariantList> lines =
            localRows(spec, cols[t], spec.keyField + " IN (" + marks(keys.size()) + ")", QVariantList(keys.begin(), keys.end()),
                      QVector<const db::FieldDef*>(keys.size(), &lineKey), db::kRecnoColumn);
        QHash<QString, QVector<QVariantList>> byKey;
        // Lines meet their header by the exact text of the key, padding included. Headers with the
        // same key each get all of its lines, and a document without lines gets an empty list.
        for (const QVariantList& l : lines) byKey[l[lineKeyIndex].toString()] << l;
        for (Document& d : docs) d.lines[t] = byKey.value(d.header[keyIndex].toString());
    }
    return docs;
}

template <class Job>
auto Uploader::onServer(Job job) {
    // The thread starts with the first job. Its closing function clears the prepared statements
    // before it lets go of the connection, as they must not outlive it, and does both on the
    // thread that owns them.
    if (!thread_)
        thread_ = std::make_unique<ServerThread>(origin_, [this] {
            prepared_.clear();
            server_ = QSqlDatabase();
        });
    auto answer = thread_->post([this, job = std::move(job)](QSqlDatabase& db) {
        // Set anew for each job. When the server could not be reached this connection is not open,
        // and the job finds out when its transaction does not start.
        server_ = db;
        return job();
    });
    return answer;
}

// Uploads one kind, holding at most two batches: the one being sent and the one after it. A step
// that fails ends this kind only, while a lost connection or a cancel, which runUpload asks for,
// ends the run.
KindOutcome Uploader::runKind(const UploadKind& kind, const KindRange& range) {
    KindOutcome out;
    // Every step starts as '1', good until a failure marks it '0'.
    out.flags = QString(kind.stepCount(), '1');
    const QVector<QVector<ServerColumn>> cols = kindColumns(kind);
    // Only the record numbers of the kind are held; the documents are read a batch at
    // a time, the next one while the server takes the one before.
    const QVector<qint64> recnos = documentRecnos(kind, range);
    if (progress_.canceled()) return out;
    const qsizetype total = recnos.size();
    int keyIndex = 0;
    while (cols[0][keyIndex].form != Form::Key) ++keyIndex;
    auto count = [&](Sent sent, const QVariantList& h) {
        // A collision is listed by its number and also counted among the skipped.
        if (sent == Sent::Collision) out.collisions << h[keyIndex].toString().trimmed();
        (sent == Sent::Done ? out.sent : out.skipped)++;
    };
    auto text = [&](const Document& d) { return kind.progressText(paddedKey(d.header[keyIndex], cols[0][keyIndex].field)); };
    // Documents go in batches; a batch the server refuses in any part leaves nothing
    // on the server and goes again document by document, which finds the failing
    // document and step as the messages tell them. A name list goes name by name.
    QVector<Document> docs = readDocuments(kind, cols, recnos, 0, kBatch);
    // The texts of the next batch's rows, made on a thread of their own while the server
    // takes the batch before, where the server takes many rows as one value.
    const bool bulk = !sql::Dialect::of(origin_).insertRows(kind.header().server, {}).isEmpty();
    // Always the texts of the batch that is in docs next, or nothing; whoever changes that batch
    // by another route must reset them.
    std::optional<Encoded> nextTexts;
    for (qsizetype from = 0; from < total;) {
        // The position moves by record numbers, not by documents found, since rows deleted
        // meanwhile make docs shorter than the stretch it was read from.
        const qsizetype read = std::min(kBatch, total - from);
        if (docs.isEmpty()) {  // the batch's rows were deleted since the order was read
            from += read;
            docs = readDocuments(kind, cols, recnos, from, kBatch);
            nextTexts.reset();
            continue;
        }
        if (!progress_.tell(text(docs.front()), from, total)) return out;
        QVector<Document> next;
        bool nextRead = false;
        // A single document gains nothing from the batch route and goes straight to sendDocument.
        if (!kind.nameList && docs.size() > 1) {
            auto answer =
                onServer([this, &kind, docs, texts = std::exchange(nextTexts, {})] { return sendBatch(kind, docs, texts); });
            // Stands between the posting and the waiting on purpose: the local reading uses the
            // time the server needs.
            next = readDocuments(kind, cols, recnos, from + read, kBatch);
            nextRead = true;
            // A next batch of one document goes singly and would never use the texts.
            if (bulk && next.size() > 1)
                nextTexts = std::async(std::launch::async, [this, &kind, next] { return encoded(kind, next); }).share();
            if (const auto sent = progress_.await(answer)) {
                // Counted only now that the batch is committed. After an empty answer nothing has
                // been counted, so the single route below counts no document twice.
                for (qsizetype j = 0; j < docs.size(); ++j) count((*sent)[j], docs[j].header);
                if (progress_.canceled()) return out;
                from += read;
                docs = std::move(next);
                continue;
            }
        }
        for (qsizetype j = 0; j < docs.size(); ++j) {
            const Document& d = docs[j];
            // The first document was already told above, before the batch was tried.
            if (j > 0 && !progress_.tell(text(d), from + j, total)) return out;
            // The job holds d and out by reference, so the answer must be awaited before either
            // changes.
            auto answer = onServer([this, &kind, &cols, &d, &out] {
                return kind.nameList ? sendName(kind, cols[0], d.header, out.flags)
                                     : sendDocument(kind, d.header, d.lines, out.flags);
            });
            const Sent sent = progress_.await(answer);
            if (sent == Sent::Failed) {
                // Returns with out.failed still false: the unreachable message takes the place of
                // the failure message with its flags.
                if (channelLost_) {
                    msgbox(kind.channelMessage());
                    return out;
                }
                out.failed = true;
                break;
            }
            count(sent, d.header);
            // Asked after the count, so a document that reached the server just before the cancel
            // is still counted.
            if (progress_.canceled()) return out;
        }
        if (out.failed) break;
        from += read;
        // When the next batch was read during the failed attempt, the texts made then belong to it
        // and are kept.
        if (!nextRead) nextTexts.reset();
        docs = nextRead ? std::move(next) : readDocuments(kind, cols, recnos, from, kBatch);
    }
    if (!out.collisions.isEmpty()) msgbox(kind.collisionMessage(out.collisions));
    if (out.failed) msgbox(kind.failureMessage(out.flags));
    return out;
}

// Runs the ticked kinds in the order of uploadKinds(), not in that of the ticks. One Uploader
// serves them all, so they share its thread, connection and prepared statements.
void runUpload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const UploadOptions& options,
               const Uploader::Progress& progress) {
    Uploader up(std::move(server), options, progress);
    for (const UploadKind& kind : uploadKinds()) {
        for (const auto& [no, range] : ticked) {
            if (no != kind.no) continue;
            up.runKind(kind, range);
            // Ends without the closing message: the clerk either canceled or has seen the
            // unreachable message.
            if (up.channelLost() || up.canceled()) return up.finish();
        }
    }
    // Before the message, so that the connection is closed by the time the clerk reads that the
    // upload has ended.
    up.finish();
    msgbox("S 上傳處理結束!");
}

}  // namespace zv::exchange
