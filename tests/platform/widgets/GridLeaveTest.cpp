// Out of a grid by the keyboard: Tab past the last cell (where the grid is set so) and
// ctrl+Tab from anywhere give the focus to the next control (shift: the one before),
// leaving the row as a move to another row leaves it: posted with its checks, or dropped
// when it is a blank row the cursor appended; a row or a text refused keeps the focus in
// the grid.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

using zx::DataGrid;
using zx::DataSet;
using zx::DataSetState;

// Members are destroyed in reverse order. The window and its grid go before ds, and ds goes before
// messages, so the grid never outlives the dataset it shows.
struct Window {
    zx::ScriptedMessages messages;
    DataSet ds;
    QWidget window;
    // The three children are made in this order, and Qt's default Tab order follows the order
    // widgets are constructed: before, grid, after. So leaving forward lands on after, and leaving
    // backward lands on before.
    QLineEdit* before = new QLineEdit(&window);
    DataGrid* grid = new DataGrid(&window);
    QLineEdit* after = new QLineEdit(&window);

    explicit Window(bool tabLeavesAtEnd)
    {
        ds.addFieldDef("item", zx::FieldType::String, 10);
        ds.addFieldDef("qty", zx::FieldType::Double);
        ds.createDataSet();
        for (const char* item : {"F01", "F02"}) {
            ds.append();
            ds.fieldByName("item")->setAsString(item);
            ds.fieldByName("qty")->setAsFloat(1);
            ds.post();
        }
        // The row's own check, as a document's or a list's handlers make it.
        ds.on(zx::DataSetEvent::BeforePost, [](DataSet& d) {
            if (d.fieldByName("item")->asString() == "BAD")
                throw zx::FieldError("收费项目不对");
        });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setDataSet(&ds);
        grid->addColumn("item")->setTitle("收费项目");
        grid->addColumn("qty")->setTitle("数量");
        // Append must be allowed so that Down past the last row, or Tab past its last cell when
        // Tab does not leave, can add a blank third row.
        grid->setAllowedOperations(DataGrid::OpAppend | DataGrid::OpInsert | DataGrid::OpUpdate | DataGrid::OpDelete);
        grid->setTabLeavesAtEnd(tabLeavesAtEnd);
        window.show();
    }
    QWidget* focused() { return window.focusWidget(); }
    // An open cell editor is a child of the grid, so focus on it still counts as in the grid.
    bool inGrid() { return focused() == grid || grid->isAncestorOf(focused()); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        // The key goes to the open editor while focus is in the grid, and otherwise to the grid.
        // processEvents then runs whatever the key queued before the case is checked.
        QTest::keyClick(inGrid() ? focused() : grid, k, mods);
        QCoreApplication::processEvents();
    }
    void at(int row, int col)
    {
        // recNo is 1-based, so row 1 is record 2. The cursor moves before the view's index is set.
        ds.setRecNo(row + 1);
        grid->setCurrentIndex(grid->model()->index(row, col));
        grid->setFocus();
    }
    void type(int row, int col, const char* text)
    {
        at(row, col);
        grid->edit(grid->model()->index(row, col));
        auto* ed = qobject_cast<QLineEdit*>(focused());
        // An ASSERT in this void helper returns only from type, so the test goes on and fails on
        // its own checks.
        ASSERT_NE(ed, nullptr);
        // Selecting first makes the typed text replace the value. For example, qty "1" becomes
        // "7", not "17".
        ed->selectAll();
        QTest::keyClicks(ed, QString::fromUtf8(text));
    }
    QString text(int row, const char* field) { return ds.text(row, ds.fieldIndex(field)); }
};

