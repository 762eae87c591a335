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
        for (int i = 1; i <= 6; ++i) {
            ds.append();
            ds.fieldByName("code")->setAsString(QStringLiteral("F%1").arg(i));
            ds.fieldByName("amount")->setAsFloat(i * 1.25);
            ds.post();
        }
        ds.mergeChangeLog();
        ds.first();
        grid.resize(480, 300);
        grid.setDataSet(&ds);
        grid.addColumn("code");
        grid.addColumn("amount")->setFooterSum(true, "0.00");
        grid.setMultiSelect(true);  // as the list templates have it
        // As the list templates ask before the grid's own delete.
        grid.confirmDelete = [this] { return zx::askYesNo(QStringLiteral("删除记录吗?"), QStringLiteral("确认"), &grid); };
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    void click(int row, int col, Qt::KeyboardModifiers mods = {})
    {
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
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());

    // One row selected: the current row alone, as before.
    click(1, 0);
    messages.answer(true);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(codes(), "F1 F6");
    EXPECT_EQ(messages.texts(zx::MessageKind::Question).size(), 3);
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());
}

TEST_F(GridRows, APasteInTheMiddleOverwritesDownwardAndAppendsTheRest)
{
    click(3, 0);
    QString text;
    for (int i = 1; i <= 8; ++i)
        text += QStringLiteral("P%1\t%2\n").arg(i).arg(i * 0.1);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    ds.checkBrowseMode();
    EXPECT_EQ(codes(), "F1 F2 F3 P1 P2 P3 P4 P5 P6 P7 P8");
    EXPECT_EQ(ds.changeCount(), 8);  // three rows edited, five added
    EXPECT_DOUBLE_EQ(grid.footerValue(1), counted());
    EXPECT_EQ(grid.footerText(1), QStringLiteral("%1").arg(counted(), 0, 'f', 2));

    // Undone, the footer is the sum it was.
    ds.cancelUpdates();
    EXPECT_EQ(codes(), "F1 F2 F3 F4 F5 F6");
    EXPECT_DOUBLE_EQ(grid.footerValue(1), 26.25);
    EXPECT_EQ(messages.texts(), QStringList());
}
