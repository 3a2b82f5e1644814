// A long preview saved as a portable report file (RPK) and as its XML form, and each
// file opened again, and converted to a text document as the preview's 轉WORD does:
// the customer list (its layout, nine fields a row, landscape) over
// 10,000 and 100,000 customers, or the sizes `--rows=10000,100000,1000000` asks for.
// The files are written in a folder of the working directory (the XML form takes
// about 19 kB a customer, so it is left out from 1,000,000 customers on).
// The document is rendered once a size before its cases; each case's peak memory is
// what it adds to the process (the memory of the render given back to the system
// first), so a writer or reader that holds the whole report shows it.
#include "services/decimal.h"
#include "services/db/cursor.h"
#include "services/env.h"
#include "services/report/layout.h"
#include "ui/report/pagelist.h"

#include "windowbench.h"

#include <malloc.h>

using namespace zv;

namespace {

std::unique_ptr<QTemporaryDir> folder;
int renderedRows = 0;
std::optional<report::PageDocument> document;

// The customer list of `n` customers, every field as wide as a real office's.
const report::PageDocument& listOf(int n) {
    if (renderedRows == n) return *document;
    document.reset();
    {
        auto c = std::make_unique<db::Cursor>(
            "rpctm", QVector<db::FieldDef>{db::C("ctmno", 10), db::C("ctmname", 80), db::C("shortname", 20), db::C("tel1", 20),
                                           db::C("fax1", 20), db::C("mobtel", 20), db::C("attention", 20), db::C("idno", 10),
                                           db::N("credit", 12, 0)});
        for (int i = 0; i < n; ++i) {
            c->append();
            c->setValue("ctmno", QString("C%1").arg(i, 7, 10, QChar('0')));
            c->setValue("ctmname", QString("客戶名稱%1號").arg(i, 7, 10, QChar('0')));
            c->setValue("shortname", QString("簡稱%1").arg(i % 977));
            c->setValue("tel1", QString("02-%1").arg(i, 8, 10, QChar('0')));
            c->setValue("fax1", QString("02-%1").arg(i + 1, 8, 10, QChar('0')));
            c->setValue("mobtel", QString("0912-%1").arg(i % 1000000, 6, 10, QChar('0')));
            c->setValue("attention", QString("聯絡人%1").arg(i % 977));
            c->setValue("idno", QString("%1").arg(10000000 + i));
            c->setValue("credit", QVariant::fromValue(Decimal::fromUnits(qint64(i % 1000) * 1000, 0)));
        }
        c->goTop();
        auto report = std::make_shared<const report::Report>(report::loadLayout(QStringLiteral(ZV_SOURCE_DIR "/rpt/rpctm.rpt")));
        report::RenderOptions options;
        options.variables = {{"_xtitle", QStringLiteral("測試租車有限公司")},
                             {"_xtoday", QStringLiteral("2026/12/27")},
                             {"cbctmno", QString()},
                             {"cectmno", QString()},
                             {"caddrno", QString()}};
        report::RenderResult r;
        document = report::PageDocument::render(report, *c, options, &r);
        if (!r.ok) qFatal("the customer list did not render: %s", qPrintable(r.error));
    }
    // The rows of the cursor go back to the system, so the cases start from the
    // document alone.
    malloc_trim(0);
    renderedRows = n;
    return *document;
}

QString fileOf(const char* kind, int n) { return folder->filePath(QStringLiteral("list%1.%2").arg(n).arg(kind)); }

void counters(benchmark::State& state, const bench::PeakMemory& memory, const QString& file, int pages) {
    memory.report(state);
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

using Save = bool (report::PageDocument::*)(const QString&, QString*, int, int) const;
using Load = std::optional<report::PageDocument> (*)(const QString&, QString*);

void save(benchmark::State& state, const char* kind, Save write) {
    const int n = int(state.range(0));
    const report::PageDocument& d = listOf(n);
    const QString file = fileOf(kind, n);
    malloc_trim(0);
    const bench::PeakMemory memory;
    for (auto _ : state) {
        QString error;
        if (!(d.*write)(file, &error, 0, 0)) state.SkipWithError(error.toStdString().c_str());
    }
    counters(state, memory, file, d.pageCount());
}

// Opens what the save of the same size wrote.
void open(benchmark::State& state, const char* kind, Load load) {
    const int n = int(state.range(0));
    const QString file = fileOf(kind, n);
    malloc_trim(0);
    const bench::PeakMemory memory;
    int pages = 0;
    for (auto _ : state) {
        QString error;
        const std::optional<report::PageDocument> d = load(file, &error);
        if (!d) state.SkipWithError(error.toStdString().c_str());
        else pages = d->pageCount();
    }
    counters(state, memory, file, pages);
}

void SaveRpk(benchmark::State& state) { save(state, "rpk", &report::PageDocument::saveRpk); }
void OpenRpk(benchmark::State& state) { open(state, "rpk", &report::PageDocument::loadRpk); }
void SaveXml(benchmark::State& state) { save(state, "xml", &report::PageDocument::saveXml); }
void OpenXml(benchmark::State& state) { open(state, "xml", &report::PageDocument::loadXml); }
void ConvertToOdt(benchmark::State& state) { save(state, "odt", &report::PageDocument::writeOdt); }

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram&) {
        folder = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("rpkbench-XXXXXX")));
        // The document's fonts and the files go while the application is still there.
        qAddPostRoutine([] {
            document.reset();
            folder.reset();
        });
        for (const int n : bench::sizesFrom(argc, argv)) {
            benchmark::RegisterBenchmark("SaveRpk", SaveRpk)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->ComputeStatistics("max", bench::largest);
            benchmark::RegisterBenchmark("OpenRpk", OpenRpk)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->ComputeStatistics("max", bench::largest);
            benchmark::RegisterBenchmark("ConvertToOdt", ConvertToOdt)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->ComputeStatistics("max", bench::largest);
            if (n >= 1000000) continue;
            benchmark::RegisterBenchmark("SaveXml", SaveXml)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->ComputeStatistics("max", bench::largest);
            benchmark::RegisterBenchmark("OpenXml", OpenXml)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->ComputeStatistics("max", bench::largest);
        }
    });
}
