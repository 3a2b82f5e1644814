#pragma once
// The benchmarks that print a ratio run its two sides in turn, repetition by
// repetition (with --benchmark_repetitions=N), so that a slower minute of the
// machine weighs on both alike; an explicit interleaving flag still decides.
#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zv::bench {

// argv with the interleaving flag added unless one is given; keeps `storage` alive.
inline void interleaveByDefault(int& argc, char**& argv, std::vector<char*>& storage) {
    static std::string flag = "--benchmark_enable_random_interleaving=true";
    storage.assign(argv, argv + argc);
    if (std::none_of(storage.begin(), storage.end(), [](const char* a) { return std::string(a).find("interleaving") != std::string::npos; }))
        storage.insert(storage.begin() + 1, flag.data());
    storage.push_back(nullptr);
    argc = int(storage.size()) - 1;
    argv = storage.data();
}

// Every case repeated `repetitions` times with only its aggregates shown (the
// median is the figure), unless the command line asks for other repetitions; with
// `interleave`, as interleaveByDefault too (not where a case needs the ones before
// it, as a table that only grows).
inline void repeatByDefault(int& argc, char**& argv, std::vector<char*>& storage, int repetitions = 5, bool interleave = true) {
    static std::string count, aggregates = "--benchmark_display_aggregates_only=true";
    count = "--benchmark_repetitions=" + std::to_string(repetitions);
    const bool given = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string(a).find("repetitions") != std::string::npos; });
    if (interleave) {
        interleaveByDefault(argc, argv, storage);
    } else {
        storage.assign(argv, argv + argc);
        storage.push_back(nullptr);
    }
    if (!given) {
        storage.insert(storage.begin() + 1, {count.data(), aggregates.data()});
        argc = int(storage.size()) - 1;
        argv = storage.data();
    }
}

// Shows the runs as usual and, at the end, each case's time (the median with
// repetitions) beside its anchor's as a ratio: the case `subject` pairs with the
// case `anchor` of the same arguments (the table size).
class PairRatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string label, subject, anchor;
    };
    explicit PairRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
                times_[r.run_name.function_name][r.run_name.args] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }

    void printRatios() const {
        for (const Pair& p : pairs_) {
            const auto subject = times_.find(p.subject), anchor = times_.find(p.anchor);
            if (subject == times_.end() || anchor == times_.end()) continue;
            for (const auto& [args, s] : subject->second) {
                const auto a = anchor->second.find(args);
                if (a == anchor->second.end()) continue;
                std::printf("%s, %s rows: %.2f beside its anchor's %.2f, ratio %.2f (real time), %.2f (CPU time)\n",
                            p.label.c_str(), args.c_str(), s.first, a->second.first, s.first / a->second.first,
                            s.second / a->second.second);
            }
        }
        std::fflush(stdout);
    }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, std::map<std::string, std::pair<double, double>>> times_;
};

}  // namespace zv::bench
