// The central-server exchange of the rental kind at 10,000 and 100,000 rentals with
// two lines each (`--rows=N,M` for others), against the test server of
// tools/pgserver.sh (its ZV_TEST_ODBC_* exports), each run beside anchors doing the
// same work with no framework, the sides taking turns repetition by repetition:
//  - the upload beside the server's bulk path (COPY of both tables, one transaction)
//    and beside the same batched statements (per 2,000 documents one transaction, the
//    existence check and each table's rows as one bound value), both from the same
//    local rows in the same server forms;
//  - the download beside the same batched reads (pages of 500 documents by their
//    number, the lines of each page) stored by one prepared insert per table.
// Each run of the program has a progress callback: longest_wait_ms is the longest
// time between two of its calls, the longest the windows would wait to paint, and
// added_MB what the run added to the process's memory.
#include "windowbench.h"

#include "modules/exchange/download.h"
#include "modules/exchange/upload.h"
#include "services/decimal.h"
#include "services/sqldialect.h"
#include "services/sqlconn.h"
#include "tests/support/exchangeserver.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QSqlQuery>

using namespace zv;
using namespace zv::exchange;

namespace {

constexpr int kLines = 2;
constexpr int kBatch = int(Uploader::kBatch);
const QString kSchema = "bench_exchange";

QSqlDatabase server;
PGconn* copyConnection = nullptr;
QVector<int> sizes;

// Each size's rentals: their own day and their own first letter of the number.
QDate dayOf(int size) { return QDate(2024, 5, 6).addDays(sizes.indexOf(size)); }
QString prefixOf(int size) { return QString(QChar(char16_t('A' + sizes.indexOf(size)))); }

void exec(const QString& sql) {
    QSqlQuery q(server);
    if (!q.exec(sql)) qFatal("bench_exchange: %s", qPrintable(sql));
}

void fillLocal(db::Database& db, int size) {
    db::Transaction t(db);
    db::Statement h = db.prepare(
        "INSERT INTO rc.routp (tradeno, tradedate, deptno, ctmno, ctmname, carno, amount) "
        "VALUES (?, ?, 'D1', ?, ?, ?, ?)");
    db::Statement l = db.prepare(
        "INSERT INTO rc.roitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, deptno) "
        "VALUES (?, ?, ?, 'RENT', 3, 1200.5, 'D1')");
    for (int i = 0; i < size; ++i) {
        const QString no = prefixOf(size) + QString("%1").arg(i, 9, 10, QChar('0'));
        h.bindAll({no, dayOf(size).toString(Qt::ISODate), QString("C%1").arg(i % 5000), QString("CUSTOMER %1").arg(i),
                   QString("CAR%1").arg(i % 800), 3601.5});
        h.step();
        h.reset();
        for (int p = 1; p <= kLines; ++p) {
            l.bindAll({no, p, p});
            l.step();
            l.reset();
        }
    }
    t.commit();
}

void emptyServer(int size) {
    for (const char* t : {"rc_routp", "rc_roitem"})
        exec(QString("DELETE FROM %1 WHERE tradeno LIKE '%2%'").arg(t, prefixOf(size)));
}
void emptyLocal(int size) {
    for (const char* t : {"rc.routp", "rc.roitem"})
        Runtime::instance().database()->exec(QString("DELETE FROM %1 WHERE tradeno LIKE '%2%'").arg(t, prefixOf(size)));
}
int serverCount(const char* table, int size) {
    QSqlQuery q(server);
    q.exec(QString("SELECT count(*) FROM %1 WHERE tradeno LIKE '%2%'").arg(table, prefixOf(size)));
    return q.next() ? q.value(0).toInt() : -1;
}

// The progress callback of a run: the longest time between two of its calls.
class Waits {
public:
    Waits() { clock_.start(); }
    Uploader::Progress callback() {
        return [this](const QString&, qint64, qint64) {
            longest_ = std::max(longest_, clock_.restart());
            return true;
        };
    }
    double longestMs() { return double(std::max(longest_, clock_.elapsed())); }

private:
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

const UploadKind& rentals() { return *uploadKind(2); }
QStringList names(const QVector<ServerColumn>& cols) {
    QStringList r;
    for (const ServerColumn& c : cols) r << c.field.name;
    return r;
}

// The local rows of one table of a size's rentals as the upload binds them, fed to
// `row` in number order (the lines by number, then stored order).
void boundRows(const TableSpec& spec, bool isHeader, int size, const std::function<void(const QVariantList&)>& row) {
    const Uploader forms(server, {});
    const QVector<ServerColumn> cols = serverColumns(spec, isHeader);
    db::Statement st =
        Runtime::instance().database()->prepare("SELECT " + names(cols).join(", ") + " FROM " + localTable(spec).qualifiedName() +
                                                " WHERE tradeno LIKE '" + prefixOf(size) + "%' ORDER BY tradeno, _recno");
    QVariantList r;
    while (st.step()) {
        r.clear();
        for (int i = 0; i < cols.size(); ++i) r << forms.boundValue(cols[i], st.columnAs(i, cols[i].field));
        row(r);
    }
}

// A value in COPY's text form.
QByteArray copyText(const QVariant& v) {
    if (v.isNull()) return "\\N";
    QByteArray s = (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString()).toUtf8();
    s.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return s;
}

bool pgOk(PGresult* r, ExecStatusType want) {
    const bool ok = PQresultStatus(r) == want;
    if (!ok) std::fprintf(stderr, "bench_exchange: %s", PQerrorMessage(copyConnection));
    PQclear(r);
    return ok;
}

// The server's bulk path: both tables by COPY in one transaction.
bool copyUpload(int size) {
    if (!pgOk(PQexec(copyConnection, "BEGIN"), PGRES_COMMAND_OK)) return false;
    for (const TableSpec& t : rentals().tables) {
        const QVector<ServerColumn> cols = serverColumns(t, &t == &rentals().header());
        const QByteArray sql = ("COPY " + t.server + " (" + names(cols).join(", ") + ") FROM STDIN").toUtf8();
        if (!pgOk(PQexec(copyConnection, sql.constData()), PGRES_COPY_IN)) return false;
        QByteArray buffer;
        boundRows(t, &t == &rentals().header(), size, [&](const QVariantList& r) {
            for (int i = 0; i < r.size(); ++i) buffer += (i ? "\t" : "") + copyText(r[i]);
            buffer += '\n';
            if (buffer.size() > (1 << 20)) {
                PQputCopyData(copyConnection, buffer.constData(), int(buffer.size()));
                buffer.clear();
            }
        });
        PQputCopyData(copyConnection, buffer.constData(), int(buffer.size()));
        if (PQputCopyEnd(copyConnection, nullptr) != 1 || !pgOk(PQgetResult(copyConnection), PGRES_COMMAND_OK)) return false;
    }
    return pgOk(PQexec(copyConnection, "COMMIT"), PGRES_COMMAND_OK);
}

// The same statements as the upload with no framework: per batch of documents one
// transaction, the check of their numbers and one insert a table of all their rows.
bool batchedUpload(int size) {
    const QVector<QVector<ServerColumn>> cols = {serverColumns(rentals().tables[0], true),
                                                 serverColumns(rentals().tables[1], false)};
    const Uploader forms(server, {});
    db::Database& db = *Runtime::instance().database();
    db::Statement headers =
        db.prepare("SELECT " + names(cols[0]).join(", ") + " FROM rc.routp WHERE tradedate = ? ORDER BY tradeno");
    headers.bind(1, dayOf(size).toString(Qt::ISODate));
    QStringList marks;
    for (int i = 1; i <= kBatch; ++i) marks << QString("?%1").arg(i);
    db::Statement lines = db.prepare("SELECT " + names(cols[1]).join(", ") + " FROM rc.roitem WHERE tradeno IN (" +
                                     marks.join(", ") + ") ORDER BY _recno");
    QHash<QString, QSqlQuery> statements;
    auto statement = [&](const QString& sql) -> QSqlQuery& {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            it = statements.insert(sql, QSqlQuery(server));
            it->prepare(sql);
        }
        return *it;
    };
    // Each table's rows of the batch as one bound value the server takes apart.
    auto insert = [&](int t, const QVector<QVariantList>& rows) {
        const QStringList cn = names(cols[t]);
        QSqlQuery& q = statement(sql::Dialect(sql::Dialect::PostgreSQL).insertRows(rentals().tables[t].server, cn));
        q.bindValue(0, sql::Dialect::rowsText(cn, rows.size(), [&](qsizetype r, int c) { return rows[r][c]; }));
        return q.exec();
    };
    const int key = int(names(cols[0]).indexOf("tradeno"));
    bool more = true;
    while (more) {
        QVector<QVariantList> rows[2];
        QStringList keys;
        while (keys.size() < kBatch && (more = headers.step())) {
            QVariantList r;
            for (int i = 0; i < cols[0].size(); ++i) r << forms.boundValue(cols[0][i], headers.columnAs(i, cols[0][i].field));
            keys << headers.columnText(key);
            rows[0] << r;
        }
        if (keys.isEmpty()) break;
        for (int i = 0; i < kBatch; ++i) lines.bind(i + 1, keys.value(i));
        while (lines.step()) {
            QVariantList r;
            for (int i = 0; i < cols[1].size(); ++i) r << forms.boundValue(cols[1][i], lines.columnAs(i, cols[1][i].field));
            rows[1] << r;
        }
        lines.reset();
        server.transaction();
        const sql::Dialect pg(sql::Dialect::PostgreSQL);
        QSqlQuery& check = statement(pg.rowsWithKeys("rc_routp", "tradeno", {"tradeno"}, int(keys.size())));
        QStringList bound;
        for (const QVariantList& r : rows[0]) bound << r[key].toString();
        check.bindValue(0, pg.keyParams("tradeno", bound).value(0));
        if (!check.exec()) return false;
        while (check.next()) {}
        if (!insert(0, rows[0]) || !insert(1, rows[1]) || !server.commit()) return false;
    }
    return true;
}

// The same batched reads as the download with no framework: pages of 500 rentals by
// number and the lines of each page, stored by one prepared insert per table.
void batchedDownload(int size) {
    db::Database& db = *Runtime::instance().database();
    const QVector<QVector<ServerColumn>> cols = {serverColumns(rentals().tables[0], true),
                                                 serverColumns(rentals().tables[1], false)};
    db::Transaction tx(db);
    std::vector<db::Statement> inserts;
    for (int t = 0; t < 2; ++t) {
        QStringList marks;
        for (int i = 1; i <= cols[t].size(); ++i) marks << QString("?%1").arg(i);
        inserts.push_back(db.prepare("INSERT INTO " + localTable(rentals().tables[t]).qualifiedName() + " (" +
                                     names(cols[t]).join(", ") + ") VALUES (" + marks.join(", ") + ")"));
    }
    QStringList select[2];
    for (int t = 0; t < 2; ++t)
        for (const QString& n : names(cols[t])) select[t] << (t ? "l." : "h.") + n;
    const QString range = " WHERE h.tradedate >= ? AND h.tradedate < ?";
    const int key = int(names(cols[0]).indexOf("tradeno"));
    QVariant last;
    for (bool more = true; more;) {
        QSqlQuery h(server);
        h.setForwardOnly(true);
        h.setNumericalPrecisionPolicy(QSql::HighPrecision);
        h.prepare("SELECT " + select[0].join(", ") + " FROM rc_routp h" + range + (last.isValid() ? " AND h.tradeno > ?" : "") +
                  " ORDER BY h.tradeno LIMIT 500");
        h.addBindValue(dayOf(size));
        h.addBindValue(dayOf(size).addDays(1));
        if (last.isValid()) h.addBindValue(last);
        h.exec();
        QVariant first;
        int count = 0;
        auto store = [&](QSqlQuery& q, int t) {
            for (int i = 0; i < cols[t].size(); ++i) {
                const QVariant v = q.value(i);
                inserts[t].bind(i + 1, v.isNull() ? cols[t][i].field.emptyValue() : v, cols[t][i].field);
            }
            inserts[t].step();
            inserts[t].reset();
        };
        while (h.next()) {
            if (!count++) first = h.value(key);
            last = h.value(key);
            store(h, 0);
        }
        more = count == 500;
        if (!count) break;
        QSqlQuery l(server);
        l.setForwardOnly(true);
        l.setNumericalPrecisionPolicy(QSql::HighPrecision);
        l.prepare("SELECT " + select[1].join(", ") + " FROM rc_roitem l JOIN rc_routp h ON h.tradeno = l.tradeno" + range +
                  " AND h.tradeno >= ? AND h.tradeno <= ? ORDER BY l.tradeno");
        for (const QVariant& v : {QVariant(dayOf(size)), QVariant(dayOf(size).addDays(1)), first, last}) l.addBindValue(v);
        l.exec();
        while (l.next()) store(l, 1);
    }
    tx.commit();
}

void counters(benchmark::State& state, int size, bench::PeakMemory& memory, double longestWait) {
    memory.report(state);
    state.counters["docs_per_s"] = benchmark::Counter(size, benchmark::Counter::kIsIterationInvariantRate);
    if (longestWait >= 0) state.counters["longest_wait_ms"] = longestWait;
}

// An upload case: `send` over an emptied server, which then holds the rentals.
void uploadCase(benchmark::State& state, const std::function<bool(int size, Waits& waits)>& send, bool waits) {
    const int size = int(state.range(0));
    bench::PeakMemory memory;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyServer(size);
        memory.reset();
        Waits w;
        state.ResumeTiming();
        if (!send(size, w)) state.SkipWithError("the upload failed");
        longest = std::max(longest, w.longestMs());
    }
    if (serverCount("rc_routp", size) != size || serverCount("rc_roitem", size) != size * kLines)
        state.SkipWithError("the server does not hold every rental and line");
    counters(state, size, memory, waits ? longest : -1);
}

