/*
 * Tests the month operations, each on a fresh test database. Opening moves a not-started month
 * (未启用) to open (打开). Closing an open month marks it 已结账 and carries every non-zero closing
 * balance into the next month: stock in imatstbalance, keyed by store, material and cv1 to cv5,
 * and accounts in fsubbalance, keyed by account, cv and cvvalue. Helpers turn tables into sorted
 * '|'-joined text, so a refused or failed operation can be shown to leave every table a close may
 * write unchanged. LockWatchingMessages records whether a transaction was open while a box showed,
 * and setStates and statesOf write and read month states as one letter per month.
 */
#include "templates/queries/PeriodEnd.h"

#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"
#include "support/TestDb.h"
#include "templates/queries/ReportFunctions.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

using namespace zx;
using namespace zx::query;

namespace {

// Every row of a table, one text per row ("a|b|c"), sorted: a table's whole content.
QStringList dump(Connection& c, const QString& table, const QString& where = QString())
{
    QStringList rows;
    // The where text is appended as given, so callers pass a whole condition; an empty one reads
    // the whole table.
    QSqlQuery q = c.rawQuery(QStringLiteral("select * from ") + table + (where.isEmpty() ? QString() : " where " + where));
    while (q.next()) {
        QStringList cells;
        // The column count is read from each row's record, so the dump follows whatever columns
        // the table has, a column added to it included.
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join('|');
    }
    // Sorting makes the dump independent of the order in which rows come back.
    rows.sort();
    return rows;
}

// Lists a month's stock rows as store|material|cv1..cv5|prestock|stock, leaving out in and out.
// The rows are ordered by the seven key columns, so equal lists mean equal rows in a fixed order.
QStringList stockOf(Connection& c, const QString& period)
{
    QStringList rows;
    QSqlQuery q = c.rawQuery("select stcode,matcode,cv1,cv2,cv3,cv4,cv5,prestock,stock from imatstbalance "
                             "where periodid=? order by 1,2,3,4,5,6,7",
                             {period});
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 9; ++i)
            cells << q.value(i).toString();
        rows << cells.join('|');
    }
    return rows;
}

// Lists a month's account rows as account|cv|cvvalue|prebalance|balance, ordered by the three key
// columns.
QStringList accountsOf(Connection& c, const QString& period)
{
    QStringList rows;
    QSqlQuery q = c.rawQuery("select acctcode,cv,cvvalue,prebalance,balance from fsubbalance where periodid=? "
                             "order by 1,2,3",
                             {period});
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString()}
                    .join('|');
    return rows;
}

QString stateOf(Connection& c, const QString& period)
{
    QSqlQuery q = c.rawQuery("select state from gperiod where periodid=?", {period});
    // Gives an empty string when the month has no row; the tests read that as a missing month, and
    // statesOf turns it into '-'.
    return q.next() ? q.value(0).toString() : QString();
}

// Four months: 2006-11 closed, 2006-12 open, 2007-01 not started and 2007-02 open. So 2006-12 is
// the month to close and 2007-01 the one to open, while 2007-02 has an earlier month still open
// and no row for the month after it.
const char* kPeriods = "insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
                       " ('2006-11', '2006-11-01', '2006-11-30', '已结账', '01', '1'),"
                       " ('2006-12', '2006-12-01', '2006-12-31', '打开', '01', '1'),"
                       " ('2007-01', '2007-01-01', '2007-01-31', '未启用', '01', '1'),"
                       " ('2007-02', '2007-02-01', '2007-02-28', '打开', '01', '1');";

// The statements of the close, sorted tables, all the tables a close may write.
const QStringList kCloseTables{"imatstbalance", "tempimatstbalance", "fsubbalance", "tempfsubbalance", "gperiod",
                               "log_gperiod"};

// One list holding each table's name followed by its sorted rows, for all six tables, so a single
// comparison shows that an operation wrote none of them.
QStringList everything(Connection& c)
{
    QStringList all;
    for (const QString& t : kCloseTables)
        all << t + ":" << dump(c, t);
    return all;
}

