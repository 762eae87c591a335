#include "templates/queries/PeriodEnd.h"

#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"
#include "support/TestDb.h"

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
    QSqlQuery q = c.rawQuery(QStringLiteral("select * from ") + table + (where.isEmpty() ? QString() : " where " + where));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join('|');
    }
    rows.sort();
    return rows;
}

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
    return q.next() ? q.value(0).toString() : QString();
}

const char* kPeriods = "insert into gperiod (periodid, begindate, enddate, state, companyid, periodtype) values"
                       " ('2006-11', '2006-11-01', '2006-11-30', '已结账', '01', '1'),"
                       " ('2006-12', '2006-12-01', '2006-12-31', '打开', '01', '1'),"
                       " ('2007-01', '2007-01-01', '2007-01-31', '未启用', '01', '1'),"
                       " ('2007-02', '2007-02-01', '2007-02-28', '打开', '01', '1');";

// The statements of the close, sorted tables, all the tables a close may write.
const QStringList kCloseTables{"imatstbalance", "tempimatstbalance", "fsubbalance", "tempfsubbalance", "gperiod",
                               "log_gperiod"};

QStringList everything(Connection& c)
{
    QStringList all;
    for (const QString& t : kCloseTables)
        all << t + ":" << dump(c, t);
    return all;
}

// Records, with each box, whether a transaction was open on the connection.
class LockWatchingMessages : public ScriptedMessages {
public:
    explicit LockWatchingMessages(Connection& c) : m_conn(c) {}
    void plain(QWidget* p, const QString& t) override
    {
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
        test::TestDb db;
        db.run(kPeriods);
        LockWatchingMessages boxes(db.conn());
        const QStringList before = everything(db.conn());

        const PeriodResult r = sp_openperiod(db.conn(), "张三", c.period);

        if (c.opens) {
            EXPECT_EQ(r.outcome, PeriodOutcome::Done);
            EXPECT_EQ(stateOf(db.conn(), c.period), "打开");
            EXPECT_EQ(dump(db.conn(), "log_gperiod"), QStringList{QString("张三|打开|") + c.period});
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            EXPECT_EQ(r.outcome, PeriodOutcome::WrongState);
            EXPECT_EQ(everything(db.conn()), before);
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(boxes.shown()[0].text, "该期间不处于未未启用状态！");
        }
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_FALSE(db.conn().inTransaction());
    }
}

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
        {"keys differing only in cv5 carry as one row", "2006-12", "2007-01",
         "insert into imatstbalance (periodid,stcode,matcode,cv1,cv5,stock) values ('2006-12','S1','M1','红','甲',2),"
         " ('2006-12','S1','M1','红','乙',3), ('2006-12','S1','M1','红','丙',0);",
         {"S1|M1|红|||||5|5"},
         {}},
        {"a month inside the year; other periods untouched", "2007-02", "2007-03",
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
        const QStringList stockBefore = stockOf(db.conn(), c.period);
        const QStringList accountsBefore = accountsOf(db.conn(), c.period);

        const PeriodResult r = closePeriod(db.conn(), "李四", c.period);

        EXPECT_EQ(r.outcome, PeriodOutcome::Done);
        EXPECT_EQ(stockOf(db.conn(), c.next), c.stockAfter);
        EXPECT_EQ(accountsOf(db.conn(), c.next), c.accountsAfter);
        EXPECT_EQ(stockOf(db.conn(), c.period), stockBefore);
        EXPECT_EQ(accountsOf(db.conn(), c.period), accountsBefore);
        EXPECT_EQ(stateOf(db.conn(), c.period), "已结账");
        EXPECT_EQ(stateOf(db.conn(), c.next), c.next == QString("2007-01") ? "未启用" : "") << "the next period is not opened";
        EXPECT_EQ(dump(db.conn(), "log_gperiod"), QStringList{QString("李四|结账|") + c.period});
    }
}

TEST(PeriodClose, ScratchTablesHoldOnlyTheLastCloseCarriedKeys)
{
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into tempimatstbalance (periodid,stcode,matcode,stock) values ('1999-01','OLD','OLD',1);"
           "insert into tempfsubbalance (periodid,acctcode,balance) values ('1999-01','OLD',1);"
           "insert into imatstbalance (periodid,stcode,matcode,cv5,stock) values ('2006-12','S1','M1','a',1),"
           " ('2006-12','S1','M1','b',2), ('2006-12','S2','M1','',0);"
           "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',4), ('2006-12','1002',0);");
    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    EXPECT_EQ(dump(db.conn(), "tempimatstbalance"), QStringList{"2007-01|S1|M1|||||3"});
    EXPECT_EQ(dump(db.conn(), "tempfsubbalance"), QStringList{"2007-01|1001|||4"});
}