void UploadRentals(benchmark::State& state) {
    uploadCase(
        state,
        [](int size, Waits& w) {
            runUpload(server, {{2, {dayOf(size), dayOf(size)}}}, {}, w.callback());
            return true;
        },
        true);
}
void UploadRentalsCopy(benchmark::State& state) {
    uploadCase(
        state, [](int size, Waits&) { return copyUpload(size); }, false);
}
void UploadRentalsBatched(benchmark::State& state) {
    uploadCase(
        state, [](int size, Waits&) { return batchedUpload(size); }, false);
}

// A download case: `fetch` into emptied local tables, which then hold the rentals.
void downloadCase(benchmark::State& state, const std::function<void(int size, Waits& waits)>& fetch, bool waits) {
    const int size = int(state.range(0));
    db::Database& db = *Runtime::instance().database();
    bench::PeakMemory memory;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyLocal(size);
        memory.reset();
        Waits w;
        state.ResumeTiming();
        fetch(size, w);
        longest = std::max(longest, w.longestMs());
    }
    const QString like = "'" + prefixOf(size) + "%'";
    if (db.scalar("SELECT count(*) FROM rc.routp WHERE tradeno LIKE " + like).toInt() != size ||
        db.scalar("SELECT count(*) FROM rc.roitem WHERE tradeno LIKE " + like).toInt() != size * kLines)
        state.SkipWithError("the local tables do not hold every rental and line");
    counters(state, size, memory, waits ? longest : -1);
}