// The message of the database error `operation` throws; "" when it throws none.
template <class Operation>
QString dbErrorOf(Operation operation)
{
    // Only DbError is caught; any other exception leaves the lambda and fails the test.
    try {
        operation();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

// Records, with each box, whether a transaction was open on the connection.
class LockWatchingMessages : public ScriptedMessages {
public:
    // The connection is held by reference, so it must outlive the watcher.
    explicit LockWatchingMessages(Connection& c) : m_conn(c) {}
    void plain(QWidget* p, const QString& t) override
    {
        // Or-ing keeps the flag set for the watcher's whole life once any plain box or warning has
        // shown inside a transaction; other box kinds are not watched.
        lockedWhileShown |= m_conn.inTransaction();
        ScriptedMessages::plain(p, t);
    }
    void warning(QWidget* p, const QString& t) override
    {
        lockedWhileShown |= m_conn.inTransaction();
        ScriptedMessages::warning(p, t);
    }
    bool lockedWhileShown = false;

private:
    Connection& m_conn;
};

} // namespace

TEST(PeriodOpen, MovesOnlyANotStartedPeriodAndLogsTheSignedInUser)
{
    struct Case {
        const char* period;
        const char* before;
        bool opens;
    } cases[] = {
        {"2007-01", "未启用", true},
        {"2006-12", "打开", false},
        {"2006-11", "已结账", false},
        {"2009-05", "", false},  // no such period: its state reads empty
        {"2007/01", "", false},  // not a period id at all: the same warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // A new database per case, seeded with kPeriods, so each open starts from the same four
        // months and one case cannot affect the next.
        test::TestDb db;
        db.run(kPeriods);
        LockWatchingMessages boxes(db.conn());
        const QStringList before = everything(db.conn());

        const PeriodResult r = sp_openperiod(db.conn(), "张三", c.period);

        // Only the not-started month opens, and the log then holds exactly one row,
        // user|action|period.
        if (c.opens) {
            EXPECT_EQ(r.outcome, PeriodOutcome::Done);
            EXPECT_EQ(stateOf(db.conn(), c.period), "打开");
            EXPECT_EQ(dump(db.conn(), "log_gperiod"), QStringList{QString("张三|打开|") + c.period});
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            // A month in another state, a missing month and an id that is not a month all get the
            // same WrongState and the same single warning, and every table stays as it was.
            EXPECT_EQ(r.outcome, PeriodOutcome::WrongState);
            EXPECT_EQ(everything(db.conn()), before);
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(boxes.shown()[0].text, "该期间不处于未未启用状态！");
        }
        // Checked for both outcomes: no box shows while a transaction holds the database, and none
        // is left open afterwards.
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_FALSE(db.conn().inTransaction());
    }
}

// Worked case two: December closes S1/M1/红 at 5, and January already holds opening 1, in 3, out 1
// and stock 99. January is expected to open at 5 with stock 5 + 3 - 1 = 7, the stored 99
// recomputed. Account 1122/客户/C1 likewise opens at 100 with a balance of 100 + 40 - 30 = 110.
TEST(PeriodClose, CarriesBalancesIntoTheNextPeriod)
{
    struct Case {
        const char* name;
        const char* period;
        const char* next;
        const char* data;        // balance rows of the fixture
        QStringList stockAfter;  // next period: stcode|matcode|cv1..cv5|prestock|stock
        QStringList accountsAfter; // next period: acctcode|cv|cvvalue|prebalance|balance
    } cases[] = {
        {"December into January", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5);"
         "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',250.5);",
         {"S1|M1||||||5|5"},
         {"1001|||250.5|250.5"}},
        {"an existing next-period key starts from the closing figure plus its movements", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,stock) values ('2006-12','S1','M1','红',5);"
         "insert into imatstbalance (periodid,stcode,matcode,cv1,prestock,indigit,outdigit,stock)"
         " values ('2007-01','S1','M1','红',1,3,1,99);"
         "insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance) values ('2006-12','1122','客户','C1',100);"
         "insert into fsubbalance (periodid,acctcode,cv,cvvalue,prebalance,debit,credit,balance)"
         " values ('2007-01','1122','客户','C1',0,40,30,7);",
         {"S1|M1|红|||||5|7"},
         {"1122|客户|C1|100|110"}},
        {"zero balances are not carried", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M0',0),"
         " ('2006-12','S1','M1',-2);"
         "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',0),('2006-12','1002',3);",
         {"S1|M1||||||-2|-2"},
         {"1002|||3|3"}},
        {"an empty key part does not make two keys one", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,stock) values ('2006-12','S1','M1','A','',1),"
         " ('2006-12','S1','M1','','A',2), ('2006-12','S1','','M1A','',4);"
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,stock) values ('2007-01','S1','M1','A','',0);"
         "insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance) values ('2006-12','A','','X',1),"
         " ('2006-12','A','X','',2);"
         "insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance) values ('2007-01','AX','','',9);",
         {"S1||M1A|||||4|4", "S1|M1||A||||2|2", "S1|M1|A|||||1|1"},
         {"A||X|1|1", "A|X||2|2", "AX|||0|9"}},
        {"a key closing at zero keeps the opening entered for it", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',0);"
         "insert into imatstbalance (periodid,stcode,matcode,prestock,indigit,outdigit,stock)"
         " values ('2007-01','S1','M1',4,1,0,5);"
         "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',0);"
         "insert into fsubbalance (periodid,acctcode,prebalance,debit,credit,balance)"
         " values ('2007-01','1001',4,1,0,5);",
         {"S1|M1||||||4|5"},
         {"1001|||4|5"}},
        {"keys differing only in cv5 carry each into its own row", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,stock) values ('2006-12','S1','M1','红','甲',2),"
         " ('2006-12','S1','M1','红','乙',3), ('2006-12','S1','M1','红','丙',0);",
         {"S1|M1|红||||乙|3|3", "S1|M1|红||||甲|2|2"},
         {}},
        {"a month inside the year; other periods untouched", "2007-02", "2007-03",
         "update gperiod set state='已结账' where periodid in ('2006-12','2007-01');"
         "insert into imatstbalance (periodid,stcode,matcode,stock) values ('2007-02','S1','M1',8),"
         " ('2006-12','S9','M9',1);",
         {"S1|M1||||||8|8"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kPeriods);
        db.run(c.data);
        // Snapshots of the closing month itself: the close must leave its own rows as they were.
        const QStringList stockBefore = stockOf(db.conn(), c.period);
        const QStringList accountsBefore = accountsOf(db.conn(), c.period);

        const PeriodResult r = closePeriod(db.conn(), "李四", c.period);

        EXPECT_EQ(r.outcome, PeriodOutcome::Done);
        // In the empty-key-part case, January's account AX has no December key, so it keeps
        // opening 0 and balance 9 untouched. A with cv '' and cvvalue X, and A with cv X, stay two
        // separate keys.
        EXPECT_EQ(stockOf(db.conn(), c.next), c.stockAfter);
        EXPECT_EQ(accountsOf(db.conn(), c.next), c.accountsAfter);
        EXPECT_EQ(stockOf(db.conn(), c.period), stockBefore);
        EXPECT_EQ(accountsOf(db.conn(), c.period), accountsBefore);
        EXPECT_EQ(stateOf(db.conn(), c.period), "已结账");
        // Of the next months used here, only 2007-01 has a row. For 2007-03, stateOf reads empty,
        // so the close neither opens the next month nor adds a row for it.
        EXPECT_EQ(stateOf(db.conn(), c.next), c.next == QString("2007-01") ? "未启用" : "") << "the next period is not opened";
        // Exactly one log row per close, user|结账|period.
        EXPECT_EQ(dump(db.conn(), "log_gperiod"), QStringList{QString("李四|结账|") + c.period});
    }
}

// Each variant seeds stale '1999-01' scratch rows. After the close, the scratch tables hold only
// the rows it carried, under the next month's id; zero balances (S2/M1 at 0, account 1002 at 0)
// are left out.
TEST(PeriodClose, ScratchTablesHoldOnlyTheLastCloseCarriedKeys)
{
    // The scratch table as the schema makes it, and as a database made when it had no cv5.
    const char* scratchTables[] = {
        "",
        "drop view vendimatstbalance; drop table tempimatstbalance;"
        "create table tempimatstbalance (periodid TEXT NOT NULL, stcode TEXT NOT NULL DEFAULT '',"
        " matcode TEXT NOT NULL DEFAULT '', cv1 TEXT NOT NULL DEFAULT '', cv2 TEXT NOT NULL DEFAULT '',"
        " cv3 TEXT NOT NULL DEFAULT '', cv4 TEXT NOT NULL DEFAULT '', stock REAL DEFAULT 0);",
    };
    for (const char* scratch : scratchTables) {
        SCOPED_TRACE(scratch);
        test::TestDb db;
        db.run(kPeriods);
        // The empty script keeps the schema's table. The other replaces it with one lacking cv5
        // and drops the view vendimatstbalance along with it.
        db.run(scratch);
        db.run("insert into tempimatstbalance (periodid,stcode,matcode,stock) values ('1999-01','OLD','OLD',1);"
               "insert into tempfsubbalance (periodid,acctcode,balance) values ('1999-01','OLD',1);"
               "insert into imatstbalance (periodid,stcode,matcode,cv5,stock) values ('2006-12','S1','M1','a',1),"
               " ('2006-12','S1','M1','b',2), ('2006-12','S2','M1','',0);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',4), ('2006-12','1002',0);");
        ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
        // Both variants are expected to dump the same nine columns with cv5 last, so after the
        // close the older table too holds each carried row's cv5.
        EXPECT_EQ(dump(db.conn(), "tempimatstbalance"),
                  (QStringList{"2007-01|S1|M1|||||1|a", "2007-01|S1|M1|||||2|b"}));
        EXPECT_EQ(dump(db.conn(), "tempfsubbalance"), QStringList{"2007-01|1001|||4"});
        EXPECT_EQ(stockOf(db.conn(), "2007-01"), (QStringList{"S1|M1|||||a|1|1", "S1|M1|||||b|2|2"}));
    }
}

