// The grid's work on many rows at once: several selected rows deleted by Ctrl+Del after
// one question, and a paste that overwrites rows from the middle and appends the rest,
// with the footer's sum following.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using zx::DataGrid;
using zx::DataSet;
using zx::FieldType;

struct GridRows : ::testing::Test {
    zx::ScriptedMessages messages;
    DataSet ds;
    DataGrid grid;

    void SetUp() override
    {
        ds.addFieldDef("code", FieldType::String, 10);
        ds.addFieldDef("amount", FieldType::Double);
        ds.createDataSet();
        // The amounts are 1.25 × i, so their sum is 1.25 × 21 = 26.25, the footer's starting
        // value.
        for (int i = 1; i <= 6; ++i) {
            ds.append();
            ds.fieldByName("code")->setAsString(QStringLiteral("F%1").arg(i));
            ds.fieldByName("amount")->setAsFloat(i * 1.25);
            ds.post();
        }
        // Merging the log means the setup rows are not counted as changes, so changeCount later
        // counts only what the test does.
        ds.mergeChangeLog();
        ds.first();
        grid.resize(480, 300);
        grid.setDataSet(&ds);
        grid.addColumn("code");
        // The footer sums column 1 and shows it with two decimals.
        grid.addColumn("amount")->setFooterSum(true, "0.00");
        grid.setMultiSelect(true);  // as the list templates have it
        // As the list templates ask before the grid's own delete.
        grid.confirmDelete = [this] { return zx::askYesNo(QStringLiteral("删除记录吗?"), QStringLiteral("确认"), &grid); };
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    void click(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        // Clicks land on the centre of the cell's rectangle in the viewport, as a user's would.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods,
                          grid.visualRect(grid.model()->index(row, col)).center());
    }
    QString codes() const
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, 0);
        return out.join(' ');
    }
    // This sums the dataset directly, apart from the footer, so the two can be compared.
    double counted() const
    {
        double total = 0;
        for (int r = 0; r < ds.rowCount(); ++r)
            total += ds.value(r, 1).toDouble();
        return total;
    }
};

} // namespace

TEST_F(GridRows, CtrlDeleteDeletesEverySelectedRowAfterOneQuestion)
{
    EXPECT_DOUBLE_EQ(grid.footerValue(1), 26.25);
    // A plain click followed by two ctrl+clicks selects rows 1, 3 and 4 (F2, F4, F5).
    click(1, 0);
    click(3, 0, Qt::ControlModifier);
    click(4, 0, Qt::ControlModifier);
    messages.answer(false);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(codes(), "F1 F2 F3 F4 F5 F6") << "no keeps every row";

    messages.answer(true);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(codes(), "F1 F3 F6");
    EXPECT_EQ(messages.texts(zx::MessageKind::Question), QStringList({"删除记录吗?", "删除记录吗?"}));
    // There is one change for each of the three deleted rows.
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());

    // One row selected: the current row alone, as before.
    click(1, 0);
    // Clicking row 1 (now F3) alone leaves a single selected row, so only F3 goes.
    messages.answer(true);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(codes(), "F1 F6");
    EXPECT_EQ(messages.texts(zx::MessageKind::Question).size(), 3);
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());
}

TEST_F(GridRows, APasteInTheMiddleOverwritesDownwardAndAppendsTheRest)
{
    // Row 3 is F4. Eight pasted lines overwrite F4, F5 and F6, and the remaining five are
    // appended.
    click(3, 0);
    QString text;
    for (int i = 1; i <= 8; ++i)
        text += QStringLiteral("P%1\t%2\n").arg(i).arg(i * 0.1);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    // The last pasted row may still be unposted, so it is posted before counting.
    ds.checkBrowseMode();
    EXPECT_EQ(codes(), "F1 F2 F3 P1 P2 P3 P4 P5 P6 P7 P8");
    EXPECT_EQ(ds.changeCount(), 8);  // three rows edited, five added
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());
    EXPECT_EQ(grid.footerText(1), QStringLiteral("%1").arg(counted(), 0, 'f', 2));

    // Undone, the footer is the sum it was.
    ds.discardPending();
    EXPECT_EQ(codes(), "F1 F2 F3 F4 F5 F6");
    EXPECT_DOUBLE_EQ(grid.footerValue(1), 26.25);
    // The paste asks nothing and reports nothing.
    EXPECT_EQ(messages.texts(), QStringList());
}

// As a list window has it: the keys of the new rows of a paste drawn at once before the
// first is made, each new row taking the next in its own defaults.
TEST(GridPaste, ManyLinesPastTheEndBecomeRowsInOnePassWithTheirKeysDrawnOnce)
{
    zx::ScriptedMessages messages;
    DataSet ds;
    ds.addFieldDef("rowid", FieldType::String, 10);
    ds.addFieldDef("code", FieldType::String, 10);
    ds.createDataSet();
    for (int i = 1; i <= 4; ++i) {
        ds.append();
        ds.fieldByName("rowid")->setAsString(QStringLiteral("R%1").arg(i));
        ds.fieldByName("code")->setAsString(QStringLiteral("F%1").arg(i));
        ds.post();
    }
    ds.mergeChangeLog();
    QStringList block;
    QList<int> asked;
    bool released = false;
    // A new row takes the next key drawn by addingRows. Without one it gets "one by one", which
    // would break the expected keys.
    ds.on(zx::DataSetEvent::AfterInsert, [&](DataSet& d) {
        d.fieldByName("rowid")->setAsString(block.isEmpty() ? QStringLiteral("one by one") : block.takeFirst());
    });
    DataGrid grid;
    grid.resize(480, 300);
    grid.setDataSet(&ds);
    grid.addColumn("code");
    // The grid gives the number of new rows. The returned pointer's deleter marks the release.
    // shared_ptr runs a custom deleter even for a null pointer.
    grid.addingRows = [&](int count) -> std::shared_ptr<void> {
        asked << count;
        for (int i = 1; i <= count; ++i)
            block << QStringLiteral("K%1").arg(i);
        return std::shared_ptr<void>(nullptr, [&](void*) { released = true; });
    };
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    int inserted = 0;
    int resets = 0;
    // The new rows reach the views through one reset, not through rowsInserted.
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(grid.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // recNo 3 is row 2 (R3). Lines P1 and P2 overwrite R3 and R4, and P3 to P5 need three new
    // rows.
    ds.setRecNo(3);
    grid.paste(QStringLiteral("P1\nP2\nP3\nP4\nP5\n"));
    ds.checkBrowseMode();

    QStringList rows;
    for (int r = 0; r < ds.rowCount(); ++r)
        rows << ds.text(r, 0) + QLatin1Char(':') + ds.text(r, 1);
    EXPECT_EQ(rows, QStringList({"R1:F1", "R2:F2", "R3:P1", "R4:P2", "K1:P3", "K2:P4", "K3:P5"}));
    EXPECT_EQ(asked, QList<int>({3})) << "the keys of the three new rows asked for once";
    EXPECT_TRUE(released) << "and let go once they are in";
    EXPECT_EQ(inserted, 0) << "the views hear of the new rows once";
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(grid.model()->rowCount(), 7);
    // The cursor ends on the last pasted row.
    EXPECT_EQ(ds.currentRow(), 6);
    EXPECT_EQ(ds.changeCount(), 5);  // two rows edited, three added
    // After the reset, each row's bookmark must lead back to that same row.
    for (int r = 0; r < ds.rowCount(); ++r)
        EXPECT_EQ(ds.rowOfBookmark(ds.bookmarkAt(r)), r);
    EXPECT_EQ(messages.texts(), QStringList());
}