TEST(PeriodClose, RerunIsRefusedAndAReopenedRerunGivesTheSameBalances)
{
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),('2006-12','S2','M1',1);"
           "insert into imatstbalance (periodid,stcode,matcode,indigit,stock) values ('2007-01','S1','M1',2,0);"
           "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',3);");
    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    const QStringList after = everything(db.conn());
    EXPECT_EQ(stockOf(db.conn(), "2007-01"), (QStringList{"S1|M1||||||5|7", "S2|M1||||||1|1"}));

    {
        LockWatchingMessages boxes(db.conn());
        const PeriodResult r = periodend(db.conn(), "u", "2006-12");
        EXPECT_EQ(r.outcome, PeriodOutcome::WrongState);
        EXPECT_EQ(boxes.texts(MessageKind::Warning), QStringList{"该期间不处于打开状态，不能结账！！"});
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_EQ(everything(db.conn()), after);
    }

    // Put back to open by hand (say after a partial run elsewhere): the same balances again.
    db.run("update gperiod set state='打开' where periodid='2006-12'");
    ASSERT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    EXPECT_EQ(stockOf(db.conn(), "2007-01"), (QStringList{"S1|M1||||||5|7", "S2|M1||||||1|1"}));
    EXPECT_EQ(accountsOf(db.conn(), "2007-01"), QStringList{"1001|||3|3"});
}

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        test::TestDb db;
        db.run(kPeriods);
        db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2007-01','S1','M1',5),"
               " ('2006-11','S1','M1',5);"
               "insert into gperiod (periodid, state, companyid, periodtype) values ('2006-13', '打开', '01', '1'),"
               " ('9999-12', '打开', '01', '1')");
        const QStringList before = everything(db.conn());
        LockWatchingMessages boxes(db.conn());
        EXPECT_EQ(periodend(db.conn(), "u", c.period).outcome, c.outcome);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, c.kind);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_FALSE(boxes.lockedWhileShown);
        EXPECT_EQ(everything(db.conn()), before);
    }
}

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
        db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5),"
               " ('2006-12','S2','M2',7);"
               "insert into imatstbalance (periodid,stcode,matcode,indigit,stock) values ('2007-01','S1','M1',2,0);"
               "insert into tempimatstbalance (periodid,stcode,matcode,stock) values ('1999-01','OLD','OLD',1);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2006-12','1001',3);"
               "insert into fsubbalance (periodid,acctcode,balance) values ('2007-01','1001',0);");
        db.run(failure);
        const QStringList before = everything(db.conn());
        ScriptedMessages boxes;

        EXPECT_THROW(periodend(db.conn(), "u", "2006-12"), DbError);

        EXPECT_EQ(everything(db.conn()), before);
        EXPECT_FALSE(db.conn().inTransaction());
        EXPECT_TRUE(boxes.shown().isEmpty()) << "the caller shows the error";
        // The lock is gone: the period can be written at once.
        db.run("drop trigger fail");
        EXPECT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
    }
}

TEST(PeriodClose, AnotherCopyWritingMeansNoCloseAndNothingWritten)
{
    test::TestDb db;
    db.run(kPeriods);
    db.run("insert into imatstbalance (periodid,stcode,matcode,stock) values ('2006-12','S1','M1',5);");
    Connection* other = Connection::open("other copy", db.path());
    other->begin(); // holds the write lock
    other->rawExec("update gperiod set state='打开' where periodid='2006-12'");
    db.conn().rawExec("PRAGMA busy_timeout=200");
    const int wait = std::exchange(Connection::writeWaitMs, 200);
    const auto restore = qScopeGuard([wait] { Connection::writeWaitMs = wait; });
    const QStringList before = everything(db.conn());

    EXPECT_THROW(closePeriod(db.conn(), "u", "2006-12"), DbError);
    EXPECT_THROW(openPeriod(db.conn(), "u", "2007-01"), DbError);
    EXPECT_FALSE(db.conn().inTransaction());
    other->rollback();
    Connection::close("other copy");
    EXPECT_EQ(everything(db.conn()), before);
    EXPECT_EQ(closePeriod(db.conn(), "u", "2006-12").outcome, PeriodOutcome::Done);
}
