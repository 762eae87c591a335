// The grid's work on many rows, each at two sizes (10,000 and 80,000 rows, so that work
// growing with the rows grows ×8): selecting every row, selecting every row and deleting
// them, copying every row, pasting rows at the end with the footer's sum shown, and a
// tree of paths looked up once for each of its nodes, as stepping through the rows of a
// tree list does. Prints each growth (target: within 1.5× the size ratio). And lines pasted
// into the customer list of the demo (a list window with formulas, a lookup column and
// defaults), each value checked as typed, beside the same lines pasted into a bare grid.
// And the tree list of houses at the same two sizes: a branch of half the rows dragged
// onto another node (every row of it coded with a new path), and such a branch deleted.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "SteadyMemory.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/main.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "templates/lists/mytype02.h"
#include "templates/lists/mytype1.h"

#include <QApplication>
#include <QToolButton>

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

// Lines for the customer list's columns in their order: code, name, building, unit, room,
// area, fee item (a lookup column: typed, its name and price are cleared). The codes rise,
// the first ones falling between those of the list (sorted by code), the rest after them.
QString customerLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("K%1\t新客户%2\t2栋\t1\t%3\t%4\tF01\n")
                    .arg(i * 4 + 2, 6, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(100 + i % 50)
                    .arg(60 + i % 40);
    return text;
}

// The database of the demo's list windows with the main window signed in over it, made once
// for all of them (one main window for the program).
std::unique_ptr<test::TestDb> windowsDb;  // closed in main(), while the application lives

test::TestDb& demoWindowsDb()
{
    if (!windowsDb) {
        windowsDb = std::make_unique<test::TestDb>(
            QStringList{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                        QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                        QStringLiteral("db/demo/30_lists.sql"), QStringLiteral("db/demo/31_tree.sql")},
            QStringLiteral("benchwindows"));
        test::signIn(windowsDb->conn(), 1, {QStringLiteral("admin"), QStringLiteral("系统管理员")});
    }
    return *windowsDb;
}

// The demo's customer list (form 1002) over 10,000 customers, a new row begun at the end.
struct CustomerList {
    static inline bool filled = false;
    QPointer<Ttype01> window;
    DataGrid* grid = nullptr;
    DataSet* ds = nullptr;
    CustomerList()
    {
        if (!filled) {
            demoWindowsDb().run(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)"
                " insert into customer (rowid, cltcode, cltname, building, roomno, area, itemcode, itemname, price,"
                " monthfee, yearfee) select 'R' || i, printf('K%06d', i * 4), '客户' || i, '1栋', i, 50 + i % 70, 'F01', '物业管理费',"
                " 1.8, round((50 + i % 70) * 1.8, 2), round((50 + i % 70) * 1.8, 2) * 12 from n"));
            filled = true;
        }
        window = new Ttype01;
        window->FormId = 1002;
        window->FormType = 1;
        window->setReturnVisible(false);
        window->Init();
        grid = window->findChild<DataGrid*>(QStringLiteral("dbg1"));
        ds = grid->dataSet();
        ds->last();
        ds->append();
        grid->setCurrentIndex(grid->model()->index(ds->rowCount() - 1, 0));
        QApplication::processEvents();
    }
    ~CustomerList() { delete window.data(); }
};

void BM_PasteIntoCustomerList(benchmark::State& state)
{
    const QString text = customerLines(size(state));
    std::unique_ptr<CustomerList> list;
    for (auto _ : state) {
        state.PauseTiming();
        list = std::make_unique<CustomerList>();
        const int before = list->ds->recordCount();
        state.ResumeTiming();
        list->grid->paste(text);
        QApplication::processEvents();
        state.PauseTiming();
        list->ds->checkBrowseMode();
        if (list->ds->recordCount() != before + size(state))
            state.SkipWithError("rows missing");
        list.reset();
        state.ResumeTiming();
    }
}

