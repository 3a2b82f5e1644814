// Taking serial numbers with 10,000 documents on file, against the bare write
// transaction a take stands on (BEGIN IMMEDIATE; UPDATE; COMMIT on the same file).
// Prints takes per second and the ratio take time / bare transaction time, both the
// medians of the repetitions, which run the two sides in turn
// (--benchmark_repetitions=N, interleaved unless told otherwise).
#include "interleaved.h"

#include "services/db/database.h"
#include "services/numbering.h"
#include "services/runtime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace zv;

namespace {

constexpr int kDocuments = 10000;
constexpr int kTakes = 1000;

// Real time of each run of each benchmark, for the medians printed at the end.
std::map<std::string, std::vector<double>> seconds;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A program folder with the counter record and the documents on file, the counter
// standing at the last of them.
struct Data {
    QTemporaryDir dir;
    db::Database* db = nullptr;

    Data() {
        using namespace db;
        const DatabaseDef def{"rc",
                              {{"rc", "rcseqno", {C("rsseqno", 15)}, {}},
                               {"rc", "rsalc", {C("rsalcno", 15)}, {{"rsalcno", "rsalcno", {"rsalcno"}, false}}}},
                              {}};
        Catalog::global().add(def);
        Runtime& rt = Runtime::instance();
        rt.setProgramDir(dir.path());
        db = &rt.openDatabases();
        db->ensureTables(def);
        Transaction t(*db);
        db->exec("INSERT INTO rc.rcseqno (rsseqno) VALUES (?)", {QString("A%1").arg(kDocuments, 5, 10, QChar('0'))});
        Statement s = db->prepare("INSERT INTO rc.rsalc (rsalcno) VALUES (?)");
        for (int i = 1; i <= kDocuments; ++i) {
            s.bind(1, QString("A%1").arg(i, 5, 10, QChar('0')));
            s.step();
            s.reset();
        }
        t.commit();
    }

    static Data& get() {
        static Data d;
        return d;
    }
};

void BM_Take(benchmark::State& state) {
    Data::get();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QString n = getbotno("rcseqno", "rsseqno", "A", kTake, {}, "rsalc", "rsalcno");
        if (n.isEmpty()) state.SkipWithError("no number taken");
        benchmark::DoNotOptimize(n);
    }
    seconds["take"].push_back(timer.nsecsElapsed() / 1e9);
    state.counters["takes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareTransaction(benchmark::State& state) {
    Data& d = Data::get();
    sqlite3* h = d.db->handle();
    db::Statement update = d.db->prepare("UPDATE rc.rcseqno SET rsseqno = ? WHERE _recno = 1");
    qint64 n = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QByteArray value = QString("B%1").arg(++n % 100000, 5, 10, QChar('0')).toUtf8();
        bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_bind_text(update.handle(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(update.handle()) == SQLITE_DONE && ok;
        sqlite3_reset(update.handle());
        ok = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        if (!ok) state.SkipWithError("bare transaction failed");
    }
    seconds["bare"].push_back(timer.nsecsElapsed() / 1e9);
    state.counters["commits/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Take)->Iterations(kTakes)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTransaction)->Iterations(kTakes)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double take = median(seconds["take"]), bare = median(seconds["bare"]);
    if (take > 0 && bare > 0)
        std::printf("takes per second: %.0f\ntake / bare transaction = %.2f (real time, medians of %zu runs)\n", kTakes / take,
                    take / bare, seconds["take"].size());
    // Out before the program's statics go (their teardown may abort a piped run).
    std::fflush(stdout);
    return 0;
}
