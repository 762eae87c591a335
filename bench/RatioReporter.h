#pragma once
// The console table of Google Benchmark, keeping each benchmark's time per iteration
// so that a benchmark program can print its ratios against the plain way afterwards.
// A benchmark run in repetitions keeps the median of its repetitions instead.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

namespace zx::perf {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_times[name] = r.GetAdjustedRealTime();
                m_medians.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !m_medians.count(name)) {
                m_times[name] = r.GetAdjustedRealTime();
            }
        }
    }

    // The time of the first benchmark whose name starts with `prefix`; 0 when none ran.
    double time(const std::string& prefix) const
    {
        for (const auto& [name, t] : m_times)
            if (name.rfind(prefix, 0) == 0)
                return t;
        return 0;
    }

    // a / b, or 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const
    {
        const double x = time(a), y = time(b);
        return x > 0 && y > 0 ? x / y : 0;
    }

private:
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;  // names whose time is the median of repetitions
};

} // namespace zx::perf
