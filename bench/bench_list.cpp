// Opening a single-table list of 50 fields and 10,000 rows (metadata, query, columns,
// strip button, shown and painted once) against a plain QSqlQueryModel in a QTableView
// over the same table, in the same run. Prints the ratio at the end.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/db/Connection.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/lists/mytype1.h"

#include <QApplication>
#include <QSqlQueryModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace zx;

namespace {

constexpr int kRows = 10000;
constexpr int kFields = 50;
constexpr int kFormId = 801;

std::unique_ptr<test::TestDb> db; // closed in main(), while the application object lives

test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchlist"));
    // rowid, then columns of three kinds in turn: text, integer, money.
    QStringList cols{QStringLiteral("rowid text primary key")};
    QStringList values{QStringLiteral("printf('%06d', i)")};
    QStringList defs;
    for (int c = 1; c < kFields; ++c) {
        const QString name = QStringLiteral("f%1").arg(c, 2, 10, QLatin1Char('0'));
        const int kind = c % 3;
        cols << name + (kind == 0 ? QStringLiteral(" varchar(40)") : kind == 1 ? QStringLiteral(" integer")
                                                                                 : QStringLiteral(" money"));
        values << (kind == 0 ? QStringLiteral("'文本' || i || '-%1'").arg(c)
                   : kind == 1 ? QStringLiteral("i % %1").arg(c + 7)
                               : QStringLiteral("i * %1 / 100.0").arg(c));
        defs << QStringLiteral("(%1, '%2', '字段%3', %3, 1, 1, 80, %4, %5)")
                    .arg(kFormId)
                    .arg(name)
                    .arg(c)
                    .arg(kind == 2 ? QStringLiteral("'#,##0.00'") : QStringLiteral("null"))
                    .arg(kind == 2 && c < 10 ? 1 : 0);
    }
    db->run(QStringLiteral("create table t_list (%1);"
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < %2)"
                           " insert into t_list select %3 from n;")
                .arg(cols.join(','))
                .arg(kRows)
                .arg(values.join(',')));
    db->run(QStringLiteral("insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);"
                           "insert into gform (formid, formname, hdtable, index1) values (%1, '基准列表', 't_list', '');"
                           "insert into gfield (formid, fieldid, fieldname, statisid, showongrid, GridControlType,"
                           " gridlength, displayformat, sumfield) values %2;")
                .arg(kFormId)
                .arg(defs.join(',')));
    return *db;
}

void BM_OpenList(benchmark::State& state)
{
    bench();
    for (auto _ : state) {
        auto* w = new Ttype01;
        w->FormId = kFormId;
        w->FormType = 1;
        w->setReturnVisible(false);
        w->Init();
        QApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(w->isVisible());
        delete w;
    }
    state.counters["rows"] = kRows;
    state.counters["fields"] = kFields;
}

// The plain view fetches rows as they are scrolled to; `all` fetches every row first,
// as the list holds them all (its sums, sort, filters and saves need every row).
void plainTableView(benchmark::State& state, bool all)
{
    test::TestDb& d = bench();
    for (auto _ : state) {
        const auto view = zx::perf::showPlainView(QStringLiteral("select * from t_list"), d.conn().database(), all);
        benchmark::DoNotOptimize(view->model()->rowCount());
    }
    state.counters["rows"] = kRows;
    state.counters["fields"] = kFields;
}

void BM_PlainTableView(benchmark::State& state)
{
    plainTableView(state, false);
}

void BM_PlainTableViewAllRows(benchmark::State& state)
{
    plainTableView(state, true);
}

// The median of five runs of each, so that a busy machine does not decide the ratio.
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_PlainTableView)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_PlainTableViewAllRows)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::signInForBench(&bench().conn());

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double list = reporter.time("BM_OpenList");
    const double plain = reporter.time("BM_PlainTableView/");
    const double plainAll = reporter.time("BM_PlainTableViewAllRows");
    std::printf("open a list of %d rows x %d fields: Ttype01 / QSqlQueryModel in QTableView = %.2f (target <= 3)\n",
                kRows, kFields, plain > 0 ? list / plain : 0.0);
    std::printf("  the same against the view with every row fetched = %.2f\n", plainAll > 0 ? list / plainAll : 0.0);
    std::fflush(stdout);
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
