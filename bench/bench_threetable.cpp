// Stepping through the detail rows of a three-table document of 500 detail rows with 10
// sub-detail rows each, as the window does on every move (the sub-detail rows refiltered
// to the current detail row, its position shown, the sub-detail footer summed), against
// an indexed SQLite query per detail row reading the same sub-rows and their sum, in the
// same run. Prints the ratio at the end.
#include "BenchWindows.h"
#include "RatioMain.h"
#include "app/FormTypes.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "templates/documents/MyType08.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

// 500 detail rows with 10 sub-rows each, so 5,000 rows in b_s.
constexpr int kRows = 500;
constexpr int kSubRows = 10;

std::unique_ptr<test::TestDb> db;
// Opened in main through openForm before any benchmark runs, used by BM_WindowSteps, and deleted
// at the end of main.
Ttype08* window = nullptr;

test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchthreetable"));
    // Form 801 is the document over b_h and b_d; form 802 is its sub-detail over b_s. The
    // _sysmasterdetail row names 802 as 801's detail form and lists the qty and totalqty sum
    // fields. Only one header row, B0001, is inserted; all detail rows hang from it.
    db->run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
create table b_h (doccode text primary key, formid integer, docdate text, docstatus integer, companyid text,
  totalqty real default 0, entername text, enterdate text, postname text, postdate text);
create table b_d (rowid text primary key, doccode text, docitem integer, itemname text, qty real default 0);
create table b_s (detailrowid text primary key, rowid text, doccode text, docitem integer, metertype text,
  lastread real default 0, thisread real default 0, qty real default 0);
create index b_d_doc on b_d (doccode);
create index b_s_row on b_s (rowid);
create index b_s_doc on b_s (doccode);
insert into gform (formid, formname, hdtable, dttable, predocstatus, postdocstatus)
values (801, '基准三表', 'b_h', 'b_d', 0, 1), (802, '基准子表', 'b_s', null, 0, 1);
insert into _sysmasterdetail (formid, MasterSumFields, DetailSumFields, detailFormid, SUBMasterSumFields,
  SUBDetailSumFields) values (801, 'totalqty', 'qty', 802, 'qty', 'qty');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
  calcuField, showongrid, GridControlType, gridlength, sumfield, displayformat) values
 (801, 'doccode', '单号', 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 9, 0, null),
 (801, 'totalqty', '总量', 0, 2, 1, 1, 1, 2, 1, 0, 1, 1, 9, 0, '0.00'),
 (801, 'docitem', '序号', 1, 3, 1, 0, 0, 0, 0, 0, 1, 1, 4, 0, null),
 (801, 'itemname', '房间', 1, 4, 1, 0, 0, 0, 0, 0, 1, 1, 9, 0, null),
 (801, 'qty', '用量', 1, 5, 1, 0, 0, 0, 0, 1, 1, 1, 7, 1, '0.00'),
 (802, 'docitem', '序号', 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 4, 0, null),
 (802, 'metertype', '表类', 0, 2, 1, 0, 0, 0, 0, 0, 1, 1, 6, 0, null),
 (802, 'lastread', '上次', 0, 3, 1, 0, 0, 0, 0, 1, 1, 1, 7, 0, '0.00'),
 (802, 'thisread', '本次', 0, 4, 1, 0, 0, 0, 0, 1, 1, 1, 7, 0, '0.00'),
 (802, 'qty', '用量', 0, 5, 1, 0, 0, 0, 0, 1, 1, 1, 7, 1, '0.00');
