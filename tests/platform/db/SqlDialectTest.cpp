/*
 * Checks the adapter that turns Jet and SQL Server style text into SQLite text. sql::translate
 * returns a Translated: either a rewritten statement in sql with isExec false, or, for a procedure
 * call, isExec with procName and args and an empty sql. Most cases compare rewrites as exact
 * strings. A literal that is no date, or nesting that is too deep, must throw DbError with a
 * message naming the offending text. One test runs translated statements through a TestDb
 * connection's scalar and exec and checks SQLite's answers, with set-up written in plain SQLite
 * text through rawExec.
 */
#include "platform/db/Errors.h"
#include "platform/db/SqlDialect.h"
#include "support/TestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zx;

namespace {

// One rewrite case: the input text and the exact text translate must give for it.
struct Case {
    const char* in;
    const char* out;
};

// Each case must translate to a plain statement, not a call, whose sql equals out exactly, spacing
// included. The input is streamed with each failure so a broken case names itself.
void expectRewrites(const std::initializer_list<Case>& cases)
{
    for (const Case& c : cases) {
        const sql::Translated t = sql::translate(QString::fromUtf8(c.in));
        EXPECT_FALSE(t.isExec) << c.in;
        EXPECT_EQ(t.sql.toStdString(), std::string(c.out)) << "input: " << c.in;
    }
}

} // namespace

// Hash-delimited literals become quoted ISO text: dates as yyyy-MM-dd, and times padded to two
// digits with seconds added. For example #2024-05-01 9:05:00# gives '2024-05-01 09:05:00', while
// #2024-05-01 00:00:00# drops its midnight and gives '2024-05-01'. ## becomes NULL, and hashes
// inside single or double quotes are left alone.
TEST(SqlDialect, DateLiterals)
{
    expectRewrites({
        {"select * from gperiod where #2024-05-01# >= begindate", "select * from gperiod where '2024-05-01' >= begindate"},
        {"docdate between # 2024-05-01# and #2024-05-31  #", "docdate between '2024-05-01' and '2024-05-31'"},
        {"docdate>=#2024-5-1# and x=#2024/05/31#", "docdate>='2024-05-01' and x='2024-05-31'"},
        {"values (#2024-05-01 9:05:00#,#2024-05-01 10:20#)", "values ('2024-05-01 09:05:00','2024-05-01 10:20:00')"},
        {"values (#2024-05-01 00:00:00#)", "values ('2024-05-01')"},
        {"update t set d=## where k=1", "update t set d=NULL where k=1"},
        {"select '#2024-05-01#', \"#1#\" from t", "select '#2024-05-01#', \"#1#\" from t"},
        // Jet's own order, month first.
        {"d >= #1/5/2024# and d < #12/31/2024 8:30#", "d >= '2024-01-05' and d < '2024-12-31 08:30:00'"},
        {"d = #1-5-2024#", "d = '2024-01-05'"},
        // Jet's two-digit years: 00-29 in this century, 30-99 in the last.
        {"d = #1/5/24#", "d = '2024-01-05'"},
        {"d = #12/31/99#", "d = '1999-12-31'"},
        {"d = #1/5/29# or d = #1/5/30#", "d = '2029-01-05' or d = '1930-01-05'"},
        // AM/PM, with or without minutes; 12 AM is midnight.
        {"d < #1/5/2024 10:00 PM#", "d < '2024-01-05 22:00:00'"},
        {"d < #2024-01-05 10:30:15am#", "d < '2024-01-05 10:30:15'"},
        {"d < #1/5/2024 12 PM# and d > #1/5/2024 12:00 AM#", "d < '2024-01-05 12:00:00' and d > '2024-01-05'"},
        // Month names, in Jet's orders.
        {"d = #5 Jan 2024#", "d = '2024-01-05'"},
        {"d = #Jan 5, 2024#", "d = '2024-01-05'"},
        {"d = #5-jan-24#", "d = '2024-01-05'"},
        {"d = #September 30 2024 8:05 pm#", "d = '2024-09-30 20:05:00'"},
        {"d = #2024-Feb-29#", "d = '2024-02-29'"},
        // A time alone is on Jet's day zero.
        {"t = #10:00 PM#", "t = '1899-12-30 22:00:00'"},
    });
    // A literal that is no date is refused, naming itself and the statement, not compared
    // as text nor left for SQLite to call a syntax error.
    for (const char* literal : {"#13/5/2024#", "#2024-02-30#", "#5/2024#", "#2024-05-01 25:00#", "#abc#",
                                "#5 Jax 2024#", "#Jan Feb 2024#", "#1/5/2024 13:00 PM#", "#1/5/123#", "#30 Feb 2024#"}) {
        // The literal is set inside a statement so the message can be checked to hold both the
        // literal and the whole statement. Each one fails for its own reason: month-first order
        // makes 13 a month in #13/5/2024#, February has no 30th, #5/2024# has no day, 25:00 and
        // 13:00 PM are no hours, and a three-digit year is taken in neither form.
        const QString in = QStringLiteral("select * from t where d = %1").arg(QString::fromUtf8(literal));
        try {
            // translate must throw. Returning at all, even with the literal left untouched, counts
            // as a failure.
            sql::translate(in);
            ADD_FAILURE() << literal << " translated";
        } catch (const DbError& e) {
            // The expected message is built from the same literal and statement, in that order, so
            // any change to its wording or order fails here.
            EXPECT_EQ(e.message(), QStringLiteral("%1 不是日期: %2").arg(QString::fromUtf8(literal), in));
        }
    }
}

