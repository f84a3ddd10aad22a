// A console reporter that also prints, at the end, each engine figure as a ratio of its baseline
// measured in the same run (pairs named "<case>/engine..." and "<case>/baseline..."), and then each
// ratio with a target beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Target {
    std::string label;
    std::string numerator; // benchmark names, as printed
    std::string denominator;
    double limit = 0.0; // 0: reported without a target
    bool atLeast = false;
};

// A counter of one benchmark (allocations per frame...) that must stay at or under its limit.
struct CounterTarget {
    std::string label;
    std::string benchmark;
    std::string counter;
    double limit = 0.0;
};

// How a bench runs: every benchmark shuffled among the others, so a noisy neighbour hits both sides of a
// ratio alike; with `repetitions`, each repeated that many times (the medians count), and with
// `aggregatesOnly` only those printed. Command-line flags come after these and win. False when an
// argument is not understood (said on stderr).
struct RunOptions {
    int repetitions = 0; // 0: as each benchmark is registered
    bool aggregatesOnly = false;
};
bool initialize(int argc, char** argv, RunOptions options = {});

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Target> targets = {}, std::vector<CounterTarget> counters = {})
        : m_targets(std::move(targets)), m_counterTargets(std::move(counters)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // The median CPU nanoseconds per iteration of a benchmark by its registered name; 0 if not run.
    double cpuTime(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

private:
    std::vector<Target> m_targets;
    std::vector<CounterTarget> m_counterTargets;
    std::map<std::string, double> m_times;                           // name -> cpu ns per iteration
    std::map<std::string, std::map<std::string, double>> m_counters; // name -> its counters
    std::vector<std::string> m_order;
};

} // namespace bench
