// The demo's views, posting steps and reports find their rows of the large tables through
// an index, also in a database built before those indexes were there.
#include "platform/db/Connection.h"
#include "platform/db/SchemaLoader.h"
#include "support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using zx::test::demoScripts;
using zx::test::TestDb;

namespace {

// The plan of `sql` as sqlite3 prints it, one step per line.
QString plan(zx::Connection& c, const QString& sql)
{
    QStringList steps;
    QSqlQuery q = c.rawQuery(QStringLiteral("explain query plan ") + sql);
    while (q.next())
        steps << q.value(3).toString();
    return steps.join('\n');
}

QString posting(zx::Connection& c, const QString& group, int sortId)
{
    QString sql = c.scalar(QStringLiteral("select updatesql from _systransgroupdetail where transgroupcode=? and sortid=?"),
                           {group, sortId})
                      .toString();
    sql.replace(QStringLiteral("'&doccode&'"), QStringLiteral("&doccode&"));
    sql.replace(QStringLiteral("&doccode&"), QStringLiteral("'SF00000001'"));
    sql.replace(QStringLiteral("&cltcode&"), QStringLiteral("'K0001'"));
    sql.replace(QStringLiteral("#&docdate&#"), QStringLiteral("'2026-01-05'"));
    return sql;
}

QString feeday(zx::Connection& c)
{
    QString sql = c.scalar(QStringLiteral("select body from _sysprocedure where name='feeday'")).toString();
    sql.replace(QStringLiteral("@begindate"), QStringLiteral("'2026-01-05'"));
    sql.replace(QStringLiteral("@enddate"), QStringLiteral("''"));
    return sql;
}

struct Case {
    const char* what;
    std::function<QString(zx::Connection&)> sql;
    const char* searched;  // the step that must read by an index
};

const Case kCases[] = {
    {"欠费查询: a customer's charges", [](zx::Connection&) { return QStringLiteral("select * from varrears"); },
     "INDEX chargedoc_h_clt (cltcode=?"},
    {"欠费查询: the lines of the customer's fee item",
     [](zx::Connection&) { return QStringLiteral("select * from varrears"); }, "INDEX chargedoc_d_item (doccode=?"},
    {"charge posting: the customer's arrears", [](zx::Connection& c) { return posting(c, "SF", 3); },
     "INDEX chargedoc_h_clt (cltcode=?"},
    {"收费日报: the documents of a day", feeday, "INDEX chargedoc_h_day (<expr>"},
    {"meter posting: a document's usage rows", [](zx::Connection& c) { return posting(c, "51", 1); },
     "INDEX meterusage_doc (doccode=?"},
    {"meter posting: dating the usage rows", [](zx::Connection& c) { return posting(c, "51", 3); },
     "INDEX meterusage_doc (doccode=?"},
};

void expectIndexed(zx::Connection& c)
{
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        const QString p = plan(c, k.sql(c));
        EXPECT_TRUE(p.contains(QString::fromUtf8(k.searched))) << p.toStdString();
    }
}

} // namespace

TEST(Indexes, TheDemosViewsPostingsAndReportsReadByAnIndex)
{
    TestDb db(demoScripts());
    expectIndexed(db.conn());
}

// A database built before: the indexes go. The program's start adds them back, and a
// second start adds nothing.
TEST(Indexes, ADatabaseBuiltBeforeGetsThemOnce)
{
    TestDb db(demoScripts(), QStringLiteral("indexes_before"));
    db.run(QStringLiteral("drop index chargedoc_h_clt; drop index chargedoc_h_day; drop index meterusage_doc;"));
    EXPECT_EQ(zx::addMissingIndexes(db.path()), 3);
    EXPECT_EQ(zx::addMissingIndexes(db.path()), 0);
    // A connection opened afterwards, as the program's is (one open before plans its
    // EXPLAIN on the schema it read).
    zx::Connection* after = zx::Connection::open(QStringLiteral("indexes_after"), db.path());
    expectIndexed(*after);
    zx::Connection::close(QStringLiteral("indexes_after"));
}

// One whose statistics were gathered gets those of the new index too, so that the planner
// weighs it as it weighs the others.
TEST(Indexes, ANewIndexGetsItsStatisticsWhereTheOthersHaveThem)
{
    TestDb db(demoScripts(), QStringLiteral("indexes_analysed"));
    db.run(QStringLiteral("drop index chargedoc_h_clt; analyze;"));
    EXPECT_EQ(zx::addMissingIndexes(db.path()), 1);
    EXPECT_EQ(db.stored(QStringLiteral("select count(*) from sqlite_stat1 where idx = 'chargedoc_h_clt'")),
              QStringList{"1"});
}

// A database without one of the tables (a smaller fixture's) gets the others, and no error.
TEST(Indexes, ATableTheDatabaseLacksIsPassedOver)
{
    TestDb db({}, QStringLiteral("indexes_fixture"));
    db.run(QStringLiteral("drop index chargedoc_h_clt; drop index chargedoc_h_day; drop table meterusage;"));
    EXPECT_EQ(zx::addMissingIndexes(db.path()), 2);
}

// The data scripts after the schema find the indexes there already: a charge document
// updated there recounts its customer's arrears by the index, not by reading every
// document for each one (a large data script then never ended).
TEST(Indexes, TheScriptsAfterTheSchemaWriteWithTheIndexesThere)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("data.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE seen AS SELECT name FROM sqlite_master WHERE type = 'index'"
            " AND name IN ('chargedoc_h_clt', 'chargedoc_h_day', 'meterusage_doc') ORDER BY name;");
    f.close();
    const QString path = dir.filePath(QStringLiteral("built.db"));
    zx::buildDatabase(path, zx::test::buildScripts({}) << script);
    zx::Connection* c = zx::Connection::open(QStringLiteral("indexes_seen"), path);
    QStringList seen;
    QSqlQuery q = c->rawQuery(QStringLiteral("select name from seen"));
    while (q.next())
        seen << q.value(0).toString();
    zx::Connection::close(QStringLiteral("indexes_seen"));
    EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(), "chargedoc_h_clt,chargedoc_h_day,meterusage_doc");
}