insert into b_h (doccode, formid, docdate, docstatus, companyid) values ('B0001', 801, '2026-12-14', 0, '01');
)"));
    // The value tuples are collected in memory and inserted with one statement per table instead
    // of 5,500 separate inserts.
    QStringList detail, sub;
    for (int r = 0; r < kRows; ++r) {
        // Detail row ids run from 200000 to 200499.
        const QString rowid = QStringLiteral("%1").arg(200000 + r);
        // Each detail row's qty is kSubRows * 2 = 20, which equals the sum of its ten sub-rows of
        // qty 2.
        detail << QStringLiteral("('%1', 'B0001', %2, '房%2', %3)").arg(rowid).arg(r + 1).arg(kSubRows * 2);
        for (int s = 0; s < kSubRows; ++s)
            sub << QStringLiteral("('%1-%2', '%1', 'B0001', %3, '水表', %4, %5, 2)")
                       .arg(rowid)
                       .arg(s)
                       .arg(s + 1)
                       .arg(100 + s)
                       .arg(102 + s);
    }
    db->run(QStringLiteral("insert into b_d (rowid, doccode, docitem, itemname, qty) values %1;").arg(detail.join(',')));
    db->run(QStringLiteral("insert into b_s (detailrowid, rowid, doccode, docitem, metertype, lastread, thisread, qty) "
                           "values %1;")
                .arg(sub.join(',')));
    return *db;
}

// The window steps from the first detail row to the last; every move refilters the
// sub-detail rows and shows the position, and the footer's sum is read.
void BM_WindowSteps(benchmark::State& state)
{
    // Relies on the window opened in main; this benchmark never opens it itself.
    zx::DataSet* d = window->client_dttable;
    double total = 0;
    for (auto _ : state) {
        d->first();
        while (!d->eof()) {
            // If the footer sums the current detail row's ten sub-rows, each read adds 20, so one
            // full pass adds 500 × 20 = 10,000.
            total += window->dbg2->footerValue(QStringLiteral("qty"));
            // Keeps the refiltered sub-detail count from being dropped as unused.
            benchmark::DoNotOptimize(window->client_detailtable->recordCount());
            d->next();
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["rows"] = kRows;
}

// The same per detail row with plain SQLite: the sub-rows of the row read by the index,
// and their sum.
void BM_PlainQueries(benchmark::State& state)
{
    test::TestDb& b = bench();
    // The detail ids are read once, outside the loop, in docitem order, so only the per-row
    // queries are timed.
    QSqlQuery rows = b.conn().query(QStringLiteral("select rowid from b_d where doccode='B0001' order by docitem"));
    QStringList ids;
    while (rows.next())
        ids << rows.value(0).toString();
    double total = 0;
    for (auto _ : state) {
        for (const QString& id : ids) {
            // Two queries per detail row, so each iteration runs 1,000 queries.
            QSqlQuery q = b.conn().query(QStringLiteral("select * from b_s where rowid=?"), {id});
            benchmark::DoNotOptimize(zx::perf::readAll(q) > 0);
            QSqlQuery s = b.conn().query(QStringLiteral("select sum(qty) from b_s where rowid=?"), {id});
            if (s.next())
                total += s.value(0).toDouble();
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["rows"] = kRows;
}

// Each benchmark repeats until at least one second has been measured, since a single pass is
// short.
BENCHMARK(BM_WindowSteps)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainQueries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Registered before openForm is asked for form type 8.
    zx::registerProgramForms();
    zx::perf::signInForBench(&bench().conn());
    // The lambda sets FormId 801 and DocCode B0001 before the form opens, so the window loads the
    // seeded document.
    window = qobject_cast<Ttype08*>(zx::openForm(
        8,
        [](FormTemplate& f) {
            f.FormId = 801;
            f.DocCode = QStringLiteral("B0001");
        },
        false));
    // Exits with status 1, printing no ratio, if the window failed to open or did not load all 500
    // detail rows.
    if (!window || window->client_dttable->recordCount() != kRows) {
        std::fprintf(stderr, "the document did not open\n");
        return 1;
    }

    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("three-table document, %d detail rows x %d sub-rows, stepping through the detail rows: "
                "window / indexed query per row = %.2f (target <= 2)\n",
                kRows, kSubRows, reporter.ratio("BM_WindowSteps", "BM_PlainQueries"));
    std::fflush(stdout);
    delete window;
    delete mainform.data();
    db.reset();
    benchmark::Shutdown();
    return 0;
}
