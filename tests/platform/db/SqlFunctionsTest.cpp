/*
 * Checks that len, now() and getdate() exist as SQLite functions on the connection itself, not
 * only through the dialect adapter. It does so by reading them through a view created with
 * rawExec, and then from a second connection opened by name on the same file.
 */
#include "platform/db/Connection.h"
#include "support/TestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zx;

// A view body reaches SQLite without the dialect adapter, so the functions must be there.
TEST(SqlFunctions, RegisteredOnEveryConnection)
{
    test::TestDb db;
    Connection& c = db.conn();
    c.rawExec(QStringLiteral("create table t (k integer, name text)"));
    c.rawExec(QStringLiteral("insert into t values (1,'名称ab'),(2,null),(3,'')"));
    c.rawExec(QStringLiteral("create view v as select k, len(name) as n, now() as t1, getdate() as t2 from t"));

    QSqlQuery q = c.rawQuery(QStringLiteral("select n, t1, t2 from v order by k"));
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // len counts characters, not bytes: '名称ab' gives 4. A null name gives null, and '' gives 0.
    const QVariant lengths[] = {4, QVariant(), 0};
    for (const QVariant& n : lengths) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).isNull(), n.isNull());
        EXPECT_EQ(q.value(0).toInt(), n.toInt());
        EXPECT_TRUE(stamp.match(q.value(1).toString()).hasMatch()) << q.value(1).toString().toStdString();
        EXPECT_EQ(q.value(2).toString().left(10), q.value(1).toString().left(10));
    }

    // A second connection on the same file reads the view too.
    Connection* other = Connection::open(QStringLiteral("second"), db.path());
    EXPECT_EQ(other->rawQuery(QStringLiteral("select n from v where k=1")).next(), true);
    EXPECT_EQ(other->scalar(QStringLiteral("select len('abc')")).toInt(), 3);
    // The second connection is closed by the name it was opened under.
    Connection::close(QStringLiteral("second"));
}