// A bare now in any case, now() and getdate() all become datetime('now','localtime'), and the
// space after them is kept. now is left as written when it is part of a longer name, stands before
// or after a dot, is an alias, or sits inside quotes, brackets, a :parameter or a line comment.
TEST(SqlDialect, NowAndGetdate)
{
    expectRewrites({
        {"insert into log values ('修改',now )", "insert into log values ('修改',datetime('now','localtime') )"},
        {"values ('x',now)", "values ('x',datetime('now','localtime'))"},
        {"select a, NOW, now() from t", "select a, datetime('now','localtime'), datetime('now','localtime') from t"},
        {"values ('确认',getdate() )", "values ('确认',datetime('now','localtime') )"},
        {"select nowx, a.now, now.b, x as now from t", "select nowx, a.now, now.b, x as now from t"},
        {"select 'now', [now], \"now\", :now from t", "select 'now', [now], \"now\", :now from t"},
        {"select 1 -- now\n", "select 1 -- now\n"},
    });
}

// Two-argument isnull becomes ifnull, with the spaces around its arguments dropped. One-argument
// isnull becomes a bracketed is-null test. Arguments are split only at top-level commas, skipping
// nested brackets and quoted text, so isnull(f(a,(b)),'x,)') keeps both its arguments whole.
TEST(SqlDialect, IsnullLenLeftRight)
{
    // right(x,n) becomes substr(x,-(n),n), with the count bracketed so 2+1 stays one term. Calls
    // after a dot, isnull with three arguments, calls in quotes or comments, the join keyword
    // left, and a call whose quote never closes are all left untouched.
    expectRewrites({
        {"case when isnull(fieldname,'')='' then fieldid else fieldname end",
         "case when ifnull(fieldname,'')='' then fieldid else fieldname end"},
        {"case when ISNULL (gridlength, 0)=0 then 100 end", "case when ifnull(gridlength,0)=0 then 100 end"},
        {"iif(isnull(b.stock),0,b.stock)", "iif((b.stock is null),0,b.stock)"},
        {"isnull(f(a,(b)),'x,)')", "ifnull(f(a,(b)),'x,)')"},
        {"isnull(isnull(a,b),left(c,2))", "ifnull(ifnull(a,b),substr(c,1,2))"},
        {"order by len(treecontrol),menuid", "order by length(treecontrol),menuid"},
        {"where left(treecontrol,6)='000001'", "where substr(treecontrol,1,6)='000001'"},
        {"select right(code, 2+1) from t", "select substr(code,-(2+1),2+1) from t"},
        {"from a left join b on a.x=b.x left outer join c on 1=1", "from a left join b on a.x=b.x left outer join c on 1=1"},
        {"select left('a,b)', 2), right(\"x,y\",1) from t", "select substr('a,b)',1,2), substr(\"x,y\",-(1),1) from t"},
        {"select a.len(x), isnull(a,b,c), 'isnull(a,b)' /* isnull(a,b) */ from t",
         "select a.len(x), isnull(a,b,c), 'isnull(a,b)' /* isnull(a,b) */ from t"},
        {"select isnull(a, 'unclosed", "select isnull(a, 'unclosed"},
    });
}

// with (nolock), in any spacing, is removed and the space before it kept; a with that opens a
// common table expression stays. top n, bracketed or not, moves to limit n at the end of its own
// select: before a trailing semicolon or line comment, or before the closing bracket of a
// subquery. An N prefix on a string is dropped.
TEST(SqlDialect, NolockTopAndNStrings)
{
    expectRewrites({
        {"select * from _sysdata_range_check with (nolock) where formid=1",
         "select * from _sysdata_range_check where formid=1"},
        {"select * from t WITH( NOLOCK )", "select * from t "},
        {"with x as (select 1) select * from x", "with x as (select 1) select * from x"},
        {"select top 5 * from t order by a", "select * from t order by a limit 5"},
        {"select distinct top (2) a from t;", "select distinct a from t limit 2;"},
        {"select a from t where k in (select top 1 k from u order by k) order by a",
         "select a from t where k in (select k from u order by k limit 1) order by a"},
        {"select top 1 a from t -- first\n", "select a from t limit 1 -- first\n"},
        {"select N'名称', n'x''y', name from t", "select '名称', 'x''y', name from t"},
        {"select 'select top 5', top from t", "select 'select top 5', top from t"},
        {"select top 5 * into T from S order by a", "create table T as select * from S order by a limit 5"},
    });
}

