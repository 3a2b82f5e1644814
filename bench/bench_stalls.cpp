// How long the program's windows wait for their events during long work: a 2 ms
// timer runs throughout, and each benchmark reports the longest gap between two of
// its ticks (longest_stall_ms; the target is under 100 ms) while
//  - the customer list of 100,000 customers prints to a PDF printer from its print
//    window's button (the rows read a slice at a time on the UI thread), from the
//    click to the end; the fonts of the first layout a process loads are timed apart;
//  - the backup window's copy of about 1 GB of data runs (off the UI thread);
//  - the SMS balance is asked of a gateway that answers after two seconds: a server
//    of the benchmark's own on 127.0.0.1:9600, serving a bounded number of requests;
//  - a year's income statement over a cash book of 2,000,000 lines, a year's claims
//    (the summary and the detail form) over 200,000 claims of two lines, and a
//    month of repair lines over 3,000,000 lines print to a PDF printer from their
//    report windows' print buttons, from the click to the end;
//  - the upload and the download of 100,000 rentals with two lines each under their
//    progress window, as the exchange windows run them, against the test server of
//    tools/pgserver.sh (its ZV_TEST_ODBC_* exports; without them these two do not run).
// `--rows=N`, `--megabytes=N`, `--cashlines=N`, `--claims=N`, `--repairlines=N` and
// `--rentals=N` change the sizes.
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "modules/cashbook/windows.h"
#include "modules/exchange/download.h"
#include "modules/exchange/upload.h"
#include "modules/partners/windows.h"
#include "modules/receivables/windows.h"
#include "modules/repairs/listwindows.h"
#include "modules/settings/backup.h"
#include "modules/settings/settingswindows.h"
#include "services/env.h"
#include "services/formats.h"
#include "ui/printer.h"
#include "services/report/engine.h"
#include "services/runtime.h"
#include "services/progress.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/exchangeserver.h"

#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace zv;

namespace {

bench::WindowProgram* program = nullptr;
int rows = 100000;
int megabytes = 1024;
int cashLines = 2000000;
int claims = 200000;
int repairLines = 3000000;
int rentals = 100000;
const QDate kRentalDay(2024, 5, 6);
QSqlDatabase server;

// The longest gap between two ticks of a 2 ms timer over the life of the object.
class StallMeter {
public:
    StallMeter() {
        clock_.start();
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
        timer_.start();
    }
    double longestMs() const { return double(std::max(longest_, clock_.elapsed() - last_)); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
};

void report(benchmark::State& state, const char* what, double stall) {
    state.counters["longest_stall_ms"] = stall;
    std::fprintf(stderr, "%s: longest stall of the event loop %.0f ms\n", what, stall);
}

void ListPrint(benchmark::State& state) {
    const QString pdf = program->dir.filePath("list.pdf");
    double stall = 0;
    for (auto _ : state) {
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        // From the print button's click to the end of the print.
        program->ui->onDialog("pctm", [&stall](QDialog& d) {
            bench::shownAndPainted(d);
            StallMeter meter;
            d.findChild<QToolButton*>("prtbtn")->click();
            stall = std::max(stall, meter.longestMs());
            d.findChild<QToolButton*>("exitbtn")->click();
            return d.result();
        });
        fw::openWindow("pctm", {});
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF was written");
    }
    report(state, "list print", stall);
}

void Backup(benchmark::State& state) {
    const QString target = program->dir.filePath("backup");
    double stall = 0;
    for (auto _ : state) {
        QDir().mkpath(target);
        StallMeter meter;
        const settings::CopyOutcome r = settings::backupData(program->db().dataDir(), target);
        stall = std::max(stall, meter.longestMs());
        if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
        QDir(target).removeRecursively();
    }
    report(state, "backup", stall);
}

// A gateway that answers each request two seconds late; it serves `requests` and ends.
class SlowGateway {
public:
    explicit SlowGateway(int requests) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9600);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
        if (ok_)
            thread_ = std::thread([this, requests] {
                for (int i = 0; i < requests; ++i) {
                    const int c = ::accept(fd_, nullptr, nullptr);
                    if (c < 0) return;
                    char buf[4096];
                    (void)!::read(c, buf, sizeof buf);
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    const char answer[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nAccountPoint=1234\r\n";
                    (void)!::write(c, answer, sizeof answer - 1);
                    ::close(c);
                }
            });
    }
    ~SlowGateway() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::thread thread_;
};

void SlowGatewayRequest(benchmark::State& state) {
    SlowGateway gateway(int(state.max_iterations));
    if (!gateway.ok()) {
        state.SkipWithError("127.0.0.1:9600 is taken");
        return;
    }
    qputenv("ZV_SMS_GATEWAY", "127.0.0.1");
    setmark("5", 52, 1, "0");
    settings::AddOnSettings window;
    double stall = 0;
    for (auto _ : state) {
        program->ui->shown.clear();
        StallMeter meter;
        window.smsBalance();
        stall = std::max(stall, meter.longestMs());
        if (program->ui->shown.empty() || !program->ui->shown.back().text.contains("1234"))
            state.SkipWithError("the gateway's answer was not shown");
    }
    report(state, "slow gateway", stall);
}

// A report window opened as the menu does, its period typed, printed to a PDF
// printer from its print button: from the click to the end of the print. `choose`
// sets the window's other boxes.
void reportPrint(benchmark::State& state, const char* what, const QString& name, const QVariantList& args,
                 const QString& beginBox, const QDate& from, const QString& endBox, const QDate& to,
                 const std::function<void(QWidget&)>& choose = {}) {
    const QString pdf = program->dir.filePath(name + ".pdf");
    double stall = 0;
    for (auto _ : state) {
        QFile::remove(pdf);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
        bench::shownAndPainted(*w);
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, beginBox))->setText(dtoc(from));
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, endBox))->setText(dtoc(to));
        if (choose) choose(*w);
        StallMeter meter;
        w->findChild<QToolButton*>("prtbtn")->click();
        stall = std::max(stall, meter.longestMs());
        bench::closeWindow(w);
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF was written");
    }
    report(state, what, stall);
}

