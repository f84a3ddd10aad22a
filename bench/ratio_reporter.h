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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Target> targets = {}) : m_targets(std::move(targets)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Target> m_targets;
    std::map<std::string, double> m_times; // name -> cpu ns per iteration
    std::vector<std::string> m_order;
};

} // namespace bench
