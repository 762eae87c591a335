// A "包含子分类" load in the category master–detail (form type 30): 100,000 detail rows of one
// month under 2,000 categories, all below the chosen top category, read by a double-click on
// it and shown in the grid; against the same SELECT in a QSqlQueryModel that fetches every
// row into a QTableView, in the same run. Prints the ratio at the end.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/widgets/PathTree.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/lists/MyType30.h"

#include <QApplication>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// Each of the 100,000 rows in std gets rowid printf('%07d', i) for i from 1 to kRows, and every
// row carries month '2025-01'.
constexpr int kRows = 100000;
constexpr int kChildren = 40;       // below the top category
constexpr int kGrandchildren = 49;  // below each child: 1 + 40 + 40 * 49 = 2,001 categories
// Form 801 is the detail form over table std; its _systreeset row names form 800 (table cats) as
// the form whose rows make up the tree.
constexpr int kFormId = 801;

// bench() builds it on first use, and both benchmarks share it, so the data is built only once per
// run.
std::unique_ptr<test::TestDb> db; // closed in main(), while the application object lives

// main() calls this through signInForBench before any benchmark runs, so building the data is
// never timed; later calls return the same database.
test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchcategory"));
    // Every treecontrol is a chain of six-character rowids that starts with the top's '000001',
    // for example child 1 is '000001000101' and its grandchild 1 is '000001000101010101'. Table ck
    // numbers the 2,000 non-top categories from 0 in rowid order, and detail row i takes the code
    // at k = i % 2000, which gives 50 rows a category. For example row 2000 gives k = 0, which is
    // code 'C1'. Its qty is i % 17 and its amount is qty * 1.5, so row 20 gets qty 3 and amount
    // 4.5.
    db->run(QStringLiteral(R"(
create table cats (rowid text not null primary key, treecontrol text, parentrowid text, code text, name text);
create index cats_code on cats (code);
create table std (rowid text not null primary key, month text, code text, qty numeric(12,2), price numeric(12,2),
                  amount numeric(12,2), memo text);
create index std_month on std (month, code);
insert into cats values ('000001', '000001', '', 'T', '全部');
with recursive c(i) as (select 1 union all select i + 1 from c where i < %1)
insert into cats select printf('%06d', 100 + i), '000001' || printf('%06d', 100 + i), '000001', 'C' || i, '类别' || i
from c;
with recursive c(i) as (select 1 union all select i + 1 from c where i < %1),
     g(j) as (select 1 union all select j + 1 from g where j < %2)
insert into cats select printf('%06d', 10000 + i * 100 + j), '000001' || printf('%06d', 100 + i)
                        || printf('%06d', 10000 + i * 100 + j), printf('%06d', 100 + i), 'C' || i || '-' || j,
                        '类别' || i || '-' || j
from c, g;
create temp table ck (k integer primary key, code text);
insert into ck select row_number() over (order by rowid) - 1, code from cats where rowid <> '000001';
with recursive n(i) as (select 1 union all select i + 1 from n where i < %3)
insert into std select printf('%07d', i), '2025-01',
                       (select code from ck where k = n.i % (select count(*) from ck)),
                       i % 17, 1.5, (i % 17) * 1.5, '备注' || i
from n;
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
insert into gform (formid, formname, hdtable, dttable, index1) values (800, '类别', 'cats', null, null),
                                                                      (801, '分类标准', null, 'std', null);
insert into _systreeset (formid, nodeid, listfield, treeformid) values (800, 'code', 'name', 0),
                                                                      (801, 'code', 'name', 800);
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    datalink, showongrid, GridControlType, gridlength, sumfield, calcuField, formula, data_type)
values
 (801, 'month',  '月份', 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, null, 'varchar'),
 (801, 'rowid',  '行号', 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 7, 0, 0, null, 'varchar'),
 (801, 'month',  '月份', 1, 2, 1, 1, 0, 0, 0, 0, 1, 1, 7, 0, 0, null, 'varchar'),
 (801, 'code',   '类别', 1, 3, 1, 1, 0, 0, 0, 0, 1, 1, 7, 0, 0, null, 'varchar'),
 (801, 'qty',    '数量', 1, 4, 1, 1, 0, 0, 0, 0, 1, 1, 7, 1, 0, null, 'numeric'),
 (801, 'price',  '单价', 1, 5, 1, 1, 0, 0, 0, 0, 1, 1, 7, 0, 1, null, 'numeric'),
 (801, 'amount', '金额', 1, 6, 1, 1, 0, 0, 0, 0, 1, 1, 8, 1, 1, '&qty&*&price&', 'numeric'),
 (801, 'memo',   '备注', 1, 7, 1, 1, 0, 0, 0, 0, 1, 1, 8, 0, 0, null, 'varchar');
)")
                .arg(kChildren)
                .arg(kGrandchildren)
                .arg(kRows));
    return *db;
}

