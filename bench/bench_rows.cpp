// Row operations of the client dataset, each at two sizes (10,000 and 80,000 rows, so that
// work growing with the rows grows ×8): deleting many rows, finding rows by bookmark,
// applying rows whose keys the database issues, appending after deletions, inserting at
// one place, editing with a footer sum shown, undoing every change, and applying changed
// rows while rows remain unread; the undo also at the sizes of the users' lists (100,000 and
// 800,000 rows). Prints each growth (target: within 1.5× the size ratio) and the ratios
// against the plain way.
#include "RatioReporter.h"
#include "SteadyMemory.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace zx;

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 80000;
constexpr int kLongList = 400000;    // the list read on demand
constexpr int kPacket = 100000;      // of which this many are read

std::unique_ptr<test::TestDb> db;  // closed in main(), while the application object lives

test::TestDb& bench()
{
    if (!db) {
        db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchrows"));
        db->run(QStringLiteral(
            "create table t_rows (id integer primary key, code text, amount money, qty integer, note text);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
            " insert into t_rows select i, 'C' || i, (i % 1000) * 0.01, i % 97, 'note ' || i from n;"
            "create table t_new (id integer primary key, code text, amount money);")
                    .arg(kLongList));
    }
    return *db;
}

// A dataset over the first `rows` rows of the table, every row read.
std::unique_ptr<DataSet> openRows(int rows, const QString& table = QStringLiteral("t_rows"))
{
    auto ds = std::make_unique<DataSet>();
    ds->setConnection(&bench().conn());
    ds->setCommandText(QStringLiteral("select * from %1 where id <= %2").arg(table).arg(rows));
    ds->setKeyFields({QStringLiteral("id")});
    ds->open();
    return ds;
}

int size(const benchmark::State& state)
{
    return int(state.range(0));
}

void BM_DeleteEveryOtherRow(benchmark::State& state)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds = openRows(size(state));
        QList<qint64> doomed;
        for (int r = 0; r < ds->rowCount(); r += 2)
            doomed << ds->bookmarkAt(r);
        state.ResumeTiming();
        ds->deleteRows(doomed);
        benchmark::DoNotOptimize(ds->recordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}

void BM_GotoEveryBookmark(benchmark::State& state)
{
    std::unique_ptr<DataSet> ds = openRows(size(state));
    std::vector<qint64> bookmarks;
    for (int r = ds->rowCount() - 1; r >= 0; --r)  // bottom up: none next to the cursor
        bookmarks.push_back(ds->bookmarkAt(r));
    for (auto _ : state) {
        for (qint64 bm : bookmarks)
            benchmark::DoNotOptimize(ds->gotoBookmark(bm));
    }
}

// New rows whose integer keys the database issues: each written row takes its key back.
// Times only the apply of what the round set up; the dataset goes away untimed.
template <class Owner>
void applyTimedThenDrop(benchmark::State& state, Owner& ds)
{
    state.ResumeTiming();
    if (ds->applyUpdates(-1) != 0)
        state.SkipWithError("apply reported errors");
    state.PauseTiming();
    ds.reset();
    state.ResumeTiming();
}

void BM_ApplyIssuedKeys(benchmark::State& state)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        bench().run(QStringLiteral("delete from t_new"));
        ds = std::make_unique<DataSet>();
        ds->setConnection(&bench().conn());
        ds->setCommandText(QStringLiteral("select * from t_new"));
        ds->setKeyFields({QStringLiteral("id")});
        ds->open();
        ds->disableControls();
        for (int i = 0; i < size(state); ++i) {
            ds->append();
            ds->fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("N%1").arg(i));
            ds->post();
        }
        ds->enableControls();
        applyTimedThenDrop(state, ds);
    }
}

void BM_ApplyIssuedKeysPlain(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench().run(QStringLiteral("delete from t_new"));
        state.ResumeTiming();
        QSqlDatabase d = bench().conn().database();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("insert into t_new (code) values (?)"));
        for (int i = 0; i < size(state); ++i) {
            q.bindValue(0, QStringLiteral("N%1").arg(i));
            if (!q.exec())
                state.SkipWithError("insert failed");
            benchmark::DoNotOptimize(q.lastInsertId());
        }
        q.finish();
        d.commit();
    }
}

