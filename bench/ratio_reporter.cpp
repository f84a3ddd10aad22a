/*
 * Passes Google Benchmark its command line and turns the runs it reports into ratios. As reports
 * arrive, one CPU time and the counters are stored under each benchmark name; at the end those
 * tables give the engine and baseline pairs, then the targets. The final tables read only what was
 * stored, so ReportRuns has to come before Finalize.
 */
#include "ratio_reporter.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

bool initialize(int argc, char** argv, RunOptions options) {
    static std::vector<std::string> ours;
    ours = {"--benchmark_enable_random_interleaving=true"};
    if (options.repetitions > 0)
        ours.push_back("--benchmark_repetitions=" + std::to_string(options.repetitions));
    if (options.aggregatesOnly) ours.push_back("--benchmark_report_aggregates_only=true");
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    // The added flags go in from index 1, behind the program name, so argc must be at least 1.
    // With repetitions 5, {prog, --x} becomes {prog, interleaving, repetitions, --x}. The pointers
    // aim into the strings of ours, so that vector must be complete before this loop.
    for (std::size_t i = 0; i < ours.size(); ++i)
        args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), ours[i].data());
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count, so what remains after the program
    // name is unrecognized.
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        // With repetitions only the median counts; without, the single run does.
        const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
        const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
        if (!single && !median) continue;
        // By registered name and arguments, without the settings Google Benchmark appends (repeats,
        // iterations), so a target names a benchmark as it was registered.
        std::string name = r.run_name.function_name;
        if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
        // The map sorts by name, so m_order keeps the order of first arrival; a name reported
        // again overwrites its time but keeps its place.
        if (!m_times.count(name)) m_order.push_back(name);
        m_times[name] = r.GetAdjustedCPUTime();
        for (const auto& [counter, value] : r.counters)
            m_counters[name][counter] = value.value;
    }
}

void RatioReporter::Finalize() {
    std::printf("\n%-60s %12s\n", "engine / baseline (same run)", "ratio");
    for (const std::string& name : m_order) {
        const auto at = name.find("/engine");
        if (at == std::string::npos) continue;
        std::string base = name;
        // 7 is the length of "/engine"; the rest of the name stays, so sort/engine/1000 is divided
        // by sort/baseline/1000.
        base.replace(at, 7, "/baseline");
        const auto it = m_times.find(base);
        if (it == m_times.end() || it->second <= 0) continue;
        std::printf("%-60s %12.3f\n", name.c_str(), m_times[name] / it->second);
    }
    if (!m_targets.empty() || !m_counterTargets.empty())
        std::printf("\n%-48s %10s %12s\n", "target", "measured", "limit");
    for (const Target& t : m_targets) {
        const auto n = m_times.find(t.numerator);
        const auto d = m_times.find(t.denominator);
        if (n == m_times.end() || d == m_times.end() || d->second <= 0.0) continue;
        const double value = n->second / d->second;
        if (t.limit <= 0.0) {
            std::printf("%-48s %10.2f %12s\n", t.label.c_str(), value, "(report)");
            continue;
        }
        // Both bounds are inclusive: 150 over 100 gives 1.50, which meets a limit of 1.5 either
        // way.
        const bool met = t.atLeast ? value >= t.limit : value <= t.limit;
        std::printf("%-48s %10.2f %4s %7.2f %s\n", t.label.c_str(), value, t.atLeast ? ">=" : "<=", t.limit,
                    met ? "ok" : "MISSED");
    }
    for (const CounterTarget& t : m_counterTargets) {
        const auto n = m_counters.find(t.benchmark);
        if (n == m_counters.end() || !n->second.count(t.counter)) {
            std::printf("%-48s %10s %4s %7.2f MISSED\n", t.label.c_str(), "not run", "<=", t.limit);
            continue;
        }
        const double value = n->second.at(t.counter);
        std::printf("%-48s %10.4f %4s %7.2f %s\n", t.label.c_str(), value, "<=", t.limit,
                    value <= t.limit ? "ok" : "MISSED");
    }
    ConsoleReporter::Finalize();
}

} // namespace bench
