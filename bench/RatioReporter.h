#pragma once
// The console table of Google Benchmark, keeping each benchmark's time per iteration
// so that a benchmark program can print its ratios against the plain way afterwards.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace zx::perf {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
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
};

} // namespace zx::perf
