/*
 * Builds report results as temporary tables on one connection, each owned by a ResultTable that
 * drops its table when the handle ends. The report functions first check their date or month range
 * and throw QueryRefused before any statement runs. Then they take table names from takeTable,
 * fill the tables with create or insert statements, and return the one holding the result. F8010
 * chains several scratch tables, each built from the one before and dropped once read.
 * runReportFunction picks the function by form id.
 */
#include "templates/queries/ReportFunctions.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "shell/Counters.h"
#include "shell/Periods.h"
#include "templates/queries/QueryRefused.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>

#include <utility>

namespace zx::query {

// ---- ResultTable ----

ResultTable::ResultTable(zx::Connection& conn, const QString& number) : m_connection(conn.name()), m_name(number) {}

// A destructor must not throw, so a failed drop is swallowed and the table is left to the
// connection.
ResultTable::~ResultTable()
{
    try {
        drop();
    } catch (...) {
        // Nothing to report from here: the table goes with the connection at the latest.
    }
}

// The source is emptied so that its own drop, at destruction, finds no name and leaves the table
// to this handle.
ResultTable::ResultTable(ResultTable&& other) noexcept
    : m_connection(std::move(other.m_connection)), m_name(std::move(other.m_name))
{
    other.m_connection.clear();
    other.m_name.clear();
}

// The table this handle held so far is dropped before it takes the other's, so assigning never
// leaves an orphaned table behind.
ResultTable& ResultTable::operator=(ResultTable&& other) noexcept
{
    if (this != &other) {
        try {
            drop();
        } catch (...) {
        }
        m_connection = std::move(other.m_connection);
        m_name = std::move(other.m_name);
        other.m_connection.clear();
        other.m_name.clear();
    }
    return *this;
}

QString ResultTable::sqlName() const
{
    return QLatin1Char('"') + m_name + QLatin1Char('"');
}

QString ResultTable::selectAll() const
{
    return QStringLiteral("select * from ") + sqlName();
}

// Only the temp schema is addressed, so a main table of the same name is never touched. The name
// is kept after the drop, so createKeyTable can make the table again under the same handle, as
// F8010 does.
void ResultTable::drop()
{
    if (m_name.isEmpty())
        return;
    // The connection is looked up by its name rather than held by reference, so a handle that
    // outlives its connection drops nothing.
    if (zx::Connection* conn = zx::Connection::byName(m_connection))
        conn->rawExec(QStringLiteral("drop table if exists temp.") + sqlName());
}

ResultTable takeTable(zx::Connection& conn)
{
    return ResultTable(conn, zx::svc::gettable(conn));
}

// ---- the functions ----

namespace {

bool isDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern fixes the shape and QDate the calendar: "2026-02-30" matches the pattern but is
    // no valid date, so it is refused.
    return re.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// The parameters of a range, each empty or of its form; the message for the first that
// is not (`kind` names the form: "yyyy-mm-dd 格式的日期"), or for a start after the end.
struct RangeRule {
    const char* begin;
    const char* end;
    const char* kind;
    bool (*valid)(const QString&);
};

const RangeRule kDates{"开始日期", "结束日期", "yyyy-mm-dd 格式的日期", isDate};
const RangeRule kMonths{"开始月份", "结束月份", "yyyy-mm 格式的月份", zx::svc::isPeriod};

// Begin is checked before end, and emptiness before form, so the message names the first problem
// in that order. The emptiness test trims but the form test does not, so " 2026-01-01" is refused
// as not of the form.
QString rangeProblem(const RangeRule& rule, const QString& begin, const QString& end)
{
    for (const auto& [what, value] : {std::pair{rule.begin, begin}, std::pair{rule.end, end}}) {
        const QString name = QString::fromUtf8(what);
        if (value.trimmed().isEmpty())
            return QStringLiteral("请输入%1").arg(name);
        if (!rule.valid(value))
            return QStringLiteral("%1“%2”不是 %3").arg(name, value, QString::fromUtf8(rule.kind));
    }
    // Both of one form, so they compare as text; a start after its end would select
    // nothing without a word.
    if (begin > end)
        return QStringLiteral("%1“%2”晚于%3“%4”").arg(QString::fromUtf8(rule.begin), begin,
                                                     QString::fromUtf8(rule.end), end);
    // An empty text means the range is acceptable; callers test isEmpty.
    return {};
}

QString dayAfter(const QString& date)
{
    // Only valid dates reach here, through the range checks: "2026-12-31" gives "2027-01-01".
    return QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

// A date range of document dates, both days included whatever time a date carries.
QString dateRange(const QString& column, const QString& first, const QString& last)
{
    // The end is compared with the next day, not with `last`, so a stored "2026-03-31 14:00" still
    // falls in a range ending on 2026-03-31, as text below "2026-04-01".
    return QStringLiteral(" and ") + column + QStringLiteral(" >= ") + zx::sql::quoted(first) + QStringLiteral(" and ") +
           column + QStringLiteral(" < ") + zx::sql::quoted(dayAfter(last));
}

// " and column='value'" for a value that is not empty.
QString piece(const QString& column, const QString& value)
{
    // An empty parameter adds no condition, so it selects every value of that column.
    return value.isEmpty() ? QString() : QStringLiteral(" and ") + column + QStringLiteral("=") + zx::sql::quoted(value);
}

void checkDates(const StockReportParams& p)
{
    const QString problem = reportDatesProblem(p.begindate, p.enddate);
    if (!problem.isEmpty())
        throw QueryRefused(problem);
}

// The whole condition text behind "where 1=1 " of a selection made into the result.
QString extraWhere(const QString& extra)
{
    // The extra text follows "1=1 " as given, so it must bring its own leading "and".
    return extra.isEmpty() ? QString() : QStringLiteral("where 1=1 ") + extra;
}

// The scratch and result tables of 8010: a stock key, its unit and four figures.
void createKeyTable(zx::Connection& conn, const ResultTable& t)
{
    conn.rawExec(QStringLiteral("create temp table ") + t.sqlName() +
                 QStringLiteral(" (stcode varchar(100), matcode varchar(100), uom varchar(20), cv1 varchar(100),"
                                " cv2 varchar(100), cv3 varchar(100), cv4 varchar(100), cv5 varchar(100),"
                                " prestock money, indigit money, outdigit money, stock money)"));
}

// The same order as the columns of createKeyTable, so "insert ... select *" between two key tables
// lines them up.
const QString kKeyColumns = QStringLiteral("stcode,matcode,uom,cv1,cv2,cv3,cv4,cv5,prestock,indigit,outdigit,stock");

// Movements per key of vmatdoc dated from `first` up to the day before `lastExcluded`,
// joined to the key table `a`.
QString movementsJoin(const QString& first, const QString& lastExcluded)
{
    // The view's key columns are named cv11..cv55 and are matched to cv1..cv5 of the key table. A
    // key without movements gets nulls, which the callers coalesce to 0.
    return QStringLiteral(" left join (select stcode,matcode,cv11,cv22,cv33,cv44,cv55,sum(indigit) as digitin,"
                          "sum(outdigit) as digitout from vmatdoc where docdate >= ") +
           zx::sql::quoted(first) + QStringLiteral(" and docdate < ") + zx::sql::quoted(lastExcluded) +
           QStringLiteral(" group by stcode,matcode,cv11,cv22,cv33,cv44,cv55) b on a.stcode=b.stcode and "
                          "a.matcode=b.matcode and a.cv1=b.cv11 and a.cv2=b.cv22 and a.cv3=b.cv33 and a.cv4=b.cv44 "
                          "and a.cv5=b.cv55");
}

struct PeriodOfDate {
    QString periodid;
    QString begindate; // "yyyy-mm-dd"
};

PeriodOfDate periodOf(zx::Connection& conn, const QString& date)
{
    // If periods overlap, the first row returned is used; no period gives empty fields.
    QSqlQuery q = conn.rawQuery(QStringLiteral("select periodid,begindate,enddate from gperiod where ? between "
                                               "date(begindate) and date(enddate)"),
                                {date});
    PeriodOfDate p;
    if (q.next()) {
        p.periodid = q.value(0).toString();
        // Only the date part is kept, so it compares with a "yyyy-mm-dd" begin date.
        p.begindate = q.value(1).toString().left(10);
    }
    q.finish();
    return p;
}

ResultTable amountsPer(zx::Connection& conn, const QString& column, const QString& beginPeriod,
                       const QString& endPeriod, const QString& extraCondition)
{
    // The months compare as text with the document's month: a date there ("2026-12-31")
    // would cut a month short without a word.
    const QString problem = reportMonthsProblem(beginPeriod, endPeriod);
    if (!problem.isEmpty())
        throw QueryRefused(problem);
    ResultTable t = takeTable(conn);
    const QString s = QStringLiteral("SELECT ") + column + QStringLiteral(",sum(totalmoney) as totalmoney2 from vmatdoc "
                                                                          "WHERE nowperiod between ") +
                      zx::sql::quoted(beginPeriod) + QStringLiteral(" and ") + zx::sql::quoted(endPeriod) +
                      QStringLiteral(" group by ") + column;
    // The extra condition filters the grouped result, so it can name the grouping column or
    // totalmoney2.
    conn.rawExec(QStringLiteral("create temp table ") + t.sqlName() + QStringLiteral(" as select * from ( ") + s +
                 QStringLiteral(")") + extraWhere(extraCondition));
    return t;
}

} // namespace

QString reportDatesProblem(const QString& begindate, const QString& enddate)
{
    return rangeProblem(kDates, begindate, enddate);
}

QString reportMonthsProblem(const QString& beginPeriod, const QString& endPeriod)
{
    return rangeProblem(kMonths, beginPeriod, endPeriod);
}

ResultTable F8009(zx::Connection& conn, const StockReportParams& p)
{
    checkDates(p);
    ResultTable t = takeTable(conn);
    // Only documents in status 100 are read. The inner joins drop any line whose material or
    // material group has no row.
    QString s = QStringLiteral(
        "SELECT a.DocCode, a.FormID, a.DocType, a.DocDate, a.PeriodID, a.refcode, a.stcode, a.cltCode, a.cltName,"
        " a.vndcode, a.HDtext, a.blclosed, a.ClearDocCode, a.DocStatus, a.EnterName, a.EnterDate, a.PostName,"
        " a.PostDate, a.linkcode, a.modifyname, a.modifydate, b.DocItem, b.MatCode, b.MatName, b.MatGroup, b.cv1,"
        " b.cv2, b.cv3, b.cv4, b.cv5, b.UOM, b.Digit, b.price, b.totalmoney,"
        " cast(case when a.formid in (2002,2005) then b.digit else 0 end as real) as indigit,"
        " cast(case when a.formid not in (2002,2005) then b.digit else 0 end as real) as outdigit"
        " FROM imatdoc_h a INNER JOIN imatdoc_d b ON a.DocCode = b.DocCode"
        " inner join imatgeneral c on b.matcode=c.matcode"
        " inner join imatgroup d on c.matgroup=d.matgroup"
        " WHERE a.DocStatus = 100");
    // Example: form 2002 with digit 5 gives indigit 5 and outdigit 0; form 2003 gives indigit 0
    // and outdigit 5.
    s += dateRange(QStringLiteral("a.docdate"), p.begindate, p.enddate);
    s += piece(QStringLiteral("a.stcode"), p.stcode) + piece(QStringLiteral("b.matcode"), p.matcode) +
         piece(QStringLiteral("c.matgroup"), p.matgroup) + piece(QStringLiteral("d.rootgroup"), p.rootgroup) +
         piece(QStringLiteral("b.cv1"), p.cv1) + piece(QStringLiteral("b.cv2"), p.cv2) +
         piece(QStringLiteral("b.cv3"), p.cv3) + piece(QStringLiteral("b.cv4"), p.cv4) +
         piece(QStringLiteral("b.cv5"), p.cv5);
    conn.rawExec(QStringLiteral("create temp table ") + t.sqlName() + QStringLiteral(" as select * from ( ") + s +
                 QStringLiteral(")") + extraWhere(p.extraCondition));
    return t;
}

ResultTable F8010(zx::Connection& conn, const StockReportParams& p)
{
    checkDates(p);
    // All three names are taken up front. If a statement throws, each handle's destructor drops
    // its table.
    ResultTable t1 = takeTable(conn);
    ResultTable t2 = takeTable(conn);
    ResultTable t3 = takeTable(conn);

    // Conditions on the views' columns.
    const QString f = piece(QStringLiteral("stcode"), p.stcode) + piece(QStringLiteral("matcode"), p.matcode) +
                      piece(QStringLiteral("matgroup"), p.matgroup) + piece(QStringLiteral("rootgroup"), p.rootgroup) +
                      piece(QStringLiteral("cv11"), p.cv1) + piece(QStringLiteral("cv22"), p.cv2) +
                      piece(QStringLiteral("cv33"), p.cv3) + piece(QStringLiteral("cv44"), p.cv4) +
                      piece(QStringLiteral("cv55"), p.cv5);
    createKeyTable(conn, t1);

    const PeriodOfDate period = periodOf(conn, p.begindate);
    // pp is left empty when the begin date lies in no period, or in one whose id is not yyyy-mm.
    const QString pp = period.periodid.isEmpty() || !zx::svc::isPeriod(period.periodid)
                           ? QString()
                           : zx::svc::preperiod(period.periodid);
    const QString endExcluded = dayAfter(p.enddate);

    // The keys with a balance in the begin date's period, then every other key that moved
    // in the range: each key once, whichever period its movements fall in (keys compared
    // column by column, as a set).
    conn.rawExec(QStringLiteral("insert into ") + t1.sqlName() +
                 QStringLiteral(" (stcode,matcode,cv1,cv2,cv3,cv4,cv5) select stcode,matcode,cv11,cv22,cv33,cv44,"
                                "cv55 from vimatstbalance where periodid=") +
                 zx::sql::quoted(period.periodid) + f);
    // The except keeps only keys not already listed from the balances, and as a set operation it
    // also lists each moved key once.
    conn.rawExec(QStringLiteral("insert into ") + t1.sqlName() +
                 QStringLiteral(" (stcode,matcode,cv1,cv2,cv3,cv4,cv5) select stcode,matcode,cv11,cv22,cv33,cv44,"
                                "cv55 from vmatdoc where 1=1") +
                 dateRange(QStringLiteral("docdate"), p.begindate, p.enddate) + f +
                 QStringLiteral(" except select stcode,matcode,cv1,cv2,cv3,cv4,cv5 from ") + t1.sqlName());

    // Opening stock: the previous period's closing stock, 0 without a balance row there.
    createKeyTable(conn, t2);
    // indigit, outdigit and stock are still null here and are filled in later steps.
    conn.rawExec(QStringLiteral("insert into ") + t2.sqlName() + QStringLiteral(" (") + kKeyColumns +
                 QStringLiteral(") select a.stcode,a.matcode,a.uom,a.cv1,a.cv2,a.cv3,a.cv4,a.cv5,"
                                "coalesce(b.stock,0),a.indigit,a.outdigit,a.stock from ") +
                 t1.sqlName() + QStringLiteral(" a left join imatstbalance b on b.periodid=") + zx::sql::quoted(pp) +
                 QStringLiteral(" and a.stcode=b.stcode and a.matcode=b.matcode and a.cv1=b.cv1 and a.cv2=b.cv2 and "
                                "a.cv3=b.cv3 and a.cv4=b.cv4 and a.cv5=b.cv5"));

    // A begin date inside its period adds the movements from the period's first day to
    // the day before.
    createKeyTable(conn, t3);
    // Example: a period starting 2026-03-01 and a begin date of 2026-03-10 add the movements dated
    // 03-01 to 03-09 to the opening.
    if (!period.begindate.isEmpty() && p.begindate != period.begindate)
        conn.rawExec(QStringLiteral("insert into ") + t3.sqlName() + QStringLiteral(" (") + kKeyColumns +
                     QStringLiteral(") select a.stcode,a.matcode,a.uom,a.cv1,a.cv2,a.cv3,a.cv4,a.cv5,"
                                    "coalesce(a.prestock,0)+coalesce(b.digitin,0)-coalesce(b.digitout,0),"
                                    "a.indigit,a.outdigit,a.stock from ") +
                     t2.sqlName() + QStringLiteral(" a") + movementsJoin(period.begindate, p.begindate));
    else
        conn.rawExec(QStringLiteral("insert into ") + t3.sqlName() + QStringLiteral(" select * from ") + t2.sqlName());
    // t1 and t2 are dropped but keep their names, so the steps below make new tables under the
    // same handles.
    t1.drop();
    t2.drop();

    // Movements in the range: a key without any counts 0 in and 0 out.
    createKeyTable(conn, t2);
    conn.rawExec(QStringLiteral("insert into ") + t2.sqlName() + QStringLiteral(" (") + kKeyColumns +
                 QStringLiteral(") select a.stcode,a.matcode,a.uom,a.cv1,a.cv2,a.cv3,a.cv4,a.cv5,a.prestock,"
                                "coalesce(b.digitin,0),coalesce(b.digitout,0),a.stock from ") +
                 t3.sqlName() + QStringLiteral(" a") + movementsJoin(p.begindate, endExcluded));
    // Closing stock is computed here, after the movements are in: opening plus in minus out.
    conn.rawExec(QStringLiteral("update ") + t2.sqlName() + QStringLiteral(" set stock=prestock+indigit-outdigit"));

    // The unit of measure from the material.
    createKeyTable(conn, t1);
    conn.rawExec(QStringLiteral("insert into ") + t1.sqlName() + QStringLiteral(" (") + kKeyColumns +
                 QStringLiteral(") select a.stcode,a.matcode,b.uom,a.cv1,a.cv2,a.cv3,a.cv4,a.cv5,a.prestock,"
                                "a.indigit,a.outdigit,a.stock from ") +
                 t2.sqlName() + QStringLiteral(" a left join imatgeneral b on a.matcode=b.matcode"));
    t2.drop();
    t3.drop();
    // Returning moves the handle out, so t1's table outlives this function while t2 and t3 are
    // gone.
    return t1;
}

// An unknown form id yields nullopt. The 3002 and 3003 reports read the begin and end parameters
// as months, not dates.
std::optional<ResultTable> runReportFunction(zx::Connection& conn, int formId, const StockReportParams& p)
{
    switch (formId) {
    case 8009:
        return F8009(conn, p);
    case 8010:
        return F8010(conn, p);
    case 3002:
        return F3002(conn, p.begindate, p.enddate, p.extraCondition);
    case 3003:
        return F3003(conn, p.begindate, p.enddate, p.extraCondition);
    default:
        return std::nullopt;
    }
}

ResultTable F3002(zx::Connection& conn, const QString& beginPeriod, const QString& endPeriod,
                  const QString& extraCondition)
{
    // The amounts grouped per client code: months are checked, then totalmoney is summed per
    // cltcode over nowperiod.
    return amountsPer(conn, QStringLiteral("cltcode"), beginPeriod, endPeriod, extraCondition);
}

ResultTable F3003(zx::Connection& conn, const QString& beginPeriod, const QString& endPeriod,
                  const QString& extraCondition)
{
    // The same as F3002, grouped per material code instead.
    return amountsPer(conn, QStringLiteral("matcode"), beginPeriod, endPeriod, extraCondition);
}

} // namespace zx::query