// The plain way: the same lines into a bare grid over the same columns, no window's handlers.
struct BareGrid {
    DataSet ds;
    DataGrid grid;
    BareGrid()
    {
        for (const char* f : {"cltcode", "cltname", "building", "unitno", "roomno", "area", "itemcode"})
            ds.addFieldDef(QString::fromLatin1(f), qstrcmp(f, "area") == 0 ? FieldType::Double : FieldType::String, 40);
        ds.createDataSet();
        grid.setDataSet(&ds);
        for (const char* f : {"cltcode", "cltname", "building", "unitno", "roomno", "area", "itemcode"})
            grid.addColumn(QString::fromLatin1(f));
        grid.resize(600, 400);
        grid.show();
        ds.append();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        QApplication::processEvents();
    }
};

void BM_PasteIntoBareGrid(benchmark::State& state)
{
    const QString text = customerLines(size(state));
    std::unique_ptr<BareGrid> g;
    for (auto _ : state) {
        state.PauseTiming();
        g = std::make_unique<BareGrid>();
        state.ResumeTiming();
        g->grid.paste(text);
        QApplication::processEvents();
        state.PauseTiming();
        g->ds.checkBrowseMode();
        if (g->ds.recordCount() != size(state))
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

// The demo's tree list of houses (form 1003) over `rows` rows: three buildings, A holding
// half the rows (rows/100 units of 49 rooms each) and C the rest, B with none. The table is
// filled once per size and never saved to: each round opens the window over the same rows.
struct HouseTree {
    static inline int filledWith = 0;
    static inline const QString kA = QStringLiteral("100001");
    static inline const QString kB = QStringLiteral("100002");
    QPointer<Ttype02> window;
    DataSet* ds = nullptr;

    explicit HouseTree(int rows)
    {
        if (filledWith != rows) {
            // Row i of a branch (counted from 0) is a unit when i % 50 is 0, else a room of
            // the unit before it; ids are six characters, the paths their chains. The whole
            // tree goes at once, past the rule that a node goes only after those beneath it.
            demoWindowsDb().runUnguarded(QStringLiteral(
                "delete from house;"
                " insert into house (rowid, treecontrol, parentrowid, housecode, housename) values"
                " ('100001', '100001', '', 'A', 'A栋'), ('100002', '100002', '', 'B', 'B栋'),"
                " ('100003', '100003', '', 'C', 'C栋');"
                " insert into house (rowid, treecontrol, parentrowid, housecode, housename)"
                " with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 4),"
                " r(i, top, j) as (select i, case when i < %2 then '100001' else '100003' end,"
                "                  case when i < %2 then i else i - %2 end from n)"
                " select 200000 + i,"
                " top || case when j % 50 = 0 then '' else 200000 + i - j % 50 end || (200000 + i),"
                " case when j % 50 = 0 then top else 200000 + i - j % 50 end,"
                " printf('H%06d', i), '房' || i from r")
                        .arg(rows)
                        .arg(rows / 2));
            filledWith = rows;
        }
        window = new Ttype02;
        window->FormId = 1003;
        window->FormType = 2;
        window->setReturnVisible(false);
        window->Init();
        ds = window->client_hdtable;
        QApplication::processEvents();
    }
    ~HouseTree() { delete window.data(); }

    QTreeWidgetItem* node(const QString& path) const { return window->TreeView1->searchNode(path); }

    // The rows stored: all of them, A's branch under A, whatever a round did in the window.
    static bool storedAsFilled(int rows)
    {
        return demoWindowsDb().stored(QStringLiteral("select count(*), sum(treecontrol like '100001%') from house"))
            == QStringList{QStringLiteral("%1|%2").arg(rows).arg(rows / 2 + 1)};
    }
};

void BM_TreeListMoveBranch(benchmark::State& state)
{
    ScriptedMessages messages;
    std::unique_ptr<HouseTree> tree;
    for (auto _ : state) {
        state.PauseTiming();
        tree = std::make_unique<HouseTree>(size(state));
        QTreeWidgetItem* a = tree->node(HouseTree::kA);
        QTreeWidgetItem* b = tree->node(HouseTree::kB);
        tree->window->TreeView1->setCurrentItem(a);  // a drag starts by pressing on the node
        state.ResumeTiming();
        tree->window->TreeView1DragDrop(a, b);
        QApplication::processEvents();
        state.PauseTiming();
        // A and its whole branch now lie under B, in the rows and in the tree.
        const QString moved = HouseTree::kB + HouseTree::kA;
        const int path = tree->ds->fieldByName(QStringLiteral("treecontrol"))->index();
        int under = 0;
        for (int row = 0; row < tree->ds->rowCount(); ++row)
            under += tree->ds->text(row, path).startsWith(moved);
        if (under != size(state) / 2 + 1 || b->childCount() != 1 || a->childCount() != size(state) / 100
            || !messages.texts().isEmpty())
            state.SkipWithError("branch not moved");
        tree.reset();
        if (!HouseTree::storedAsFilled(size(state)))
            state.SkipWithError("the move was stored");
        state.ResumeTiming();
    }
}

// Deleted by the window's "删除" button, as a clerk does from the card; it asks nothing.
void BM_TreeListDeleteBranch(benchmark::State& state)
{
    ScriptedMessages messages;
    std::unique_ptr<HouseTree> tree;
    for (auto _ : state) {
        state.PauseTiming();
        tree = std::make_unique<HouseTree>(size(state));
        tree->window->TreeView1->setCurrentItem(tree->node(HouseTree::kA));
        QApplication::processEvents();
        state.ResumeTiming();
        tree->window->BT_Del->click();
        QApplication::processEvents();
        state.PauseTiming();
        const int left = size(state) - size(state) / 2 - 1;
        if (tree->ds->recordCount() != left || tree->node(HouseTree::kA)
            || tree->window->TreeView1->nodesInOrder().size() != left || !messages.texts().isEmpty())
            state.SkipWithError("branch not deleted");
        tree.reset();
        if (!HouseTree::storedAsFilled(size(state)))
            state.SkipWithError("the delete was stored");
        state.ResumeTiming();
    }
}

// The median of three runs of two rounds each: one slow run does not decide a growth.
#define AT_TWO_SIZES(fn)                                                                        \
    BENCHMARK(fn)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3) \
        ->ReportAggregatesOnly(true)

AT_TWO_SIZES(BM_GridSelectAll);
AT_TWO_SIZES(BM_GridSelectAllAndDelete);
AT_TWO_SIZES(BM_GridCopyAll);
AT_TWO_SIZES(BM_GridPasteRows);
AT_TWO_SIZES(BM_TreeStepEveryNode);
AT_TWO_SIZES(BM_TreeListMoveBranch);
AT_TWO_SIZES(BM_TreeListDeleteBranch);

constexpr int kPasteSmall = 2000;
constexpr int kPasteLarge = 16000;
BENCHMARK(BM_PasteIntoCustomerList)->Arg(kPasteSmall)->Arg(kPasteLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PasteIntoBareGrid)->Arg(kPasteSmall)->Arg(kPasteLarge)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::keepMemoryMapped();
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto at = [](const char* name, int n) { return std::string(name) + "/" + std::to_string(n); };
    std::printf("growth from %d to %d rows (x%d the work; target <= %.0f):\n", kSmall, kLarge, kLarge / kSmall,
                1.5 * kLarge / kSmall);
    for (const char* name : {"BM_GridSelectAll", "BM_GridSelectAllAndDelete", "BM_GridCopyAll", "BM_GridPasteRows",
                             "BM_TreeStepEveryNode", "BM_TreeListMoveBranch", "BM_TreeListDeleteBranch"})
        std::printf("  %-26s x%.2f\n", name, reporter.ratio(at(name, kLarge), at(name, kSmall)));
    const auto pasteAt = [&](const char* name, int n) { return at(name, n); };
    std::printf("paste into the customer list: growth from %d to %d lines x%.2f (target <= %.0f)\n", kPasteSmall,
                kPasteLarge, reporter.ratio(pasteAt("BM_PasteIntoCustomerList", kPasteLarge),
                                            pasteAt("BM_PasteIntoCustomerList", kPasteSmall)),
                1.5 * kPasteLarge / kPasteSmall);
    std::printf("paste %d lines: customer list / bare grid = %.2f\n", kPasteLarge,
                reporter.ratio(pasteAt("BM_PasteIntoCustomerList", kPasteLarge), pasteAt("BM_PasteIntoBareGrid", kPasteLarge)));
    std::fflush(stdout);
    windowsDb.reset();
    delete mainform.data();
    benchmark::Shutdown();
    return 0;
}
