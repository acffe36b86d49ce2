#pragma once
// Every benchmark program compares our cost with a reference measured in the same run. This runs
// the registered benchmarks, adds a "ratio" counter to each measured row (its time over its
// reference's) and ends with one line per pair:
//   ratio <name>: <x> (target <t>)
// Times are CPU time per iteration; with --benchmark_repetitions the medians are compared (on a
// loaded machine add --benchmark_enable_random_interleaving=true, so that a change of load falls
// on both sides of a pair alike). A reference is registered before what is measured against it,
// so its time is known when the measured row is printed. Targets are stated, never enforced: the exit code is 1 only when a
// benchmark reported an error (the work under test went wrong), not when a ratio is over target.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

struct RatioPair {
    std::string name;       // the name on the ratio line
    std::string measured;   // benchmark names as registered ("BM_text_front_end")
    std::string reference;
    double target;          // the ratio the measured benchmark should stay at or below
};

int run_with_ratios(int argc, char** argv, const std::vector<RatioPair>& pairs);

}  // namespace bench

// The main of a benchmark program: BENCHMARK_RATIO_MAIN({"name", "BM_ours", "BM_reference", 2.0}, ...)
#define BENCHMARK_RATIO_MAIN(...) \
    int main(int argc, char** argv) { return bench::run_with_ratios(argc, argv, {__VA_ARGS__}); }
