/*
 * Tests the month-period helpers. It checks stepping a "YYYY-MM" period text back and forward,
 * refusing malformed text, and finding which stored period is open for a date, overall, for one
 * company and for the period type of a form.
 */
#include "shell/Periods.h"

#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace zx;
using namespace zx::svc;

TEST(Periods, MonthArithmetic)
{
    // The year changes at the edges: January steps back to the prior December, and December steps
    // forward to the next January.
    EXPECT_EQ(preperiod("2004-01"), "2003-12");
    EXPECT_EQ(nextperiod("2004-12"), "2005-01");
    EXPECT_EQ(nextperiod("2004-09"), "2004-10");
    EXPECT_EQ(preperiod("2004-10"), "2004-09");
    // The year stays four digits with its leading zero, so "0999-12" rolls over to "1000-01".
    EXPECT_EQ(nextperiod("0999-12"), "1000-01");
}

TEST(Periods, BadTextIsRefused)
{
    // Only an exact "YYYY-MM" with a month of 01–12 and a year other than 0000 passes; the
    // arithmetic throws FieldError on such text rather than returning an empty result.
    for (const char* bad : {"", "2004", "2004-1", "2004-13", "2004-00", "04-01", "2004/01", "abcd-ef", " 2004-01",
                            "2004-01-05", "0000-05"}) {
        EXPECT_FALSE(isPeriod(bad)) << bad;
        EXPECT_THROW(preperiod(bad), FieldError) << bad;
        EXPECT_THROW(nextperiod(bad), FieldError) << bad;
    }
    // A result that would leave 0001-01..9999-12 throws as well.
    EXPECT_THROW(nextperiod("9999-12"), FieldError);
    EXPECT_THROW(preperiod("0001-01"), FieldError);
}

TEST(Periods, OpenPeriodOfADocumentDate)
{
    test::TestDb db;
    // Company 01 has 2004-01 closed and 2004-02 open with time parts; company 02 has 2004-02 not
    // started and 2004-03 under period type 2; forms 2001 and 2005 use types 1 and 2.
    db.run("insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
           " ('2004-01', '2004-01-01', '2004-01-31', '已结账', '01', '1'),"
           " ('2004-02', '2004-02-01 00:00:00', '2004-02-29 00:00:00', '打开', '01', '1'),"
           " ('2004-02', '2004-02-01', '2004-02-29', '未启用', '02', '1'),"
           " ('2004-03', '2004-03-01', '2004-03-31', '1', '02', '2');"
           "insert into gdoctype (formid, codeflag, curcode, periodtype) values (2001, 'SF', 0, '1'), (2005, 'X', 0, '2');");
    // A time of day on the period's last day still falls inside it.
    EXPECT_EQ(openPeriodOf(db.conn(), "2004-02-29 18:30:00"), "2004-02");
    EXPECT_EQ(openPeriodOf(db.conn(), "2004-02-01"), "2004-02");
    // The 2004-01 row exists, but its state does not count as open.
    EXPECT_EQ(openPeriodOf(db.conn(), "2004-01-15"), "");
    EXPECT_EQ(openPeriodOfCompany(db.conn(), "2004-02-10", "01"), "2004-02");
    EXPECT_EQ(openPeriodOfCompany(db.conn(), "2004-02-10", "02"), "");
    EXPECT_EQ(openPeriodOfForm(db.conn(), "2004-02-10", 2001), "2004-02");
    // Form 2005 looks only at type-2 periods, so 2004-02 finds nothing for it.
    EXPECT_EQ(openPeriodOfForm(db.conn(), "2004-03-10", 2005), "2004-03");
    EXPECT_EQ(openPeriodOfForm(db.conn(), "2004-02-10", 2005), "");
    // An unreadable date gives an empty result, not an exception.
    EXPECT_EQ(openPeriodOf(db.conn(), "not a date"), "");
}
