// The grid's work on many rows, each at two sizes (10,000 and 80,000 rows, so that work
// growing with the rows grows ×8): selecting every row, selecting every row and deleting
// them, copying every row, pasting rows at the end with the footer's sum shown, and a
// tree of paths looked up once for each of its nodes, as stepping through the rows of a
// tree list does. Prints each growth (target: within 1.5× the size ratio).
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace zx;

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 80000;

int size(const benchmark::State& state)
{
    return int(state.range(0));
}

// A shown grid with a footer sum over an in-memory dataset of `rows` rows.
struct Grid {
    DataSet ds;
    DataGrid grid;
    explicit Grid(int rows)
    {
        ds.addFieldDef(QStringLiteral("code"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("amount"), FieldType::Double);
        ds.createDataSet();
        ds.disableControls();
        for (int i = 0; i < rows; ++i) {
            ds.append();
            ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C%1").arg(i));
            ds.fieldByName(QStringLiteral("amount"))->setAsFloat((i % 1000) * 0.01);
            ds.post();
        }
        ds.mergeChangeLog();
        ds.enableControls();
        ds.first();
        grid.setDataSet(&ds);
        grid.addColumn(QStringLiteral("code"));
        grid.addColumn(QStringLiteral("amount"))->setFooterSum(true, QStringLiteral("0.00"));
        grid.setMultiSelect(true);
        grid.resize(600, 400);
        grid.show();
        QApplication::processEvents();
    }
};

void BM_GridSelectAll(benchmark::State& state)
{
    std::unique_ptr<Grid> g;
    for (auto _ : state) {
        state.PauseTiming();
        g = std::make_unique<Grid>(size(state));
        state.ResumeTiming();
        g->grid.selectAllRows();
        benchmark::DoNotOptimize(g->grid.selectedBookmarks().size());
        QApplication::processEvents();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}

void BM_GridSelectAllAndDelete(benchmark::State& state)
{
    ScriptedMessages messages;
    std::unique_ptr<Grid> g;
    for (auto _ : state) {
        state.PauseTiming();
        g = std::make_unique<Grid>(size(state));
        messages.answer(true);
        state.ResumeTiming();
        g->grid.selectAllRows();
        g->grid.deleteSelection();
        QApplication::processEvents();
        if (g->ds.recordCount() != 0)
            state.SkipWithError("rows left");
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}

void BM_GridCopyAll(benchmark::State& state)
{
    std::unique_ptr<Grid> g = std::make_unique<Grid>(size(state));
    g->grid.selectAllRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(g->grid.selectionText().size());
}

void BM_GridPasteRows(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < size(state); ++i)
        text += QStringLiteral("P%1\t%2\n").arg(i).arg((i % 100) * 0.5);
    std::unique_ptr<Grid> g;
    for (auto _ : state) {
        state.PauseTiming();
        g = std::make_unique<Grid>(size(state));
        g->ds.last();
        g->grid.setCurrentIndex(g->grid.model()->index(g->ds.rowCount() - 1, 0));
        state.ResumeTiming();
        g->grid.paste(text);
        g->ds.checkBrowseMode();
        benchmark::DoNotOptimize(g->grid.footerValue(1));
        QApplication::processEvents();
        state.PauseTiming();
        if (g->ds.recordCount() != 2 * size(state) - 1)
            state.SkipWithError("rows missing");
        g.reset();
        state.ResumeTiming();
    }
}

// A tree of top nodes with ten children each, looked up by the path of every node in turn.
void BM_TreeStepEveryNode(benchmark::State& state)
{
    PathTree tree;
    QStringList paths;
    for (int i = 0; i < size(state) / 10; ++i) {
        const QString top = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        QTreeWidgetItem* n = tree.addNode(nullptr, top, top);
        paths << top;
        for (int k = 0; k < 9; ++k) {
            const QString path = top + QStringLiteral("%1").arg(900000 + k);
            tree.addNode(n, path, path);
            paths << path;
        }
    }
    for (auto _ : state) {
        for (const QString& p : paths)
            benchmark::DoNotOptimize(tree.searchNode(p));
    }
}

#define AT_TWO_SIZES(fn) BENCHMARK(fn)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(2)

AT_TWO_SIZES(BM_GridSelectAll);
AT_TWO_SIZES(BM_GridSelectAllAndDelete);
AT_TWO_SIZES(BM_GridCopyAll);
AT_TWO_SIZES(BM_GridPasteRows);
AT_TWO_SIZES(BM_TreeStepEveryNode);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto at = [](const char* name, int n) { return std::string(name) + "/" + std::to_string(n); };
    std::printf("growth from %d to %d rows (x%d the work; target <= %.0f):\n", kSmall, kLarge, kLarge / kSmall,
                1.5 * kLarge / kSmall);
    for (const char* name : {"BM_GridSelectAll", "BM_GridSelectAllAndDelete", "BM_GridCopyAll", "BM_GridPasteRows",
                             "BM_TreeStepEveryNode"})
        std::printf("  %-26s x%.2f\n", name, reporter.ratio(at(name, kLarge), at(name, kSmall)));
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
