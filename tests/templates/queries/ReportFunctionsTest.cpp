/*
 * Checks the stock and amount report functions against a small SQLite database loaded from kStock.
 * The functions covered are F8010 (stock per key over a date range), F8009 (counted document lines
 * split into in and out) and the form-id dispatcher runReportFunction for 3002, 3003, 8009 and
 * 8010. Each function returns a ResultTable that names a numbered table. The helpers read that
 * table while it lives. After it is gone, the tests check that no digit-named table remains and
 * that the temp counter in _sysParameters moved by exactly the number of names taken. Bad dates or
 * months must be refused with QueryRefused before any name is taken.
 */
#include "templates/queries/ReportFunctions.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "templates/queries/QueryRefused.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <vector>

using namespace zx;
using namespace zx::query;

namespace {

// Two materials in two groups; January's closing stock; February's balances (S2/M2 has
// no movement); February documents (one not counted), one March document, one dated
// with a time on the last day of February.
const char* kStock = R"(
insert into _sysParameters (nodename, nodeid) values ('temp', 100000);
insert into imatgroup (matgroup, groupname, rootgroup) values ('G1', '五金', 'R1'), ('G2', '油料', 'R2');
insert into imatgeneral (matcode, matname, matgroup, uom) values ('M1', '螺丝', 'G1', '个'), ('M2', '机油', 'G2', 'kg');
insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values
 ('2024-01', '2024-01-01', '2024-01-31', '已结账', '01', '1'),
 ('2024-02', '2024-02-01 00:00:00', '2024-02-29 00:00:00', '打开', '01', '1'),
 ('2024-03', '2024-03-01', '2024-03-31', '未启用', '01', '1');
insert into imatstbalance (periodid, stcode, matcode, cv1, stock) values
 ('2024-01', 'S1', 'M1', '', 10), ('2024-01', 'S1', 'M2', '', 5),
 ('2024-02', 'S1', 'M1', '', 0), ('2024-02', 'S2', 'M2', '', 6);
insert into customer (rowid, cltcode, cltname) values ('000001', 'C1', '甲'), ('000002', 'C2', '乙');
insert into imatdoc_h (DocCode, FormID, DocDate, PeriodID, stcode, cltCode, DocStatus) values
 ('D1', 2002, '2024-02-03', '2024-02', 'S1', 'C1', 100),
 ('D2', 2003, '2024-02-10', '2024-02', 'S1', 'C2', 100),
 ('D3', 2005, '2024-02-20', '2024-02', 'S1', 'C1', 100),
 ('D4', 2002, '2024-02-15', '2024-02', 'S1', 'C1', 0),
 ('D5', 2002, '2024-03-05', '2024-03', 'S1', 'C2', 100),
 ('D6', 2004, '2024-02-29 10:00:00', '2024-02', 'S3', 'C2', 100);
insert into imatdoc_d (rowid, DocCode, DocItem, MatCode, MatGroup, cv1, cv5, Digit, totalmoney) values
 ('r1', 'D1', 1, 'M1', 'G1', '', '', 4, 40),
 ('r2', 'D2', 1, 'M1', 'G1', '', '', 1, 10),
 ('r3', 'D3', 1, 'M2', 'G2', '红', '', 2, 30),
 ('r4', 'D4', 1, 'M1', 'G1', '', '', 100, 1000),
 ('r5', 'D5', 1, 'M1', 'G1', '', '', 7, 70),
 ('r6', 'D6', 1, 'M1', 'G1', '', '甲', 3, 33);
)";

// Reads every row of sql as its cells joined by '|' and sorts the list, so expectations can be
// written without regard to row order.
QStringList rowsOf(Connection& c, const QString& sql)
{
    QStringList rows;
    QSqlQuery q = c.rawQuery(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join('|');
    }
    q.finish();
    rows.sort();
    return rows;
}

