// The schema's typing rules and the demo database built from it.
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaLoader.h"
#include "support/TestDb.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zx::test::buildScripts;
using zx::test::demoScripts;
using zx::test::TestDb;

namespace {

QStringList names(zx::Connection& c, const QString& sql)
{
    QStringList out;
    QSqlQuery q = c.rawQuery(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Wraps any select in a count(*) subquery, so exactly one row comes back whatever `sql` returns;
// `sql` must therefore be a bare select with no trailing semicolon.
int rows(zx::Connection& c, const QString& sql)
{
    QSqlQuery q = c.rawQuery(QStringLiteral("select count(*) from (") + sql + QStringLiteral(")"));
    q.next();
    return q.value(0).toInt();
}

// Column name -> (declared type, default) of a table.
struct Column {
    QString type;
    QString dflt;
};
QHash<QString, Column> columnsOf(zx::Connection& c, const QString& table)
{
    QHash<QString, Column> out;
    QSqlQuery q = c.rawQuery(QStringLiteral("pragma table_info(\"%1\")").arg(table));
    while (q.next())
        out.insert(q.value(1).toString().toLower(), {q.value(2).toString().toUpper(), q.value(4).toString()});
    return out;
}

QStringList tables(zx::Connection& c)
{
    // The not-like filter leaves out SQLite's own tables (sqlite_sequence, sqlite_stat1 and the
    // like), which the schema rules below must not be applied to.
    return names(c, QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%'"));
}

} // namespace

// Builds the demo database from the build scripts into a temporary file and opens it under its own
// connection name, which is closed again at the end.
TEST(DemoDatabase, BuildsCleanAndConsistent)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/data2000.db");
    zx::buildDatabase(path, buildScripts(demoScripts()));
    zx::Connection* c = zx::Connection::open(QStringLiteral("demo_check"), path);

    // integrity_check answers with the single row "ok" when the file is sound, and with one row
    // per problem otherwise.
    EXPECT_EQ(names(*c, QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    // foreign_key_check returns one row per violating reference, so any row fails the test.
    EXPECT_TRUE(names(*c, QStringLiteral("pragma foreign_key_check")).isEmpty());
    EXPECT_EQ(rows(*c, QStringLiteral("select * from _sysinfo")), 1);

    // Every counter issues six-character ids.
    for (const char* counter : {"rowid", "treeid", "autoid", "temp"}) {
        // The next id is nodeid+1; a stored 100000 gives 100001, six characters, while a stored 41
        // would give 42 and fail.
        QSqlQuery q = c->rawQuery(QStringLiteral("select nodeid+1 from _sysParameters where nodename=?"),
                                  {QString::fromLatin1(counter)});
        ASSERT_TRUE(q.next()) << counter;
        EXPECT_EQ(q.value(0).toString().size(), 6) << counter;
    }

    // Today lies in exactly one open period.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Dates are compared as text, which orders correctly because both sides use yyyy-MM-dd.
    EXPECT_EQ(rows(*c, QStringLiteral("select * from gperiod where '%1' between begindate and enddate and state='打开'")
                           .arg(today)),
              1);

    // The next document codes do not collide with the demo documents.
    QSqlQuery q = c->rawQuery(QStringLiteral("select formid, codeflag, curcode from gdoctype"));
    int docTypes = 0;
    while (q.next()) {
        ++docTypes;
        const QString flag = q.value(1).toString();
        // The next code is the code flag plus curcode+1, zero-padded to ten characters in all:
        // flag "SF" with curcode 5 gives "SF00000006". rightJustified never truncates, so a longer
        // flag yields a longer code.
        const QString next = flag + QString::number(q.value(2).toInt() + 1).rightJustified(10 - flag.size(), '0');
        for (const char* t : {"chargedoc_h", "receipt_h"})
            EXPECT_EQ(rows(*c, QStringLiteral("select * from %1 where doccode='%2'").arg(QLatin1String(t), next)), 0)
                << qPrintable(next);
    }
    // Guards against the loop passing because gdoctype was empty.
    EXPECT_GE(docTypes, 2);

    // The stored guide (使用说明) is a Chinese web page of the demo's day that names the
    // menu entries as the menu has them.
    q = c->rawQuery(QStringLiteral("select filename, filevalue from sysfile where formid=3006"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toString().endsWith(QStringLiteral(".html"))) << q.value(0).toString().toStdString();
    const QByteArray bytes = q.value(1).toByteArray();
    // Ends this result set before the checks below run their own queries through names().
    q.finish();
    const QString guide = QString::fromUtf8(bytes);
    // Invalid UTF-8 would be replaced while decoding, so the re-encoded bytes would then differ
    // from the stored ones.
    EXPECT_EQ(guide.toUtf8(), bytes) << "UTF-8 throughout";
    EXPECT_TRUE(guide.contains(QStringLiteral("charset=\"utf-8\"")));
    for (const char* topic : {"登录", "123456", "基础资料", "收费登记", "确认", "收费收据", "列表", "报表", "收费日报",
                              "收费日报表", "期间结账"})
        EXPECT_TRUE(guide.contains(QString::fromUtf8(topic))) << topic;
    QString plain = guide;
    // Strips every tag except <code> and </code> (the negative lookahead keeps those two), so the
    // entry pattern below sees the words next to each id.
    plain.remove(QRegularExpression(QStringLiteral("<(?!/?code>)[^>]*>")));
    // Captures a run of Han characters followed by a fullwidth-bracketed four-digit id inside
    // <code>; capture 1 is the words, capture 2 the menu id.
    const QRegularExpression entry(QStringLiteral("(\\p{Han}+)（<code>(\\d{4})</code>）"));
    int named = 0;
    for (auto m = entry.globalMatch(plain); m.hasNext();) {
        const QRegularExpressionMatch e = m.next();
        // The words before "（<code>id</code>）" end with the entry's name.
        const QStringList menu = names(*c, QStringLiteral("select menuname from _sysmenu where actived=1 and menuid='%1'")
                                               .arg(e.captured(2)));
        // Each id in the guide must match exactly one active menu entry; ASSERT stops here so
        // menu.first() below is never read from an empty list.
        ASSERT_EQ(menu.size(), 1) << e.captured(0).toStdString();
        EXPECT_TRUE(e.captured(1).endsWith(menu.first()))
            << e.captured(0).toStdString() << " / " << menu.first().toStdString();
        ++named;
    }
    // At least twenty entries must be checked, so a guide whose markup no longer matches the
    // pattern cannot pass with zero matches.
    EXPECT_GE(named, 20);
    zx::Connection::close(QStringLiteral("demo_check"));
}

// A list of document lines (收费明细 over the charge lines) shows each figure with the
// decimals the document shows it with: 89.50 in both, never 89.5 in one.
TEST(DemoDatabase, AListOfDocumentLinesShowsTheirFiguresAsTheDocumentDoes)
{
    TestDb db(demoScripts(), QStringLiteral("demofigures"));
    // Pairs each numeric grid field of one form (headflag 0) with the same-named grid field
    // (headflag 1) of another form whose dttable is the first form's hdtable; names and tables
    // compare case-insensitively, and ifnull turns a missing format into an empty one.
    QSqlQuery q = db.conn().rawQuery(QStringLiteral(
        "select l.formid, l.fieldid, ifnull(l.displayformat,''), d.formid, ifnull(d.displayformat,'') from gfield l"
        " join gform lf on lf.formid=l.formid join gform df on df.dttable=lf.hdtable collate nocase and df.formid<>lf.formid"
        " join gfield d on d.formid=df.formid and d.headflag=1 and d.fieldid=l.fieldid collate nocase"
        " where l.headflag=0 and l.showongrid=1 and d.showongrid=1 and l.data_type in ('float','money','int','numeric')"));
    int compared = 0;
    while (q.next()) {
        const QString list = q.value(2).toString();
        const QString document = q.value(4).toString();
        // Each value is formatted with both formats; commas are removed first, so only the
        // decimals have to agree.
        for (const double v : {89.5, 12.0, 112.3, 0.125}) {
            // Grouping aside: a list may group the thousands a document line does not.
            const QString listed = zx::fmt::formatNumber(v, list).remove(u',');
            EXPECT_EQ(listed, zx::fmt::formatNumber(v, document).remove(u','))
                << q.value(0).toInt() << "." << q.value(1).toString().toStdString() << " beside " << q.value(3).toInt();
        }
        ++compared;
    }
    // Fails if the join found fewer than three pairs, so a renamed table cannot leave the test
    // empty.
    EXPECT_GE(compared, 3);
}

TEST(SchemaRules, RowidIsAlwaysTheDeclaredTextColumn)
{
    TestDb db;
    int withRowid = 0;
    for (const QString& t : tables(db.conn())) {
        const auto cols = columnsOf(db.conn(), t);
        // columnsOf lowers column names, so a column declared RowId or ROWID is counted here as
        // well.
        if (cols.contains(QStringLiteral("rowid"))) {
            ++withRowid;
            EXPECT_EQ(cols.value(QStringLiteral("rowid")).type, QStringLiteral("TEXT")) << qPrintable(t);
        }
    }
    // At least five tables must declare the column, so the type check is not passed vacuously.
    EXPECT_GE(withRowid, 5);

    // SQLite's own row id never answers for it: an unset rowid stays null, a set one is text.
    db.run(QStringLiteral("insert into gfield(formid, fieldid) values(1, 'a');"
                          "insert into chargedoc_d(rowid, doccode) values('000042', 'X');"));
    // gfield got no rowid value; because it declares a column named rowid, that column shadows
    // SQLite's implicit integer rowid and reads null here.
    QSqlQuery q = db.conn().rawQuery(QStringLiteral("select rowid from gfield"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    q = db.conn().rawQuery(QStringLiteral("select typeof(rowid), rowid from chargedoc_d where rowid='000042'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("text"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("000042"));
}

// Each case is inserted once with the id quoted and once bare, and each time it must be found both
// by a quoted and by a bare comparison.
TEST(SchemaRules, IdsMatchQuotedAndBare)
{
    struct Case {
        const char* insert;  // %1: the id, stored once quoted and once bare
        const char* table;
        const char* column;
        const char* value;
    };
    const Case cases[] = {
        {"insert into _sysfunclink(origformid, origformtype, sortid) values(%1, 1, 1)", "_sysfunclink", "origformid", "1001"},
        {"insert into _sysdict(dictid, dictvalue) values(%1, 'x')", "_sysdict", "dictid", "101"},
        {"insert into _sysdata_range_check(formid) values(%1)", "_sysdata_range_check", "formid", "2001"},
        {"insert into _systransgroupdetail(transgroupcode, sortid) values(%1, 1)", "_systransgroupdetail", "transgroupcode", "3001"},
        {"insert into gform(formid) values(%1)", "gform", "formid", "1002"},
        {"insert into gfield(formid, fieldid) values(%1, 'a')", "gfield", "formid", "1002"},
        {"insert into _sysStatis(formid, StatisID) values(1, %1)", "_sysStatis", "StatisID", "7"},
        // check boxes store '1'/'0' as text; queries test the flag bare
        {"insert into _sysreport(formid, formtype, reportname, showonmenu) values(1, 1, 'r', %1)", "_sysreport", "showonmenu", "1"},
    };
    TestDb db;
    for (const Case& k : cases) {
        for (bool quotedInsert : {true, false}) {
            const QString v = QString::fromLatin1(k.value);
            // With quotedInsert the id goes in as '1001', otherwise as 1001.
            db.run(QString::fromLatin1(k.insert).arg(quotedInsert ? QStringLiteral("'%1'").arg(v) : v));
            const QString base = QStringLiteral("select * from %1 where %2=").arg(QLatin1String(k.table), QLatin1String(k.column));
            EXPECT_EQ(rows(db.conn(), base + QStringLiteral("'%1'").arg(v)), 1) << k.table << " quoted, insert quoted " << quotedInsert;
            EXPECT_EQ(rows(db.conn(), base + v), 1) << k.table << " bare, insert quoted " << quotedInsert;
            // Empties the table, so the next pass counts only its own row and both counts stay at
            // exactly 1.
            db.run(QStringLiteral("delete from %1").arg(QLatin1String(k.table)));
        }
    }
}

// Rows are stored in mixed case and then looked up in other casings; every query in hits must find
// its one row.
TEST(SchemaRules, CodesAndNamesCompareWithoutCase)
{
    TestDb db;
    db.run(QStringLiteral(
        "insert into _sysuser(usercode, psword, username) values('Admin', 'HashValue', 'Boss');"
        "insert into _sysmenu(rowid, menuid, treecontrol) values('000001', 'Ab1', '000001');"
        "insert into _systablekey(tablename, keyfields) values('FeeItem', 'rowid');"
        "insert into _sysdict(dictid, dictvalue) values('PayWay', 'x');"
        "insert into _sysquery(username, formid, formtype, queryname) values('Boss', 1, 1, 'MyQuery');"
        "insert into gfield(formid, fieldid) values(1, 'ItemCode');"
        "insert into userformat(formid, formtype, formatname, usercode) values(1, 1, 'Wide', 'Admin');"
        "insert into _sysreport(formid, formtype, reportname) values(1, 1, 'Bill');"
        "insert into _sysParameters(nodename, nodeid) values('Temp2', 0);"));
    const char* hits[] = {
        "select * from _sysuser where usercode='ADMIN' and username='boss'",
        "select * from _sysmenu where menuid='AB1'",
        "select * from _systablekey where tablename='feeitem'",
        "select * from _sysdict where dictid='payway'",
        "select * from _sysquery where username='BOSS' and queryname='myquery'",
        "select * from gfield where fieldid='ITEMCODE'",
        "select * from userformat where usercode='admin' and formatname='WIDE'",
        "select * from _sysreport where reportname='bill'",
        "select * from _sysParameters where nodename='TEMP2'",
    };
    for (const char* sql : hits)
        EXPECT_EQ(rows(db.conn(), QString::fromUtf8(sql)), 1) << sql;
    // The stored password value is compared exactly.
    EXPECT_EQ(rows(db.conn(), QStringLiteral("select * from _sysuser where psword='hashvalue'")), 0);
}

TEST(SchemaRules, DocumentTablesDefaultStatusAndHaveLogs)
{
    TestDb db;
    const QStringList all = tables(db.conn());
    int headers = 0;
    for (const QString& t : all) {
        const auto cols = columnsOf(db.conn(), t);
        // Log tables and tables without docstatus are skipped; every other table must default
        // docstatus to "0".
        if (t.startsWith(QStringLiteral("log_"), Qt::CaseInsensitive) || !cols.contains(QStringLiteral("docstatus")))
            continue;
        EXPECT_EQ(cols.value(QStringLiteral("docstatus")).dflt, QStringLiteral("0")) << qPrintable(t);
        // Only tables that also have doccode are counted as document headers, and only those need
        // a log_ companion.
        if (!cols.contains(QStringLiteral("doccode")))
            continue;
        ++headers;
        const QString log = QStringLiteral("log_") + t;
        // ASSERT, because columnsOf on a missing table yields an empty hash and would report each
        // column separately.
        ASSERT_TRUE(all.contains(log, Qt::CaseInsensitive)) << qPrintable(log);
        const auto logCols = columnsOf(db.conn(), log);
        for (const char* c : {"formid", "formname", "doccode", "docdate", "docstatus", "usercode", "username", "event", "eventtime"})
            EXPECT_TRUE(logCols.contains(QString::fromLatin1(c))) << qPrintable(log) << " " << c;
    }
    // At least two header tables must have been checked.
    EXPECT_GE(headers, 2);

    // A header row inserted without a status reads 0; the creation log row without a time gets one.
    db.run(QStringLiteral("insert into chargedoc_h(doccode) values('SF00000009');"
                          "insert into log_chargedoc_h(formid, doccode, event) values(2001, 'SF00000009', '创建');"));
    EXPECT_EQ(rows(db.conn(), QStringLiteral("select * from chargedoc_h where docstatus=0")), 1);
    // The like pattern accepts only the yyyy-mm-dd hh:mm:ss shape, so the default filled into
    // eventtime must be a full date and time.
    EXPECT_EQ(rows(db.conn(), QStringLiteral("select * from log_chargedoc_h where eventtime like '____-__-__ __:__:__'")), 1);
}

// Updates through the vend* views: the matched row gets prestock = scratch stock 10 and stock =
// 10+5-2 = 13; the account gets prebalance 100 and balance 100+3-1 = 102.
TEST(SchemaRules, BalanceViewsUpdateTheNextPeriod)
{
    TestDb db;
    db.run(QStringLiteral(
        "insert into imatstbalance(periodid, stcode, matcode, indigit, outdigit, stock) values('2006-02', 'S1', 'M1', 5, 2, 0);"
        // Another key, differing only in cv5: not the scratch row's.
        "insert into imatstbalance(periodid, stcode, matcode, cv5, indigit, outdigit, stock)"
        " values('2006-02', 'S1', 'M1', 'b', 1, 0, 1);"
        "insert into tempimatstbalance(periodid, stcode, matcode, stock) values('2006-02', 'S1', 'M1', 10);"
        "update vendimatstbalance set prestock=tempstock, stock=tempstock+indigit-outdigit where periodid = '2006-02';"
        "insert into fsubbalance(periodid, acctcode, debit, credit) values('2006-02', 'A1', 3, 1);"
        "insert into tempfsubbalance(periodid, acctcode, balance) values('2006-02', 'A1', 100);"
        "update vendfsubbalance set prebalance=tempbalance, balance=tempbalance+debit-credit where periodid = '2006-02';"));
    // SQLite sorts a null cv5 before 'b', so the row that matches the scratch row comes first.
    QSqlQuery q = db.conn().rawQuery(QStringLiteral("select prestock, stock from imatstbalance order by cv5"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 13);
    ASSERT_TRUE(q.next());
    // The cv5 = 'b' row has no scratch row to match, so it keeps prestock 0 and its stock of 1.
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1);
    q = db.conn().rawQuery(QStringLiteral("select prebalance, balance from fsubbalance"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 100);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 102);
}