// The text the window runs for the top category, as the database receives it.
QString loadSql()
{
    // The subselect matches every category, because each treecontrol begins with '000001'. The
    // top's code 'T' never occurs in std, so all 100,000 rows come back.
    return zx::sql::dialect(QStringLiteral(
        "select * from std where 1=1  and month='2025-01' and code in (select code from cats where "
        "left(treecontrol,6)='000001')"));
}

// Built on the first run of the benchmark and kept for all its iterations; main() deletes it
// before mainform and the database.
Ttype30* window = nullptr;

void BM_Type30IncludingSubcategories(benchmark::State& state)
{
    bench();
    // This setup sits before the state loop, so Google Benchmark does not time it.
    if (!window) {
        window = new Ttype30;
        window->FormId = kFormId;
        window->FormType = 30;
        window->setReturnVisible(false);
        window->Init();
        // The header's month gives the same month filter that loadSql() spells out.
        window->client_hdtable->fieldByName(QStringLiteral("month"))->setAsString(QStringLiteral("2025-01"));
        // Selects the top category, so each double-click loads the top and all 2,000 categories
        // below it.
        window->TreeView1->setCurrentItem(window->TreeView1->topLevelItem(0));
        // Runs the pending setup events and paints now, so the first timed iteration does not pay
        // for them.
        QApplication::processEvents();
    }
    for (auto _ : state) {
        window->TreeView1DblClick();
        QApplication::processEvents(); // the grid painted with the new rows
        benchmark::DoNotOptimize(window->client_dttable->recordCount());
    }
    // Both counters come from the state after the last iteration; categories should be 1 + 40 +
    // 1,960 = 2,001.
    state.counters["rows"] = window->client_dttable->recordCount();
    state.counters["categories"] = window->TreeView1->nodesInOrder().size();
}

void BM_PlainQueryModel(benchmark::State& state)
{
    test::TestDb& d = bench();
    // The view is made and shown once, outside the loop; only the model work and the repaint are
    // timed.
    auto* view = new QTableView;
    view->setGeometry(344, 181, 493, 400);
    view->show();
    int rows = 0;
    for (auto _ : state) {
        // A fresh model each iteration, so no iteration reuses the rows fetched by the one before.
        auto* model = new QSqlQueryModel(view);
        model->setQuery(loadSql(), d.conn().database());
        // QSqlQueryModel otherwise fetches lazily, and this loop forces every row in, to match the
        // window's full load.
        while (model->canFetchMore())
            model->fetchMore();
        view->setModel(model);
        QApplication::processEvents();
        rows = model->rowCount();
        // Detaches the model before deleting it, so the view never holds a deleted model.
        view->setModel(nullptr);
        delete model;
    }
    delete view;
    state.counters["rows"] = rows;
}

// Both sides run a fixed five iterations, so their times per iteration can be compared directly.
BENCHMARK(BM_Type30IncludingSubcategories)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainQueryModel)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    // The application object must exist before any widget or database work, including the first
    // bench() call.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::signInForBench(&bench().conn());

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.ratio("BM_Type30IncludingSubcategories", "BM_PlainQueryModel");
    std::printf("\"包含子分类\" load of %d rows under 2,001 categories: Ttype30 / QSqlQueryModel (all rows) = %.2f "
                "(target <= 3)\n",
                kRows, ratio);
    std::fflush(stdout);
    // Teardown goes from widgets, to the main form, to the database, all while app is still alive.
    delete window;
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