void BM_AppendAfterDeletes(benchmark::State& state)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds = openRows(size(state));
        QList<qint64> doomed;
        for (int r = 0; r < ds->rowCount(); r += 2)
            doomed << ds->bookmarkAt(r);
        ds->deleteRows(doomed);
        Field* code = ds->fieldByName(QStringLiteral("code"));
        ds->disableControls();
        state.ResumeTiming();
        for (int i = 0; i < size(state) / 2; ++i) {
            ds->append();
            code->setAsString(QStringLiteral("A"));
            ds->post();
        }
        state.PauseTiming();
        ds->enableControls();
        ds.reset();
        state.ResumeTiming();
    }
}

// A quarter as many rows as the list holds inserted before one row in the middle, one by
// one: each takes its order from its neighbours, and no insert costs more for the rows
// after it, so that the whole grows with the rows inserted.
void BM_InsertAtOnePlace(benchmark::State& state)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds = openRows(size(state));
        Field* code = ds->fieldByName(QStringLiteral("code"));
        ds->setRecNo(size(state) / 2);
        ds->disableControls();
        state.ResumeTiming();
        for (int i = 0; i < size(state) / 4; ++i) {
            ds->insert();
            code->setAsString(QStringLiteral("I"));
            ds->post();
        }
        state.PauseTiming();
        ds->enableControls();
        ds.reset();
        state.ResumeTiming();
    }
}

// Every row edited, the footer's sum read after each edit as a repaint reads it; beside
// the same edits without a footer.
void editEveryRow(benchmark::State& state, bool footer)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds = openRows(size(state));
        Field* amount = ds->fieldByName(QStringLiteral("amount"));
        ds->disableControls();
        ds->first();
        if (footer)
            benchmark::DoNotOptimize(ds->sum(QStringLiteral("amount")));
        state.ResumeTiming();
        for (int i = 0; i < size(state); ++i) {
            ds->edit();
            amount->setAsFloat(1.25);
            ds->post();
            benchmark::DoNotOptimize(ds->hasPending());
            if (footer)
                benchmark::DoNotOptimize(ds->sum(QStringLiteral("amount")));
            ds->next();
        }
        state.PauseTiming();
        ds->enableControls();
        ds.reset();
        state.ResumeTiming();
    }
}

void BM_EditWithFooter(benchmark::State& state)
{
    editEveryRow(state, true);
}

void BM_EditWithoutFooter(benchmark::State& state)
{
    editEveryRow(state, false);
}

// Every fourth row edited and every third deleted, then every change undone.
void discardPending(benchmark::State& state, const QString& table)
{
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds = openRows(size(state), table);
        Field* qty = ds->fieldByName(QStringLiteral("qty"));
        ds->disableControls();
        for (int r = 0; r < ds->rowCount(); r += 4) {
            ds->setRecNo(r + 1);
            ds->edit();
            qty->setAsInteger(-1);
            ds->post();
        }
        QList<qint64> doomed;
        for (int r = 1; r < ds->rowCount(); r += 3)
            doomed << ds->bookmarkAt(r);
        ds->deleteRows(doomed);
        state.ResumeTiming();
        ds->discardPending();
        state.PauseTiming();
        ds->enableControls();
        ds.reset();
        state.ResumeTiming();
    }
}

void BM_DiscardPending(benchmark::State& state)
{
    discardPending(state, QStringLiteral("t_rows"));
}

// The same at the sizes of the lists the users keep (100,000 customers, 1,000,000 charge
// lines). Between 10,000 and 80,000 rows a discard's time per row grows with the rows that
// no longer fit the caches, not with its work: from 100,000 rows both sizes are past them.
constexpr int kUsersSmall = 100000;
constexpr int kUsersLarge = 800000;

void BM_DiscardPendingAtUsersSizes(benchmark::State& state)
{
    static const bool made = [] {
        bench().run(QStringLiteral(
            "create table t_many (id integer primary key, code text, amount money, qty integer, note text);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
            " insert into t_many select i, 'C' || i, (i % 1000) * 0.01, i % 97, 'note ' || i from n;")
                        .arg(kUsersLarge));
        return true;
    }();
    (void)made;
    discardPending(state, QStringLiteral("t_many"));
}

