// A cross-tab summary over a table-valued function returning 100,000 rows (1,000 groups,
// 12 cross values): the summary window's "打开" end to end (statements built, sent through
// the connection with the function as a virtual table, read into the result dataset, the
// banded columns and footers laid out), and the statements alone read into client
// datasets, each against the same two statements in plain SQLite over the function's body
// as an ordinary sub-select, read with QSqlQuery, in the same run. Prints the ratios.
#include "BenchWindows.h"
#include "RatioMain.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/TableFunctions.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/queries/SummaryQuery.h"
#include "templates/queries/mytype38.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// Row count of the generated table, also used in the printed label. The recursive insert splits
// these 100,000 rows by i % 1000 into 1,000 areas and by i % 12 into 12 months.
constexpr int kRows = 100000;

// Shared database, built on the first call to bench() and reset at the end of main.
std::unique_ptr<test::TestDb> db;

// Builds the database on the first call and returns the same one afterwards. Each benchmark calls
// it before its timed loop, so the setup never lands inside a measurement.
test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchsummary"));
    // i counts from 0 to kRows - 1. Row i gets area 'A' || i % 1000, month i % 12 + 1 padded to
    // two digits, a fee date on the 5th of that month, amount i % 97 and flag 1. For example, i =
    // 1013 gives A13, 2024-06, 2024-06-05 and 43. With begindate 2024-01-01 and flag 1, every row
    // passes the function body's filter.
    db->run(QStringLiteral(
        "create table feebench (area text, month text, feedate text, amount real, flag integer);"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 1)"
        " insert into feebench select 'A' || (i % 1000), '2024-' || printf('%02d', i % 12 + 1),"
        " '2024-' || printf('%02d', i % 12 + 1) || '-05', i % 97, 1 from n;"
        "insert into _sysprocedure values ('feebenchsum', 'function',"
        " 'select area, month, amount from feebench where feedate >= @begindate and flag = @flag');"
        "insert into _sysprocedureparam values ('feebenchsum', 1, '@begindate', 'datetime', null, null, null, 'IN'),"
        " ('feebenchsum', 2, '@flag', 'int', null, 10, 0, 'IN');"
        // The summary form over it: two parameters, three result columns, one cross-tab definition.
        "insert into gform (formid, formname, hdtable) values (9380, '汇总', 'feebenchsum');"
        "insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo,"
        " lengthnum, StatisFlag, data_type, sumfield) values"
        " (9380, 'begindate', '开始', 0, 1, 1, 5, 1, 1, 1, 0, null, 0), (9380, 'flag', '标志', 0, 2, 1, 1, 1, 2, 1, 0, null, 0),"
        " (9380, 'area', '区域', 1, 3, 1, 1, 0, 0, 0, 1, 'varchar', 0), (9380, 'month', '月份', 1, 4, 1, 1, 0, 0, 0, 1,"
        " 'varchar', 0), (9380, 'amount', '金额', 1, 5, 1, 1, 0, 0, 0, 1, 'money', 1);"
        "insert into _sysStatis (formid, StatisID, StatisName, CrossField) values (9380, '1', '分月', 'month');"
        "insert into _sysStatisdetail (formid, StatisID, Sequence, fieldid, StatisType, FieldCaption, DisplayWidth)"
        " values (9380, '1', 1, 'area', '分组', '区域', 80), (9380, '1', 2, 'amount', '汇总', '金额', 100);")
                .arg(kRows));
    // Runs after the _sysprocedure and _sysprocedureparam rows are inserted, on the same
    // connection the benchmarks read through.
    reloadRoutines(db->conn());
    return *db;
}

