// Loading and applying a large record set through the client dataset, against the
// plain Qt way of doing the same work in the same run. Prints the ratios at the end.
#include "RatioMain.h"
#include "RatioReporter.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace zx;

namespace {

// One load is 100,000 rows of 10 columns.
constexpr int kRows = 100000;
// The number of rows edited and written back in each apply round.
constexpr int kChanged = 10000;

std::unique_ptr<test::TestDb> db;  // closed in main(), while the application object lives

// Builds t_bench once. For example, row i = 30 gets qty 30 % 97 = 30, price 7.5, amount 45, made
// '2024-05-03 10:00:00', flag 0 and cat 'cat0'.
test::TestDb& bench()
{
    if (!db) {
        db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("bench"));
        db->run(QStringLiteral(
            "create table t_bench (id integer primary key, code varchar(20), name nvarchar(50), qty integer,"
            " price real, amount money, made datetime, note text, flag integer, cat text);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
            " insert into t_bench select i, 'C' || i, '名称' || i, i % 97, i * 0.25, i * 1.5,"
            " '2024-05-' || printf('%02d', 1 + i % 28) || ' 10:00:00', 'note ' || i, i % 2, 'cat' || (i % 10) from n;")
                    .arg(kRows));
    }
    return *db;
}

void BM_LoadDataSet(benchmark::State& state)
{
    test::TestDb& db = bench();
    for (auto _ : state) {
        // A fresh dataset each iteration, which is destroyed at the end of the loop body, so its
        // teardown is timed too.
        DataSet ds;
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_bench"));
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["rows"] = kRows;
}

void BM_LoadQSqlQuery(benchmark::State& state)
{
    test::TestDb& db = bench();
    for (auto _ : state) {
        QSqlQuery q(db.conn().database());
        // Forward-only, so Qt does not keep the rows for scrolling back, which is the leanest
        // plain read.
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select * from t_bench")))
            state.SkipWithError(q.lastError().text().toStdString().c_str());
        benchmark::DoNotOptimize(zx::perf::keepAll(q));
    }
    state.counters["rows"] = kRows;
}

void BM_ApplyDataSet(benchmark::State& state)
{
    test::TestDb& db = bench();
    // round makes every iteration write new values. Round 1 writes qty 1000..10999 and note
    // "changed 1", and round 2 writes 2000..11999.
    int round = 0;
    std::unique_ptr<DataSet> ds;  // freed outside the timed part
    for (auto _ : state) {
        // Opening the dataset and making the edits stay untimed; only applyUpdates below is timed.
        state.PauseTiming();
        ds = std::make_unique<DataSet>();
        ds->setConnection(&db.conn());
        ds->setCommandText(QStringLiteral("select * from t_bench"));
        ds->open();
        // Names id as the key column before any edit is made.
        ds->setKeyFields({QStringLiteral("id")});
        ++round;
        Field* qty = ds->fieldByName(QStringLiteral("qty"));
        Field* note = ds->fieldByName(QStringLiteral("note"));
        ds->disableControls();
        ds->first();
        for (int i = 0; i < kChanged; ++i) {
            ds->edit();
            qty->setAsInteger(round * 1000 + i);
            note->setAsString(QStringLiteral("changed %1").arg(round));
            ds->next();
        }
        // Re-enabled before timing resumes, so the pair brackets only untimed work.
        ds->enableControls();
        state.ResumeTiming();
        // The return value is treated as an error count, and anything other than 0 marks the
        // benchmark as failed.
        const int errors = ds->applyUpdates(-1);
        if (errors != 0)
            state.SkipWithError("apply reported errors");
    }
    ds.reset();  // after the loop: no longer timed
    state.counters["rows"] = kChanged;
}

void BM_ApplyPlainUpdate(benchmark::State& state)
{
    test::TestDb& db = bench();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The same values the dataset writes, made ready outside the timed part.
        ++round;
        // The pairs are (qty, id); round 1 gives (1000, 1) through (10999, 10000).
        std::vector<std::pair<qlonglong, qlonglong>> changes;
        for (int i = 0; i < kChanged; ++i)
            changes.emplace_back(round * 1000 + i, i + 1);
        const QString note = QStringLiteral("plain %1").arg(round);
        state.ResumeTiming();
        // The transaction, the prepare and each exec are all timed, to match applyUpdates.
        QSqlDatabase d = db.conn().database();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("update t_bench set qty=?, note=? where id=?"));
        for (const auto& [value, id] : changes) {
            q.bindValue(0, value);
            q.bindValue(1, note);
            q.bindValue(2, id);
            // id is the primary key, so each update must touch exactly one row.
            if (!q.exec() || q.numRowsAffected() != 1)
                state.SkipWithError("update failed");
        }
        // Releases the prepared statement before the commit.
        q.finish();
        d.commit();
    }
    state.counters["rows"] = kChanged;
}

BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadQSqlQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyPlainUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* a, const char* b) { return reporter.ratio(a, b); };
    std::printf("load %d rows x 10 columns: dataset / QSqlQuery = %.2f (target <= 3)\n", kRows,
                ratio("BM_LoadDataSet", "BM_LoadQSqlQuery"));
    std::printf("apply %d changed rows: dataset / prepared UPDATE loop = %.2f (target <= 2)\n", kChanged,
                ratio("BM_ApplyDataSet", "BM_ApplyPlainUpdate"));
    std::fflush(stdout);
    // Closes the database while the QCoreApplication still exists.
    db.reset();
    benchmark::Shutdown();
    return 0;
}
