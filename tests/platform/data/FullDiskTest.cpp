// A save that meets a full disk. SQLite may then roll the whole transaction back by itself;
// the save must stop there: no row of it is left, the changes stay pending, the user reads
// that the disk is full, and once there is room the same save writes every row once.
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zx;

namespace {

constexpr int kRows = 2000;

struct FullDisk : ::testing::Test {
    test::TestDb db;
    DataSet lines;

    void SetUp() override
    {
        db.run(QStringLiteral("create table lines (doccode text, seq integer, memo text, primary key (doccode, seq));"
                              "create table other (a text);"));
        lines.setConnection(&db.conn());
        lines.setCommandText(QStringLiteral("select * from lines where 1=2"));
        lines.open();
        lines.setKeyFields({QStringLiteral("doccode"), QStringLiteral("seq")});
        const QString memo(1024, QChar(0x5907)); // 2 KB of UTF-8 per line
        for (int i = 1; i <= kRows; ++i) {
            lines.append();
            lines.fieldByName(QStringLiteral("doccode"))->setAsString(QStringLiteral("SF0001"));
            lines.fieldByName(QStringLiteral("seq"))->setAsInteger(i);
            lines.fieldByName(QStringLiteral("memo"))->setAsString(memo);
            lines.post();
        }
    }

    // Room for a few dozen lines more than the file holds now, as a nearly full disk.
    void fillDisk() { setPages(db.conn().scalar(QStringLiteral("PRAGMA page_count")).toInt() + 24); }
    void makeRoom() { setPages(1073741823); }
    void setPages(int pages) { db.conn().rawExec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages)); }
    int stored() { return db.conn().scalar(QStringLiteral("select count(*) from lines")).toInt(); }
};

} // namespace

// Both ways a save applies: in a transaction of its own, and inside the caller's (a list
// window's or a document's save, with the changes merged only after its commit).
TEST_F(FullDisk, ASaveStopsWhereSqliteEndedItsTransactionLeavingNoRowAndItsChanges)
{
    for (const bool callers : {false, true}) {
        SCOPED_TRACE(callers ? "in the caller's transaction" : "in its own transaction");
        Connection& c = db.conn();
        fillDisk();
        try {
            if (callers) {
                c.begin();
                lines.applyUpdates(-1, DataSet::Merge::Later);
                c.commit();
            } else {
                lines.applyUpdates(-1);
            }
            ADD_FAILURE() << "a save on a full disk reported success";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("磁盘已满，保存失败"));
            EXPECT_EQ(e.code(), 13 /* SQLITE_FULL */);
        }
        c.rollback();
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(stored(), 0) << "rows of the failed save were left behind";
        EXPECT_EQ(lines.changeCount(), kRows) << "the changes stay to be saved again";
        EXPECT_TRUE(lines.lastErrors().empty());
        // The connection serves the next command as usual.
        c.exec(QStringLiteral("insert into other values ('next')"));
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from other")).toInt(), 1);
        c.exec(QStringLiteral("delete from other"));
        makeRoom();
    }
    EXPECT_EQ(lines.applyUpdates(-1), 0);
    EXPECT_EQ(stored(), kRows);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(distinct seq) from lines")).toInt(), kRows);
    EXPECT_EQ(lines.changeCount(), 0);
}

// However a command goes on after SQLite ended its transaction (a caller that catches the
// error and writes on, a statement run on the handle itself), nothing more is written
// until it rolls back.
TEST_F(FullDisk, NothingIsWrittenOutsideTheTransactionSqliteEnded)
{
    Connection& c = db.conn();
    const QVariant counter = c.scalar(QStringLiteral("select nodeid from _sysParameters where nodename='rowid'"));
    fillDisk();
    c.begin();
    EXPECT_THROW(lines.applyUpdates(-1, DataSet::Merge::Later), DbError);
    EXPECT_TRUE(c.transactionEnded());
    const char* writes[] = {
        "insert into other values ('after')",
        "exec GetXXXX",
    };
    for (const char* sql : writes) {
        try {
            c.exec(QString::fromUtf8(sql));
            ADD_FAILURE() << "ran after the end: " << sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("磁盘已满，保存失败")) << sql;
        }
    }
    EXPECT_THROW(c.commit(), DbError);
    // A statement past the connection: SQLite would commit it at once; it is undone.
    EXPECT_NE(sqlite3_exec(c.handle(), "insert into other values ('raw')", nullptr, nullptr, nullptr), SQLITE_OK);
    // Undoing it does not change what the save is told.
    try {
        c.commit();
        ADD_FAILURE() << "committed after the end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("磁盘已满，保存失败"));
    }
    c.rollback();
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from other")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("select nodeid from _sysParameters where nodename='rowid'")), counter)
        << "no id was issued outside the transaction";
    EXPECT_EQ(stored(), 0);
}