// Worked numbers: December holds S1/M1 at 5 and S2/M1 at 1, and January holds S1/M1 with in 2. The
// close gives 5|7 and 1|1, and closing again after reopening by hand gives 5|7 again, not 5 added
// twice.
TEST(PeriodClose, RerunIsRefusedAndAReopenedRerunGivesTheSameBalances)
{
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),('2006-12','S2','M1',1);"
           "insert into imatstbalance (periodid,stcode,matcode,indigit,stock) values ('2007-01','S1','M1',2,0);"
           "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',3);");
    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    // Snapshot after the first close, against which the refused rerun must write nothing.
    const QStringList after = everything(db.conn());
    EXPECT_EQ(stockOf(db.conn(), "2007-01"), (QStringList{"S1|M1||||||5|7", "S2|M1||||||1|1"}));

    {
        LockWatchingMessages boxes(db.conn());
        // Closing a month already closed is refused with one warning, shown outside any
        // transaction.
        const PeriodResult r = periodend(db.conn(), "u", "2006-12");
        EXPECT_EQ(r.outcome, PeriodOutcome::WrongState);
        EXPECT_EQ(boxes.texts(MessageKind::Warning), QStringList{"该期间不处于打开状态，不能结账！！"});
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_EQ(everything(db.conn()), after);
    }

    // Put back to open by hand (say after a partial run elsewhere): the same balances again.
    db.run("update gperiod set state='打开' where periodid='2006-12'");
    // The second close works again from December's closing, so January matches the first run
    // exactly.
    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    EXPECT_EQ(stockOf(db.conn(), "2007-01"), (QStringList{"S1|M1||||||5|7", "S2|M1||||||1|1"}));
    EXPECT_EQ(accountsOf(db.conn(), "2007-01"), QStringList{"1001|||3|3"});
}

// The malformed ids 2006-13 and 9999-12 have rows in state 打开 here, so their refusal comes from
// the id's form, not from a missing month. 2010-01 has no row and gets the not-open warning.
TEST(PeriodClose, RefusesAPeriodNotOpenOrNotAPeriodIdAndWritesNothing)
{
    struct Case {
        const char* period;
        MessageKind kind;
        PeriodOutcome outcome;
        const char* text;
    } cases[] = {
        {"2007-01", MessageKind::Warning, PeriodOutcome::WrongState, "该期间不处于打开状态，不能结账！！"},
        {"2006-11", MessageKind::Warning, PeriodOutcome::WrongState, "该期间不处于打开状态，不能结账！！"},
        {"2010-01", MessageKind::Warning, PeriodOutcome::WrongState, "该期间不处于打开状态，不能结账！！"},
        {"2006-13", MessageKind::Plain, PeriodOutcome::BadPeriod, "期间“2006-13”的格式不对，应为 yyyy-mm，没有结账"},
        {"", MessageKind::Plain, PeriodOutcome::BadPeriod, "期间“”的格式不对，应为 yyyy-mm，没有结账"},
        {"9999-12", MessageKind::Plain, PeriodOutcome::BadPeriod, "期间“9999-12”的格式不对，应为 yyyy-mm，没有结账"},
        {"2006-12'--", MessageKind::Plain, PeriodOutcome::BadPeriod,
         "期间“2006-12'--”的格式不对，应为 yyyy-mm，没有结账"},
        // Open, but the month after it is closed: its opening figures are final.
        {"2007-02", MessageKind::Plain, PeriodOutcome::NextClosed, "下一期间“2007-03”已结账，不能再结账“2007-02”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        test::TestDb db;
        db.run(kPeriods);
        // Rows another program may have left (a month far past a gap), past the database's rules.
        db.runUnguarded("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2007-01','S1','M1',5),"
               " ('2006-11','S1','M1',5);"
               "insert into imatstbalance (periodid,stcode,matcode,stock) values ('2007-02','S1','M1',3);"
               "insert into gperiod (periodid, state, companyid, periodtype) values ('2006-13', '打开', '01', '1'),"
               " ('9999-12', '打开', '01', '1'), ('2007-03', '未启用', '01', '1'), ('2007-03', '已结账', '02', '1')");
        const QStringList before = everything(db.conn());
        LockWatchingMessages boxes(db.conn());
        // Each refusal shows exactly one box of the case's kind, outside a transaction, and leaves
        // all six tables unchanged.
        EXPECT_EQ(periodend(db.conn(), "u", c.period).outcome, c.outcome);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, c.kind);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_EQ(everything(db.conn()), before);
    }
}

// The second trigger fails the close only if the close updates an fsubbalance row, which the
// seeded January 1001 row gives it to do.
TEST(PeriodClose, AFailureAnywhereLeavesEveryTableAsItWas)
{
    // A trigger makes one statement of the close fail: the stock is carried by then
    // (accounts), or everything but the log row is done (log).
    const char* failures[] = {
        "create trigger fail before insert on tempfsubbalance begin select raise(abort, 'injected'); end;",
        "create trigger fail before update on fsubbalance begin select raise(abort, 'injected'); end;",
        "create trigger fail before insert on log_gperiod begin select raise(abort, 'injected'); end;",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        test::TestDb db;
        db.run(kPeriods);
        // The 1999-01 scratch row shows whether the scratch table, cleared by a successful close,
        // is rolled back along with the rest.
        db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),"
               " ('2006-12','S2','M2',7);"
               "insert into imatstbalance (periodid,stcode,matcode,indigit,stock) values ('2007-01','S1','M1',2,0);"
               "insert into tempimatstbalance (periodid,stcode,matcode,stock) values ('1999-01','OLD','OLD',1);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',3);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2007-01','1001',0);");
        db.run(failure);
        const QStringList before = everything(db.conn());
        ScriptedMessages boxes;

        // Said as the close that failed, with the database's reason; not as a save.
        const QString error = dbErrorOf([&] { periodend(db.conn(), "u", "2006-12"); });
        // The error names the period and the failed close, then carries the database's own text
        // ('injected'), and is not worded as a failed save.
        EXPECT_TRUE(error.startsWith("期间“2006-12”结账失败，没有结账\n")) << error.toStdString();
        EXPECT_TRUE(error.contains("injected")) << error.toStdString();
        EXPECT_FALSE(error.contains("保存失败")) << error.toStdString();

        // Whichever statement failed, every table matches the snapshot and no transaction is left
        // open, so the earlier steps were undone along with it.
        EXPECT_EQ(everything(db.conn()), before);
        EXPECT_FALSE(db.conn().inTransaction());
        EXPECT_TRUE(boxes.shown().isEmpty()) << "the caller shows the error";
        // The lock is gone: the period can be written at once.
        db.run("drop trigger fail");
        // Once the trigger is dropped, the same close succeeds at once, so the failure left
        // neither the month's state changed nor a lock held.
        EXPECT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    }
}