// A table name made only of digits is double-quoted where it follows from, join, into, update,
// table or table if exists, since SQLite does not take bare digits as a name. Digits in a select
// list or a comparison stay numbers. select ... into T becomes create table T as select ...,
// keeping the rest of the text and its spacing. insert into, into inside quotes, and names already
// bracketed or quoted are left alone.
TEST(SqlDialect, DigitTableNamesAndSelectInto)
{
    expectRewrites({
        {"select * from 202401", "select * from \"202401\""},
        {"drop table 123456", "drop table \"123456\""},
        {"create table 1234 (a varchar(100), m money)", "create table \"1234\" (a varchar(100), m money)"},
        {"insert into 12(a)select a from 11 x join 13 y on 1=1", "insert into \"12\"(a)select a from \"11\" x join \"13\" y on 1=1"},
        {"update 77 set stock=prestock+indigit-outdigit", "update \"77\" set stock=prestock+indigit-outdigit"},
        {"drop table if exists 9", "drop table if exists \"9\""},
        {"select 202401 from t where a=12", "select 202401 from t where a=12"},
        {" select *  into 15 from ( select a from t)where 1=1 and a>0",
         " create table \"15\" as select *  from ( select a from t)where 1=1 and a>0"},
        {"select a,b into T2 from T1 a left join u b on a.k=b.k",
         "create table T2 as select a,b from T1 a left join u b on a.k=b.k"},
        {"insert into t select a from u", "insert into t select a from u"},
        {"select 'x into y' as a from t", "select 'x into y' as a from t"},
        {"select * from INFORMATION_SCHEMA.PARAMETERS where specific_name='p'",
         "select * from INFORMATION_SCHEMA.PARAMETERS where specific_name='p'"},
        {"select * from [202401] where \"isnull(a,b)\"=1", "select * from [202401] where \"isnull(a,b)\"=1"},
    });
}

// exec or execute, or a bare name with a ;number suffix, makes a call. The name loses its owner
// prefix, brackets and ;number. Quotes are removed, a doubled quote becomes one, N prefixes and
// @name= labels are dropped, and commas and semicolons both separate arguments. An output argument
// keeps only its variable, e.g. @b=@c output gives @c.
TEST(SqlDialect, ProcedureCalls)
{
    struct ExecCase {
        const char* in;
        const char* name;
        QStringList args;
    };
    const ExecCase cases[] = {
        {"exec sp_post '2024-001' , 12", "sp_post", {"2024-001", "12"}},
        {"EXECUTE sp_after 'D1',2001", "sp_after", {"D1", "2001"}},
        {"exec p 'it''s';x  ,  ''", "p", {"it's", "x", ""}},
        {"exec GetXXXX;1", "GetXXXX", {}},
        {"exec [dbo].[sp_newdoccode;1] 2001", "sp_newdoccode", {"2001"}},
        {"exec dbo.p N'名' ", "p", {"名"}},
        {"GetXXXX;1", "GetXXXX", {}},
        {"  sp_newdoccode;1 ", "sp_newdoccode", {}},
        {"exec p @a='hello world', 2", "p", {"hello world", "2"}},
        {"exec p @a = N'x, y' ,@b=@c output", "p", {"x, y", "@c"}},
    };
    for (const ExecCase& c : cases) {
        const sql::Translated t = sql::translate(QString::fromUtf8(c.in));
        EXPECT_TRUE(t.isExec) << c.in;
        EXPECT_TRUE(t.sql.isEmpty()) << c.in;
        EXPECT_EQ(t.procName, QString::fromUtf8(c.name)) << c.in;
        EXPECT_EQ(t.args, c.args) << c.in;
    }
    // Not calls: a statement that merely mentions a procedure, or a word followed by ';'.
    for (const char* in : {"select 'exec p' from t", "select 1;", "delete from t; select 1"})
        EXPECT_FALSE(sql::translate(QString::fromUtf8(in)).isExec) << in;
    // sql::dialect gives an exec statement back as it was; only translate splits it into a name
    // and arguments.
    EXPECT_EQ(sql::dialect(QStringLiteral("exec p 1")), QStringLiteral("exec p 1"));
}

