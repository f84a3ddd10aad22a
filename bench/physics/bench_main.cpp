// Runs the physics and navigation benchmarks, then prints each figure as a ratio against its baseline
// from the same run, with the target it must meet.
#include "heap_count.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
                m_runs[r.run_name.function_name].push_back(r.real_accumulated_time /
                                                           static_cast<double>(r.iterations));
    }
    // By registered name, without the settings Google Benchmark appends. A benchmark run several times
    // counts by its median, so one disturbed repetition sets no figure.
    std::map<std::string, double> times() const {
        std::map<std::string, double> out;
        for (auto [name, seconds] : m_runs) {
            std::sort(seconds.begin(), seconds.end());
            const std::size_t mid = seconds.size() / 2;
            out[name] = seconds.size() % 2 ? seconds[mid] : (seconds[mid - 1] + seconds[mid]) / 2.0;
        }
        return out;
    }

private:
    std::map<std::string, std::vector<double>> m_runs;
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
    // Repeated benchmarks run shuffled among the others, so a noisy neighbour hits both sides of a ratio.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::map<std::string, double> times = reporter.times();
    std::printf("\n%-40s %10s %12s\n", "ratio", "measured", "target");
    for (const Ratio& r : kRatios) {
        const auto n = times.find(r.numerator);
        const auto d = times.find(r.denominator);
        if (n == times.end() || d == times.end() || d->second <= 0.0) continue;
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
