// Ten years of data (bench/bigdb.sql: 1,000,000 charge lines, 100,000 customers) opened
// in the list windows, against a plain QSqlQueryModel in a QTableView on the same SELECT
// (lazy, and with every row fetched), in one run. Prints each figure and ratio at the end.
// The database is built beside the demo one on the first run (bench/make_bigdb.sh does
// the same by hand).
#include "BenchWindows.h"
#include "BigDb.h"
#include "RatioMain.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype1.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace zx;


namespace {

const QString kLines = QStringLiteral("select * from chargedoc_d where 1=1 ");
const QString kCustomers = QStringLiteral("select * from customer where 1=1 ");
const QString kMonth = QStringLiteral(" and ( ( doccode like 'SF201601%' ) )");

Connection* cn = nullptr;

// The growth table: the first 100,000 charge lines, with the same column types.
void ensureSmallTable()
{
    if (cn->scalar(QStringLiteral("select count(*) from sqlite_master where name='chargedoc_d100k'")).toInt() > 0) {
        if (cn->scalar(QStringLiteral("select count(*) from chargedoc_d100k")).toInt() == 100000)
            return;
        cn->rawExec(QStringLiteral("drop table chargedoc_d100k"));
    }
    QString ddl = cn->scalar(QStringLiteral("select sql from sqlite_master where name='chargedoc_d'")).toString();
    ddl.replace(QStringLiteral("chargedoc_d"), QStringLiteral("chargedoc_d100k"));
    cn->rawExec(ddl);
    cn->rawExec(QStringLiteral("insert into chargedoc_d100k select * from chargedoc_d where rowid <= 'D00100000'"));
    cn->rawExec(QStringLiteral("create index chargedoc_d100k_doc on chargedoc_d100k (doccode, docitem)"));
}

// Heap bytes in use (malloc arenas and mapped blocks). Nothing is trimmed for it: freed
// memory handed back to the system would be faulted in again by the next run.
double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct Memory {
    double before = 0;
    double peak = 0;
    void start() { before = heapMb(); }
    void sample() { peak = std::max(peak, heapMb() - before); }
};

// A list window of the form, shown and painted once; `all` fetches every row as well.
Ttype01* openList(int formId, bool all)
{
    auto* w = new Ttype01;
    w->FormId = formId;
    w->FormType = 1;
    w->setReturnVisible(false);
    w->Init();
    QApplication::processEvents(); // the first paint
    if (all)
        w->client_hdtable->fetchAll();
    return w;
}

void listBench(benchmark::State& state, int formId, bool all)
{
    Memory mem;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();  // the heap's reading walks its free lists: not the list's time
        mem.start();
        state.ResumeTiming();
        Ttype01* w = openList(formId, all);
        rows = w->client_hdtable->rowCount();
        state.PauseTiming();
        mem.sample();
        delete w;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["heapMB"] = mem.peak;
}

void plainBench(benchmark::State& state, const QString& sql, bool all)
{
    Memory mem;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mem.start();
        state.ResumeTiming();
        auto view = zx::perf::showPlainView(sql, cn->database(), all);
        rows = view->model()->rowCount();
        state.PauseTiming();
        mem.sample();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["heapMB"] = mem.peak;
}

void BM_Lines_List(benchmark::State& s) { listBench(s, 3001, false); }
void BM_Lines_ListAllRows(benchmark::State& s) { listBench(s, 3001, true); }
void BM_Lines_PlainLazy(benchmark::State& s) { plainBench(s, kLines, false); }
void BM_Lines_PlainAllRows(benchmark::State& s) { plainBench(s, kLines, true); }
void BM_Customers_List(benchmark::State& s) { listBench(s, 1002, false); }
void BM_Customers_ListAllRows(benchmark::State& s) { listBench(s, 1002, true); }
void BM_Customers_PlainLazy(benchmark::State& s) { plainBench(s, kCustomers, false); }
void BM_Customers_PlainAllRows(benchmark::State& s) { plainBench(s, kCustomers, true); }

// A month of charge lines through the list's query panel (the list already open),
// against the same SELECT read to the end in plain Qt SQL.
void BM_Month_QueryPanel(benchmark::State& state)
{
    Ttype01* w = openList(3001, false);
    DataSet* cond = w->Panelquery->client_querytable;
    cond->append();
    cond->fieldByName(QStringLiteral("joinflag"))->setAsString(QStringLiteral("与"));
    cond->fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("doccode"));
    cond->fieldByName(QStringLiteral("conflag"))->setAsString(QStringLiteral("匹配"));
    cond->fieldByName(QStringLiteral("fieldvalue"))->setAsString(QStringLiteral("SF201601"));
    cond->post();
    int rows = 0;
    for (auto _ : state) {
        mainform->queryclick(w->client_hdtable, cond, w->BaseSQL);
        w->client_hdtable->fetchAll();
        QApplication::processEvents();
        rows = w->client_hdtable->rowCount();
    }
    state.counters["rows"] = rows;
    delete w;
}

// The plain way of reading a SELECT into memory: every value of every row kept.
int readPlain(const QString& sql)
{
    QSqlQuery q(cn->database());
    q.setForwardOnly(true);
    q.exec(sql);
    return zx::perf::keepAll(q);
}

void BM_Month_PlainSql(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = readPlain(kLines + kMonth);
    state.counters["rows"] = rows;
}

