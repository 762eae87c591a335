// A blank row made by Down past the last row or by Insert, with nothing typed in it: however
// the clerk leaves it, it is never stored, and never a second blank row beside it.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zx;

namespace {

struct Way {
    const char* name;
    std::vector<Qt::Key> keys;                  // on the grid, from the last of three rows
    std::function<void(DataGrid&)> leave;       // how the clerk leaves the blank row
};

std::unique_ptr<DataSet> threeLines()
{
    auto ds = std::make_unique<DataSet>();
    ds->addFieldDef("itemcode", FieldType::String, 10);
    ds->addFieldDef("amount", FieldType::Double);
    ds->createDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds->append();
        ds->fieldByName("itemcode")->setAsString(QStringLiteral("F0%1").arg(i));
        ds->fieldByName("amount")->setAsFloat(10.0 * i);
        ds->post();
    }
    return ds;
}

} // namespace

TEST(BlankRow, ABlankRowMadeByDownOrInsertIsNeverStored)
{
    const auto save = [](DataGrid& g) { EXPECT_TRUE(g.dropBlankRow()); };
    const auto up = [](DataGrid& g) { QTest::keyClick(&g, Qt::Key_Up); };
    const auto firstRow = [](DataGrid& g) { g.setCurrentIndex(g.model()->index(0, 0)); };
    const std::vector<Way> ways = {
        {"Down, Insert, save", {Qt::Key_Down, Qt::Key_Insert}, save},
        {"Down, Insert, Up", {Qt::Key_Down, Qt::Key_Insert}, up},
        {"Down, Insert, Down, save", {Qt::Key_Down, Qt::Key_Insert, Qt::Key_Down}, save},
        {"Down, Down, Insert, first row", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Insert}, firstRow},
        {"Insert, save", {Qt::Key_Insert}, save},
        {"Insert, Insert, save", {Qt::Key_Insert, Qt::Key_Insert}, save},
        {"Insert, Up", {Qt::Key_Insert}, up},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ScriptedMessages messages;
        auto ds = threeLines();
        DataGrid grid;
        grid.resize(400, 200);
        grid.setDataSet(ds.get());
        grid.addColumn("itemcode");
        grid.addColumn("amount");
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(grid.model()->index(2, 0));
        for (Qt::Key k : w.keys)
            QTest::keyClick(&grid, k);
        EXPECT_LE(ds->rowCount(), 4) << "one blank row at most";
        w.leave(grid);
        ds->checkBrowseMode();
        EXPECT_EQ(ds->rowCount(), 3);
        EXPECT_EQ(ds->changeCount(), 3) << "only the three lines are pending";
        for (int r = 0; r < ds->rowCount(); ++r)
            EXPECT_FALSE(ds->text(r, 0).isEmpty()) << "row " << r;
        EXPECT_EQ(messages.texts(), QStringList());
    }
}

// A line typed into a new row, then Down and Insert: the typed line is kept, the blank one
// after it is not (the dataset goes from one new row to the next).
TEST(BlankRow, AfterATypedNewLineDownAndInsertStoreOnlyTheTypedLine)
{
    ScriptedMessages messages;
    auto ds = threeLines();
    DataGrid grid;
    grid.resize(400, 200);
    grid.setDataSet(ds.get());
    grid.addColumn("itemcode");
    grid.addColumn("amount");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentIndex(grid.model()->index(2, 0));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(3, 0), QStringLiteral("F04")));
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_LE(ds->rowCount(), 5) << "one blank row at most";
    EXPECT_TRUE(grid.dropBlankRow());
    ds->checkBrowseMode();
    EXPECT_EQ(ds->rowCount(), 4);
    EXPECT_EQ(ds->changeCount(), 4);
    for (int r = 0; r < ds->rowCount(); ++r)
        EXPECT_FALSE(ds->text(r, 0).isEmpty()) << "row " << r;
    EXPECT_EQ(messages.texts(), QStringList());
}
