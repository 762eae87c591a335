// Opening a 收费登记 of 2,000 lines from its list (a double-click on the listed document:
// the two-table window built from the demo's form, its header and lines read, the footer
// summed, shown and painted once) against the same two SELECTs, the header and the lines,
// each in a QSqlQueryModel shown in a QTableView. Prints the ratios at the end, each of the
// medians of many repetitions taken in turns at random, so that both sides meet the same
// load of the machine.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "app/FormTypes.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/mytype09.h"

#include <QApplication>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zx;

namespace {

constexpr int kLines = 2000;
const QString kCode = QStringLiteral("SF20000001");

std::unique_ptr<test::TestDb> db; // closed in main(), while the application object lives
Ttype09* list = nullptr;

test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(test::demoScripts(), QStringLiteral("benchdocopen"));
    // Today's unconfirmed document, so that the list shows it, with its lines of the demo's
    // fee items and the total of its lines.
    db->run(QStringLiteral(R"(
with recursive n(i) as (select 1 union all select i + 1 from n where i < @lines)
insert into chargedoc_d (rowid, doccode, docitem, itemcode, itemname, unit, price, quantity, totalmoney, memo)
select printf('9%05d', i), '@code', i, f.itemcode, f.itemname, f.unit, f.price, 1 + i % 7, f.price * (1 + i % 7), null
from n join feeitem f on f.itemcode = printf('F%02d', 1 + i % 6);
insert into chargedoc_h (doccode, formid, docdate, docstatus, periodid, monthid, cltcode, cltname, roomno, payway,
  totalmoney, entername, enterdate, modifyname, modifydate, CT)
select '@code', 2001, date('now', 'localtime'), 0, strftime('%Y-%m', 'now', 'localtime'),
  strftime('%Y-%m', 'now', 'localtime'), 'K0001', '王建国', '1栋1单元101', '现金',
  (select sum(totalmoney) from chargedoc_d where doccode = '@code'), '管理员', datetime('now', 'localtime'), '管理员',
  datetime('now', 'localtime'), 2;
)")
                .replace(QStringLiteral("@lines"), QString::number(kLines))
                .replace(QStringLiteral("@code"), kCode));
    return *db;
}

Ttype05* openedDocument()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Ttype05*>(w); d && !d->isClosed())
            return d;
    return nullptr;
}

// A double-click on the listed document opens its window, shown and painted once.
void BM_OpenFromList(benchmark::State& state)
{
    for (auto _ : state) {
        list->dbg1DblClick();
        QApplication::processEvents(); // the first paint
        Ttype05* doc = openedDocument();
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        if (!doc || doc->client_dttable->recordCount() != kLines) {
            std::fprintf(stderr, "the document did not open with its %d lines (%d)\n", kLines,
                         doc ? doc->client_dttable->recordCount() : -1);
            std::exit(1);
        }
        delete doc;
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}

// The same two SELECTs, each in a QSqlQueryModel in a QTableView, header over lines, shown
// and painted once; the lines fetched as they are scrolled to, or every one first.
void plainViews(benchmark::State& state, bool every)
{
    const QSqlDatabase data = bench().conn().database();
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* header = new QSqlQueryModel(window.get());
        header->setQuery(QStringLiteral("select * from chargedoc_h where doccode='%1' and formid in (2001)").arg(kCode),
                         data);
        auto* lines = new QSqlQueryModel(window.get());
        lines->setQuery(QStringLiteral("select * from chargedoc_d where doccode='%1'").arg(kCode), data);
        while (every && lines->canFetchMore())
            lines->fetchMore();
        for (QSqlQueryModel* m : {header, lines}) {
            auto* view = new QTableView(window.get());
            view->setModel(m);
            layout->addWidget(view);
        }
        window->setGeometry(120, 100, 721, 524);
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(lines->rowCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}

void BM_PlainViews(benchmark::State& state)
{
    plainViews(state, false);
}

void BM_PlainViewsEveryLine(benchmark::State& state)
{
    plainViews(state, true);
}

// One opening per repetition: the ratio is of the median openings.
constexpr int kOpenings = 25;
BENCHMARK(BM_OpenFromList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kOpenings)->ReportAggregatesOnly();
BENCHMARK(BM_PlainViews)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kOpenings)->ReportAggregatesOnly();
BENCHMARK(BM_PlainViewsEveryLine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kOpenings)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    zx::perf::initializeInterleaved(argc, argv);
    zx::registerProgramForms();
    zx::perf::signInForBench(&bench().conn());

    // The charge list, opened once, on the document.
    list = new Ttype09;
    list->FormId = 2001;
    list->ListType = 9;
    list->Init();
    if (!list->client_hdtable->locate(QStringLiteral("doccode"), QVariantList{kCode})) {
        std::fprintf(stderr, "the list does not show the document\n");
        return 1;
    }

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("open a 收费登记 of %d lines from its list (median of %d): Ttype05 / its two SELECTs in "
                "QSqlQueryModels in QTableViews, every line fetched = %.2f (target <= 3)\n",
                kLines, kOpenings, reporter.ratio("BM_OpenFromList", "BM_PlainViewsEveryLine"));
    std::printf("  the same against the views fetching lines as they are scrolled to = %.2f\n",
                reporter.ratio("BM_OpenFromList", "BM_PlainViews/"));
    std::fflush(stdout);
    delete list;
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