TEST(PeriodClose, AnotherCopyWritingMeansNoCloseAndNothingWritten)
{
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5);");
    // A second connection to the same file begins a transaction and writes, holding the database's
    // write lock until it rolls back.
    Connection* other = Connection::open("other copy", db.path());
    other->begin(); // holds the write lock
    other->rawExec("update gperiod set state='打开' where periodid='2006-12'");
    db.conn().rawExec("PRAGMA busy_timeout=200");
    // Both waits are cut to 200 ms so that the blocked close and open give up quickly. The scope
    // guard puts the static writeWaitMs back at any exit, an early return from a failed ASSERT
    // included.
    const int wait = std::exchange(Connection::writeWaitMs, 200);
    const auto restore = qScopeGuard([wait] { Connection::writeWaitMs = wait; });
    const QStringList before = everything(db.conn());

    // While the lock is held, closing and opening both throw DbError rather than return a refusal,
    // and leave no transaction open on this connection.
    EXPECT_THROW(closePeriod(db.conn(), "u", "2006-12"), DbError);
    EXPECT_THROW(openPeriod(db.conn(), "u", "2007-01"), DbError);
    EXPECT_FALSE(db.conn().inTransaction());
    other->rollback();
    Connection::close("other copy");
    // Once the other copy has rolled back and closed, nothing has been written, and the same close
    // then goes through.
    EXPECT_EQ(everything(db.conn()), before);
    EXPECT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
}

namespace {

// A close written by hand, as the bookkeeper would check it: every row of the next
// period whose five-value key closes at a non-zero stock opens at it, every other row
// keeps its opening, and every key with stock there has its row.
QStringList handCloseMismatches(Connection& c, const QString& p, const QString& n)
{
    // Each problem found becomes one line of text, so an empty list means the close matched the
    // hand check.
    QStringList out;
    // For each next-month row, the expected opening is the closing month's non-zero stock for the
    // same seven-part key, or else the row's own prestock; its stock must also equal prestock + in
    // - out.
    QSqlQuery q = c.rawQuery(
        "select b.stcode||'/'||b.matcode||'/'||b.cv1||'/'||b.cv2||'/'||b.cv3||'/'||b.cv4||'/'||b.cv5, b.prestock,"
        " coalesce((select a.stock from imatstbalance a where a.periodid=? and a.stcode=b.stcode and"
        " a.matcode=b.matcode and a.cv1=b.cv1 and a.cv2=b.cv2 and a.cv3=b.cv3 and a.cv4=b.cv4 and a.cv5=b.cv5"
        " and a.stock<>0), b.prestock),"
        " b.stock, b.prestock+b.indigit-b.outdigit"
        " from imatstbalance b where b.periodid=?",
        {p, n});
    while (q.next()) {
        if (q.value(1).toDouble() != q.value(2).toDouble())
            out << QString("%1 opens at %2, closed at %3").arg(q.value(0).toString(), q.value(1).toString(),
                                                             q.value(2).toString());
        if (q.value(3).toDouble() != q.value(4).toDouble())
            out << QString("%1 stock %2, not opening+in-out %3").arg(q.value(0).toString(), q.value(3).toString(),
                                                                    q.value(4).toString());
    }
    // Every closing key with non-zero stock must have a next-month row; the label shows only the
    // store, material and cv5.
    QSqlQuery missing = c.rawQuery(
        "select a.stcode||'/'||a.matcode||'/'||a.cv5 from imatstbalance a where a.periodid=? and a.stock<>0 and"
        " not exists (select 1 from imatstbalance b where b.periodid=? and b.stcode=a.stcode and"
        " b.matcode=a.matcode and b.cv1=a.cv1 and b.cv2=a.cv2 and b.cv3=a.cv3 and b.cv4=a.cv4 and b.cv5=a.cv5)",
        {p, n});
    while (missing.next())
        out << missing.value(0).toString() + " not carried";
    // Summed over coarser keys, the opening of what was carried is the closing.
    for (const char* key : {"stcode", "stcode,matcode", "stcode,matcode,cv1"}) {
        // %1 is the key list as written, and %2 the same list with each comma turned into ||'/'||,
        // so stcode,matcode becomes stcode||'/'||matcode. The binds follow the three placeholders:
        // closing month, next month, closing month again.
        QSqlQuery sums = c.rawQuery(
            QString("select k, sum(closing), sum(opening) from (select %1 as k0, stcode||'/'||%2 as k, stock as closing,"
                    " 0 as opening from imatstbalance where periodid=? union all select %1, stcode||'/'||%2, 0, prestock"
                    " from imatstbalance b where periodid=? and exists (select 1 from imatstbalance a where"
                    " a.periodid=? and a.stock<>0 and a.stcode=b.stcode and a.matcode=b.matcode and a.cv1=b.cv1 and"
                    " a.cv2=b.cv2 and a.cv3=b.cv3 and a.cv4=b.cv4 and a.cv5=b.cv5))"
                    " group by k having sum(closing)<>sum(opening)")
                .arg(key, QString(key).replace(',', "||'/'||")),
            {p, n, p});
        while (sums.next())
            out << QString("%1 %2: closing %3, opening %4")
                       .arg(key, sums.value(0).toString(), sums.value(1).toString(), sums.value(2).toString());
    }
    return out;
}

} // namespace