// Tables named by the counter, in the database or among the TEMP tables.
QStringList numberedTables(Connection& c)
{
    // The glob '[0-9]*' matches names whose first character is a digit. union all keeps a name
    // found in both schemas twice, so a leftover is never hidden by deduplication.
    return rowsOf(c, "select name from sqlite_master where type='table' and name glob '[0-9]*' union all "
                     "select name from sqlite_temp_master where type='table' and name glob '[0-9]*'");
}

qint64 tempCounter(Connection& c)
{
    // Returns -1 when the counter row is missing, so a lost row fails the counter comparisons
    // instead of passing by chance.
    QSqlQuery q = c.rawQuery("select nodeid from _sysParameters where nodename='temp'");
    return q.next() ? q.value(0).toLongLong() : -1;
}

StockReportParams range(const char* begin, const char* end)
{
    // Only the two dates are set and every filter field keeps its default, which gives the
    // unfiltered result unless a case sets more.
    StockReportParams p;
    p.begindate = begin;
    p.enddate = end;
    return p;
}

// Runs the function and reads its result as the window would: then the table goes.
QStringList run(Connection& c, ResultTable (*f)(Connection&, const StockReportParams&), const StockReportParams& p,
                const QString& columns)
{
    // t lives until run returns, so the select reads a table that still exists. Its destruction
    // after the rows are read is what the callers' empty numberedTables check observes.
    ResultTable t = f(c, p);
    return rowsOf(c, "select " + columns + " from " + t.sqlName());
}

// The 8010 columns compared by the cases, leaving out cv2 to cv4.
const QString k8010 = "stcode,matcode,uom,cv1,cv5,prestock,indigit,outdigit,stock";

} // namespace

TEST(Report8010, StockPerKeyOverARange)
{
    struct Case {
        const char* name;
        StockReportParams params;
        QStringList rows; // stcode|matcode|uom|cv1|cv5|prestock|indigit|outdigit|stock
    };
    StockReportParams onlyS1 = range("2024-02-01", "2024-02-29");
    onlyS1.stcode = "S1";
    StockReportParams group2 = range("2024-02-01", "2024-02-29");
    group2.matgroup = "G2";
    StockReportParams root1Red = range("2024-02-01", "2024-02-29");
    // Root group R2 holds G2, and with cv1 '红' only D3's M2 line at S1 remains; S2/M2 has an empty
    // cv1 and drops out.
    root1Red.rootgroup = "R2";
    root1Red.cv1 = "红";
    StockReportParams quote = range("2024-02-01", "2024-02-29");
    // The quotes must stay inside the compared value, so no stock place matches and the expected
    // result is empty rather than every row.
    quote.stcode = "S1' or '1'='1";
    // In case one, S1/M1 opens at January's closing 10, takes in 4 from D1 and puts out 1 from D2,
    // so stock is 10+4-1=13. D4, with DocStatus 0, is not counted. D6 is dated 10:00 on 29
    // February and still falls inside the range, giving S3/M1 an out of 3 from 0, so -3. Beginning
    // on the 11th folds D1 and D2 into the opening 13. Running to March adds D5's 7, making in 11
    // and stock 20. A begin date in no period starts from 0, leaving only S1/M1 with 0+4-1=3.
    const Case cases[] = {
        {"begin on the period's first day: opening stock from the previous period only",
         range("2024-02-01", "2024-02-29"),
         {"S1|M1|个|||10|4|1|13", "S1|M2|kg|红||0|2|0|2", "S2|M2|kg|||0|0|0|0", "S3|M1|个||甲|0|0|3|-3"}},
        {"begin inside the period adds the earlier movements to the opening stock",
         range("2024-02-11", "2024-02-29"),
         {"S1|M1|个|||13|0|0|13", "S1|M2|kg|红||0|2|0|2", "S2|M2|kg|||0|0|0|0", "S3|M1|个||甲|0|0|3|-3"}},
        {"a range beyond the begin date's period lists each key once",
         range("2024-02-01", "2024-03-31"),
         {"S1|M1|个|||10|11|1|20", "S1|M2|kg|红||0|2|0|2", "S2|M2|kg|||0|0|0|0", "S3|M1|个||甲|0|0|3|-3"}},
        {"a begin date in no period: only the keys that moved, from 0",
         range("2023-06-01", "2024-02-10"),
         {"S1|M1|个|||0|4|1|3"}},
        {"stock place", onlyS1, {"S1|M1|个|||10|4|1|13", "S1|M2|kg|红||0|2|0|2"}},
        {"material group", group2, {"S1|M2|kg|红||0|2|0|2", "S2|M2|kg|||0|0|0|0"}},
        {"root group and first characteristic", root1Red, {"S1|M2|kg|红||0|2|0|2"}},
        {"a quote in a value is a value", quote, {}},
    };
    // Each case gets a fresh database, so counter and tables start alike. 8010 takes three names
    // per call and must drop every table it made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kStock);
        const qint64 counter = tempCounter(db.conn());
        EXPECT_EQ(run(db.conn(), F8010, c.params, k8010), c.rows);
        EXPECT_EQ(tempCounter(db.conn()), counter + 3);
        EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
    }
}