// The translated texts run on SQLite and give what the original engine gave.
TEST(SqlDialect, TranslatedTextsRunOnSqlite)
{
    test::TestDb db;
    Connection& c = db.conn();
    // Three rows with dates as ISO text: k=1 'abcdef', k=2 with a null name, k=3 'xy'. The
    // expected values below follow from these.
    c.rawExec(QStringLiteral("create table t (k integer, name text, d text)"));
    c.rawExec(QStringLiteral("insert into t values (1,'abcdef','2024-05-01'),(2,null,'2024-05-31'),(3,'xy','2024-06-01')"));

    struct Run {
        const char* sql;
        QVariant value;
    };
    // Between 1 and 31 May counts k=1 and k=2. #5/2/2024#, month first, is 2 May, which leaves the
    // last two rows. right(name,0) gives an empty piece and right('xy',5) the whole 'xy', hence
    // 'abc|ef||xy'. d = ## becomes d = NULL and matches no row.
    const Run runs[] = {
        {"select count(*) from t with (nolock) where d between #2024-05-01# and # 2024-05-31  #", 2},
        {"select count(*) from t where d >= #5/2/2024#", 2},
        {"select isnull(name,'-') from t where k=2", QStringLiteral("-")},
        {"select count(*) from t where isnull(name)", 1},
        {"select iif(isnull(name),0,len(name)) from t where k=1", 6},
        {"select left(name,3) || '|' || right(name,2) || '|' || right(name,0) || '|' || right('xy',5) from t where k=1",
         QStringLiteral("abc|ef||xy")},
        {"select top 1 k from t order by k desc", 3},
        {"select k from t where k in (select top 2 k from t order by k) order by k desc", 2},
        {"select count(*) from t where d = ##", 0},
        {"select N'名' || name from t where k=3", QStringLiteral("名xy")},
    };
    for (const Run& r : runs)
        EXPECT_EQ(c.scalar(QString::fromUtf8(r.sql)), r.value) << r.sql;

    // now gives local time as yyyy-MM-dd hh:mm:ss. getdate() is compared on its date only, since
    // the two calls may fall in different seconds.
    const QString now = c.scalar(QStringLiteral("select now")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(now).hasMatch())
        << now.toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("select getdate()")).toString().left(10), now.left(10));

    // Scratch tables with digit-only names, filled by select … into and read back.
    c.exec(QStringLiteral(" select *  into 9001 from ( select k,name from t where k<3)where 1=1 and k>1"));
    c.exec(QStringLiteral("create table 9002 (k integer, m money)"));
    c.exec(QStringLiteral("insert into 9002(k,m) select k, 1.5 from 9001"));
    c.exec(QStringLiteral("update 9002 set m=m*2"));
    // Only k=2 passes k<3 and k>1, so 9001 holds it alone. 9002 gets m=1.5 for it, doubled to 3,
    // and the join gives 2*10+3 = 23.
    EXPECT_EQ(c.scalar(QStringLiteral("select a.k * 10 + b.m from 9001 a join 9002 b on a.k=b.k")).toDouble(), 23.0);
    c.exec(QStringLiteral("drop table 9001"));
    c.exec(QStringLiteral("drop table 9002"));
    // The drops must reach the quoted names too: neither table may remain in sqlite_master.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from sqlite_master where name in ('9001','9002')")).toInt(), 0);
}

// Calls the adapter rewrites nest as deep as the text does: a depth that would exhaust the
// stack is refused with a message naming the text, before SQLite sees anything.
TEST(SqlDialect, DeepNestingIsRefusedNamingTheText)
{
    // 20000 nested isnull calls, each of which the adapter would rewrite in turn.
    const QString deep = "select " + QString("isnull(").repeated(20000) + "a" + QString(",0)").repeated(20000);
    try {
        sql::translate(deep);
        ADD_FAILURE();
    } catch (const DbError& e) {
        // The message must hold a fixed phrase and the first 40 characters of the statement.
        // Failures print only 80 characters of it, since it can be very long.
        EXPECT_TRUE(e.message().contains("嵌套太深")) << e.message().left(80).toStdString();
        EXPECT_TRUE(e.message().contains(deep.left(40))) << e.message().left(80).toStdString();
    }
    // Plain brackets are not the adapter's to refuse: SQLite parses them without recursion.
    EXPECT_NO_THROW(sql::translate("select " + QString(20000, u'(') + "1" + QString(20000, u')')));
    // A depth of 50 is still translated in full, each level turned into ifnull.
    EXPECT_EQ(sql::translate("select " + QString("isnull(").repeated(50) + "a" + QString(",0)").repeated(50)).sql,
              "select " + QString("ifnull(").repeated(50) + "a" + QString(",0)").repeated(50));
}