// One key, X2/M9/cv1 'r', held in two cv5 variants: each carries into its own row, over
// two closes, whatever the next period already holds.
TEST(PeriodClose, EachKeyCarriesByAllFiveValuesIntoItsOwnRow)
{
    // Worked case 'next-period rows per cv5': December b closes at 3 and January b holds out 2. So
    // January b opens at 3 with 3 - 2 = 1, and February b opens and closes at 1.
    struct Case {
        const char* name;
        const char* extra;       // more rows, of either period
        QStringList january;     // 2027-01 after closing 2026-12: cv5|prestock|indigit|outdigit|stock
        QStringList february;    // 2027-02 after closing 2027-01: cv5|prestock|stock
    } cases[] = {
        {"no next-period row", "", {"a|2|0|0|2", "b|3|0|0|3"}, {"a|2|2", "b|3|3"}},
        {"one next-period row",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,prestock,indigit,outdigit,stock)"
         " values ('2027-01','X2','M9','r','a',0,4,1,3);",
         {"a|2|4|1|5", "b|3|0|0|3"}, {"a|5|5", "b|3|3"}},
        {"a next-period row without cv5 is a key of its own",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,prestock,indigit,outdigit,stock)"
         " values ('2027-01','X2','M9','r','',0,1,0,1);",
         {"|0|1|0|1", "a|2|0|0|2", "b|3|0|0|3"}, {"|1|1", "a|2|2", "b|3|3"}},
        {"next-period rows per cv5",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,prestock,indigit,outdigit,stock)"
         " values ('2027-01','X2','M9','r','a',0,1,0,1), ('2027-01','X2','M9','r','b',0,0,2,-2);",
         {"a|2|1|0|3", "b|3|0|2|1"}, {"a|3|3", "b|1|1"}},
        {"zero stock carries nothing and the opening entered for it stays",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,stock) values ('2026-12','X2','M9','r','c',0),"
         " ('2026-12','X2','M9','r','d',0);"
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,prestock,indigit,outdigit,stock)"
         " values ('2027-01','X2','M9','r','c',4,0,1,3);",
         {"a|2|0|0|2", "b|3|0|0|3", "c|4|0|1|3"}, {"a|2|2", "b|3|3", "c|3|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        // 2027-01 is open from the start so it can be closed second, while 2027-02 stays not
        // started and receives the second carry.
        db.run("insert into _sysParameters (nodename, nodeid) values ('temp', 100);"
               "insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
               " ('2026-12', '2026-12-01', '2026-12-31', '打开', '01', '1'),"
               " ('2027-01', '2027-01-01', '2027-01-31', '打开', '01', '1'),"
               " ('2027-02', '2027-02-01', '2027-02-28', '未启用', '01', '1');"
               "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,stock) values"
               " ('2026-12','X2','M9','r','a',2), ('2026-12','X2','M9','r','b',3);");
        db.run(c.extra);
        // moves picks the five-column form, cv5|prestock|in|out|stock, used for January, over the
        // three-column form used for February.
        const auto month = [&](const QString& period, bool moves) {
            QStringList rows;
            QSqlQuery q = db.conn().rawQuery("select cv5,prestock,indigit,outdigit,stock from imatstbalance where"
                                             " periodid=? and stcode='X2' and matcode='M9' and cv1='r' order by cv5",
                                             {period});
            while (q.next())
                rows << (moves ? QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                             q.value(3).toString(), q.value(4).toString()}
                               : QStringList{q.value(0).toString(), q.value(1).toString(), q.value(4).toString()})
                            .join('|');
            return rows;
        };

        ASSERT_EQ(closePeriod(db.conn(), "u", "2026-12").outcome, PeriodOutcome::Done);
        EXPECT_EQ(month("2027-01", true), c.january);
        EXPECT_EQ(handCloseMismatches(db.conn(), "2026-12", "2027-01"), QStringList());

        // The stock report of January opens each cv5 row at December's closing stock: the
        // balance carried into it (0 for a key December held at zero).
        {
            StockReportParams params;
            params.begindate = "2027-01-01";
            params.enddate = "2027-01-31";
            // The report's opening for each January cv5 row is expected to be December's closing
            // stock, not January's entered prestock. In the zero-stock case, row c opens at 4 in
            // the table, yet the report is expected to show 0.
            ResultTable t = F8010(db.conn(), params);
            QStringList report;
            QSqlQuery q = db.conn().rawQuery(t.selectAll() + " order by cv5");
            while (q.next())
                report << q.value("cv5").toString() + "|" + q.value("prestock").toString();
            // Finishes the report query before the scalar reads on the same connection.
            q.finish();
            QStringList carried;
            for (const QString& row : c.january) {
                const QString cv5 = row.section('|', 0, 0);
                const QVariant closing = db.conn().scalar("select stock from imatstbalance where periodid='2026-12'"
                                                          " and stcode='X2' and matcode='M9' and cv1='r' and cv5=?",
                                                          {cv5});
                // A key December does not hold, such as the cv5 '' row, has no closing value and
                // is expected at 0; an invalid result and a null result both count as none.
                carried << cv5 + "|" + (closing.isValid() && !closing.isNull() ? closing.toString() : "0");
            }
            EXPECT_EQ(report, carried);
        }

        // The second close starts from the January rows the first close wrote.
        ASSERT_EQ(closePeriod(db.conn(), "u", "2027-01").outcome, PeriodOutcome::Done);
        EXPECT_EQ(month("2027-02", false), c.february);
        EXPECT_EQ(handCloseMismatches(db.conn(), "2027-01", "2027-02"), QStringList());
    }
}

TEST(PeriodOpen, AFailedOpenSaysTheOpenFailedAndWritesNothing)
{
    test::TestDb db;
    db.run(kPeriods);
    // A trigger aborts the log insert, so the open fails; the error must name the failed open, not
    // a save, and all six tables must match the snapshot.
    db.run("create trigger fail before insert on log_gperiod begin select raise(abort, 'injected'); end;");
    const QStringList before = everything(db.conn());
    const QString error = dbErrorOf([&] { sp_openperiod(db.conn(), "u", "2007-01"); });
    EXPECT_TRUE(error.startsWith("期间“2007-01”开启失败，没有开启\n")) << error.toStdString();
    EXPECT_FALSE(error.contains("保存失败")) << error.toStdString();
    EXPECT_EQ(everything(db.conn()), before);
}

// The next period holds balances of its own: keys the closing period holds at a non-zero
// figure open at it, every other key (held at zero, or not held) keeps the opening entered for it.
TEST(PeriodClose, KeepsTheInitialOpeningsOfKeysTheClosedPeriodDoesNotHold)
{
    // Worked numbers: S1/M1 closes at 5 and January holds 9 with in 1, so it opens at 5 with stock
    // 6. S2/M1 closes at 0, so January keeps 4|3. S3/M1 and S1/M1x have no December row and keep
    // 500|501 and 7|7.
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),"
           " ('2006-12','S2','M1',0);"
           "insert into imatstbalance (periodid,stcode,matcode,prestock,indigit,outdigit,stock) values"
           " ('2007-01','S1','M1',9,1,0,10), ('2007-01','S2','M1',4,0,1,3), ('2007-01','S3','M1',500,2,1,501),"
           " ('2007-01','S1','M1x',7,0,0,7);"
           "insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance) values ('2006-12','1122','客户','K1',100),"
           " ('2006-12','1001','','',0);"
           "insert into fsubbalance (periodid,acctcode,cv,cvvalue,prebalance,debit,credit,balance) values"
           " ('2007-01','1122','客户','K1',9,40,30,19), ('2007-01','1001','','',4,1,0,5),"
           " ('2007-01','2241','','',500,0,0,500), ('2007-01','1122','客户','K2',268.5,0,0,268.5);");

    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);

    EXPECT_EQ(stockOf(db.conn(), "2007-01"),
              (QStringList{"S1|M1||||||5|6", "S1|M1x||||||7|7", "S2|M1||||||4|3", "S3|M1||||||500|501"}));
    // Accounts work the same way. 1122/K1 opens at 100 with 100 + 40 - 30 = 110, 1001 closed at 0
    // keeps 4|5, and 2241 and K2 keep their entered openings.
    EXPECT_EQ(accountsOf(db.conn(), "2007-01"),
              (QStringList{"1001|||4|5", "1122|客户|K1|100|110", "1122|客户|K2|268.5|268.5", "2241|||500|500"}));
}

