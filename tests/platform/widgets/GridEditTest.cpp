// The grid's own edit actions and find dialog, as a user reaches them with the keys.
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridFind.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using zx::DataGrid;
using zx::DataSet;
using zx::FieldType;

struct GridEdit : ::testing::Test {
    zx::ScriptedMessages messages;
    DataSet ds;
    DataGrid grid;

    void SetUp() override
    {
        ds.addFieldDef("code", FieldType::String, 10);
        ds.addFieldDef("name", FieldType::String, 20);
        ds.addFieldDef("amount", FieldType::Double);
        ds.createDataSet();
        for (const auto& [code, name, amount] :
             {std::tuple{"F01", "物业费", "1.5"}, {"F02", "水费", "2"}, {"f03", "电费", "3"}, {"F04", "停车费", "4"}}) {
            ds.append();
            ds.fieldByName("code")->setAsString(code);
            ds.fieldByName("name")->setAsString(name);
            ds.fieldByName("amount")->setAsString(amount);
            ds.post();
        }
        ds.mergeChangeLog();
        ds.first();
        grid.resize(480, 240);
        grid.setDataSet(&ds);
        for (const char* f : {"code", "name", "amount"})
            grid.addColumn(f);
        grid.setMultiSelect(true); // as the list templates have it
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    void click(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods,
                          grid.visualRect(grid.model()->index(row, col)).center());
    }
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&grid, Qt::Key(k), mods); }
    QString at(int row, const char* field) const { return ds.text(row, ds.fieldIndex(field)); }
    static QString clipboard() { return QApplication::clipboard()->text(); }
};

TEST_F(GridEdit, CopyTakesTheCurrentCellOrTheSelectedRows)
{
    click(1, 1);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "水费");

    // Rows chosen out of order are copied top to bottom, visible columns only.
    grid.column(2)->setVisible(false);
    click(3, 0, Qt::ControlModifier);
    click(0, 0, Qt::ControlModifier);
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "F01\t物业费\nF02\t水费\nF04\t停车费");

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedBookmarks().size(), 4);
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(GridEdit, PasteFillsCellsRightAndDownAndAppendsRowsWhereAllowed)
{
    click(3, 1);
    QApplication::clipboard()->setText("甲\t5\n乙\t6\r\n");
    key(Qt::Key_V, Qt::ControlModifier);
    ds.checkBrowseMode();
    ASSERT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(at(3, "name") + "|" + at(3, "amount"), "甲|5");
    EXPECT_EQ(at(4, "name") + "|" + at(4, "amount") + "|" + at(4, "code"), "乙|6|");

    // A read-only column keeps its value; without append no row is added.
    grid.column(1)->setReadOnly(true);
    grid.setAllowedOperations(DataGrid::OpUpdate);
    click(4, 0);
    QApplication::clipboard()->setText("F05\t丙\t7\nF06");
    key(Qt::Key_Insert, Qt::ShiftModifier);
    ds.checkBrowseMode();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(at(4, "code") + "|" + at(4, "name") + "|" + at(4, "amount"), "F05|乙|7");

    // A grid that may not change anything takes nothing.
    grid.setAllowedOperations({});
    click(0, 1);
    QApplication::clipboard()->setText("改");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(at(0, "name"), "物业费");
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(GridEdit, DeleteClearsTheCellOrDeletesTheSelectedRowsAfterAsking)
{
    click(0, 1);
    key(Qt::Key_Delete);
    EXPECT_EQ(ds.state(), zx::DataSetState::Edit);
    EXPECT_TRUE(at(0, "name").isEmpty());
    ds.discardEdit();

    // Cut: the cell's text to the clipboard, the cell cleared.
    click(1, 0);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "F02");
    EXPECT_TRUE(at(1, "code").isEmpty());
    ds.discardEdit();

    click(1, 0);
    click(2, 0, Qt::ControlModifier);
    messages.answer(false);
    key(Qt::Key_Delete);
    EXPECT_EQ(ds.recordCount(), 4) << "No keeps the rows";
    messages.answer(true);
    key(Qt::Key_Delete);
    EXPECT_EQ(messages.texts(zx::MessageKind::Question),
              QStringList({"删除选定的2条记录吗?", "删除选定的2条记录吗?"}));
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(at(0, "code") + at(1, "code"), "F01F04");

    // Without the right to delete, several rows stay and nothing is asked.
    grid.setAllowedOperations(DataGrid::OpUpdate);
    click(0, 0);
    click(1, 0, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(messages.texts(zx::MessageKind::Question).size(), 2);
}

TEST_F(GridEdit, FindDialogMovesToTheNextCellThatShowsTheText)
{
    click(0, 0);
    key(Qt::Key_F, Qt::ControlModifier);
    auto* find = grid.findChild<zx::GridFindDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());

    const auto position = [this] { return QString("%1,%2").arg(ds.currentRow()).arg(grid.selectedIndex()); };
    struct Step {
        const char* text;
        int scope;  // 0 the current column, 1 every visible column
        int match;  // 0 any part, 1 the whole cell, 2 the cell's start
        bool caseSensitive;
        bool up;
        const char* after;
    } steps[] = {
        {"费", 1, 0, false, false, "0,1"},  // the next cell after F01: 物业费
        {"费", 1, 0, false, false, "1,1"},
        {"水费", 1, 1, false, false, "1,1"}, // round the whole list back to itself
        {"f0", 0, 2, false, false, "1,1"},   // the current column is 名称: no code there
        {"F", 1, 2, true, false, "3,0"},     // f03 does not start with F when case counts
        {"F", 1, 2, false, true, "2,0"},     // upwards, any case
        {"3", 1, 1, false, false, "2,2"},
    };
    for (const Step& s : steps) {
        find->ED_text->setText(QString::fromUtf8(s.text));
        find->CB_scope->setCurrentIndex(s.scope);
        find->CB_match->setCurrentIndex(s.match);
        find->CK_case->setChecked(s.caseSensitive);
        find->CK_up->setChecked(s.up);
        find->BT_next->click();
        EXPECT_EQ(position(), s.after) << s.text;
    }
    EXPECT_EQ(messages.texts(), QStringList({"找不到“f0”"}));
    messages.clear();
    find->BT_close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid.findChild<zx::GridFindDialog*>(), nullptr);
}

} // namespace
