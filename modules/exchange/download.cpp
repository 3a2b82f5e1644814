#include "download.h"

#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/db/jobconnection.h"
#include "services/db/writejob.h"
#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "services/text.h"

#include "serverthread.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace zv::exchange {

QDate dateFromServer(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return {};
    // A date column read over an older protocol comes as text with dashes, a date
    // and time with its time after the day.
    if (s.size() >= 10 && s[4] == '-') return QDate::fromString(s.left(10), "yyyy-MM-dd");
    return QDate::fromString(s, "yyyyMMdd");
}

namespace {

using Rows = QVector<QVariantList>;

// A fetched value as the local field holds it: nulls become the blank value, dates
// sent as YYYYMMDD text become dates again.
QVariant localValue(const ServerColumn& c, const QVariant& v) {
    if (v.isNull()) return c.field.emptyValue();
    if (c.field.type == db::FieldType::Date) {
        if (v.metaType().id() == QMetaType::QDate) return v;
        if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
        return dateFromServer(v.toString());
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
        db::writeFields(local, table, recnos[i], fields, numbers);
    }
}

}  // namespace

const QVector<DownloadKind>& downloadKinds() {
    static const QVector<DownloadKind> kinds = {
        {1, 1, true},
        {2, 2, true},
        {3, 3, true},
        {4, 4, true},
        {5, 12, false},
        {6, 13, false},
        {7, 14, false},
        {8, 15, false},
        {9, 5, true},
        {10, 6, true},
        {11, 7, true},
        {12, 8, true},
        {13, 9, true},
        {14, 10, true},
        {15, 16, false},
        {16, 17, false},
        {17, 18, false, {}, {}, {"quantity", "cost"}},
        {18, 22, false},
        {19, 11, false},
        {20, 19, false, {}, {"pkno"}},
        {21, 20, false},
        {22, 21, false},
        {23, 23, false, {}, {"line_no"}},
        {24, 24, false, {}, {"line_no", "pkno"}},
        {25, 25, false},
        {26, 26, false},
        {27, 27, false, "證件類別檔", {"line_no", "pkno"}},
        {28, 28, false},
        {29, 29, false},
        {30, 30, false},
    };
    return kinds;
}

DownloadOptions DownloadOptions::fromSettings() {
    DownloadOptions o;
    if (sysmark::downloadByDept() == "1") o.branchDept = sysmark::downloadDept().trimmed();
    return o;
}

namespace {

// One page of a kind's documents as the server thread read them: the headers of a
// run of keys in key order and every line of those keys, in the local fields' forms.
// All rows of a key fall in one page.
struct Page {
    QVector<Rows> rows;  // each table's rows
    // Documents whose values a local field cannot hold: the key and what was wrong.
    QVector<QPair<QString, QString>> refused;
    int failedQuery = -1;  // the table whose query failed
    qint64 total = -1;     // the kind's count of headers, read with the first page
    bool last = true;
    QVariant nextKey;        // the server's own key where the next page starts
    bool nextAfter = false;  // the next page takes the keys after nextKey (else from it)
};

// The queries of a kind, a page at a time by the header key.
class PagedQueries {
public:
    static constexpr int kPageSize = 500;

    PagedQueries(const DownloadKind& k, const KindRange& range, const DownloadOptions& options) : kind_(k.tables()) {
        where_ = headerCondition(k, range, options, params_);
        const int n = static_cast<int>(kind_.tables.size());
        for (int t = 0; t < n; ++t) cols_ << serverColumns(kind_.tables[t], t == 0);
        keyColumn_ = keyIndex(cols_[0], kind_.header().keyField);
    }
    const QVector<QVector<ServerColumn>>& columns() const { return cols_; }

