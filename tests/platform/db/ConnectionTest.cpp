#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace zx;

TEST(Connection, MissingFileIsAnErrorNamingThePath)
{
    const QString path = QStringLiteral("/nonexistent/dir/data2000.db");
    try {
        Connection::open(QStringLiteral("missing"), path);
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(path));
    }
    EXPECT_EQ(Connection::byName(QStringLiteral("missing")), nullptr);
}

TEST(Connection, RollbackUndoesOwnTransactionAndJoinsCallers)
{
    test::TestDb db;
    Connection& c = db.conn();
    c.rawExec(QStringLiteral("create table t (a text)"));
    {
        Transaction tx(c);
        c.rawExec(QStringLiteral("insert into t values ('x')"));
    } // not committed: rolled back
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);

    c.begin();
    {
        Transaction inner(c);
        c.rawExec(QStringLiteral("insert into t values ('y')"));
        inner.commit();
    }
    EXPECT_TRUE(c.inTransaction());
    c.rollback(); // the caller's rollback takes the inner work with it
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
}

TEST(SqlText, QuotingAndBareNumbers)
{
    EXPECT_EQ(sql::quoted(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(sql::quoted(QString()), QStringLiteral("''"));
    EXPECT_EQ(sql::number(QStringLiteral(" 12.5 ")), QStringLiteral("12.5"));
    EXPECT_THROW(sql::number(QStringLiteral("1 or 1=1")), DbError);
    // Exponents, as the float formatter writes values below 1E-5 and from 1E15 on.
    for (const char* n : {"1E-6", "-2.5e+20", "1.5E15", "3e0"})
        EXPECT_EQ(sql::number(QString::fromLatin1(n)), QString::fromLatin1(n)) << n;
    for (const char* bad : {"1E", "E5", "1E-6x", "1e2e3", "1E 5"})
        EXPECT_THROW(sql::number(QString::fromLatin1(bad)), DbError) << bad;
    EXPECT_THROW(sql::identifier(QStringLiteral("t; drop table x")), DbError);
    EXPECT_EQ(sql::identifier(QStringLiteral("202401")), QStringLiteral("202401"));
}