// Holds the same parameter values the window is given in BM_SummaryWindowOpen, and the same
// literals the plain baseline inlines, so all three benchmarks read identical rows. Area is the
// grouping column and amount the summed one.
query::SummaryRun summaryRun()
{
    query::SummaryRun run;
    run.call = query::summaryCall(QStringLiteral("feebenchsum"),
                                  {{QStringLiteral("begindate"), QStringLiteral("datetime"),
                                    QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
                                   {QStringLiteral("flag"), QStringLiteral("int"), QStringLiteral("1")}});
    // "1=1" restricts nothing. The baseline embeds the same text, so both sides carry an identical
    // filter clause.
    run.accessFilter = QStringLiteral(" where 1=1 ");
    run.crossField = QStringLiteral("month");
    run.columns = {{QStringLiteral("area"), QStringLiteral("分组"), QStringLiteral("区域"), 80, false},
                   {QStringLiteral("amount"), QStringLiteral("汇总"), QStringLiteral("金额"), 100, true}};
    return run;
}

// Times the two statements without the window: the distinct cross values are read into one
// dataset, then the summary statement built from them is read into a second.
void BM_SummaryBuilderIntoDataSets(benchmark::State& state)
{
    test::TestDb& d = bench();
    int rows = 0;
    for (auto _ : state) {
        // Built inside the loop, so building the statements counts toward the measured time.
        const query::SummaryRun run = summaryRun();
        DataSet values;
        values.setConnection(&d.conn());
        values.setCommandText(query::crossValuesQuery(run));
        values.open();
        QStringList cross;
        // With 12 months in the data, this list ends up with 12 entries, one per distinct value,
        // in the order the dataset returns them.
        for (values.first(); !values.eof(); values.next())
            cross << values.field(0)->asString();
        DataSet result;
        result.setConnection(&d.conn());
        result.setCommandText(query::summaryStatement(run, cross).sql);
        result.open();
        rows = result.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    // The counter shows the row count of the last iteration only.
    state.counters["rows"] = rows;
}

// Created on the first run of BM_SummaryWindowOpen and kept across iterations. Deleted in main
// after all benchmarks have finished.
Ttype38* window = nullptr;

void BM_SummaryWindowOpen(benchmark::State& state)
{
    bench();
    // Construction, Init and the parameter values happen before the timed loop, so only
    // BT_openClick is measured. FormId 9380 matches the gform row inserted in bench().
    if (!window) {
        window = new Ttype38;
        window->FormId = 9380;
        window->FormType = 38;
        window->Init();
        // Same begin date and flag as summaryRun() and the literal body in BM_PlainSubSelect.
        window->client_hdtable->fieldByName(QStringLiteral("begindate"))
            ->setAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        window->client_hdtable->fieldByName(QStringLiteral("flag"))->setAsString(QStringLiteral("1"));
    }
    int rows = 0;
    for (auto _ : state) {
        window->BT_openClick();
        rows = window->client_dttable->recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    // Column count of the grid after the last open, reported next to the row count.
    state.counters["columns"] = window->dbg1->columnCount();
}

// Baseline: the function body is inlined as a sub-select with its parameters replaced by literals,
// and the same two statements are run through QSqlQuery.
void BM_PlainSubSelect(benchmark::State& state)
{
    test::TestDb& d = bench();
    const QString body = QStringLiteral(
        "(select area, month, amount from feebench where feedate >= '2024-01-01' and flag = 1)");
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery v(d.conn().database());
        // Forward-only queries can only move by next(), which lets Qt skip caching rows for moving
        // back.
        v.setForwardOnly(true);
        v.exec(QStringLiteral("select distinct month from ") + body + QStringLiteral(" where 1=1  order by month"));
        QStringList cross;
        while (v.next())
            cross << v.value(0).toString();
        QString sql = QStringLiteral("select  area,sum(amount ) as amount");
        // Adds one conditional sum per cross value. Because the values come ordered by month, n =
        // 2 is '2024-03' and produces ", sum(case month when '2024-03' then amount else 0 end ) as
        // amount2". Twelve months give 13 sums after area.
        for (int n = 0; n < cross.size(); ++n)
            sql += QStringLiteral(", sum(case month when '%1' then amount else 0 end ) as amount%2").arg(cross[n]).arg(n);
        // The grouping by area yields one row per area, so 1,000 rows here.
        sql += QStringLiteral(" from  ") + body + QStringLiteral(" where 1=1  group by  area");
        QSqlQuery q(d.conn().database());
        q.setForwardOnly(true);
        q.exec(sql);
        rows = zx::perf::readAll(q);
    }
    state.counters["rows"] = rows;
}

// A fixed five iterations for each benchmark, so every side reads the same number of times.
BENCHMARK(BM_SummaryWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SummaryBuilderIntoDataSets)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainSubSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Runs before QApplication is constructed.
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Calling bench() here builds the database before any benchmark runs; the sign-in uses that
    // connection.
    zx::perf::signInForBench(&bench().conn());

    // Collects the timings so that ratio() can divide one benchmark's time by another's after the
    // run.
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string what = "cross-tab summary over a function of " + std::to_string(kRows) +
                             " rows (1,000 groups, 12 values)";
    // A value of 2 means the window's open takes twice as long as the plain statements.
    std::printf("%s, \"打开\" end to end / plain SQLite over the body as a sub-select = %.2f (target <= 2)\n",
                what.c_str(), reporter.ratio("BM_SummaryWindowOpen", "BM_PlainSubSelect"));
    std::printf("%s, statements into datasets / plain SQLite over the body as a sub-select = %.2f (target <= 2)\n",
                what.c_str(), reporter.ratio("BM_SummaryBuilderIntoDataSets", "BM_PlainSubSelect"));
    std::fflush(stdout);
    // The window is deleted before the database it read from is reset.
    delete window;
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
