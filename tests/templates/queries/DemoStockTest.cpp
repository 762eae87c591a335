// The demo store's stock: the report and the period close agree with the balances the
// demo data holds.
#include "templates/queries/PeriodEnd.h"
#include "templates/queries/ReportFunctions.h"

#include "support/TestDb.h"

#include <QDate>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zx;
using namespace zx::query;

namespace {

// Reads the key as two texts and the next four columns as numbers, so 5 and 5.0 print alike. Each
// row is joined with '|' and the list is sorted, so two queries compare as sets of rows whatever
// their order.
QStringList rowsOf(Connection& c, const QString& sql, const QVariantList& binds = {})
{
    QStringList rows;
    QSqlQuery q = c.rawQuery(sql, binds);
    while (q.next()) {
        QStringList cells{q.value(0).toString(), q.value(1).toString()}; // the key, then four figures
        for (int i = 2; i < 6; ++i)
            cells << QString::number(q.value(i).toDouble());
        rows << cells.join('|');
    }
    // Frees the result before the caller goes on to read and close through the same connection.
    q.finish();
    rows.sort();
    return rows;
}

} // namespace

TEST(DemoStock, TheMonthsReportAndItsCloseAgreeWithTheBalances)
{
    test::TestDb db{{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                     QStringLiteral("db/demo/40_stock.sql")}};
    // Goes back to the month's first day: on day 17 it adds 1 - 17 = -16.
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    const QString period = first.toString("yyyy-MM");
    const QString next = first.addMonths(1).toString("yyyy-MM");
    const QString balances = "select stcode,matcode,prestock,indigit,outdigit,stock from imatstbalance where periodid=?";

    StockReportParams p;
    p.begindate = first.toString("yyyy-MM-dd");
    // One month on, less a day, is the month's last day, whatever the month's length.
    p.enddate = first.addMonths(1).addDays(-1).toString("yyyy-MM-dd");
    const QStringList month = rowsOf(db.conn(), balances, {period});
    // Without rows, both sides of the comparisons below could be empty and pass with nothing
    // checked.
    ASSERT_FALSE(month.isEmpty());
    {
        ResultTable t = F8010(db.conn(), p);
        EXPECT_EQ(rowsOf(db.conn(), "select stcode,matcode,prestock,indigit,outdigit,stock from " + t.sqlName()), month);
    }

    ASSERT_EQ(closePeriod(db.conn(), "管理员", period).outcome, PeriodOutcome::Done);
    QStringList carried;
    // The close is expected to carry only rows whose closing stock is non-zero, each opening at
    // that stock with no movements, so the next month's row reads key|stock|0|0|stock.
    for (const QString& row : month) {
        const QStringList c = row.split('|');
        if (c[5].toDouble() != 0)
            carried << QStringList{c[0], c[1], c[5], "0", "0", c[5]}.join('|');
    }
    EXPECT_EQ(rowsOf(db.conn(), balances, {next}), carried);
}
