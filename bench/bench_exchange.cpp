// The central-server exchange over 100,000 rentals with two lines each, against the
// test server of tools/pgserver.sh (its ZV_TEST_ODBC_* exports): the upload run and
// the download run of the rental kind, each beside an anchor that sends or stores
// the same rows with plain prepared inserts in one transaction.
#include "windowbench.h"

#include "modules/exchange/download.h"
#include "modules/exchange/upload.h"
#include "services/decimal.h"
#include "services/sqlconn.h"
#include "tests/support/exchangeserver.h"

#include <QSqlQuery>

using namespace zv;
using namespace zv::exchange;

namespace {

constexpr int kRentals = 100000;
constexpr int kLines = 2;
const QDate kDay(2024, 5, 6);

QSqlDatabase server;

void exec(const QString& sql) {
    QSqlQuery q(server);
    if (!q.exec(sql)) qFatal("bench_exchange: %s", qPrintable(sql));
}

void fillLocal(db::Database& db) {
    db::Transaction t(db);
    db::Statement h = db.prepare("INSERT INTO rc.routp (tradeno, tradedate, deptno, ctmno, ctmname, carno, amount) "
                                 "VALUES (?, ?, 'D1', ?, ?, ?, ?)");
    db::Statement l = db.prepare("INSERT INTO rc.roitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, deptno) "
                                 "VALUES (?, ?, ?, 'RENT', 3, 1200.5, 'D1')");
    for (int i = 0; i < kRentals; ++i) {
        const QString no = QString("T%1").arg(i, 9, 10, QChar('0'));
        h.bindAll({no, kDay.toString(Qt::ISODate), QString("C%1").arg(i % 5000), QString("CUSTOMER %1").arg(i),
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

// The rows of a local table in the server's columns and forms, as the upload binds them.
QVector<QVariantList> boundRows(const TableSpec& spec, bool isHeader) {
    const Uploader forms(server, {});
    const QVector<ServerColumn> cols = serverColumns(spec, isHeader);
    QStringList names;
    for (const ServerColumn& c : cols) names << c.field.name;
    db::Statement st = Runtime::instance().database()->prepare("SELECT " + names.join(", ") + " FROM " +
                                                               localTable(spec).qualifiedName() + " ORDER BY _recno");
    QVector<QVariantList> rows;
    while (st.step()) {
        QVariantList r;
        for (int i = 0; i < cols.size(); ++i) r << forms.boundValue(cols[i], st.columnAs(i, cols[i].field));
        rows << r;
    }
    return rows;
}

// The anchor of the upload: every row of the rentals and their lines by one prepared
// insert per table, in one transaction.
void rawUpload() {
    const UploadKind& k = *uploadKind(2);
    server.transaction();
    for (const TableSpec& t : k.tables) {
        const QVector<QVariantList> rows = boundRows(t, &t == &k.header());
        const int n = rows.isEmpty() ? 0 : int(rows[0].size());
        QStringList names;
        for (const ServerColumn& c : serverColumns(t, &t == &k.header())) names << c.field.name;
        QSqlQuery q(server);
        q.prepare("INSERT INTO " + t.server + " (" + names.join(", ") + ") VALUES (" + QStringList(n, "?").join(", ") + ")");
        for (const QVariantList& r : rows) {
            for (int i = 0; i < n; ++i) q.bindValue(i, r[i]);
            q.exec();
        }
    }
    server.commit();
}

void emptyServer() {
    exec("DELETE FROM rc_routp");
    exec("DELETE FROM rc_roitem");
}
void emptyLocal() {
    Runtime::instance().database()->exec("DELETE FROM rc.routp");
    Runtime::instance().database()->exec("DELETE FROM rc.roitem");
}

void UploadRentals(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        emptyServer();
        state.ResumeTiming();
        runUpload(server, {{2, {kDay, kDay}}}, {});
    }
    state.counters["docs_per_s"] = benchmark::Counter(kRentals, benchmark::Counter::kIsIterationInvariantRate);
}

void UploadRentalsRaw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        emptyServer();
        state.ResumeTiming();
        rawUpload();
    }
    state.counters["docs_per_s"] = benchmark::Counter(kRentals, benchmark::Counter::kIsIterationInvariantRate);
}

// The download brings the rentals back into emptied local tables.
void DownloadRentals(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    for (auto _ : state) {
        state.PauseTiming();
        emptyLocal();
        state.ResumeTiming();
        runDownload(server, {{2, {kDay, kDay}}}, {});
    }
    if (db.scalar("SELECT count(*) FROM rc.roitem").toInt() != kRentals * kLines) state.SkipWithError("lines missing");
    state.counters["docs_per_s"] = benchmark::Counter(kRentals, benchmark::Counter::kIsIterationInvariantRate);
}

// The anchor of the download: both server tables read whole and stored by one
// prepared insert per table, in one transaction.
void DownloadRentalsRaw(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    const UploadKind& k = *uploadKind(2);
    for (auto _ : state) {
        state.PauseTiming();
        emptyLocal();
        state.ResumeTiming();
        db::Transaction tx(db);
        for (const TableSpec& t : k.tables) {
            const QVector<ServerColumn> cols = serverColumns(t, &t == &k.header());
            QStringList names, marks;
            for (const ServerColumn& c : cols) names << c.field.name, marks << "?";
            QSqlQuery q(server);
            q.setForwardOnly(true);
            q.exec("SELECT " + names.join(", ") + " FROM " + t.server);
            db::Statement ins = db.prepare("INSERT INTO " + localTable(t).qualifiedName() + " (" + names.join(", ") +
                                           ") VALUES (" + marks.join(", ") + ")");
            while (q.next()) {
                QVariantList r;
                for (int i = 0; i < cols.size(); ++i) r << (q.value(i).isNull() ? cols[i].field.emptyValue() : q.value(i));
                for (int i = 0; i < cols.size(); ++i) ins.bind(i + 1, r[i], cols[i].field);
                ins.step();
                ins.reset();
            }
        }
        tx.commit();
    }
    state.counters["docs_per_s"] = benchmark::Counter(kRentals, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(UploadRentals)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(UploadRentalsRaw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(DownloadRentals)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(DownloadRentalsRaw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto at = [](const char* name) { return qEnvironmentVariable(name); };
    if (at("ZV_TEST_ODBC_DSN").isEmpty()) {
        std::fprintf(stderr, "bench_exchange: no test server (eval \"$(bash tools/pgserver.sh start)\")\n");
        return 1;
    }
    bench::ratio("UploadRentals", "UploadRentalsRaw");
    bench::ratio("DownloadRentals", "DownloadRentalsRaw");
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        // One schema of the private cluster, made afresh at each run.
        const QString schema = "bench_exchange";
        const int handle = openOdbcConnection(odbcAttribute("DSN", at("ZV_TEST_ODBC_DSN")) + odbcAttribute("UID", at("ZV_TEST_ODBC_UID")) +
                                              odbcAttribute("PWD", at("ZV_TEST_ODBC_PWD")) +
                                              odbcAttribute("ConnSettings", "SET search_path TO " + schema));
        if (handle <= 0) qFatal("bench_exchange: the test server cannot be reached");
        server = *connectionOf(handle);
        exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
        exec("CREATE SCHEMA " + schema);
        if (!test::createExchangeTables(server)) qFatal("bench_exchange: the server tables cannot be made");
        fillLocal(program.db());
        rawUpload();  // what the first download finds
    });
}