void DownloadRentals(benchmark::State& state) {
    downloadCase(
        state,
        [](int size, Waits& w) {
            runDownload(server, {{2, {dayOf(size), dayOf(size)}}}, {}, w.callback());
        },
        true);
}
void DownloadRentalsBatched(benchmark::State& state) {
    downloadCase(
        state, [](int size, Waits&) { batchedDownload(size); }, false);
}

}  // namespace

int main(int argc, char** argv) {
    const auto at = [](const char* name) { return qEnvironmentVariable(name); };
    if (at("ZV_TEST_ODBC_DSN").isEmpty()) {
        std::fprintf(stderr, "bench_exchange: no test server (eval \"$(bash tools/pgserver.sh start)\")\n");
        return 1;
    }
    sizes = bench::sizesFrom(argc, argv);
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    bench::ratio("UploadRentals", "UploadRentalsCopy");
    bench::ratio("UploadRentals", "UploadRentalsBatched");
    bench::ratio("DownloadRentals", "DownloadRentalsBatched");
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        // One schema of the private cluster, made afresh at each run.
        const int handle = openOdbcConnection(
            odbcAttribute("DSN", at("ZV_TEST_ODBC_DSN")) + odbcAttribute("UID", at("ZV_TEST_ODBC_UID")) +
            odbcAttribute("PWD", at("ZV_TEST_ODBC_PWD")) + odbcAttribute("ConnSettings", "SET search_path TO " + kSchema));
        if (handle <= 0) qFatal("bench_exchange: the test server cannot be reached");
        server = *connectionOf(handle);
        exec("DROP SCHEMA IF EXISTS " + kSchema + " CASCADE");
        exec("CREATE SCHEMA " + kSchema);
        if (!test::createExchangeTables(server)) qFatal("bench_exchange: the server tables cannot be made");
        const QStringList hostPort = at("ZV_TEST_ODBC_SERVER").split(',');
        const QByteArray conninfo = QString("host=%1 port=%2 dbname=%3 user=%4 password=%5 options='-c search_path=%6'")
                                        .arg(hostPort.value(0), hostPort.value(1), at("ZV_TEST_ODBC_DATABASE"),
                                             at("ZV_TEST_ODBC_UID"), at("ZV_TEST_ODBC_PWD"), kSchema)
                                        .toUtf8();
        copyConnection = PQconnectdb(conninfo.constData());
        if (PQstatus(copyConnection) != CONNECTION_OK) qFatal("bench_exchange: %s", PQerrorMessage(copyConnection));
        for (const int size : sizes) {
            fillLocal(program.db(), size);
            copyUpload(size);  // what the first download finds
            for (auto* b : {benchmark::RegisterBenchmark("UploadRentals", UploadRentals),
                            benchmark::RegisterBenchmark("UploadRentalsCopy", UploadRentalsCopy),
                            benchmark::RegisterBenchmark("UploadRentalsBatched", UploadRentalsBatched),
                            benchmark::RegisterBenchmark("DownloadRentals", DownloadRentals),
                            benchmark::RegisterBenchmark("DownloadRentalsBatched", DownloadRentalsBatched)})
                b->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        }
    });
}
