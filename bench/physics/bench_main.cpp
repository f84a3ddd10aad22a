// Runs the physics and navigation benchmarks, then prints each figure as a ratio against its baseline
// from the same run, with the target it must meet.
#include "heap_count.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    std::map<std::string, double> times;
};

struct Ratio {
    const char* label;
    const char* numerator;
    const char* denominator;
    double limit;
    bool atLeast;
};

constexpr Ratio kRatios[] = {
    {"ray: brute / ours, 100 shapes", "ray/brute/100", "ray/ours/100", 0.5, true},
    {"ray: brute / ours, 2000 shapes", "ray/brute/2000", "ray/ours/2000", 10.0, true},
    {"ray: brute / ours, 10000 shapes", "ray/brute/10000", "ray/ours/10000", 20.0, true},
    {"overlap: brute / ours, 100 shapes", "overlap/brute/100", "overlap/ours/100", 0.5, true},
    {"overlap: brute / ours, 2000 shapes", "overlap/brute/2000", "overlap/ours/2000", 10.0, true},
    {"overlap: brute / ours, 10000 shapes", "overlap/brute/10000", "overlap/ours/10000", 10.0, true},
    {"step: 2000 / 500 bodies awake", "step/awake/2000", "step/awake/500", 4.5, false},
    {"step: settled / awake, 500 bodies", "step/settled/500", "step/awake/500", 0.2, false},
    {"step: settled / awake, 2000 bodies", "step/settled/2000", "step/awake/2000", 0.2, false},
    {"path: ours / raw Detour", "path/ours", "path/raw", 1.2, false},
    {"crowd: 64 / 16 agents", "crowd/64", "crowd/16", 0.0, false},
};

} // namespace

int main(int argc, char** argv) {
    physbench::countBulletAllocations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %10s %12s\n", "ratio", "measured", "target");
    for (const Ratio& r : kRatios) {
        const auto n = reporter.times.find(r.numerator);
        const auto d = reporter.times.find(r.denominator);
        if (n == reporter.times.end() || d == reporter.times.end() || d->second <= 0.0) continue;
        const double value = n->second / d->second;
        const bool met = r.limit <= 0.0 || (r.atLeast ? value >= r.limit : value <= r.limit);
        if (r.limit > 0.0)
            std::printf("%-40s %10.2f %4s %7.2f %s\n", r.label, value, r.atLeast ? ">=" : "<=", r.limit,
                        met ? "ok" : "MISSED");
        else
            std::printf("%-40s %10.2f %12s\n", r.label, value, "(report)");
    }
    benchmark::Shutdown();
    return 0;
}
