// The stock report 8010 over 100,000 document lines and 20,000 stock keys, begun in the
// middle of its period, from the function's statements to the rows in a client dataset,
// against one hand-written SQLite query of the same result read with plain QSqlQuery,
// in the same run. Prints the ratio at the end.
#include "RatioMain.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"
#include "templates/queries/ReportFunctions.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zx;

namespace {

constexpr int kLines = 100000;
constexpr int kKeys = 20000; // 10 stock places x 2,000 materials

std::unique_ptr<test::TestDb> db;

test::TestDb& bench()
{
    if (db)
        return *db;
    db = std::make_unique<test::TestDb>(QStringList{}, QStringLiteral("benchstock"));
    db->run(QStringLiteral(
        "insert into _sysParameters (nodename, nodeid) values ('temp', 100000);"
        "insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
        " ('2024-04', '2024-04-01', '2024-04-30', '已结账', '01', '1'),"
        " ('2024-05', '2024-05-01', '2024-05-31', '打开', '01', '1');"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 19)"
        " insert into imatgroup (matgroup, groupname, rootgroup) select 'G' || i, '组' || i, 'R' || (i % 4) from n;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999)"
        " insert into imatgeneral (matcode, matname, matgroup, uom) select 'M' || i, '料' || i, 'G' || (i % 20), '个'"
        " from n;"
        // Every key holds stock at the end of April and has a row in May.
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %2 - 1)"
        " insert into imatstbalance (periodid, stcode, matcode, stock)"
        " select p, 'S' || (i % 10), 'M' || (i / 10), i % 50 from n, (select '2024-04' as p union all select '2024-05');"
        // The hundred customers the documents name.
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 99)"
        " insert into customer (rowid, cltcode, cltname) select 'c' || i, 'C' || i, '客户' || i from n;"
        // 10,000 counted documents of 10 lines over May, in and out in turn.
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 / 10 - 1)"
        " insert into imatdoc_h (DocCode, FormID, DocDate, PeriodID, stcode, cltCode, DocStatus)"
        " select 'D' || i, case when i % 2 = 0 then 2002 else 2003 end,"
        " date('2024-05-01', '+' || (i % 31) || ' days'), '2024-05', 'S' || (i % 10), 'C' || (i % 100), 100 from n;"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 1)"
        " insert into imatdoc_d (rowid, DocCode, DocItem, MatCode, MatGroup, Digit, totalmoney)"
        " select 'r' || i, 'D' || (i / 10), i % 10, 'M' || ((i * 7) % 2000), 'G' || (((i * 7) % 2000) % 20),"
        " 1 + i % 5, 10 from n;")
                .arg(kLines)
                .arg(kKeys));
    return *db;
}

query::StockReportParams params()
{
    query::StockReportParams p;
    p.begindate = QStringLiteral("2024-05-11");
    p.enddate = QStringLiteral("2024-05-31");
    return p;
}

void BM_Report8010IntoDataSet(benchmark::State& state)
{
    test::TestDb& d = bench();
    int rows = 0;
    for (auto _ : state) {
        DataSet result;
        result.setConnection(&d.conn());
        {
            query::ResultTable t = query::F8010(d.conn(), params());
            result.setCommandText(t.selectAll());
            result.open();
        }
        rows = result.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// The same result in one statement: keys of May and keys that moved, April's closing
// stock plus May's movements before the begin date, the movements of the range, the unit.
const char* kPlain = R"sql(
with mv as (select stcode,matcode,cv11,cv22,cv33,cv44,cv55,docdate,indigit,outdigit from vmatdoc
            where docdate >= '2024-05-01' and docdate < '2024-06-01'),
keys as (select stcode,matcode,cv1,cv2,cv3,cv4,cv5 from imatstbalance where periodid='2024-05'
         union select stcode,matcode,cv11,cv22,cv33,cv44,cv55 from mv where docdate >= '2024-05-11'),
before as (select stcode,matcode,cv11,cv22,cv33,cv44,cv55,sum(indigit) as i,sum(outdigit) as o from mv
           where docdate < '2024-05-11' group by 1,2,3,4,5,6,7),
inrange as (select stcode,matcode,cv11,cv22,cv33,cv44,cv55,sum(indigit) as i,sum(outdigit) as o from mv
            where docdate >= '2024-05-11' group by 1,2,3,4,5,6,7),
opening as (select k.*, coalesce(p.stock,0)+coalesce(b.i,0)-coalesce(b.o,0) as prestock from keys k
            left join imatstbalance p on p.periodid='2024-04' and p.stcode=k.stcode and p.matcode=k.matcode
             and p.cv1=k.cv1 and p.cv2=k.cv2 and p.cv3=k.cv3 and p.cv4=k.cv4 and p.cv5=k.cv5
            left join before b on b.stcode=k.stcode and b.matcode=k.matcode and b.cv11=k.cv1 and b.cv22=k.cv2
             and b.cv33=k.cv3 and b.cv44=k.cv4 and b.cv55=k.cv5)
select o.stcode,o.matcode,g.uom,o.cv1,o.cv2,o.cv3,o.cv4,o.cv5,o.prestock,coalesce(r.i,0) as indigit,
       coalesce(r.o,0) as outdigit,o.prestock+coalesce(r.i,0)-coalesce(r.o,0) as stock
from opening o
left join inrange r on r.stcode=o.stcode and r.matcode=o.matcode and r.cv11=o.cv1 and r.cv22=o.cv2
 and r.cv33=o.cv3 and r.cv44=o.cv4 and r.cv55=o.cv5
left join imatgeneral g on g.matcode=o.matcode
)sql";

void BM_PlainQuery(benchmark::State& state)
{
    test::TestDb& d = bench();
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(d.conn().database());
        q.setForwardOnly(true);
        q.exec(QString::fromUtf8(kPlain));
        rows = zx::perf::readAll(q);
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_Report8010IntoDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return zx::perf::runRatioBenchmarks(
        argc, argv, [] { bench(); }, [] { db.reset(); }, "BM_Report8010IntoDataSet", "BM_PlainQuery",
        "stock report 8010 over " + std::to_string(kLines) + " lines and " + std::to_string(kKeys) +
            " keys into a dataset / one plain SQLite query",
        3);
}