// Months close in order, and a month closes only once every document dated in it is
// confirmed: a refusal names the month or the documents and writes nothing.
TEST(PeriodClose, RefusesOutOfOrderOrOverUnconfirmedDocumentsAndWritesNothing)
{
    // Document forms of both kinds of header table, beside forms whose table is a view
    // of lines, a function or nothing at all.
    const char* forms = "insert into gform (formid, formname, hdtable) values (2001, '收费登记', 'chargedoc_h'),"
                        " (2002, '入库单', 'IMATDOC_H'), (3001, '收费明细', 'vchargedetail'), (3008, '收费日报', 'feeday'),"
                        " (77, '期间结账', null), (2009, '收费登记列表', 'chargedoc_h');";
    // gform names chargedoc_h under two forms, and the last case counts 6 documents, so each
    // document is counted once, not once per form. The RK rows inserted into imatdoc_h are still
    // found through the form naming IMATDOC_H.
    struct Case {
        const char* name;
        const char* data;
        const char* period;
        const char* refusal; // "" when the close goes through
    } cases[] = {
        {"an earlier month still open", "", "2007-02",
         "之前的期间“2006-12”还没有结账，请按月份顺序先结账“2006-12”，没有结账“2007-02”"},
        {"the earliest open month", "", "2006-12", ""},
        {"a later month once the earlier ones are closed",
         "update gperiod set state='已结账' where periodid in ('2006-12','2007-01');",
         "2007-02", ""},
        {"a charge not confirmed",
         "insert into chargedoc_h (doccode, docdate, docstatus) values ('SF02', '2006-12-15', 0),"
         " ('SF01', '2006-12-01', 1), ('SF03', '2006-12-31 18:30:00', 2);",
         "2006-12", "期间“2006-12”还有 1 张未确认的单据（SF02），请先确认或删除，没有结账"},
        {"documents of status 1, 2 and 100, and unconfirmed ones of other months",
         "insert into chargedoc_h (doccode, docdate, docstatus) values ('SF01', '2006-12-01', 1),"
         " ('SF02', '2006-12-31 18:30:00', 2), ('SF03', '2007-01-01', 0), ('SF04', '2006-11-30', 0);"
         "insert into imatdoc_h (DocCode, DocDate, DocStatus) values ('RK01', '2006-12-02', 100);",
         "2006-12", ""},
        {"unconfirmed documents of two tables, a status never set among them",
         "insert into chargedoc_h (doccode, docdate, docstatus) values ('SF07', '2006-12-31 18:30:00', 0),"
         " ('SF03', '2006-12-01', null), ('SF05', '2006-12-09', 0), ('SF01', '2006-12-02', 1),"
         " ('SF06', '2006-12-10', 0), ('SF09', '2006-12-11', 0);"
         "insert into imatdoc_h (DocCode, DocDate, DocStatus) values ('RK02', '2006-12-02', 0),"
         " ('RK01', '2006-12-03', 100);",
         "2006-12", "期间“2006-12”还有 6 张未确认的单据（RK02、SF03、SF05、SF06、SF07等），请先确认或删除，没有结账"},
    };
    // Last case: SF07, SF03 (status null), SF05, SF06, SF09 and RK02 are unconfirmed, 6 in all.
    // The message lists the first five by code and ends with 等, leaving SF09 out. Statuses 1, 2
    // and 100 count as confirmed, and a time on the last day keeps a document in its month.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kPeriods);
        db.run(forms);
        db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),"
               " ('2007-02','S1','M1',2);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',3);");
        db.run(c.data);
        const QStringList before = everything(db.conn());
        LockWatchingMessages boxes(db.conn());

        const PeriodResult r = periodend(db.conn(), "u", c.period);

        // A close that goes through shows no box and leaves the month closed.
        if (QString(c.refusal).isEmpty()) {
            EXPECT_EQ(r.outcome, PeriodOutcome::Done);
            EXPECT_EQ(stateOf(db.conn(), c.period), "已结账");
            EXPECT_TRUE(boxes.shown().isEmpty());
            continue;
        }
        EXPECT_NE(r.outcome, PeriodOutcome::Done);
        // A refusal returns its text in r.message and shows that same text as one plain box,
        // outside any transaction.
        EXPECT_EQ(r.message, c.refusal);
        EXPECT_EQ(boxes.texts(MessageKind::Plain), QStringList{c.refusal});
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_EQ(everything(db.conn()), before);
    }
}

// What a close does to the next month's row of a key, by what the closing month holds of
// it: a non-zero figure is carried; a zero one, or none, leaves the next month's opening
// as it was entered there (stock and accounts alike).
TEST(PeriodClose, CarriesNonZeroKeysAndKeepsEveryOtherOpeningOfTheNextMonth)
{
    // Each case seeds the same key in stock and in accounts with the same figures, so one expected
    // 'opening|figure' checks both.
    struct Case {
        const char* name;
        const char* closing;  // the key's figure in 2006-12; nullptr: no row
        const char* entered;  // the key's 2007-01 row: "opening|in|out"; nullptr: no row
        const char* after;    // the key's 2007-01 row after the close: "opening|figure"; "" none
    } cases[] = {
        {"held non-zero, no row next month", "5", nullptr, "5|5"},
        {"held non-zero, a row next month", "5", "9|1|0", "5|6"},
        {"held at zero, an opening entered next month", "0", "12.34|0|0", "12.34|12.34"},
        {"held at zero, an opening and movements next month", "0", "5|2|1", "5|6"},
        {"held at zero, no row next month", "0", nullptr, ""},
        {"not held, an opening entered next month", nullptr, "12.34|0|0", "12.34|12.34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDb db;
        db.run(kPeriods);
        if (c.closing) {
            db.run(QString("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','WH1','M006',%1);"
                           "insert into fsubbalance (periodid,acctcode,cv,cvvalue,balance)"
                           " values ('2006-12','1122','客户','K0002',%1);")
                       .arg(c.closing));
        }
        if (c.entered) {
            const QStringList e = QString(c.entered).split('|');
            // The next month's figure is written as the SQL sum opening + in - out, so an entered
            // row is consistent before the close; 5|2|1 gives 6.
            db.run(QString("insert into imatstbalance (periodid,stcode,matcode,prestock,indigit,outdigit,stock)"
                           " values ('2007-01','WH1','M006',%1,%2,%3,%1+%2-%3);"
                           "insert into fsubbalance (periodid,acctcode,cv,cvvalue,prebalance,debit,credit,balance)"
                           " values ('2007-01','1122','客户','K0002',%1,%2,%3,%1+%2-%3);")
                       .arg(e[0], e[1], e[2]));
        }

        ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);

        const QStringList stock = stockOf(db.conn(), "2007-01");
        const QStringList accounts = accountsOf(db.conn(), "2007-01");
        // A key held at zero with no January row gets none, because a zero closing creates
        // nothing.
        if (QString(c.after).isEmpty()) {
            EXPECT_TRUE(stock.isEmpty()) << stock.join(' ').toStdString();
            EXPECT_TRUE(accounts.isEmpty()) << accounts.join(' ').toStdString();
            continue;
        }
        // Five empty cv columns sit between the material and the expected opening|figure.
        EXPECT_EQ(stock, QStringList{QString("WH1|M006|||||") + "|" + c.after});
        EXPECT_EQ(accounts, QStringList{QString("1122|客户|K0002|") + c.after});
    }
}