void YearIncomeStatement(benchmark::State& state) {
    reportPrint(state, "a year's income statement", "pcashio", {9, 10}, "dBdate", QDate(2024, 1, 1), "dEdate",
                QDate(2024, 12, 31));
}

void YearClaims(benchmark::State& state, bool lines) {
    reportPrint(state, lines ? "a year's claim lines" : "a year's claims", "pdrcdebt", {5, 2}, "ldBdate", QDate(2024, 1, 1),
                "ldEdate", QDate(2024, 12, 31), [lines](QWidget& w) {
                    if (!lines) return;
                    // The detail form: the second option of the report form.
                    const auto buttons = fw::reportWindowControl(&w, "lnRptype")->findChildren<QAbstractButton*>();
                    if (buttons.size() > 1) buttons[1]->click();
                });
}

void MonthRepairLines(benchmark::State& state) {
    reportPrint(state, "a month of repair lines", "pdayrvp", {9, 37}, "ldBtradedate", QDate(2024, 5, 1), "ldEtradedate",
                QDate(2024, 5, 31));
}

// The period reports' tables, spread evenly over the dates before the working day.
void fillReportTables(db::Database& db) {
    db::Transaction t(db);
    const auto fill = [&](const QString& sql, qint64 n) {
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n - 1) + sql);
    };
    // Twenty years of a cash book, two lines an entry, sixty accounts.
    fill("INSERT INTO rc.costi (itemno, itemname) SELECT printf('A%03d', i), printf('科目%d', i) FROM n", 60);
    fill(QString(
             "INSERT INTO rc.cashi (tradeno, line_no, itemno, rem, tpricea, tpriceb, datadate, ctmno) "
             "SELECT printf('C%09d', i / 2), 10 + i % 2 * 10, printf('A%03d', (i / 2 + i % 2 * 7) % 60), "
             "CASE i % 2 WHEN 0 THEN '收入' ELSE '支出' END, CASE i % 2 WHEN 0 THEN (100 + i / 2 % 900) * 100 ELSE 0 END, "
             "CASE i % 2 WHEN 1 THEN (30 + i / 2 % 300) * 100 ELSE 0 END, date('2005-01-01', '+' || (i * 7304 / %1) || ' days'), "
             "printf('C%05d', i / 2 % 5000) FROM n")
             .arg(cashLines),
         cashLines);
    // Five years of claims of two lines each.
    fill(QString("INSERT INTO rc.rcdebt (tradeno, datadate, ctmno, ctmname, carno, tamount, imaxno) SELECT printf('D%08d', i), "
                 "date('2020-01-01', '+' || (i * 1826 / %1) || ' days'), printf('C%05d', i % 10000), printf('Customer %d', i % "
                 "10000), "
                 "printf('CAR%d', i % 3000), 30000000, 2 FROM n")
             .arg(claims),
         claims);
    fill(
        "INSERT INTO rc.rcditem (tradeno, line_no, pkno, itkno, tradeqty, saleprice, gamount) SELECT printf('D%08d', i / 2), "
        "(i % 2 + 1) * 10, i % 2 + 1, '鈑金', 10000, 15000000, 15000000 FROM n",
        qint64(claims) * 2);
    // Ten years of repair lines, ten an order.
    fill("INSERT INTO st.goods (goodno, goodname, unit) SELECT printf('G%04d', i), printf('零件%d', i), '個' FROM n", 200);
    fill(
        QString("INSERT INTO rv.orvitem (tradeno, tradedate, carno, ctmno, pkno, line_no, goodno, rvdeptname, tradeqty, "
                "saleprice, gamount) SELECT printf('R%07d', i / 10), date('2016-01-01', '+' || (i / 10 * 3653 / %1) || ' days'), "
                "printf('CAR%05d', i / 10 % 20000), printf('C%05d', i / 10 % 5000), i % 10 + 1, (i % 10 + 1) * 10, "
                "printf('G%04d', i % 200), 'D1', 1000, 4000000, 4000000 FROM n")
            .arg(repairLines / 10),
        repairLines);
    t.commit();
}