    // The page from `from` (none: the first page), on the server thread.
    Page read(QSqlDatabase& server, const QVariant& from, bool after, bool withTotal) const {
        Page page;
        page.rows.resize(cols_.size());
        const QString h = "h." + kind_.header().keyField;
        // `limit` rows at most in the key's order, or every row (0) in the order given.
        auto query = [&](const QString& sql, const QVariantList& bounds, const std::function<void(QSqlQuery&)>& row,
                         const QStringList& order = {}, int limit = 0) {
            QSqlQuery q(server);
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);  // numbers as exact text
            const bool prepared = sql::prepareServer(q, [&](const sql::Dialect& dialect, QVariantList& params) {
                params << params_ << bounds;
                if (limit > 0) return sql + dialect.page(order, limit, 0, params);
                return order.isEmpty() ? sql : sql + " ORDER BY " + order.join(", ");
            });
            if (!prepared || !q.exec()) return false;
            while (q.next()) row(q);
            return true;
        };
        if (withTotal && !query("SELECT count(*) FROM " + kind_.header().server + " h" + where_, {},
                                [&](QSqlQuery& q) { page.total = q.value(0).toLongLong(); })) {
            page.failedQuery = 0;
            return page;
        }
        // The headers: a page's worth from the start key; the trailing rows of the last
        // key the page reached go to the next page, so that a key is never split.
        QString bound;
        QVariantList bounds;
        if (from.isValid()) {
            bound = h + (after ? " > ?" : " >= ?");
            bounds << from;
        }
        QVector<QVariant> keys;  // the server's own key of each header read
        Rows headers;
        auto header = [&](QSqlQuery& q) {
            keys << q.value(keyColumn_);
            headers << QVariantList();
            for (int i = 0; i < cols_[0].size(); ++i) headers.back() << q.value(i);
        };
        const QString select = "SELECT " + selectList(cols_[0], "h") + " FROM " + kind_.header().server + " h";
        if (!query(select + conditions(bound), bounds, header, {h}, kPageSize)) {
            page.failedQuery = 0;
            return page;
        }
        if (headers.size() == kPageSize) {
            qsizetype cut = headers.size() - 1;
            while (cut > 0 && sameKey(keys[cut - 1], keys.back())) --cut;
            if (cut > 0) {
                page.nextKey = keys[cut];
                headers.resize(cut);
                keys.resize(cut);
            } else {
                // A whole page of one key: every row of it, and the next page after it.
                const QVariant only = keys.back();
                keys.clear();
                headers.clear();
                if (!query(select + conditions(bound, h + " <= ?"), bounds + QVariantList{only}, header, {h})) {
                    page.failedQuery = 0;
                    return page;
                }
                page.nextKey = only;
                page.nextAfter = true;
            }
            page.last = false;
        }
        if (headers.isEmpty()) return page;
        QSet<QString> refused;
        auto refuse = [&](const QVariant& key, const db::FieldError& e) {
            const QString k = text::rtrim(key.toString());
            if (!refused.contains(k)) page.refused.push_back({k, e.message});
            refused.insert(k);
        };
        for (qsizetype i = 0; i < headers.size(); ++i) {
            try {
                page.rows[0] << converted(cols_[0], headers[i]);
            } catch (const db::FieldError& e) {
                refuse(keys[i], e);
            }
        }
        // The lines of the page's keys.
        const QVariantList range = {keys.front(), keys.back()};
        for (int t = 1; t < cols_.size(); ++t) {
            const TableSpec& spec = kind_.tables[t];
            const int lk = keyIndex(cols_[t], spec.keyField);
            const bool ok =
                query("SELECT " + selectList(cols_[t], "l") + " FROM " + spec.server + " l JOIN " + kind_.header().server +
                          " h ON " + h + " = l." + spec.keyField + conditions(h + " >= ?", h + " <= ?"),
                      range,
                      [&](QSqlQuery& q) {
                          QVariantList raw;
                          for (int i = 0; i < cols_[t].size(); ++i) raw << q.value(i);
                          try {
                              page.rows[t] << converted(cols_[t], raw);
                          } catch (const db::FieldError& e) {
                              refuse(raw[lk], e);
                          }
                      },
                      {"l." + spec.keyField});
            if (!ok) {
                page.failedQuery = t;
                return page;
            }
        }
        return page;
    }

private:
    // The kind's condition and more, as a WHERE clause.
    QString conditions(const QString& a, const QString& b = {}) const {
        QStringList more;
        for (const QString& c : {a, b})
            if (!c.isEmpty()) more << c;
        if (more.isEmpty()) return where_;
        return (where_.isEmpty() ? " WHERE " : where_ + " AND ") + more.join(" AND ");
    }
    // Whether two keys are one on a server that may compare without case or trailing blanks.
    static bool sameKey(const QVariant& a, const QVariant& b) {
        return text::rtrim(a.toString()).compare(text::rtrim(b.toString()), Qt::CaseInsensitive) == 0;
    }
    static QVariantList converted(const QVector<ServerColumn>& cols, const QVariantList& raw) {
        QVariantList row;
        for (int i = 0; i < cols.size(); ++i) row << localValue(cols[i], raw[i]);
        return row;
    }