TEST(GridLeave, TabAndCtrlTabLeaveTheRowAsAMoveWould)
{
    enum Focus { Before, InGrid, After };
    struct Case {
        const char* what;
        bool tabLeavesAtEnd;
        std::function<void(Window&)> run;
        Focus focus;
        int rows;
        DataSetState state;
        const char* message;  // the one message said, or nullptr
    };
    // Each case starts from two posted rows. A blank row appended by Down is dropped on leaving,
    // so the count returns to 2. Where Tab appends instead of leaving, there are 3 rows in Insert.
    const Case cases[] = {
        {"Tab past the last cell of a line typed into", true,
         [](Window& w) { w.type(1, 1, "7"); w.key(Qt::Key_Tab); }, After, 2, DataSetState::Browse, nullptr},
        {"Tab past the last cell where the grid appends", false,
         [](Window& w) { w.at(1, 1); w.key(Qt::Key_Tab); }, InGrid, 3, DataSetState::Insert, nullptr},
        {"ctrl+Tab from a cell being typed in", false,
         [](Window& w) { w.type(0, 0, "F09"); w.key(Qt::Key_Tab, Qt::ControlModifier); }, After, 2,
         DataSetState::Browse, nullptr},
        {"ctrl+Tab from a blank row the cursor appended", false,
         [](Window& w) { w.at(1, 0); w.key(Qt::Key_Down); w.key(Qt::Key_Tab, Qt::ControlModifier); }, After, 2,
         DataSetState::Browse, nullptr},
        {"Tab past the last cell of a blank appended row", true,
         [](Window& w) { w.at(1, 0); w.key(Qt::Key_Down); w.key(Qt::Key_Tab); w.key(Qt::Key_Tab); }, After, 2,
         DataSetState::Browse, nullptr},
        {"shift+Tab in the first cell", true,
         [](Window& w) { w.at(0, 0); w.key(Qt::Key_Backtab, Qt::ShiftModifier); }, Before, 2, DataSetState::Browse,
         nullptr},
        {"ctrl+shift+Tab from a line typed into", true,
         [](Window& w) { w.type(1, 1, "3"); w.key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }, Before,
         2, DataSetState::Browse, nullptr},
        {"a row its check refuses", true,
         [](Window& w) { w.type(1, 0, "BAD"); w.key(Qt::Key_Tab, Qt::ControlModifier); }, InGrid, 2,
         DataSetState::Edit, "收费项目不对"},
        {"a number the field refuses", true,
         [](Window& w) { w.type(1, 1, "15O"); w.key(Qt::Key_Tab); }, InGrid, 2, DataSetState::Edit,
         "不是有效的数值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.tabLeavesAtEnd);
        c.run(w);
        // -1 matches no case's Focus, so focus on any other widget fails, and the failure prints
        // that widget's class.
        Focus focus = Focus(-1);
        if (w.inGrid())
            focus = InGrid;
        else if (w.focused() == w.after)
            focus = After;
        else if (w.focused() == w.before)
            focus = Before;
        EXPECT_EQ(focus, c.focus) << (w.focused() ? w.focused()->metaObject()->className() : "none");
        EXPECT_EQ(w.ds.rowCount(), c.rows);
        EXPECT_EQ(w.ds.state(), c.state);
        // There must be exactly one message when one is expected and none otherwise. On failure,
        // all texts are joined for the report.
        EXPECT_EQ(w.messages.texts().size(), c.message ? 1 : 0) << w.messages.texts().join('|').toStdString();
        if (c.message) {
            EXPECT_TRUE(w.messages.texts().value(0).contains(QString::fromUtf8(c.message)));
        }
    }
}

// What was typed is in the rows left behind, and a refused text stays in its editor.
TEST(GridLeave, TheRowLeftHoldsWhatWasTyped)
{
    {
        Window w(true);
        w.type(1, 1, "7");
        w.key(Qt::Key_Tab);
        // Leaving by Tab posted the row, so the typed 7 is in the record.
        EXPECT_EQ(w.text(1, "qty"), "7");
    }
    {
        Window w(true);
        w.type(0, 1, "15O");
        w.key(Qt::Key_Tab, Qt::ControlModifier);
        auto* ed = qobject_cast<QLineEdit*>(w.focused());
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->text(), "15O");
        // The refused "15O" never reached the field, which keeps the 1 posted in the constructor.
        EXPECT_EQ(w.text(0, "qty"), "1");
    }
}

} // namespace
