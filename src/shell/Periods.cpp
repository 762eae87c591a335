/*
 * Handles accounting periods written as yyyy-mm. parsePeriod checks and splits the text,
 * periodText builds it back within year bounds, and preperiod and nextperiod step one month across
 * year ends. The openPeriodOf functions return the first open period in gperiod whose date range
 * holds a document's date, narrowed by company or by the form's period type.
 */
#include "shell/Periods.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace zx::svc {

namespace {

struct YearMonth {
    int year;
    int month;
};

YearMonth parsePeriod(const QString& period)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(period);
    // A failed match leaves year and month at 0, which the range check then rejects; "2024-13",
    // "2024-00" and "24-01" all throw.
    const int year = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (year < 1 || month < 1 || month > 12)
        throw zx::FieldError(QStringLiteral("期间“%1”的格式不对，应为 yyyy-mm").arg(period));
    return {year, month};
}

QString periodText(int year, int month)
{
    // Stepping back from 0001-01 asks for year 0, and stepping on from 9999-12 asks for year
    // 10000; both throw here.
    if (year < 1 || year > 9999)
        throw zx::FieldError(QStringLiteral("期间超出范围: %1 年").arg(year));
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString firstPeriod(zx::Connection& conn, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = conn.rawQuery(sql, binds);
    // No row gives an empty id. Only the first row is read, in the query's order, and finish
    // releases the query at once.
    const QString id = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return id;
}

QString datePart(const QString& docDate)
{
    // Keeps the first ten characters, so "2024-03-05 14:20" becomes "2024-03-05" and date()
    // compares days, not times.
    return docDate.trimmed().left(10);
}

} // namespace

bool isPeriod(const QString& period)
{
    try {
        parsePeriod(period);
        return true;
    } catch (const zx::FieldError&) {
        return false;
    }
}

QString preperiod(const QString& period)
{
    const YearMonth p = parsePeriod(period);
    return p.month == 1 ? periodText(p.year - 1, 12) : periodText(p.year, p.month - 1);
}

QString nextperiod(const QString& period)
{
    const YearMonth p = parsePeriod(period);
    return p.month == 12 ? periodText(p.year + 1, 1) : periodText(p.year, p.month + 1);
}

QString openPeriodOf(zx::Connection& conn, const QString& docDate)
{
    return firstPeriod(conn,
                       QStringLiteral("select periodid from gperiod where date(?) between date(begindate) and "
                                      "date(enddate) and state='打开'"),
                       {datePart(docDate)});
}

QString openPeriodOfCompany(zx::Connection& conn, const QString& docDate, const QString& companyId)
{
    return firstPeriod(conn,
                       QStringLiteral("select periodid from gperiod where companyid=? and date(?) between "
                                      "date(begindate) and date(enddate) and state='打开'"),
                       {companyId, datePart(docDate)});
}

QString openPeriodOfForm(zx::Connection& conn, const QString& docDate, int formId)
{
    return firstPeriod(conn,
                       QStringLiteral("select b.periodid from gdoctype a inner join gperiod b on "
                                      "a.periodtype=b.periodtype where a.formid=? and date(?) between "
                                      "date(b.begindate) and date(b.enddate) and (b.state='打开' or b.state='1')"),
                       {formId, datePart(docDate)});
}

} // namespace zx::svc
