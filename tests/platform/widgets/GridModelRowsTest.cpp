// The grid's table model through every change of the dataset's rows, as the grid's own
// view follows the cursor both ways.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

using namespace zx;

// The grid's current index moves the dataset, the dataset's cursor moves its current
// index. Qt moves a view's current index off a row that is going *before* the row goes;
// each change of rows must reach the model whole, with the cursor and state already right
// when the done signal arrives.
TEST(ModelRows, AViewFollowingTheCursorSurvivesEveryChangeOfRows)
{
    test::TestDb db;
    // There are four rows, with qty 1 to 4. The counts in the steps table are traced from these.
    db.run(QStringLiteral("create table t (code text, qty integer);"
                          "insert into t values ('a', 1), ('b', 2), ('c', 3), ('d', 4);"));
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select rowid, code, qty from t"));
    ds.open();
    DataGrid grid;
    grid.setDataSet(&ds);
    grid.addColumn(QStringLiteral("code"));
    grid.addColumn(QStringLiteral("qty"));
    QAbstractItemModel* m = grid.model();
    // With Fatal reporting, any model signal that breaks the model's rules stops the test at once.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The view needs a current index before it can be checked against the cursor.
    grid.setCurrentIndex(m->index(0, 0));
    auto qty = [&] { return ds.fieldByName(QStringLiteral("qty")); };
    // With no rows there is no current row to compare, so only the counts are checked.
    auto consistent = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(m->rowCount(), ds.rowCount());
        if (ds.rowCount() > 0) {
            EXPECT_GE(ds.currentRow(), 0);
            EXPECT_LT(ds.currentRow(), ds.rowCount());
            EXPECT_EQ(grid.currentIndex().row(), ds.currentRow());
        }
    };

    // Worked counts: append and post gives 5, and deleting the last and then the first row leaves
    // b, c, d. The filter qty>2 keeps c and d, and setting d to 0 drops it, leaving 1. Filter off
    // shows 3. Discarding pending changes brings a back, giving 4.
    const struct {
        const char* name;
        std::function<void()> step;
        int rows;
    } steps[] = {
        {"append, cancel at the end", [&] { ds.last(); ds.append(); ds.discardEdit(); }, 4},
        {"insert, cancel in the middle", [&] { ds.setRecNo(2); ds.insert(); ds.discardEdit(); }, 4},
        {"insert, cancel at the top", [&] { ds.first(); ds.insert(); ds.deleteRecord(); }, 4},
        {"append, post", [&] { ds.append(); qty()->setAsInteger(9); ds.post(); }, 5},
        {"delete the last row", [&] { ds.last(); ds.deleteRecord(); }, 4},
        {"delete the first row", [&] { ds.first(); ds.deleteRecord(); }, 3},
        {"filter on", [&] { ds.setFilter(QStringLiteral("qty>2")); ds.setFiltered(true); }, 2},
        {"a posted row leaves the filter", [&] { ds.last(); ds.edit(); qty()->setAsInteger(0); ds.post(); }, 1},
        {"filter off", [&] { ds.setFiltered(false); }, 3},
        {"sort", [&] { ds.setSort(QStringLiteral("qty desc")); }, 3},
        {"an edited row moves to its place", [&] { ds.first(); ds.edit(); qty()->setAsInteger(-1); ds.post(); }, 3},
        {"cancel every change", [&] { ds.append(); ds.discardPending(); }, 4},
        {"re-query", [&] { ds.refresh(); }, 4},
        {"disabled controls", [&] {
             // While controls are disabled, several row changes happen. The check after
             // enableControls proves the model catches up with all of them.
             ds.disableControls();
             ds.last();
             ds.append();
             ds.discardEdit();
             ds.first();
             ds.deleteRecord();
             ds.enableControls();
         }, 3},
        {"close and open", [&] { ds.close(); ds.open(); }, 4},
    };
    for (const auto& s : steps) {
        s.step();
        // Queued view updates run before the model is compared with the dataset.
        QCoreApplication::processEvents();
        consistent(s.name);
        EXPECT_EQ(ds.rowCount(), s.rows) << s.name;
    }
}

TEST(ModelRows, MovingOrEditingWhileTheViewsHearOfAChangeIsRefused)
{
    DataSet ds;
    ds.addFieldDef(QStringLiteral("code"), FieldType::String, 10);
    ds.createDataSet();
    for (const char* c : {"a", "b", "c"}) {
        ds.append();
        ds.fieldByName(QStringLiteral("code"))->setAsString(QString::fromLatin1(c));
        ds.post();
    }
    int refused = 0;
    auto tryToMove = [&] {
        // The flag must be set inside both the about-to-be-removed and the removed handlers.
        EXPECT_TRUE(ds.changingView());
        for (const std::function<void()>& f : std::initializer_list<std::function<void()>>{
                 [&] { ds.first(); }, [&] { ds.discardEdit(); }, [&] { ds.append(); }, [&] { ds.edit(); }}) {
            try {
                f();
            } catch (const DbError&) {
                ++refused;
            }
        }
    };
    // What the grid's view hears of a row going, before and after.
    DataGrid grid;
    grid.setDataSet(&ds);
    grid.addColumn(QStringLiteral("code"));
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With ds as the context object, these connections end when ds is destroyed.
    QObject::connect(grid.model(), &QAbstractItemModel::rowsAboutToBeRemoved, &ds, tryToMove);
    QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, &ds, tryToMove);
    ds.last();
    ds.append();
    // Discarding the appended row is one removal heard twice. Each time, all four actions are
    // refused, giving 8.
    ds.discardEdit();
    EXPECT_EQ(refused, 8);
    EXPECT_FALSE(ds.changingView());
    EXPECT_EQ(ds.rowCount(), 3);
    // The cursor is back on the last of the three rows, c.
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ds.first();  // settled again
    EXPECT_EQ(ds.currentRow(), 0);
}
