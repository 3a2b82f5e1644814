#pragma once
// The benchmarks that print a ratio run its two sides in turn, repetition by
// repetition (with --benchmark_repetitions=N), so that a slower minute of the
// machine weighs on both alike; an explicit interleaving flag still decides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zv::bench {

// argv with the interleaving flag added unless one is given; keeps `storage` alive.
inline void interleaveByDefault(int& argc, char**& argv, std::vector<char*>& storage) {
    static std::string flag = "--benchmark_enable_random_interleaving=true";
    storage.assign(argv, argv + argc);
    if (std::none_of(storage.begin(), storage.end(),
                     [](const char* a) { return std::string(a).find("interleaving") != std::string::npos; }))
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
    const bool given =
        std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string(a).find("repetitions") != std::string::npos; });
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

}  // namespace zv::bench
