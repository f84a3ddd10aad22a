// Runs the physics and navigation benchmarks, then prints each figure as a ratio against its baseline
// from the same run, with the target it must meet.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each row divides the first named benchmark by the second; the names are those given to
// RegisterBenchmark in the physics and navigation benches, so a rename there needs one here. For
// the awake step, four times the bodies at linear cost gives a ratio of 4, so 4.5 leaves an eighth
// on top of linear growth.
const std::vector<bench::Target> kTargets = {
    {"ray: brute / ours, 100 shapes", "ray/brute/100", "ray/ours/100", 1.0, true},
    {"ray: brute / ours, 2000 shapes", "ray/brute/2000", "ray/ours/2000", 10.0, true},
    {"ray: brute / ours, 10000 shapes", "ray/brute/10000", "ray/ours/10000", 30.0, true},
    {"ray: brute / Bullet's rayTest, 2000 shapes", "ray/brute/2000", "ray/bullet/2000"},
    {"ray: brute / Bullet's rayTest, 10000 shapes", "ray/brute/10000", "ray/bullet/10000"},
    {"overlap: brute / ours, 100 shapes", "overlap/brute/100", "overlap/ours/100", 1.0, true},
    {"overlap: brute / ours, 2000 shapes", "overlap/brute/2000", "overlap/ours/2000", 10.0, true},
    {"overlap: brute / ours, 10000 shapes", "overlap/brute/10000", "overlap/ours/10000", 10.0, true},
    {"step: 2000 / 500 bodies awake", "step/awake/2000", "step/awake/500", 4.5},
    {"step: settled / awake, 500 bodies", "step/settled/500", "step/awake/500", 0.2},
    {"step: settled / awake, 2000 bodies", "step/settled/2000", "step/awake/2000", 0.2},
    {"step: 200 awake among 10000 static / alone", "step/statics/10000", "step/statics/0"},
    {"path: ours / raw Detour", "path/ours", "path/raw", 1.2},
    {"crowd: 64 / 16 agents", "crowd/64", "crowd/16"},
};

// The third field names a counter that the benchmark itself writes: stepBench sets
// allocs_per_step, syncBench ns_per_shape. Allocations are divided by the iterations, so a single
// one anywhere in the measured loop already lifts the figure above 0.
const std::vector<bench::CounterTarget> kCounterTargets = {
    {"sync: ns a resting shape, 10000 of them", "sync/statics/10000", "ns_per_shape", 20.0},
    {"heap allocations a step, 500 awake", "step/awake/500", "allocs_per_step", 0.0},
    {"heap allocations a step, 2000 awake", "step/awake/2000", "allocs_per_step", 0.0},
    {"heap allocations a step, 2000 settled", "step/settled/2000", "allocs_per_step", 0.0},
    {"heap allocations a step, 200 among 10000 static", "step/statics/10000", "allocs_per_step", 0.0},
};

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv)) return 1;
    bench::RatioReporter reporter(kTargets, kCounterTargets);
    // The benchmarks register themselves through the kRegistered initialisers of the other bench
    // files, so none is listed here.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