namespace {

// Months 2027-01 .. 2027-04 and their states as one letter each: U 未启用, O 打开, C 已结账,
// '-' no row.
const QStringList kMonths{"2027-01", "2027-02", "2027-03", "2027-04"};

// The months' rows as `states` tells, gaps included, past the rules the database holds on
// them (the states come before the operation that meets those rules).
void setStates(test::TestDb& db, const QString& states)
{
    // Clears every month first, so a '-' leaves that month with no row, and any letter other than
    // U or O writes 已结账. The string needs a letter for each of the four months.
    QString sql = QStringLiteral("delete from gperiod;");
    for (int i = 0; i < kMonths.size(); ++i) {
        const QChar s = states[i];
        if (s != '-')
            sql += QStringLiteral("insert into gperiod (periodid, state, companyid, periodtype) values ('%1', '%2', '01', '1');")
                       .arg(kMonths[i], s == 'U' ? "未启用" : s == 'O' ? "打开" : "已结账");
    }
    // Written unguarded because some states, such as a month whose month before is missing, would
    // be rejected by the database's own rules.
    db.runUnguarded(sql);
}

QString statesOf(Connection& c)
{
    QString states;
    for (const QString& m : kMonths) {
        const QString s = stateOf(c, m);
        // The inverse of setStates: a missing row reads '-', and any state text other than 未启用 or
        // 打开 reads C.
        states += s.isEmpty() ? '-' : s == "未启用" ? 'U' : s == "打开" ? 'O' : 'C';
    }
    return states;
}

} // namespace

// Months close in order: a month closes only once every earlier month is closed, be the
// earlier one open or not started; opening is free.
TEST(PeriodClose, ClosesOnlyOnceEveryEarlierMonthIsClosed)
{
    // Worked refusals: COOO closing 2027-03 names 2027-02, still open. CUOU names 2027-02 as not
    // started and asks for it to be opened and closed. UUOU names 2027-01, the earliest month not
    // closed, rather than 2027-02.
    struct Case {
        const char* states; // before, 2027-01 .. 2027-04
        const char* month;  // closed
        const char* refusal; // "" when it closes
    } cases[] = {
        {"OOUU", "2027-01", ""},
        {"COUU", "2027-02", ""},
        {"COOO", "2027-03", "之前的期间“2027-02”还没有结账，请按月份顺序先结账“2027-02”，没有结账“2027-03”"},
        // A month left not started between: closing past it would leave it never closable.
        {"CUOU", "2027-03", "之前的期间“2027-02”还没有开启和结账，请按月份顺序先开启并结账“2027-02”，没有结账“2027-03”"},
        {"UUOU", "2027-03", "之前的期间“2027-01”还没有开启和结账，请按月份顺序先开启并结账“2027-01”，没有结账“2027-03”"},
        {"CCCO", "2027-04", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.states) + " close " + c.month);
        test::TestDb db;
        setStates(db, c.states);
        const PeriodResult r = closePeriod(db.conn(), "u", c.month);
        if (QString(c.refusal).isEmpty()) {
            EXPECT_EQ(r.outcome, PeriodOutcome::Done);
            EXPECT_EQ(stateOf(db.conn(), c.month), "已结账");
        } else {
            EXPECT_EQ(r.outcome, PeriodOutcome::EarlierOpen);
            EXPECT_EQ(r.message, c.refusal);
            // A refused close leaves every month's state as it was.
            EXPECT_EQ(statesOf(db.conn()), c.states);
        }
    }
}

// Whatever order of opens and closes a clerk takes, starting with no month started,
// every month can still be closed afterwards: opened where not started, then closed, in
// month order.
TEST(PeriodClose, NoOrderOfOpensAndClosesLeavesAMonthThatCannotBeClosed)
{
    test::TestDb db;
    // Collects every state string reachable from UUUU. Each reached string is set, each month is
    // opened or closed, and any new result is appended. The walk ends when no new string appears,
    // which a bound on four letters of four values each guarantees.
    QStringList reached{"UUUU"};
    // Indexed rather than a range-for because the list grows while it is walked; the condition
    // reads reached.size() again on each turn.
    for (int i = 0; i < reached.size(); ++i) {
        for (const QString& m : kMonths)
            for (bool close : {false, true}) {
                setStates(db, reached[i]);
                if (close)
                    closePeriod(db.conn(), "u", m);
                else
                    openPeriod(db.conn(), "u", m);
                const QString after = statesOf(db.conn());
                if (!reached.contains(after))
                    reached << after;
            }
    }
    // From each reachable state, months are taken in order: a not-started one is opened, then an
    // open one is closed, and all four must end closed.
    for (const QString& states : reached) {
        SCOPED_TRACE(states.toStdString());
        setStates(db, states);
        for (const QString& m : kMonths) {
            if (stateOf(db.conn(), m) == "未启用") {
                EXPECT_EQ(openPeriod(db.conn(), "u", m).outcome, PeriodOutcome::Done);
            }
            if (stateOf(db.conn(), m) == "打开") {
                // An empty message means the close went through; a refusal shows its text in the
                // failure.
                EXPECT_EQ(closePeriod(db.conn(), "u", m).message, QString()) << m.toStdString();
            }
        }
        EXPECT_EQ(statesOf(db.conn()), "CCCC");
    }
}

