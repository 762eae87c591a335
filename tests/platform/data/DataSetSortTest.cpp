// The dataset's sort against SQL's: the order set before open is read through SQL, the
// view is the same as a local sort would give (also where SQL collates otherwise), and
// setting the order in force again does no work.
#include "platform/data/DataSet.h"
#include "platform/db/LongStatement.h"
#include "support/TestDb.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zx;

namespace {

struct SortFixture : ::testing::Test {
    test::TestDb db;
    void SetUp() override
    {
        db.run(QStringLiteral(
            "create table t_sort (code text collate nocase, n integer, d date, m money, note text);"
            "insert into t_sort values ('b', 10, '2024-01-10', 2.5, 'x');"
            "insert into t_sort values ('B', 9, '2024-1-5', null, '10');"
            "insert into t_sort values ('a', null, '2024-01-05 08:00:00', -1, '9');"
            "insert into t_sort values (null, 100, null, 10, null);"
            "insert into t_sort values ('A', 9, '2023-12-31', 2.5, '');"));
    }
    QStringList column(DataSet& ds, const QString& name)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, ds.fieldIndex(name));
        return out;
    }
};

} // namespace

TEST_F(SortFixture, OrderSetBeforeOpenMatchesTheLocalSortForEveryType)
{
    struct Case {
        const char* sort;
        QStringList codes;
    };
    const Case cases[] = {
        // texts compare case-sensitively (the column's NOCASE does not change the view), nulls first
        {"code", {"", "A", "B", "a", "b"}},
        {"code desc", {"b", "a", "B", "A", ""}},
        // numbers as numbers; ties keep the table's order
        {"n;code", {"a", "A", "B", "b", ""}},
        // dates as dates, also when written without leading zeros
        {"d", {"", "A", "B", "a", "b"}},
        {"m desc;code", {"", "A", "b", "a", "B"}},
        // texts of digits as texts
        {"note", {"", "A", "B", "a", "b"}},
    };
    for (const Case& c : cases) {
        DataSet before;
        before.setConnection(&db.conn());
        before.setCommandText(QStringLiteral("select * from t_sort"));
        before.setIndexFieldNames(QString::fromUtf8(c.sort));
        before.open();
        EXPECT_EQ(column(before, QStringLiteral("code")), c.codes) << c.sort << " set before open";

        DataSet after;
        after.setConnection(&db.conn());
        after.setCommandText(QStringLiteral("select * from t_sort"));
        after.open();
        after.setIndexFieldNames(QString::fromUtf8(c.sort));
        EXPECT_EQ(column(after, QStringLiteral("code")), c.codes) << c.sort << " set after open";
    }
}

TEST_F(SortFixture, AnOrderOfItsOwnOrAnUnknownNameStillSortsHere)
{
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select code, n from t_sort order by n desc"));
    ds.setIndexFieldNames(QStringLiteral("code"));
    ds.open();
    EXPECT_EQ(column(ds, QStringLiteral("code")), QStringList({"", "A", "B", "a", "b"}));

    DataSet bad;
    bad.setConnection(&db.conn());
    bad.setCommandText(QStringLiteral("select code from t_sort"));
    bad.setIndexFieldNames(QStringLiteral("nosuch"));
    EXPECT_ANY_THROW(bad.open());
    EXPECT_FALSE(bad.isActive());
}

TEST_F(SortFixture, SettingTheOrderInForceAgainDoesNothing)
{
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select * from t_sort"));
    ds.setIndexFieldNames(QStringLiteral("n;code"));
    ds.open();
    ds.setRecNo(3);
    QSignalSpy resets(&ds, &DataSet::reset);
    QSignalSpy moves(&ds, &DataSet::currentChanged);
    ds.setIndexFieldNames(QStringLiteral("N; code"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.indexFieldNames(), QStringLiteral("N; code"));
    ds.setIndexFieldNames(QStringLiteral("n desc;code"));
    EXPECT_EQ(resets.count(), 1);
}

// A sort of a million rows runs seconds in memory, with no statement under way: it asks
// the long-work watcher as a statement does past the threshold, and says that it ended.
// It cannot stop midway, so it is never offered as one that can.
TEST_F(SortFixture, ALongSortShowsTheLongWorkBox)
{
    struct Watch : LongStatementWatcher {
        int asked = 0;
        int ended = 0;
        bool anyCancellable = false;
        bool going(int, bool cancellable) override
        {
            ++asked;
            anyCancellable = anyCancellable || cancellable;
            return true;
        }
        void finished() override { ++ended; }
    } w;
    db.run(QStringLiteral(
        "create table t_many (n integer);"
        "insert into t_many with recursive k(i) as (select 1 union all select i + 1 from k where i < 20000) "
        "select (i * 7919) % 20011 from k;"));
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select n from t_many"));
    ds.open();

    LongStatementWatcher* old = setLongStatementWatcher(&w);
    const int threshold = longStatementAfterMs;
    const auto restore = qScopeGuard([old, threshold] {
        setLongStatementWatcher(old);
        longStatementAfterMs = threshold;
    });
    longStatementAfterMs = 0;  // every sort counts as long here
    ds.setIndexFieldNames(QStringLiteral("n desc"));
    EXPECT_GT(w.asked, 0);
    EXPECT_FALSE(w.anyCancellable);
    EXPECT_EQ(w.ended, 1) << "told once that it ended";
    ASSERT_EQ(ds.rowCount(), 20000);
    for (int r = 1; r < ds.rowCount(); ++r)
        ASSERT_GT(ds.text(r - 1, 0).toInt(), ds.text(r, 0).toInt()) << "row " << r;
}