    const UploadKind& kind_;
    QVariantList params_;
    QString where_;
    QVector<QVector<ServerColumn>> cols_;
    int keyColumn_ = 0;
};

class Downloader {
public:
    Downloader(QSqlDatabase server, DownloadOptions options, Uploader::Progress progress)
        : server_(std::move(server)), options_(std::move(options)), progress_(std::move(progress)) {}

    // One kind; false when the run ends here (the server could not be reached, or the clerk canceled).
    bool runKind(const DownloadKind& k, const KindRange& range);
    // Parts from the server and closes the local writes' connection, the progress
    // shown while they take their time.
    void finish() {
        finishShowing(local_.get(), progress_);
        finishShowing(thread_.get(), progress_);
        if (local_) db::JobConnection::takeOverDamage(*Runtime::instance().database(), damaged_);
    }

private:
    using LocalThread = ConnectionThread<db::Database>;
    // What a page's write came to.
    struct Written {
        db::SaveOutcome outcome;
        bool stopped = false;  // the clerk canceled while it was written
    };
    // A page read on the server thread while this one writes the page before.
    std::future<Page> readPage(const PagedQueries& queries, const QVariant& from, bool after, bool withTotal) {
        if (!thread_) thread_ = std::make_unique<ServerThread>(server_);
        return thread_->post(
            [&queries, from, after, withTotal](QSqlDatabase& db) { return queries.read(db, from, after, withTotal); });
    }
    // The progress before each of the page's documents; how many of them to write
    // (fewer than the page's when the clerk canceled at one).
    qsizetype tellDocuments(const DownloadKind& k, const QVector<ServerColumn>& headerColumns, const Page& page, qint64& done,
                            qint64 total);
    // The first `count` documents of a page into the local tables, in one
    // transaction on the local writes' thread: no window waits for its statements or
    // its commit. A cancel stops it before its next document, the documents before
    // stored whole; with `renumbering`, the kind's list is numbered again after a
    // page written whole.
    Written writePage(const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const Page& page, qsizetype count,
                      bool firstPage, bool renumbering);
    // The documents into the local tables, in the page's transaction; false when the
    // clerk canceled (the documents before stay, each whole).
    bool write(db::Database& local, const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const Page& page,
               qsizetype count, bool canceledBefore);

    QSqlDatabase server_;
    DownloadOptions options_;
    RunProgress progress_;
    // The statements of the kind being written, of the local writes' connection.
    std::vector<db::Statement> deletes_, inserts_;
    QString damaged_;  // a file the local writes' connection found damaged
    std::unique_ptr<ServerThread> thread_;
    std::unique_ptr<LocalThread> local_;
};

// The channel message of a failed query of a kind.
QString channelText(const DownloadKind& k, int query) {
    return serverUnreachable(k.name() + (query == 0 ? QString() : QStringLiteral("明細")));
}

// The documents a kind could not store, named with what was wrong; the list shows
// the first few of many.
QString refusedText(const DownloadKind& k, const QVector<QPair<QString, QString>>& refused) {
    constexpr int kShown = 10;
    QStringList items;
    for (qsizetype i = 0; i < std::min<qsizetype>(refused.size(), kShown); ++i)
        items << refused[i].first + "(" + refused[i].second + ")";
    QString text = "W " + k.name() + "下列單號的資料本機無法存入,未下載:" + items.join(", ");
    if (refused.size() > kShown) text += QString(" 等共 %1 筆").arg(refused.size());
    return text;
}

