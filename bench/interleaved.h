#pragma once
// The benchmarks that print a ratio run its two sides in turn, repetition by
// repetition (with --benchmark_repetitions=N), so that a slower minute of the
// machine weighs on both alike; an explicit interleaving flag still decides.
#include <algorithm>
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

}  // namespace zv::bench