// The growth from 100,000 to 1,000,000 rows: the dataset with every row fetched.
void growth(benchmark::State& state, const QString& table)
{
    int rows = 0;
    for (auto _ : state) {
        DataSet ds;
        ds.setConnection(cn);
        ds.setCommandText(QStringLiteral("select * from %1 where 1=1").arg(table));
        ds.setIndexFieldNames(QStringLiteral("doccode;docitem"));
        ds.open();
        ds.fetchAll();
        rows = ds.rowCount();
        state.PauseTiming();
        ds.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The same growth of the plain way, in the same order: what SQLite and the memory of the
// machine add by themselves from 100,000 to 1,000,000 rows.
void plainGrowth(benchmark::State& state, const QString& table)
{
    int rows = 0;
    for (auto _ : state)
        rows = readPlain(QStringLiteral("select * from %1 where 1=1 order by doccode, docitem").arg(table));
    state.counters["rows"] = rows;
}

void BM_Growth_100k(benchmark::State& s) { growth(s, QStringLiteral("chargedoc_d100k")); }
void BM_Growth_1M(benchmark::State& s) { growth(s, QStringLiteral("chargedoc_d")); }
void BM_GrowthPlain_100k(benchmark::State& s) { plainGrowth(s, QStringLiteral("chargedoc_d100k")); }
void BM_GrowthPlain_1M(benchmark::State& s) { plainGrowth(s, QStringLiteral("chargedoc_d")); }

// Each ratio takes the median of several runs of both sides, so that a busy machine
// does not decide it.
BENCHMARK(BM_Lines_List)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Lines_ListAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Lines_PlainLazy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Lines_PlainAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Customers_List)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Customers_ListAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Customers_PlainLazy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Customers_PlainAllRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Month_QueryPanel)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Month_PlainSql)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Growth_100k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Growth_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GrowthPlain_100k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GrowthPlain_1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The heap figures of the runs, by benchmark name.
class HeapReporter : public zx::perf::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("heapMB");
            if (it != r.counters.end())
                m_heap[r.benchmark_name()] = it->second.value;
        }
    }
    double heap(const std::string& prefix) const
    {
        for (const auto& [name, v] : m_heap)
            if (name.rfind(prefix, 0) == 0)
                return v;
        return 0;
    }

private:
    std::map<std::string, double> m_heap;
};

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    cn = bench::openBigDb();
    if (!cn)
        return 1;
    try {
        ensureSmallTable();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    zx::perf::signInForBench(cn);

    HeapReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    const auto t = [&](const char* n) { return r.time(n); };
    const auto ratio = [&](const char* a, const char* b) { return r.ratio(a, b); };
    const auto heapRatio = [&](const char* a, const char* b) {
        return r.heap(b) > 0 ? r.heap(a) / r.heap(b) : 0.0;
    };
    std::printf("\n收费明细 (3001), 1,000,005 charge lines:\n");
    std::printf("  first paint: list %.0f ms / lazy QSqlQueryModel %.0f ms = %.2f (target <= 3)\n",
                t("BM_Lines_List/"), t("BM_Lines_PlainLazy"), ratio("BM_Lines_List/", "BM_Lines_PlainLazy"));
    std::printf("  every row:   list %.0f ms / full QSqlQueryModel %.0f ms = %.2f (target <= 1.2, under 2000 ms)\n",
                t("BM_Lines_ListAllRows"), t("BM_Lines_PlainAllRows"),
                ratio("BM_Lines_ListAllRows", "BM_Lines_PlainAllRows"));
    std::printf("  heap, every row: list %.0f MB / full QSqlQueryModel %.0f MB = %.2f (target <= 1.2)\n",
                r.heap("BM_Lines_ListAllRows"), r.heap("BM_Lines_PlainAllRows"),
                heapRatio("BM_Lines_ListAllRows", "BM_Lines_PlainAllRows"));
    std::printf("客户资料 (1002), 100,000 customers:\n");
    std::printf("  first paint: list %.0f ms / lazy %.0f ms = %.2f; every row: list %.0f ms / full %.0f ms = %.2f;"
                " heap %.0f MB / %.0f MB = %.2f\n",
                t("BM_Customers_List/"), t("BM_Customers_PlainLazy"), ratio("BM_Customers_List/", "BM_Customers_PlainLazy"),
                t("BM_Customers_ListAllRows"), t("BM_Customers_PlainAllRows"),
                ratio("BM_Customers_ListAllRows", "BM_Customers_PlainAllRows"), r.heap("BM_Customers_ListAllRows"),
                r.heap("BM_Customers_PlainAllRows"), heapRatio("BM_Customers_ListAllRows", "BM_Customers_PlainAllRows"));
    std::printf("a month through the query panel: list %.1f ms / plain Qt SQL %.1f ms = %.2f (target <= 2)\n",
                t("BM_Month_QueryPanel"), t("BM_Month_PlainSql"), ratio("BM_Month_QueryPanel", "BM_Month_PlainSql"));
    std::printf("growth, every row fetched: 1M %.0f ms / 100k %.0f ms = %.2f (target <= 10);"
                " the plain Qt SQL read of the same rows: %.0f ms / %.0f ms = %.2f\n",
                t("BM_Growth_1M"), t("BM_Growth_100k"), ratio("BM_Growth_1M", "BM_Growth_100k"),
                t("BM_GrowthPlain_1M"), t("BM_GrowthPlain_100k"), ratio("BM_GrowthPlain_1M", "BM_GrowthPlain_100k"));
    std::fflush(stdout);
    delete mainform.data();
    Connection::close(QStringLiteral("CN_main"));
    benchmark::Shutdown();
    return 0;
}
