// 欠费查询 (3004) on ten years of data (bench/bigdb.sql: 100,000 customers, 1,000,000 charge
// lines): the query window's first paint and every row, against the same SELECT in a plain
// QSqlQueryModel in a QTableView (lazy, and with every row fetched), in one run. Each
// customer's charges are summed through the index on chargedoc_h (cltcode, ...). Prints
// each figure and ratio at the end.
#include "BenchWindows.h"
#include "BigDb.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/queries/mytype06.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zx;


namespace {

const QString kArrears = QStringLiteral("select * from varrears where 1=1 order by cltcode");

Connection* cn = nullptr;

void windowBench(benchmark::State& state, bool all)
{
    int rows = 0;
    for (auto _ : state) {
        auto* w = new Ttype06;
        w->FormId = 3004;
        w->FormType = 6;
        w->Init();
        QApplication::processEvents();  // the first paint
        if (all)
            w->client_hdtable->fetchAll();
        rows = w->client_hdtable->rowCount();
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void plainBench(benchmark::State& state, bool all)
{
    int rows = 0;
    for (auto _ : state) {
        auto view = zx::perf::showPlainView(kArrears, cn->database(), all);
        rows = view->model()->rowCount();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_Arrears_Window(benchmark::State& s) { windowBench(s, false); }
void BM_Arrears_WindowAllRows(benchmark::State& s) { windowBench(s, true); }
void BM_Arrears_PlainLazy(benchmark::State& s) { plainBench(s, false); }
void BM_Arrears_PlainAllRows(benchmark::State& s) { plainBench(s, true); }

BENCHMARK(BM_Arrears_Window)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Arrears_PlainLazy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Arrears_WindowAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Arrears_PlainAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The list read in packets as a view scrolls (the view has no row ids to page by): its
// rows and the sums of its figures, the sums asked before the last packet as a footer
// asks them, against the same SELECT's count and totals. Prints whether they agree.
bool checkPackets()
{
    const QStringList figures{QStringLiteral("duefee"), QStringLiteral("paidfee"), QStringLiteral("arrears")};
    DataSet ds;
    ds.setConnection(cn);
    ds.setCommandText(QStringLiteral("select * from varrears where 1=1"));
    ds.setIndexFieldNames(QStringLiteral("cltcode"));
    ds.setPacketRecords(256);
    ds.open();
    for (int i = 0; i < 3; ++i)
        ds.fetchMore();
    std::vector<double> early;
    for (const QString& f : figures)
        early.push_back(ds.findField(f) ? ds.sum(f) : 0.0);
    while (ds.canFetchMore())
        ds.fetchMore();
    const int sqlRows = cn->scalar(QStringLiteral("select count(*) from varrears")).toInt();
    bool same = ds.rowCount() == sqlRows;
    std::printf("\n欠费查询 read in packets of 256 rows: %d rows (SQL %d)\n", ds.rowCount(), sqlRows);
    for (size_t i = 0; i < size_t(figures.size()); ++i) {
        if (!ds.findField(figures[int(i)]))
            continue;
        const double sql =
            cn->scalar(QStringLiteral("select total(%1) from varrears").arg(figures[int(i)])).toDouble();
        const double read = ds.sum(figures[int(i)]);
        const bool ok = qRound64(read * 100) == qRound64(sql * 100) && qRound64(early[i] * 100) == qRound64(sql * 100);
        same = same && ok;
        std::printf("  total(%s): rows read %.2f, asked after 3 packets %.2f, SQL %.2f: %s\n",
                    qPrintable(figures[int(i)]), read, early[i], sql, ok ? "equal" : "DIFFER");
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    zx::perf::initializeInterleaved(argc, argv);
    cn = bench::openBigDb();
    if (!cn)
        return 1;
    zx::perf::signInForBench(cn);

    zx::perf::RatioReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    std::printf("\n欠费查询 (3004), 100,000 customers over 1,000,018 charge lines:\n");
    std::printf("  first paint: window %.0f ms / lazy QSqlQueryModel %.0f ms = %.2f (target <= 3)\n",
                r.time("BM_Arrears_Window/"), r.time("BM_Arrears_PlainLazy"),
                r.ratio("BM_Arrears_Window/", "BM_Arrears_PlainLazy"));
    std::printf("  every row:   window %.0f ms / full QSqlQueryModel %.0f ms = %.2f (target <= 3)\n",
                r.time("BM_Arrears_WindowAllRows"), r.time("BM_Arrears_PlainAllRows"),
                r.ratio("BM_Arrears_WindowAllRows", "BM_Arrears_PlainAllRows"));
    const bool agree = checkPackets();
    std::fflush(stdout);
    delete mainform.data();
    Connection::close(QStringLiteral("CN_main"));
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