// Months follow the calendar: with the month before missing (and an earlier one there),
// neither the operation nor a state written by hand opens or closes a month; the month
// before not started stops a close only. The refusal names the missing month.
TEST(PeriodClose, AMonthWithoutTheMonthBeforeIsNeitherOpenedNorClosed)
{
    // Opening needs the month before to exist, unless no earlier month exists at all (--U-), but
    // not to be started (CUUU). Closing needs the month before to exist and be closed, and CUOU is
    // refused as EarlierOpen, not MonthMissing.
    struct Case {
        const char* states; // before, 2027-01 .. 2027-04
        bool close;         // else open
        const char* month;
        PeriodOutcome outcome;
        const char* refusal; // "" when it goes through
    } cases[] = {
        {"CCUU", false, "2027-03", PeriodOutcome::Done, ""},
        {"CUUU", false, "2027-03", PeriodOutcome::Done, ""},
        {"C-UU", false, "2027-03", PeriodOutcome::MonthMissing,
         "上一期间“2027-02”不在会计期间中，请先增加“2027-02”，没有开启“2027-03”"},
        {"C-CU", false, "2027-04", PeriodOutcome::Done, ""},
        {"--U-", false, "2027-03", PeriodOutcome::Done, ""}, // the first month there is
        {"CCOU", true, "2027-03", PeriodOutcome::Done, ""},
        {"C-OU", true, "2027-03", PeriodOutcome::MonthMissing,
         "上一期间“2027-02”不在会计期间中，请先增加并结账“2027-02”，没有结账“2027-03”"},
        {"C--O", true, "2027-04", PeriodOutcome::MonthMissing,
         "上一期间“2027-03”不在会计期间中，请先增加并结账“2027-03”，没有结账“2027-04”"},
        {"CUOU", true, "2027-03", PeriodOutcome::EarlierOpen,
         "之前的期间“2027-02”还没有开启和结账，请按月份顺序先开启并结账“2027-02”，没有结账“2027-03”"},
        {"--O-", true, "2027-03", PeriodOutcome::Done, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.states) + (c.close ? " close " : " open ") + c.month);
        test::TestDb db;
        setStates(db, c.states);
        const PeriodResult r = c.close ? closePeriod(db.conn(), "u", c.month) : openPeriod(db.conn(), "u", c.month);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.refusal);
        // A refusal writes neither a state nor a log row.
        if (c.outcome != PeriodOutcome::Done) {
            EXPECT_EQ(statesOf(db.conn()), c.states);
            EXPECT_TRUE(dump(db.conn(), "log_gperiod").isEmpty());
        }

        // The same state written by another program or by hand meets the same rule.
        setStates(db, c.states);
        const QString error = dbErrorOf([&] {
            db.conn().rawExec("update gperiod set state=? where periodid=?", {c.close ? "已结账" : "打开", c.month});
        });
        // A direct update to the case's target state must raise the database's missing-month text
        // exactly when the operation refused for a missing month, and never otherwise.
        EXPECT_EQ(error.contains("上一个月不在会计期间中"), c.outcome == PeriodOutcome::MonthMissing)
            << error.toStdString();

        // And so does the month's row written anew, already in that state.
        setStates(db, c.states);
        // The same rule is checked on a new insert: the month's row is deleted and written back
        // already in the target state.
        const QString inserted = dbErrorOf([&] {
            db.conn().rawExec("delete from gperiod where periodid=?", {c.month});
            db.conn().rawExec("insert into gperiod (periodid, state, companyid, periodtype) values (?, ?, '01', '1')",
                              {c.month, c.close ? "已结账" : "打开"});
        });
        EXPECT_EQ(inserted.contains("上一个月不在会计期间中"), c.outcome == PeriodOutcome::MonthMissing)
            << inserted.toStdString();
    }
}

// Once the missing month is added, every month closes in order, its balance carried on.
TEST(PeriodClose, AMissingMonthAddedLaterClosesAndCarriesInOrder)
{
    // Worked numbers: January closes account 1001 at 7. 2027-02 is then added with opening 7,
    // debit 3 and balance 10, and it opens and closes. 2027-03 opens with no row of its own and
    // receives 10, and closing it carries 10 into 2027-04.
    test::TestDb db;
    setStates(db, "C-UU");
    db.run("insert into fsubbalance (periodid,acctcode,balance) values ('2027-01','1001',7);");
    // Opening 2027-03 is refused while 2027-02 has no row.
    ASSERT_EQ(openPeriod(db.conn(), "u", "2027-03").outcome, PeriodOutcome::MonthMissing);

    db.run("insert into gperiod (periodid, state, companyid, periodtype) values ('2027-02', '未启用', '01', '1');"
           "insert into fsubbalance (periodid,acctcode,prebalance,debit,balance) values ('2027-02','1001',7,3,10);");
    for (const char* m : {"2027-02", "2027-03"}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(openPeriod(db.conn(), "u", m).outcome, PeriodOutcome::Done);
        EXPECT_EQ(closePeriod(db.conn(), "u", m).outcome, PeriodOutcome::Done);
    }
    EXPECT_EQ(statesOf(db.conn()), "CCCU");
    EXPECT_EQ(accountsOf(db.conn(), "2027-04"), QStringList{"1001|||10|10"});
}

// A closing figure is zero when it shows as zero at its decimals (the fen, and two
// decimals of a quantity): a binary residue of whole-fen sums carries nothing and the
// opening entered next month stays; a figure that is not zero is carried at its decimals.
TEST(PeriodClose, AFigureZeroAtItsDecimalsIsNotCarried)
{
    // Each closing figure goes into both stock and account 1001, and each case runs with and
    // without an opening of 33.33 already entered in January.
    struct Case {
        const char* closing; // SQL for December's figure
        const char* carried; // January's "opening|figure" when carried; "" when not
    } cases[] = {
        {"0", ""},
        {"0.1+0.2-0.3", ""},       // 5.6e-17
        {"405-404.9-0.1", ""},     // 2.3e-14
        {"0.3-0.2-0.1", ""},       // -2.8e-17
        {"0.004", ""},             // below half a fen
        {"0.01", "0.01|0.01"},
        {"0.1+0.2-0.29", "0.01|0.01"}, // one fen and a residue
        {"-0.01", "-0.01|-0.01"},
        {"-(405.1-404.9-0.1)", "-0.1|-0.1"},
    };
    for (const Case& c : cases) {
        for (const bool entered : {false, true}) {
            SCOPED_TRACE(std::string(c.closing) + (entered ? ", an opening entered" : ""));
            test::TestDb db;
            db.run(kPeriods);
            db.run(QString("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',%1);"
                           "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',%1);")
                       .arg(c.closing));
            if (entered)
                db.run("insert into imatstbalance (periodid,stcode,matcode,prestock,stock)"
                       " values ('2007-01','S1','M1',33.33,33.33);"
                       "insert into fsubbalance (periodid,acctcode,prebalance,balance) values ('2007-01','1001',33.33,33.33);");

            ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);

            // When nothing is carried, January keeps 33.33 if an opening was entered and otherwise
            // has no row. When a figure is carried, it replaces the entered opening, and with no
            // movements the row's figure equals it, for example 0.01|0.01.
            const QString january = QString(c.carried).isEmpty() ? (entered ? "33.33|33.33" : "") : c.carried;
            const QStringList stock = january.isEmpty() ? QStringList() : QStringList{"S1|M1||||||" + january};
            const QStringList accounts = january.isEmpty() ? QStringList() : QStringList{"1001|||" + january};
            EXPECT_EQ(stockOf(db.conn(), "2007-01"), stock);
            EXPECT_EQ(accountsOf(db.conn(), "2007-01"), accounts);
            // The scratch table is expected to hold one row with the carried figure at its
            // decimals, such as 0.01 for 0.1+0.2-0.29, and to be empty when nothing is carried.
            EXPECT_EQ(dump(db.conn(), "tempfsubbalance"),
                      QString(c.carried).isEmpty() ? QStringList() : QStringList{"2007-01|1001|||" + january.section('|', 0, 0)});
        }
    }
}