// The upload or the download of the rentals under its progress window, stepped as
// the exchange windows step it.
double exchangeStall(const QString& title, const std::function<void(const exchange::Uploader::Progress&)>& run) {
    StallMeter meter;
    runSliced(title, [&](LongWork& work) {
        run([&work](const QString& text, qint64 done, qint64 total) {
            Interaction::current().wait(text, false);
            return work.step(done, total);
        });
    });
    return meter.longestMs();
}

void Upload(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* t : {"rc_routp", "rc_roitem"}) QSqlQuery(server).exec(QString("DELETE FROM %1").arg(t));
        state.ResumeTiming();
        stall = std::max(stall, exchangeStall("上傳資料處理系統", [](const exchange::Uploader::Progress& p) {
                             exchange::runUpload(server, {{2, {kRentalDay, kRentalDay}}}, {}, p);
                         }));
    }
    QSqlQuery q(server);
    if (!q.exec("SELECT count(*) FROM rc_roitem") || !q.next() || q.value(0).toInt() != 2 * rentals)
        state.SkipWithError("the server does not hold every line");
    report(state, "upload", stall);
}

void Download(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* t : {"rc.routp", "rc.roitem"}) program->db().exec(QString("DELETE FROM %1").arg(t));
        state.ResumeTiming();
        stall = std::max(stall, exchangeStall("下載資料處理系統", [](const exchange::Uploader::Progress& p) {
                             exchange::runDownload(server, {{2, {kRentalDay, kRentalDay}}}, {}, p);
                         }));
    }
    if (program->db().scalar("SELECT count(*) FROM rc.roitem").toInt() != 2 * rentals)
        state.SkipWithError("the local tables do not hold every line");
    report(state, "download", stall);
}