TEST(Report8010, ResultColumnsAreTypedInTheirOrder)
{
    test::TestDb db;
    db.run(kStock);
    ResultTable t = F8010(db.conn(), range("2024-02-01", "2024-02-29"));
    EXPECT_EQ(rowsOf(db.conn(), "select name || ' ' || type from pragma_table_info('" + t.name() + "') order by cid"),
              (QStringList{"cv1 varchar(100)", "cv2 varchar(100)", "cv3 varchar(100)", "cv4 varchar(100)",
                           "cv5 varchar(100)", "indigit money", "matcode varchar(100)", "outdigit money",
                           "prestock money", "stcode varchar(100)", "stock money", "uom varchar(20)"}));
    QSqlQuery q = db.conn().rawQuery(t.selectAll());
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i)
        names << q.record().fieldName(i);
    q.finish();
    EXPECT_EQ(names.join(','), "stcode,matcode,uom,cv1,cv2,cv3,cv4,cv5,prestock,indigit,outdigit,stock");
    // t still lives here, so its table is the only numbered one.
    EXPECT_EQ(numberedTables(db.conn()), QStringList{t.name()});
}

TEST(Report8009, CountedLinesInTheRangeSplitInAndOut)
{
    struct Case {
        const char* name;
        StockReportParams params;
        QStringList rows; // DocCode|FormID|MatCode|cv5|Digit|indigit|outdigit
    };
    StockReportParams red = range("2024-02-01", "2024-02-29");
    red.cv1 = "红";
    StockReportParams cv5 = range("2024-02-01", "2024-02-29");
    cv5.cv5 = "甲";
    StockReportParams s3Root = range("2024-02-01", "2024-02-29");
    s3Root.stcode = "S3";
    s3Root.rootgroup = "R1";
    StockReportParams extra = range("2024-02-01", "2024-03-31");
    // Appended text over the selection's columns selects M1 lines of customer C2 from February to
    // March, which are D2, D5 and D6.
    extra.extraCondition = " and ( ( MatCode like 'M1%' ) ) and (cltCode='C2')";
    // The February case keeps D6, dated with a time on the last day, so the end date covers that
    // whole day. D4 (DocStatus 0) and D5 (March) are absent. Each line's Digit lands in either
    // indigit or outdigit, never both.
    const Case cases[] = {
        {"February: counted lines only, the last day with its time included", range("2024-02-01", "2024-02-29"),
         {"D1|2002|M1||4|4|0", "D2|2003|M1||1|0|1", "D3|2005|M2||2|2|0", "D6|2004|M1|甲|3|0|3"}},
        {"both days included", range("2024-02-10", "2024-02-20"), {"D2|2003|M1||1|0|1", "D3|2005|M2||2|2|0"}},
        {"first characteristic", red, {"D3|2005|M2||2|2|0"}},
        {"fifth characteristic", cv5, {"D6|2004|M1|甲|3|0|3"}},
        {"stock place and root group", s3Root, {"D6|2004|M1|甲|3|0|3"}},
        {"an extra condition on the selection's columns", extra, {"D2|2003|M1||1|0|1", "D5|2002|M1||7|7|0",
                                                                   "D6|2004|M1|甲|3|0|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kStock);
        const qint64 counter = tempCounter(db.conn());
        EXPECT_EQ(run(db.conn(), F8009, c.params, "DocCode,FormID,MatCode,cv5,Digit,indigit,outdigit"), c.rows);
        // 8009 takes a single name per call.
        EXPECT_EQ(tempCounter(db.conn()), counter + 1);
        EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
    }
}

TEST(ReportFunctions, BadDatesAndMonthsAreRefusedBeforeAnyStatement)
{
    struct Case {
        bool months; // the amount functions (3002, 3003) take months, the stock functions dates
        const char* begin;
        const char* end;
        const char* message;
    } cases[] = {
        {false, "", "2024-02-29", "请输入开始日期"},
        {false, "2024-02-01", "", "请输入结束日期"},
        {false, "2024-2-1", "2024-02-29", "开始日期“2024-2-1”不是 yyyy-mm-dd 格式的日期"},
        {false, "2024-02-01", "2024-02-30", "结束日期“2024-02-30”不是 yyyy-mm-dd 格式的日期"},
        {false, "2024/02/01", "2024-02-29", "开始日期“2024/02/01”不是 yyyy-mm-dd 格式的日期"},
        {false, "2024-02-01 00:00:00", "2024-02-29", "开始日期“2024-02-01 00:00:00”不是 yyyy-mm-dd 格式的日期"},
        {false, "2024-02-01", "2024-02-29' or 1=1", "结束日期“2024-02-29' or 1=1”不是 yyyy-mm-dd 格式的日期"},
        // A date in a month field compared as text would end the range on its first day.
        {true, "2024-01-01", "2024-02", "开始月份“2024-01-01”不是 yyyy-mm 格式的月份"},
        {true, "2024-01", "2024-02-29", "结束月份“2024-02-29”不是 yyyy-mm 格式的月份"},
        {true, "", "2024-02", "请输入开始月份"},
        {true, "2024-01", " ", "请输入结束月份"},
        {true, "2024-13", "2024-02", "开始月份“2024-13”不是 yyyy-mm 格式的月份"},
        {true, "2024/01", "2024-02", "开始月份“2024/01”不是 yyyy-mm 格式的月份"},
        {true, "2024-1", "2024-02", "开始月份“2024-1”不是 yyyy-mm 格式的月份"},
        // A start after its end would select nothing without a word.
        {true, "2026-12", "2026-10", "开始月份“2026-12”晚于结束月份“2026-10”"},
        {true, "2027-01", "2026-12", "开始月份“2027-01”晚于结束月份“2026-12”"},
        {false, "2024-03-01", "2024-02-29", "开始日期“2024-03-01”晚于结束日期“2024-02-29”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin + std::string(" .. ") + c.end);
        test::TestDb db;
        db.run(kStock);
        const qint64 counter = tempCounter(db.conn());
        // The same message must come from the check alone and, as a QueryRefused, from each
        // runReportFunction call.
        EXPECT_EQ(c.months ? reportMonthsProblem(c.begin, c.end) : reportDatesProblem(c.begin, c.end), c.message);
        // Months go to the amount forms and dates to the stock forms; each call must throw before
        // it runs.
        for (int form : c.months ? std::vector<int>{3002, 3003} : std::vector<int>{8009, 8010}) {
            try {
                runReportFunction(db.conn(), form, range(c.begin, c.end));
                ADD_FAILURE() << form << " ran";
            } catch (const QueryRefused& e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        EXPECT_EQ(tempCounter(db.conn()), counter) << "no table name was taken";
        EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
    }
    // Valid ranges give an empty message, including a begin equal to its end.
    EXPECT_EQ(reportDatesProblem("2024-02-01", "2024-02-29"), "");
    EXPECT_EQ(reportMonthsProblem("2024-01", "2024-12"), "");
    EXPECT_EQ(reportDatesProblem("2024-02-29", "2024-02-29"), "") << "a single day";
    EXPECT_EQ(reportMonthsProblem("2024-12", "2024-12"), "") << "a single month";
}

TEST(ReportFunctions, AFailingStatementLeavesNoNumberedTable)
{
    struct Case {
        const char* name;
        const char* breakage;
        ResultTable (*f)(Connection&, const StockReportParams&);
        int tablesTaken;
    } cases[] = {
        {"8009 without the group table", "drop table imatgroup", F8009, 1},
        {"8010 failing at the movements, its key table made", "drop view vmatdoc", F8010, 3},
        {"8010 failing at the unit, all three tables made", "alter table imatgeneral rename column uom to unit",
         F8010, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kStock);
        db.run(c.breakage);
        const qint64 counter = tempCounter(db.conn());
        // Each broken schema makes the function throw DbError partway through. The counter still
        // moves by tablesTaken, while no numbered table remains in either schema.
        EXPECT_THROW(c.f(db.conn(), range("2024-02-11", "2024-02-29")), DbError);
        EXPECT_EQ(tempCounter(db.conn()), counter + c.tablesTaken);
        EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
    }
}

TEST(ReportFunctions, AmountsPerCustomerAndPerMaterialOverPeriods)
{
    test::TestDb db;
    db.run(kStock);
    auto amounts = [&](int formId, const char* b, const char* e, const QString& extra = QString()) {
        StockReportParams p = range(b, e);
        p.extraCondition = extra;
        std::optional<ResultTable> t = runReportFunction(db.conn(), formId, p);
        return t ? rowsOf(db.conn(), t->selectAll()) : QStringList{"none"};
    };
    // The totalmoney sums over counted documents work out as follows. C1 has D1's 40 and D3's 30,
    // giving 70; C2 has D2's 10, D5's 70 and D6's 33, giving 113; D4's 1000 is not counted.
    // February alone drops D5, leaving C2 at 43. Per material from February to March, M1 is
    // 40+10+70+33=153 and M2 is 30.
    EXPECT_EQ(amounts(3002, "2024-01", "2024-03"), (QStringList{"C1|70", "C2|113"}));
    EXPECT_EQ(amounts(3002, "2024-02", "2024-02"), (QStringList{"C1|70", "C2|43"}));
    EXPECT_EQ(amounts(3003, "2024-02", "2024-03"), (QStringList{"M1|153", "M2|30"}));
    EXPECT_EQ(amounts(3003, "2024-02", "2024-03", " and (matcode='M2')"), QStringList{"M2|30"});
    const qint64 counter = tempCounter(db.conn());
    // A form id with no function returns an empty optional, read here as "none".
    EXPECT_EQ(amounts(1234, "2024-01", "2024-03"), QStringList{"none"});
    EXPECT_EQ(tempCounter(db.conn()), counter) << "a form id without a function runs nothing";
    EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
}

TEST(ReportFunctions, TheWindowReadsTheResultIntoItsDatasetAndTheTableGoes)
{
    test::TestDb db;
    db.run(kStock);
    DataSet result;
    result.setConnection(&db.conn());
    {
        // The ResultTable ends with this block after open() has read its rows, so the dataset
        // keeps its 4 rows once the table is gone.
        ResultTable t = F8010(db.conn(), range("2024-02-01", "2024-02-29"));
        result.setCommandText(t.selectAll());
        result.open();
    }
    EXPECT_EQ(result.rowCount(), 4);
    // The money columns come back as Bcd fields and the varchar ones as String.
    EXPECT_EQ(result.fieldByName("prestock")->def().type, FieldType::Bcd);
    EXPECT_EQ(result.fieldByName("stcode")->def().type, FieldType::String);
    EXPECT_TRUE(numberedTables(db.conn()).isEmpty());
}

TEST(ReportFunctions, AResultHeldPastItsConnectionGoesQuietly)
{
    std::optional<ResultTable> t;
    {
        test::TestDb db;
        db.run(kStock);
        t = F8009(db.conn(), range("2024-02-01", "2024-02-29"));
    } // the connection closes, its TEMP tables with it
    // Dropping the result after its connection has closed must not throw.
    EXPECT_NO_THROW(t.reset());
}
