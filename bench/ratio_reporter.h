// A console reporter that also prints, at the end, each engine figure as a ratio of its baseline
// measured in the same run: pairs are named "<case>/engine..." and "<case>/baseline...".
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> m_times; // name -> cpu ns per iteration
    std::vector<std::string> m_order;
};

} // namespace bench
