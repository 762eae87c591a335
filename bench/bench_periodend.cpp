// Closing a period over 100,000 stock rows (half of them non-zero, a fifth of the keys
// already in the next period) and 20,000 account rows, against a hand-written close in
// plain SQLite (one transaction, the carries as INSERT ... NOT EXISTS and UPDATE ... FROM),
// in the same run. Each iteration starts from the same data. Prints the ratio at the end.
#include "RatioMain.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"
#include "templates/queries/PeriodEnd.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// Row counts fill %1 and %2 of the seeding script and are reported as counters. The stock keys are
// 'S' || (i % 50) by 'M' || (i / 50), so 100,000 rows give 50 places over 2,000 materials.
constexpr int kStockRows = 100000;
constexpr int kAccountRows = 20000;

// Shared by both benchmarks. bench() creates it once and the teardown lambda given to
// runRatioBenchmarks releases it.
std::unique_ptr<test::TestDb> db;

// Runs a semicolon-separated script on the raw SQLite handle. On the first error it prints the
// message and the SQL, then aborts, so a broken setup or close never yields a timing.
void exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db->conn().handle(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", err ? err : "?", sql);
        sqlite3_free(err);
        std::abort();
    }
}

// Later calls return the same database. The first call seeds it. Even i hold stock i % 97 + 1 and
// odd i hold 0. For example, i = 4 gives S4, M0, c1 with stock 5. Accounts with even i get balance
// i * 1.5, so i = 10 gives 15. The June snapshot tables are what reset() copies back.
test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchperiod"));
    // The recursion stops at i < %1 - 1, so i runs 0 through %1 - 1, which is exactly kStockRows
    // rows (and kAccountRows for %2).
    db->run(QStringLiteral(
        "insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
        " ('2024-05', '2024-05-01', '2024-05-31', '打开', '01', '1'),"
        " ('2024-06', '2024-06-01', '2024-06-30', '未启用', '01', '1');"
        // Stock: 100,000 keys over 50 stock places, 2,000 materials; odd keys hold nothing.
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 1)"
        " insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,stock)"
        " select '2024-05', 'S' || (i % 50), 'M' || (i / 50), 'c' || (i % 3), '', case when i % 2 = 0 then i % 97 + 1 else 0 end"
        " from n;"
        // A fifth of the keys are in June already, with movements of their own.
        "create table bench_next_stock as select '2024-06' as periodid, stcode, matcode, cv1, cv2, cv3, cv4, cv5,"
        " 0 as prestock, 3 as indigit, 1 as outdigit, 0 as stock from imatstbalance where rowid % 5 = 0;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %2 - 1)"
        " insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance)"
        " select '2024-05', '11' || (i % 40), '客户', 'C' || i, case when i % 2 = 0 then i * 1.5 else 0 end from n;"
        "create table bench_next_accounts as select '2024-06' as periodid, acctcode, cv, cvvalue, 0 as prebalance,"
        " 10 as debit, 4 as credit, 0 as balance from fsubbalance where rowid % 5 = 0;")
                .arg(kStockRows)
                .arg(kAccountRows));
    return *db;
}

// The data as it was before the close.
void reset()
{
    // Each close changes June's rows and May's state. Restoring them in one transaction lets every
    // iteration close the same May against the same June.
    exec("begin;"
         "delete from imatstbalance where periodid='2024-06';"
         "insert into imatstbalance select * from bench_next_stock;"
         "delete from fsubbalance where periodid='2024-06';"
         "insert into fsubbalance select * from bench_next_accounts;"
         "delete from tempimatstbalance; delete from tempfsubbalance; delete from log_gperiod;"
         "update gperiod set state='打开' where periodid='2024-05';"
         "commit;");
}

void BM_PeriodEnd(benchmark::State& state)
{
    bench();
    for (auto _ : state) {
        // The restore is outside the timing, so only the close itself is measured.
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        const query::PeriodResult r = query::closePeriod(db->conn(), QStringLiteral("bench"), QStringLiteral("2024-05"));
        // Any outcome other than Done marks the run as errored instead of timing a close that did
        // nothing.
        if (r.outcome != query::PeriodOutcome::Done)
            state.SkipWithError("close refused");
    }
    state.counters["stock"] = kStockRows;
    state.counters["accounts"] = kAccountRows;
}

void BM_PlainSqliteClose(benchmark::State& state)
{
    bench();
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        // This step order is required. Missing June keys of non-zero May rows are inserted first,
        // so the UPDATE ... FROM then sets both new and existing June keys. Take a June key with
        // indigit 3 and outdigit 1 whose May stock is 5. It ends with prestock 5 and stock 5 + 3 -
        // 1 = 7. May rows holding 0 are skipped by both statements. BEGIN IMMEDIATE takes the
        // write lock before the first statement.
        exec("begin immediate;"
             "insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4,cv5)"
             " select '2024-06',stcode,matcode,cv1,cv2,cv3,cv4,cv5 from imatstbalance a where periodid='2024-05'"
             " and stock<>0 and not exists (select 1 from imatstbalance b where b.periodid='2024-06'"
             " and b.stcode=a.stcode and b.matcode=a.matcode and b.cv1=a.cv1 and b.cv2=a.cv2 and b.cv3=a.cv3"
             " and b.cv4=a.cv4 and b.cv5=a.cv5);"
             "update imatstbalance as b set prestock=t.stock, stock=t.stock+b.indigit-b.outdigit from imatstbalance t"
             " where t.periodid='2024-05' and t.stock<>0 and b.periodid='2024-06' and b.stcode=t.stcode"
             " and b.matcode=t.matcode and b.cv1=t.cv1 and b.cv2=t.cv2 and b.cv3=t.cv3 and b.cv4=t.cv4"
             " and b.cv5=t.cv5;"
             "insert into fsubbalance (periodid,acctcode,cv,cvvalue)"
             " select '2024-06',acctcode,cv,cvvalue from fsubbalance a where periodid='2024-05' and balance<>0"
             " and not exists (select 1 from fsubbalance b where b.periodid='2024-06' and b.acctcode=a.acctcode"
             " and b.cv=a.cv and b.cvvalue=a.cvvalue);"
             "update fsubbalance as b set prebalance=t.balance, balance=t.balance+b.debit-b.credit from fsubbalance t"
             " where t.periodid='2024-05' and t.balance<>0 and b.periodid='2024-06' and b.acctcode=t.acctcode"
             " and b.cv=t.cv and b.cvvalue=t.cvvalue;"
             "update gperiod set state='已结账' where periodid='2024-05';"
             "insert into log_gperiod (username,doctype,periodid) values ('bench','结账','2024-05');"
             "commit;");
    }
    state.counters["stock"] = kStockRows;
    state.counters["accounts"] = kAccountRows;
}

// Both run exactly 10 iterations, so they are compared over equal work.
BENCHMARK(BM_PeriodEnd)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainSqliteClose)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The setup lambda builds the data before any run and the teardown lambda drops it. The label
    // is built from the counts, for example "close a period of 100000 stock and 20000 account
    // rows".
    return zx::perf::runRatioBenchmarks(
        argc, argv, [] { bench(); }, [] { db.reset(); }, "BM_PeriodEnd", "BM_PlainSqliteClose",
        "close a period of " + std::to_string(kStockRows) + " stock and " + std::to_string(kAccountRows) +
            " account rows: periodend / plain SQLite",
        1.5);
}
