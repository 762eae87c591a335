// The document list over 100,000 document headers, 5,000 of them in its date window:
// opening it (metadata, query, status filter, columns, strip button, shown and painted
// once) against a plain QSqlQueryModel in a QTableView on the same SELECT; and switching
// its status filter on the fetched rows against asking the database again with the
// filter's WHERE. Prints both ratios at the end, each of the medians of many repetitions,
// the repetitions of the two sides taking turns at random so that both meet the same load
// of the machine.
#include "RatioMain.h"
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/documents/mytype09.h"

#include <QApplication>
#include <QDate>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zx;

namespace {

constexpr int kHeaders = 100000;
constexpr int kInWindow = 5000;
constexpr int kFormId = 901;

std::unique_ptr<test::TestDb> db; // closed in main(), while the application object lives

QString day(int ago)
{
    return QDate::currentDate().addDays(-ago).toString(QStringLiteral("yyyy-MM-dd"));
}

test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchdoclist"));
    // The window's documents are dated within the last seven days, half of them still
    // unconfirmed (0); the others are older and confirmed (1).
    db->run(QStringLiteral(R"(
create table bdoc_h (doccode text primary key, formid integer, docdate text, docstatus integer, cltcode text,
  cltname text, roomno text, payway text, totalmoney money, hdtext text, entername text);
create index bdoc_h_date on bdoc_h (docdate);
create index bdoc_h_status on bdoc_h (docstatus);
with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)
insert into bdoc_h select printf('SF%08d', i), %3,
  case when i <= %2 then date('now', 'localtime', '-' || (i % 7) || ' days')
       else date('now', 'localtime', '-' || (8 + i % 3000) || ' days') end,
  case when i <= %2 then i % 2 else 1 end,
  printf('K%04d', i % 500), '客户' || (i % 500), (i % 30) || '栋' || (i % 400), case i % 3 when 0 then '现金' else '微信' end,
  (i % 1000) * 1.5, null, '管理员'
from n;
insert into gform (formid, formname, hdtable, dttable, index1, predocstatus, postdocstatus)
values (%3, '基准单据', 'bdoc_h', null, 'doccode', 0, 1);
insert into gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, gridlength, sumfield, displayformat)
values (%3, 'doccode', '单据号', 0, 1, 1, 90, 0, null), (%3, 'docdate', '日期', 0, 2, 1, 80, 0, null),
  (%3, 'docstatus', '状态', 0, 3, 1, 40, 0, null), (%3, 'cltcode', '客户编码', 0, 4, 1, 70, 0, null),
  (%3, 'cltname', '客户名称', 0, 5, 1, 80, 0, null), (%3, 'roomno', '房号', 0, 6, 1, 80, 0, null),
  (%3, 'payway', '付款方式', 0, 7, 1, 60, 0, null), (%3, 'totalmoney', '合计金额', 0, 8, 1, 80, 1, '#,##0.00'),
  (%3, 'entername', '制单人', 0, 9, 1, 60, 0, null);
)")
                .arg(kHeaders)
                .arg(kInWindow)
                .arg(kFormId));
    return *db;
}

// The list's SELECT as SQLite runs it.
QString listSelect()
{
    return zx::sql::dialect(QStringLiteral("select * from bdoc_h where formid in (%1) and (( docdate >=#%2# and "
                                             "docdate<=#%3#)  or  docstatus= 0) order by doccode")
                                  .arg(kFormId)
                                  .arg(day(7), day(0)));
}

Ttype09* openList()
{
    auto* w = new Ttype09;
    w->FormId = kFormId;
    w->ListType = 9;
    w->Init();
    return w;
}

void BM_OpenDocList(benchmark::State& state)
{
    bench();
    for (auto _ : state) {
        Ttype09* w = openList();
        QApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(w->isVisible());
        delete w;
    }
    state.counters["headers"] = kHeaders;
    state.counters["listed"] = kInWindow;
}

void plainTableView(benchmark::State& state, bool all)
{
    test::TestDb& d = bench();
    for (auto _ : state) {
        const auto view = zx::perf::showPlainView(listSelect(), d.conn().database(), all);
        benchmark::DoNotOptimize(view->model()->rowCount());
    }
    state.counters["headers"] = kHeaders;
    state.counters["listed"] = kInWindow;
}

void BM_PlainTableView(benchmark::State& state)
{
    plainTableView(state, false);
}

void BM_PlainTableViewAllRows(benchmark::State& state)
{
    plainTableView(state, true);
}

// One switch per iteration between "未确认" and "已确认", with the grid repainted.
void BM_StatusFilterSwitch(benchmark::State& state)
{
    bench();
    Ttype09* w = openList();
    w->client_hdtable->fetchAll();
    bool unconfirmed = false;
    for (auto _ : state) {
        unconfirmed = !unconfirmed;
        (unconfirmed ? w->RB_unpost : w->RB_posted)->click();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->client_hdtable->recordCount());
    }
    delete w;
}

// The same switch by asking the database again with the list's SELECT and the filter's WHERE.
void BM_RequeryWithWhere(benchmark::State& state)
{
    test::TestDb& d = bench();
    const QString base = zx::sql::dialect(QStringLiteral("select * from bdoc_h where formid in (%1) and (( docdate >=#%2# "
                                                           "and docdate<=#%3#)  or  docstatus= 0)")
                                                .arg(kFormId)
                                                .arg(day(7), day(0)));
    bool unconfirmed = false;
    for (auto _ : state) {
        unconfirmed = !unconfirmed;
        QSqlQuery q(d.conn().database());
        q.setForwardOnly(true);
        q.exec(base + QStringLiteral(" and ( docstatus = %1) order by doccode").arg(unconfirmed ? 0 : 1));
        benchmark::DoNotOptimize(zx::perf::readAll(q));
    }
}

// One opening per repetition: the ratio is of the median openings.
constexpr int kOpenings = 25;
BENCHMARK(BM_OpenDocList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kOpenings)->ReportAggregatesOnly();
BENCHMARK(BM_PlainTableView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kOpenings)->ReportAggregatesOnly();
BENCHMARK(BM_PlainTableViewAllRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kOpenings)
    ->ReportAggregatesOnly();
BENCHMARK(BM_StatusFilterSwitch)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_RequeryWithWhere)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    zx::perf::initializeInterleaved(argc, argv);
    zx::perf::signInForBench(&bench().conn());

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("open a document list of %d headers, %d in the window (median of %d): Ttype09 / QSqlQueryModel in "
                "QTableView = %.2f (target <= 3)\n",
                kHeaders, kInWindow, kOpenings, reporter.ratio("BM_OpenDocList", "BM_PlainTableView/"));
    std::printf("  the same against the view with every row fetched = %.2f\n",
                reporter.ratio("BM_OpenDocList", "BM_PlainTableViewAllRows"));
    std::printf("status filter switch / re-query with its WHERE = %.2f (target <= 1)\n",
                reporter.ratio("BM_StatusFilterSwitch", "BM_RequeryWithWhere"));
    std::fflush(stdout);
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
