#include "bench/bench_ratio.h"

#include <malloc.h>

#include <cstdio>
#include <map>
#include <optional>
#include <ostream>

namespace bench {
namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<RatioPair>& pairs) : ConsoleReporter(OO_None), pairs_(pairs) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) note(run);
        std::vector<Run> shown = reports;
        for (Run& run : shown) {
            if (!is_final(run)) continue;
            for (const RatioPair& pair : pairs_) {
                if (run.run_name.function_name != pair.measured) continue;
                if (auto ratio = ratio_of(pair)) run.counters["ratio"] = *ratio;
            }
        }
        ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        for (const RatioPair& pair : pairs_) {
            char line[200];
            if (auto ratio = ratio_of(pair))
                std::snprintf(line, sizeof line, "ratio %s: %.2f (target %g)\n", pair.name.c_str(), *ratio, pair.target);
            else
                std::snprintf(line, sizeof line, "ratio %s: not measured (target %g)\n", pair.name.c_str(), pair.target);
            out << line;
        }
        out.flush();
    }

    bool any_error() const { return any_error_; }

private:
    // The run whose time stands for its benchmark: the median of repetitions, or the one run.
    static bool is_final(const Run& run) {
        if (run.run_type == Run::RT_Aggregate) return run.aggregate_name == "median";
        return run.repetitions <= 1;
    }

    void note(const Run& run) {
        if (run.error_occurred) {
            any_error_ = true;
            errors_[run.run_name.function_name] = true;
            return;
        }
        if (!is_final(run)) return;
        // Nanoseconds per iteration, whatever unit the benchmark displays.
        times_[run.run_name.function_name] = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    std::optional<double> ratio_of(const RatioPair& pair) const {
        if (errors_.count(pair.measured) || errors_.count(pair.reference)) return std::nullopt;
        auto measured = times_.find(pair.measured);
        auto reference = times_.find(pair.reference);
        if (measured == times_.end() || reference == times_.end() || reference->second <= 0) return std::nullopt;
        return measured->second / reference->second;
    }

    std::vector<RatioPair> pairs_;
    std::map<std::string, double> times_;
    std::map<std::string, bool> errors_;
    bool any_error_ = false;
};

}  // namespace

int run_with_ratios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
    // Every block from the heap, and the heap never trimmed: with glibc's defaults a large block is
    // a fresh mapping whose pages fault in anew each time, or not, depending on what was freed
    // before, and a time (a reference's above all) would depend on the heap's history.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.any_error() ? 1 : 0;
}

}  // namespace bench
