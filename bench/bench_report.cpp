// The report engine on a detail report of five fields a row with a group every 50
// rows: to PDF and through the counting pass, at 10,000 and 100,000 rows, so the
// growth of the cost shows (rows per second should stay level). Then the fixed cost
// of a run, step by step, over a month's 120 rows: the script engine made and
// readied, the layout read from its file with its expressions compiled, the layout
// as a later run finds it, the page count, and the run into PDF.
#include "services/decimal.h"
#include "services/db/cursor.h"
#include "services/report/expression.h"
#include "ui/report/output.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace zv;

namespace {

const char* kLayout = R"(zvreport 1
page paper=A4 margins=10,10,10,10
font family="Noto Sans CJK TC" size=9
group name=block expr=block
total name=blockamt expr=amount calc=sum reset=group:block
total name=allamt expr=amount calc=sum
band pageheader height=8
  text x=0 y=0 w=100 h=6 size=12 bold value="出租明細表"
  field x=100 y=0 w=90 h=6 align=right expr="'第 ' + _pageno + ' 頁 / 共 ' + nTotpage + ' 頁'"
band groupheader group=block height=5
  field x=0 y=0 w=60 h=5 bold expr="'區段 ' + block"
band detail height=5
  field x=0 y=0 w=25 h=5 expr=tradeno
  field x=26 y=0 w=60 h=5 expr=ctmname
  field x=87 y=0 w=25 h=5 expr=datadate format=yyyy/MM/dd
  field x=113 y=0 w=20 h=5 expr=qty align=right
  field x=134 y=0 w=30 h=5 expr=amount format="#,##0.00" align=right
band groupfooter group=block height=6
  line x=134 y=0 w=30 h=0
  field x=134 y=1 w=30 h=5 expr=blockamt format="#,##0.00" align=right
band summary height=6
  field x=134 y=0 w=30 h=5 expr=allamt format="#,##0.00" align=right
)";

std::unique_ptr<db::Cursor> rows(int n) {
    auto c =
        std::make_unique<db::Cursor>("bench", QVector<db::FieldDef>{db::C("tradeno", 15), db::C("ctmname", 40), db::D("datadate"),
                                                                    db::I("qty"), db::N("amount", 14, 2), db::I("block")});
    for (int i = 0; i < n; ++i) {
        c->append();
        c->setValue("tradeno", QString("R%1").arg(i, 9, 10, QChar('0')));
        c->setValue("ctmname", QString("客戶名稱%1").arg(i % 997));
        c->setValue("datadate", QDate(2024, 1, 1).addDays(i % 365));
        c->setValue("qty", qint64(i % 17 + 1));
        c->setValue("amount", QVariant::fromValue(Decimal::fromUnits(12345LL + i, 2)));
        c->setValue("block", qint64(i / 50));
    }
    c->goTop();
    return c;
}

void run(benchmark::State& state, bool pdf) {
    const int n = int(state.range(0));
    auto cursor = rows(n);
    report::Report report(report::parseLayout(kLayout, "bench.rpt"));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        report::RenderOptions options;
        options.totalPages = pages;
        const report::RenderResult r = pdf ? report::writePdf(report, *cursor, dir.filePath("bench.pdf"), options)
                                           : report::countPages(report, *cursor, options);
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
        pages = r.pages;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = pages;
}

void BM_ReportToPdf(benchmark::State& state) { run(state, true); }
void BM_ReportCountPages(benchmark::State& state) { run(state, false); }

constexpr int kMonthRows = 120;

QString layoutFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("bench.rpt");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(kLayout);
    return path;
}

// What every run paid for its script engine before the reports shared one.
void BM_RunStepEngineMade(benchmark::State& state) {
    for (auto _ : state) report::ReportEngine engine;
}

// A layout read, its fonts resolved and its expressions compiled, as a run found it
// the first time (and every time, before layouts were kept).
void BM_RunStepLayoutReadAndCompiled(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = layoutFile(dir);
    auto cursor = rows(kMonthRows);
    for (auto _ : state) {
        report::Report r(report::loadLayout(path));
        benchmark::DoNotOptimize(r.fieldsRead(cursor->fields(), {}));
    }
}

// The same layout as a later run finds it, its file unchanged.
void BM_RunStepLayoutKept(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = layoutFile(dir);
    auto cursor = rows(kMonthRows);
    report::Report::load(path)->fieldsRead(cursor->fields(), {});
    for (auto _ : state) benchmark::DoNotOptimize(report::Report::load(path)->fieldsRead(cursor->fields(), {}));
}

void monthRun(benchmark::State& state, bool pdf) {
    QTemporaryDir dir;
    const QString path = layoutFile(dir);
    auto cursor = rows(kMonthRows);
    const auto report = report::Report::load(path);
    int pages = 0;
    for (auto _ : state) {
        report::RenderOptions options;
        options.totalPages = pages;
        const report::RenderResult r = pdf ? report::writePdf(*report, *cursor, dir.filePath("bench.pdf"), options)
                                           : report::countPages(*report, *cursor, options);
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
        pages = r.pages;
    }
    state.counters["pages"] = pages;
}
void BM_RunStepPageCount(benchmark::State& state) { monthRun(state, false); }
void BM_RunStepToPdf(benchmark::State& state) { monthRun(state, true); }

}  // namespace

BENCHMARK(BM_ReportToPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportCountPages)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunStepEngineMade)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RunStepLayoutReadAndCompiled)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RunStepLayoutKept)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_RunStepPageCount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RunStepToPdf)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
