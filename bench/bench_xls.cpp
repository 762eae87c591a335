// Exporting a large grid to .xls: 100,000 rows x 10 columns of text, numbers
// and dates, as the grid export hands them over (one QVariant per cell). The
// plain Qt way of writing the same rows, CSV through QTextStream, runs beside it
// for scale; the ratio is printed at the end.
#include "RatioReporter.h"
#include "platform/xls/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

namespace {

constexpr int kRows = 100000;

const QStringList& titles()
{
    // Ten titles, one per value in each row.
    static const QStringList t = {"房号", "客户", "收费项目", "备注", "金额", "数量", "单价", "收费日期", "录入时间", "余额"};
    return t;
}

// Built once on the first call and shared by both benchmarks; each calls it before its timed loop.
const std::vector<QVariantList>& rows()
{
    static const std::vector<QVariantList> data = [] {
        static const QStringList items = {"物业费", "水费", "电费", "停车费", "垃圾费", "维修基金", "燃气费", "暖气费", "押金", "其他"};
        std::vector<QVariantList> d;
        d.reserve(kRows);
        const QDate day(2020, 1, 1);
        const QDateTime at(day, QTime(8, 0));
        for (int r = 0; r < kRows; ++r) {
            // For r = 23: D栋23, 客户23, 停车费, note 23, 31.52, 23, 15.0, 2020-01-24, 08:14:11 and
            // −7.67. Rows where r % 7 is 0 get a null note.
            d.push_back({QStringLiteral("%1栋%2").arg(QChar(u'A' + r % 20)).arg(r % 2000),
                         QStringLiteral("客户%1").arg(r),
                         items.at(r % items.size()),
                         r % 7 ? QVariant(QStringLiteral("note %1").arg(r % 5000)) : QVariant(),
                         r * 1.37 + 0.01,
                         r % 100,
                         12.5 + r % 13 * 0.25,
                         day.addDays(r % 1500),
                         at.addSecs(qint64(r) * 37),
                         -r / 3.0});
        }
        return d;
    }();
    return data;
}

void BM_XlsExport(benchmark::State& state)
{
    const auto& data = rows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.xls"));
    for (auto _ : state) {
        size_t next = 0;
        // The callback hands over one row per call and returns false after the last one. next
        // restarts at 0 in every iteration.
        zx::xls::writeTable(path, titles(), [&](QVariantList& values) {
            if (next == data.size())
                return false;
            values = data[next++];
            return true;
        });
    }
    // Size of the file written by the last iteration, in MiB.
    state.counters["MB"] = double(QFile(path).size()) / (1 << 20);
    // A rate counter: 1,000,000 cells times the iterations, divided by the elapsed time.
    state.counters["cells/s"] = benchmark::Counter(double(kRows) * 10, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CsvBaseline(benchmark::State& state)
{
    const auto& data = rows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&f);
        out << titles().join(u',') << '\n';
        for (const QVariantList& row : data) {
            for (int c = 0; c < row.size(); ++c) {
                if (c)
                    out << ',';
                // Each value is written as QVariant::toString returns it, so the null note becomes
                // an empty field.
                out << row.at(c).toString();
            }
            out << '\n';
        }
    }
}

BENCHMARK(BM_XlsExport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CsvBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A value above 1 means the .xls export takes longer than the CSV baseline.
    std::cout << "xls export / csv baseline: " << reporter.ratio("BM_XlsExport", "BM_CsvBaseline") << "x\n";
    benchmark::Shutdown();
    return 0;
}