// The rentals in the local tables and on the server, in a schema of the test
// server's made afresh; false without a test server.
bool exchangeReady(db::Database& db) {
    const auto at = [](const char* name) { return qEnvironmentVariable(name); };
    if (at("ZV_TEST_ODBC_DSN").isEmpty()) return false;
    const QString schema = "bench_stalls";
    const int handle = openOdbcConnection(
        odbcAttribute("DSN", at("ZV_TEST_ODBC_DSN")) + odbcAttribute("UID", at("ZV_TEST_ODBC_UID")) +
        odbcAttribute("PWD", at("ZV_TEST_ODBC_PWD")) + odbcAttribute("ConnSettings", "SET search_path TO " + schema));
    if (handle <= 0) return false;
    server = *connectionOf(handle);
    QSqlQuery q(server);
    if (!q.exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE") || !q.exec("CREATE SCHEMA " + schema) ||
        !test::createExchangeTables(server))
        return false;
    const QString numbers = QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(rentals);
    db.exec(numbers +
            "INSERT INTO rc.routp (tradeno, tradedate, deptno, ctmno, ctmname, carno, amount) SELECT printf('T%09d', i), "
            "'2024-05-06', 'D1', printf('C%d', i % 5000), printf('客戶名稱%d', i), printf('CAR%d', i % 800), 36015000 FROM n");
    db.exec(numbers +
            "INSERT INTO rc.roitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, deptno) SELECT printf('T%09d', i), "
            "p, p, 'RENT', 3, 12005000, 'D1' FROM n, (SELECT 1 AS p UNION ALL SELECT 2)");
    // What the download finds when it runs first.
    const QString series = QString(" FROM generate_series(1, %1) i").arg(rentals);
    return q.exec(
               "INSERT INTO rc_routp (tradeno, tradedate, deptno, ctmno, ctmname, carno, amount) SELECT 'T' || lpad(i::text, 9, "
               "'0'), "
               "DATE '2024-05-06', 'D1', 'C' || (i % 5000), '客戶名稱' || i, 'CAR' || (i % 800), 3601.5" +
               series) &&
           q.exec(
               "INSERT INTO rc_roitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, deptno) SELECT 'T' || lpad(i::text, "
               "9, '0'), "
               "p, p, 'RENT', 3, 1200.5, 'D1'" +
               series + ", generate_series(1, 2) p");
}

// Takes `--name=N` out of the arguments; `fallback` when it is not there.
int option(int& argc, char** argv, const QString& name, int fallback) {
    for (int i = 1; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith("--" + name + "=")) {
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return a.section('=', 1).toInt();
        }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    rows = option(argc, argv, "rows", rows);
    megabytes = option(argc, argv, "megabytes", megabytes);
    cashLines = option(argc, argv, "cashlines", cashLines);
    claims = option(argc, argv, "claims", claims);
    repairLines = option(argc, argv, "repairlines", repairLines);
    rentals = option(argc, argv, "rentals", rentals);
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& p) {
            program = &p;
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            env().set("_xtoday", QDate(2024, 12, 31));
            partners::registerWindows();
            cashbook::registerWindows();
            receivables::registerWindows();
            repairs::registerListWindows();
            db::Database& db = p.db();
            fillReportTables(db);
            db.exec(
                QString(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO st.ctm (ctmno, ctmname, tel1, addresss) SELECT printf('C%07d', i), printf('客戶名稱%07d號', i), "
                    "printf('02-%08d', i), printf('台北市中山路%d號', i) FROM n")
                    .arg(rows));
            // The rest of the gigabyte in a table of wide rows.
            db.exec("CREATE TABLE rc.stallfill (code TEXT, remark TEXT)");
            db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO rc.stallfill SELECT printf('C%08d', i), hex(randomblob(500)) FROM n")
                        .arg(qint64(megabytes) * 1024 * 1024 / 1030));
            // The first layout a process loads brings in the report fonts, once, as the
            // first print of a session does; timed apart from the print.
            QElapsedTimer first;
            first.start();
            (void)report::Report::load("rpctm");
            std::fprintf(stderr, "first layout load of the process: %lld ms\n", first.elapsed());
            benchmark::RegisterBenchmark("ListPrint", ListPrint)->Unit(benchmark::kMillisecond)->Iterations(1);
            benchmark::RegisterBenchmark("Backup", Backup)->Unit(benchmark::kMillisecond)->Iterations(1);
            benchmark::RegisterBenchmark("SlowGatewayRequest", SlowGatewayRequest)->Unit(benchmark::kMillisecond)->Iterations(1);
            benchmark::RegisterBenchmark("YearIncomeStatement", YearIncomeStatement)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark("YearClaims", [](benchmark::State& s) { YearClaims(s, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark("YearClaimLines", [](benchmark::State& s) { YearClaims(s, true); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark("MonthRepairLines", MonthRepairLines)->Unit(benchmark::kMillisecond)->Iterations(1);
            if (exchangeReady(db)) {
                benchmark::RegisterBenchmark("Upload", Upload)->Unit(benchmark::kMillisecond)->Iterations(1);
                benchmark::RegisterBenchmark("Download", Download)->Unit(benchmark::kMillisecond)->Iterations(1);
            } else {
                std::fprintf(stderr, "no test server: the upload and the download are not measured\n");
            }
        },
        [](bench::WindowProgram& p) { p.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt")); });
}
