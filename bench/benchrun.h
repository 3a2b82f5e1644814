#pragma once
// How the benchmarks run and report: each case repeated (five times unless the
// command line says otherwise) with its median shown; a case's peak memory is its
// own (the process's high-water mark is reset as it starts); and each figure that
// has an anchor doing the same work is printed beside it as a ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zv::bench {

// The memory of a case: the high-water mark of the process is reset when it is
// made, so peakMB is the highest resident size since then and addedMB what the case
// added to the resident size it started from. What the added memory is made of is
// noted at the moments a case calls mark() (where its memory peaks) and at its
// report: at the largest of them, how much is anonymous (the heap, buffers) and how
// much file pages (code of libraries first touched, fonts mapped).
class PeakMemory {
public:
    PeakMemory() { reset(); }
    void reset() {
        std::ofstream("/proc/self/clear_refs") << "5";
        baseKb_ = statusKb("VmRSS:");
        base_ = split();
        atPeak_ = base_;
    }
    double peakMB() const { return statusKb("VmHWM:") / 1024.0; }
    double addedMB() const { return (statusKb("VmHWM:") - baseKb_) / 1024.0; }
    void mark() const {
        const Split now = split();
        if (now.anonKb + now.fileKb > atPeak_.anonKb + atPeak_.fileKb) atPeak_ = now;
    }
    // As counters of the case.
    void report(benchmark::State& state) const {
        mark();
        state.counters["peak_MB"] = peakMB();
        state.counters["added_MB"] = addedMB();
        state.counters["added_anon_MB"] = (atPeak_.anonKb - base_.anonKb) / 1024.0;
        state.counters["added_file_MB"] = (atPeak_.fileKb - base_.fileKb) / 1024.0;
    }

private:
    struct Split {
        long anonKb = 0;
        long fileKb = 0;  // shared memory counted with the files
    };
    static Split split() { return {statusKb("RssAnon:"), statusKb("RssFile:") + statusKb("RssShmem:")}; }
    static long statusKb(const char* key) {
        std::ifstream f("/proc/self/status");
        std::string k;
        long v = 0;
        while (f >> k)
            if (k == key) return (f >> v) ? v : 0;
            else f.ignore(1 << 12, '\n');
        return 0;
    }
    long baseKb_ = 0;
    Split base_;
    mutable Split atPeak_;  // the split at the largest resident size noted
};

// A statistic of the repetitions: the largest (the first run's memory, where the
// first run loads what later ones find loaded).
inline double largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The pairs printed as ratios: case name (without its argument) -> its anchor's.
inline std::vector<std::pair<std::string, std::string>>& ratioPairs() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}
// `name`'s time over `anchor`'s, for every argument both ran with.
inline void ratio(const std::string& name, const std::string& anchor) { ratioPairs().emplace_back(name, anchor); }

// The console report, keeping each case's median (its only run without repetitions)
// and printing the ratios after the last case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                times_[r.run_name.str()] = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kSecond) /
                                           benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, anchor] : ratioPairs())
            for (const auto& [run, seconds] : times_) {
                if (run.compare(0, name.size(), name) != 0 || (run.size() > name.size() && run[name.size()] != '/')) continue;
                const auto a = times_.find(anchor + run.substr(name.size()));
                if (a == times_.end() || a->second <= 0) continue;
                std::printf("%-40s %10.1f ms  /  %-32s %10.1f ms  = %5.2fx\n", run.c_str(), seconds * 1e3, a->first.c_str(),
                            a->second * 1e3, seconds / a->second);
            }
    }

private:
    std::map<std::string, double> times_;
};

// Whether the cases must run in the order they were registered, one after the
// other (a table that only grows from one size to the next); set by a benchmark's
// set-up before the run.
inline bool& casesInOrder() {
    static bool inOrder = false;
    return inOrder;
}

// Runs the benchmarks registered with the command line's options; five repetitions
// with their aggregates shown unless the command line sets the repetitions. The
// cases run in turn, repetition by repetition (a case and its anchor alternate, so
// a slower minute of the machine weighs on both alike), unless the command line
// says how to interleave or the cases must keep their order.
inline int runBenchmarks(int& argc, char** argv) {
    std::vector<std::string> defaults = {"--benchmark_repetitions=5", "--benchmark_display_aggregates_only=true"};
    std::vector<char*> args(argv, argv + argc);
    bool told = false, interleaving = false;
    for (int i = 1; i < argc; ++i) {
        told = told || std::string(argv[i]).find("repetitions") != std::string::npos;
        interleaving = interleaving || std::string(argv[i]).find("interleaving") != std::string::npos;
    }
    if (!told)
        for (std::string& d : defaults) args.push_back(d.data());
    static std::string inTurn = "--benchmark_enable_random_interleaving=true";
    if (!interleaving && !casesInOrder()) args.push_back(inTurn.data());
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace zv::bench
