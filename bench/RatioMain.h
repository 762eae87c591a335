#pragma once
// The main() of a benchmark program that measures one way against the plain way (without
// windows), and the plain way's reading of a query.
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zx::perf {

// Reads every value of every row of an executed query, as a program showing them would;
// returns the row count.
inline int readAll(QSqlQuery& q)
{
    const int n = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

// Reads every row of an executed query into memory with every value kept, as the plain
// way holds a query's rows; returns the row count.
inline int keepAll(QSqlQuery& q)
{
    const int n = q.record().count();
    std::vector<std::vector<QVariant>> rows;
    while (q.next()) {
        std::vector<QVariant> r;
        r.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            r.push_back(q.value(i));
        rows.push_back(std::move(r));
    }
    return int(rows.size());
}

// Runs the benchmarks inside a QCoreApplication between setUp and tearDown, then prints
// "<what> = <time of a / time of b> (target <= <target>)".
inline int runRatioBenchmarks(int argc, char** argv, const std::function<void()>& setUp,
                              const std::function<void()>& tearDown, const std::string& a, const std::string& b,
                              const std::string& what, double target)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%s = %.2f (target <= %g)\n", what.c_str(), reporter.ratio(a, b), target);
    std::fflush(stdout);
    tearDown();
    benchmark::Shutdown();
    return 0;
}

} // namespace zx::perf
