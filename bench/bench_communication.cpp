// A bulk SMS to 10,000 customers against a local gateway (requests per second, and
// the longest stall of the event loop meanwhile; the targets are at least 200 per
// second and a window that keeps painting), and the two open-items boards opened
// over 100,000 open items each (the target is under 200 ms), each beside its
// anchor: a bare dialog with a table of the same first page read straight by SQL.
#include "windowbench.h"

#include "framework/controls/windowregistry.h"

#include "modules/communication/board.h"
#include "modules/communication/sending.h"
#include "modules/communication/windows.h"
#include "services/settings.h"
#include "tests/support/httpserver.h"

#include <QElapsedTimer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTimer>

#include <cstdio>

using namespace zv;

namespace {

bench::WindowProgram* program = nullptr;
constexpr int rows = 100000;
constexpr int texts = 10000;

void BulkSms(benchmark::State& state) {
    test::HttpServer gateway;
    qputenv("ZV_SMS_GATEWAY", QByteArray("127.0.0.1:") + QByteArray::number(gateway.port()));
    setmark("5", 52, 1, "0");
    QStringList numbers;
    for (int i = 0; i < texts; ++i) numbers << QString("09%1").arg(i, 8, 10, QChar('0'));
    double perSecond = 0, stall = 0;
    for (auto _ : state) {
        QElapsedTimer ticks, clock;
        qint64 last = 0, longest = 0;
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, ticks.elapsed() - last);
            last = ticks.elapsed();
        });
        ticks.start();
        timer.start();
        clock.start();
        const communication::SendRun run = communication::sendSms(numbers, QStringLiteral("本週租車九折優惠"));
        perSecond = run.sent * 1000.0 / std::max<qint64>(1, clock.elapsed());
        stall = double(longest);
        if (run.sent != texts) state.SkipWithError("not every text was sent");
    }
    state.counters["requests_per_s"] = perSecond;
    state.counters["longest_stall_ms"] = stall;
    std::fprintf(stderr, "bulk SMS: %.0f requests per second, longest stall %.0f ms\n", perSecond, stall);
}

void OpenBoard(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        program->ui->onDialog(name, [](QDialog& d) {
            bench::shownAndPainted(d);
            return int(QDialog::Accepted);
        });
        fw::openWindow(name, {});
    }
}

// The anchor of a board: its first page of open items in its order, read by one
// statement into a plain table widget of a dialog, shown and painted.
void BoardAnchor(benchmark::State& state, const char* sql) {
    for (auto _ : state) {
        QDialog d;
        auto* table = new QTableWidget(&d);
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(table);
        db::Statement s = program->db().prepare(sql);
        table->setColumnCount(s.columnCount());
        int row = 0;
        while (s.step()) {
            table->insertRow(row);
            for (int c = 0; c < s.columnCount(); ++c) table->setItem(row, c, new QTableWidgetItem(s.columnText(c)));
            ++row;
        }
        d.resize(1100, 600);
        bench::shownAndPainted(d);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& p) {
        program = &p;
        communication::registerWindows();
        db::Database& db = p.db();
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO cr.wkmsg (tradeno, tradedate, wksub, impmark, okmark) "
                        "SELECT printf('W%07d', i), '2026-03-15', printf('待辦主旨%d', i), i % 10, 0 FROM n")
                    .arg(rows));
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO cr.svevent (tradeno, tradedate, tradetime, ctmname, askmemo, clsmark) "
                        "SELECT printf('M%07d', i), '2026-03-15', '09:00', printf('客戶%d', i), '未接來電', 0 FROM n")
                    .arg(rows));
        benchmark::RegisterBenchmark("BulkSms", BulkSms)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("TodoBoardOpen", OpenBoard, "wkregistry")->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("TodoBoardAnchor", BoardAnchor,
                                     "SELECT okmark, msgtype, tradedate, tradetime, tradeno, tsalesno, salesno, wksub, "
                                     "substr(wkmemo, 1, 100) FROM cr.wkmsg WHERE okmark <> 1 ORDER BY rowid LIMIT 200")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("MessageBoardOpen", OpenBoard, "registry")->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("MessageBoardAnchor", BoardAnchor,
                                     "SELECT clsmark, datatype, tradedate, tradetime, tradeno, tsalesno, salesno, ctmname, tel, "
                                     "substr(askmemo, 1, 100) FROM cr.svevent WHERE clsmark <> 1 "
                                     "ORDER BY tradedate, tradetime, rowid LIMIT 200")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        bench::ratio("TodoBoardOpen", "TodoBoardAnchor");
        bench::ratio("MessageBoardOpen", "MessageBoardAnchor");
    });
}