// Changed rows applied while the rows after the first packet are not read yet.
void BM_ApplyOnDemand(benchmark::State& state)
{
    int round = 0;
    std::unique_ptr<DataSet> ds;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        ds = std::make_unique<DataSet>();
        ds->setConnection(&bench().conn());
        ds->setCommandText(QStringLiteral("select * from t_rows"));
        ds->setIndexFieldNames(QStringLiteral("id"));
        ds->setPacketRecords(kPacket);
        ds->setKeyFields({QStringLiteral("id")});
        ds->open();
        if (!ds->canFetchMore())
            state.SkipWithError("every row was read");
        Field* qty = ds->fieldByName(QStringLiteral("qty"));
        ds->disableControls();
        ds->first();
        for (int i = 0; i < size(state); ++i) {
            ds->edit();
            qty->setAsInteger(round * 1000 + i % 1000);
            ds->post();
            ds->next();
        }
        ds->enableControls();
        applyTimedThenDrop(state, ds);
    }
}

void BM_ApplyOnDemandPlain(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        state.ResumeTiming();
        QSqlDatabase d = bench().conn().database();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("update t_rows set qty=? where id=?"));
        for (int i = 0; i < size(state); ++i) {
            q.bindValue(0, round * 1000 + i % 1000 + 500);
            q.bindValue(1, i + 1);
            if (!q.exec() || q.numRowsAffected() != 1)
                state.SkipWithError("update failed");
        }
        q.finish();
        d.commit();
    }
}

// The median of five runs of three rounds each: one slow run (another program busy) does
// not decide a growth.
#define AT_TWO_SIZES(fn)                                                                        \
    BENCHMARK(fn)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5) \
        ->ReportAggregatesOnly(true)

AT_TWO_SIZES(BM_DeleteEveryOtherRow);
AT_TWO_SIZES(BM_GotoEveryBookmark);
AT_TWO_SIZES(BM_ApplyIssuedKeys);
AT_TWO_SIZES(BM_ApplyIssuedKeysPlain);
AT_TWO_SIZES(BM_AppendAfterDeletes);
AT_TWO_SIZES(BM_InsertAtOnePlace);
AT_TWO_SIZES(BM_EditWithFooter);
AT_TWO_SIZES(BM_EditWithoutFooter);
AT_TWO_SIZES(BM_DiscardPending);
BENCHMARK(BM_DiscardPendingAtUsersSizes)->Arg(kUsersSmall)->Arg(kUsersLarge)->Unit(benchmark::kMillisecond)
    ->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true);
AT_TWO_SIZES(BM_ApplyOnDemand);
AT_TWO_SIZES(BM_ApplyOnDemandPlain);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::keepMemoryMapped();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench();
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto at = [](const char* name, int n) { return std::string(name) + "/" + std::to_string(n); };
    const auto growth = [&](const char* name) { return reporter.ratio(at(name, kLarge), at(name, kSmall)); };
    const double target = 1.5 * kLarge / kSmall;
    std::printf("growth from %d to %d rows (x%d the work; target <= %.0f):\n", kSmall, kLarge, kLarge / kSmall, target);
    for (const char* name : {"BM_DeleteEveryOtherRow", "BM_GotoEveryBookmark", "BM_ApplyIssuedKeys",
                             "BM_AppendAfterDeletes", "BM_InsertAtOnePlace", "BM_EditWithFooter", "BM_DiscardPending"})
        std::printf("  %-24s x%.2f\n", name, growth(name));
    std::printf("  %-24s x%.2f (target <= 10)\n", "BM_ApplyOnDemand", growth("BM_ApplyOnDemand"));
    std::printf("discard pending from %d to %d rows (x%d the work; target <= %.0f): x%.2f\n", kUsersSmall, kUsersLarge,
                kUsersLarge / kUsersSmall, 1.5 * kUsersLarge / kUsersSmall,
                reporter.ratio(at("BM_DiscardPendingAtUsersSizes", kUsersLarge), at("BM_DiscardPendingAtUsersSizes", kUsersSmall)));
    std::printf("apply %d rows with issued keys: dataset / prepared INSERT loop = %.2f\n", kLarge,
                reporter.ratio(at("BM_ApplyIssuedKeys", kLarge), at("BM_ApplyIssuedKeysPlain", kLarge)));
    std::printf("edit every row of %d: with the footer's sum / without = %.2f\n", kLarge,
                reporter.ratio(at("BM_EditWithFooter", kLarge), at("BM_EditWithoutFooter", kLarge)));
    std::printf("apply %d changed rows of a %d-row list read on demand: dataset / prepared UPDATE loop = %.2f"
                " (target <= 2)\n",
                kLarge, kLongList, reporter.ratio(at("BM_ApplyOnDemand", kLarge), at("BM_ApplyOnDemandPlain", kLarge)));
    std::fflush(stdout);
    db.reset();
    benchmark::Shutdown();
    return 0;
}