bool Downloader::runKind(const DownloadKind& k, const KindRange& range) {
    if (!progress_.tell(k.name() + "資料下載中..", 0, 0)) return false;
    const PagedQueries queries(k, range, options_);
    const QVector<QVector<ServerColumn>>& cols = queries.columns();
    auto pending = readPage(queries, {}, false, true);
    // A page still being read when the kind ends early is waited for (it reads the
    // queries), the windows painting.
    const struct Drain {
        std::future<Page>& page;
        RunProgress& progress;
        ~Drain() {
            if (page.valid())
                while (page.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) progress.tick();
        }
    } drain{pending, progress_};
    Page page = progress_.await(pending);
    if (page.failedQuery >= 0) {
        msgbox(channelText(k, page.failedQuery));
        return false;
    }
    if (progress_.canceled()) return false;
    const qint64 total = page.total;
    QVector<QPair<QString, QString>> refused;
    qint64 done = 0;
    for (bool firstPage = true;; firstPage = false) {
        // The next page is read while this one is written.
        const bool more = !page.last;
        if (more) pending = readPage(queries, page.nextKey, page.nextAfter, false);
        refused += page.refused;
        // Each page's documents are a write of their own: a cancel, a failure or a kill
        // leaves whole documents, those of the pages before stored.
        const qsizetype count = tellDocuments(k, cols[0], page, done, total);
        const Written written = writePage(k, cols, page, count, firstPage, !more && count == page.rows[0].size());
        if (!written.outcome.ok) {
            msgbox("S " + k.name() + "下載失敗");
            return true;
        }
        if (written.stopped || count < page.rows[0].size()) return false;
        if (!more) break;
        page = progress_.await(pending);
        if (page.failedQuery >= 0) {
            msgbox(channelText(k, page.failedQuery));
            return false;
        }
        if (progress_.canceled()) return false;
    }
    if (!refused.isEmpty()) msgbox(refusedText(k, refused));
    return true;
}

qsizetype Downloader::tellDocuments(const DownloadKind& k, const QVector<ServerColumn>& headerColumns, const Page& page,
                                    qint64& done, qint64 total) {
    const int hk = keyIndex(headerColumns, k.tables().header().keyField);
    for (qsizetype i = 0; i < page.rows[0].size(); ++i) {
        if (!progress_.tell(k.name() + "資料下載中.." + page.rows[0][i][hk].toString(), done, total)) return i;
        ++done;
    }
    return page.rows[0].size();
}

Downloader::Written Downloader::writePage(const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const Page& page,
                                          qsizetype count, bool firstPage, bool renumbering) {
    if (!local_)
        local_ = std::make_unique<LocalThread>([origin = db::JobConnection(*Runtime::instance().database()),
                                                this] { return origin.open([this] { return progress_.canceled(); }); },
                                               [this] {
                                                   deletes_.clear();
                                                   inserts_.clear();
                                               });
    // A cancel at one of the page's documents has counted them already; one while the
    // page is written stops it at its next document.
    const bool canceledBefore = progress_.canceled();
    auto job = local_->post([&, count, firstPage, renumbering, canceledBefore](db::Database& local) {
        Written w;
        if (firstPage) {
            deletes_.clear();
            inserts_.clear();
        }
        const UploadKind& u = k.tables();
        w.outcome = db::runWrite(local, k.name(), [&] {
            if (deletes_.empty())
                for (const TableSpec& t : u.tables)
                    deletes_.push_back(
                        local.prepare("DELETE FROM " + localTable(t).qualifiedName() + " WHERE " + t.keyField + " = ?1"));
            w.stopped = !write(local, k, cols, page, count, canceledBefore);
            if (renumbering && !w.stopped && !k.renumbered.isEmpty()) renumber(local, localTable(u.header()), k.renumbered);
        });
        damaged_ = local.damagedFile();
        return w;
    });
    Written w;
    try {
        w = progress_.await(job);
    } catch (const std::exception& e) {  // the local writes' connection could not be opened
        db::recordFailure(w.outcome, e, k.name());
    }
    return w;
}

bool Downloader::write(db::Database& local, const DownloadKind& k, const QVector<QVector<ServerColumn>>& cols, const Page& page,
                       qsizetype count, bool canceledBefore) {
    const UploadKind& u = k.tables();
    const int n = static_cast<int>(u.tables.size());
    const QVector<Rows>& rows = page.rows;
    // The lines of each document by its key; lines whose header did not come (stored
    // on the server between the queries, or refused) are left out, so none is orphaned.
    const int hk = keyIndex(cols[0], u.header().keyField);
    QVector<QHash<QString, QVector<int>>> linesOf(n);
    for (int t = 1; t < n; ++t) {
        const int lk = keyIndex(cols[t], u.tables[t].keyField);
        for (int i = 0; i < rows[t].size(); ++i) linesOf[t][rows[t][i][lk].toString()] << i;
    }
    QSet<QString> refused;
    for (const auto& r : page.refused) refused.insert(r.first);
    const db::TableDef& headerTable = localTable(u.header());
    // The header fields the server table lacks, and those the branch keeps as its
    // own, stay as they were for a key the branch already has; a new key gets them blank.
    QStringList kept = u.header().omitted;
    for (const QString& f : k.keptLocally)
        if (!kept.contains(f, Qt::CaseInsensitive)) kept << f;
    QVector<int> headerColumn;  // the fetched column of each appended header field
    QVector<const db::FieldDef*> headerFields;
    for (const ServerColumn& c : cols[0])
        if (!kept.contains(c.field.name, Qt::CaseInsensitive)) {
            headerColumn << keyIndex(cols[0], c.field.name);
            headerFields << &headerTable.field(c.field.name);
        }
    for (const QString& f : kept) headerFields << &headerTable.field(f);
    QVector<QVector<const db::FieldDef*>> lineFields(n);
    for (int t = 1; t < n; ++t)
        for (const ServerColumn& c : cols[t]) lineFields[t] << &localTable(u.tables[t]).field(c.field.name);
    if (inserts_.empty()) {
        auto insert = [&](const db::TableDef& table, const QVector<const db::FieldDef*>& fields) {
            QStringList names, marks;
            for (const db::FieldDef* f : fields) names << f->name, marks << QString("?%1").arg(marks.size() + 1);
            return local.prepare("INSERT INTO " + table.qualifiedName() + " (" + names.join(", ") + ") VALUES (" +
                                 marks.join(", ") + ")");
        };
        inserts_.push_back(insert(headerTable, headerFields));
        for (int t = 1; t < n; ++t) inserts_.push_back(insert(localTable(u.tables[t]), lineFields[t]));
    }
    auto append = [](db::Statement& st, const QVector<const db::FieldDef*>& fields, const QVariantList& values) {
        for (int i = 0; i < fields.size(); ++i) st.bindHeld(i + 1, values[i], *fields[i]);
        while (st.step()) {}
        st.reset();
    };

    QSet<QString> seen;  // every row of a key comes in one page
    const db::FieldDef& headerKey = headerTable.field(u.header().keyField);
    for (qsizetype i = 0; i < count; ++i) {
        const QVariantList& h = rows[0][i];
        const QString key = h[hk].toString();
        if (!canceledBefore && progress_.canceled()) return false;
        // A document a local field cannot hold stays as the branch has it.
        if (refused.contains(key)) continue;
        // A key fetched twice (a list holding one name twice) is replaced once and appended twice.
        const bool first = !seen.contains(key);
        seen.insert(key);
        QVariantList values;
        for (int c : headerColumn) values << h[c];
        if (!kept.isEmpty()) {
            const auto recno = db::firstRow(local, headerTable, {headerKey.name}, {key});
            for (const QString& f : kept)
                values << (recno ? db::readFields(local, headerTable, *recno, {f}).value(0) : headerTable.field(f).emptyValue());
        }
        if (first)
            for (int t = 0; t < n; ++t) {
                deletes_[t].bind(1, key, localTable(u.tables[t]).field(u.tables[t].keyField));
                while (deletes_[t].step()) {}
                deletes_[t].reset();
            }
        append(inserts_[0], headerFields, values);
        if (!first) continue;
        for (int t = 1; t < n; ++t)
            for (int l : linesOf[t].value(key)) append(inserts_[t], lineFields[t], rows[t][l]);
    }
    return true;
}

}  // namespace

void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options,
                 const Uploader::Progress& progress) {
    Downloader run(std::move(server), options, progress);
    for (const DownloadKind& k : downloadKinds()) {
        const auto it = std::find_if(ticked.begin(), ticked.end(), [&](const auto& t) { return t.first == k.no; });
        if (it == ticked.end()) continue;
        if (!run.runKind(k, it->second)) return run.finish();
    }
    run.finish();
    msgbox("S 下載處理結束!");
}

}  // namespace zv::exchange
