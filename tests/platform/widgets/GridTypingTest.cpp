// Keys typed into a grid right after a click reach the cell, in order, whatever the pause.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"
#include "support/Keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using zx::DataGrid;
using zx::DataSet;
using zx::FieldType;

struct Typing {
    const char* what;
    int column;       // 0 code, 1 name, 2 amount
    bool listGrid;    // whole rows selected, as the list windows have it
    bool frozen;      // the cell is in the frozen columns
    int pauseMs;      // after the click
    int gapMs;        // between keys
    const char* keys;
    const char* stored;
    friend void PrintTo(const Typing& t, std::ostream* os) { *os << t.what; }
};

struct GridTyping : ::testing::TestWithParam<Typing> {
    zx::ScriptedMessages messages;
    DataSet ds;
    DataGrid grid;

    void SetUp() override
    {
        ds.addFieldDef("code", FieldType::String, 10);
        ds.addFieldDef("name", FieldType::String, 20);
        ds.addFieldDef("amount", FieldType::Double);
        ds.createDataSet();
        for (const auto& [code, name, amount] : {std::tuple{"F01", "物业费", "1.5"}, {"F02", "水费", "2"}, {"F03", "电费", "3"}}) {
            ds.append();
            ds.fieldByName("code")->setAsString(code);
            ds.fieldByName("name")->setAsString(name);
            ds.fieldByName("amount")->setAsString(amount);
            ds.post();
        }
        ds.mergeChangeLog();
        grid.resize(480, 200);
        grid.setDataSet(&ds);
        for (const char* f : {"code", "name", "amount"})
            grid.addColumn(f);
        grid.show();
        zx::test::activate(&grid);
    }
    void TearDown() override { EXPECT_EQ(messages.texts(), QStringList()); }

    // Where a click on the cell lands: the frozen overlay draws the frozen columns.
    QWidget* surface(int col) const
    {
        if (col < grid.frozenColumns())
            for (auto* v : grid.findChildren<QTableView*>())
                if (v != &grid && v->isVisible())
                    return v->viewport();
        return grid.viewport();
    }
    void click(int row, int col)
    {
        QTest::mouseClick(surface(col), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, col)).center());
    }
    QLineEdit* openEditor() const
    {
        for (auto* ed : grid.findChildren<QLineEdit*>())
            if (ed->isVisible())
                return ed;
        return nullptr;
    }
    // Each key goes where the keyboard's focus is at that moment, as a real keyboard's does.
    void type(const QString& keys, int gapMs)
    {
        for (QChar c : keys) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
            if (gapMs > 0)
                QTest::qWait(gapMs);
        }
    }
    void enter()
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, Qt::Key_Return);
    }
    QString at(int row, int col) const { return ds.text(row, ds.fieldIndex(grid.column(col)->fieldName())); }
};

TEST_P(GridTyping, KeysAfterAClickOnTheCurrentRowGoIntoTheCell)
{
    const Typing& t = GetParam();
    if (t.listGrid)
        grid.setMultiSelect(true);
    if (t.frozen)
        grid.setFrozenColumns(2);
    click(1, t.column);  // the row and cell become current, the cell closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.currentIndex() == grid.model()->index(1, t.column); }));
    ds.checkBrowseMode();
    ASSERT_EQ(openEditor(), nullptr);

    click(1, t.column);  // a click on the current cell: its editor waits out a double click
    // The clerk's pause and the gaps between keys are the case itself: time passes, as it
    // does between a person's click and keys, while the grid's own wait runs.
    if (t.pauseMs > 0)
        QTest::qWait(t.pauseMs);
    type(QString::fromUtf8(t.keys), t.gapMs);
    enter();
    ds.checkBrowseMode();
    EXPECT_EQ(at(1, t.column), QString::fromUtf8(t.stored));
    EXPECT_EQ(ds.recNo(), 2);
}

const Typing kTyping[] = {
    {"AtOnce", 2, false, false, 0, 0, "123", "123"},
    {"After100ms", 2, false, false, 100, 0, "123", "123"},
    {"After200msSlowKeys", 2, false, false, 200, 200, "7200", "7200"},
    {"After300ms", 2, false, false, 300, 0, "123", "123"},
    {"ScannerSpeed", 0, false, false, 0, 40, "K0001", "K0001"},
    {"ListGridAtOnce", 2, true, false, 0, 0, "123", "123"},
    {"ListGridOtherCellOfTheRow", 1, true, false, 100, 40, "停车费", "停车费"},
    {"ListGridAfter300ms", 0, true, false, 300, 40, "K0001", "K0001"},
    {"FrozenColumnAtOnce", 0, false, true, 0, 40, "K0001", "K0001"},
    {"FrozenListGridAfter200ms", 1, true, true, 200, 0, "燃气费", "燃气费"},
};

INSTANTIATE_TEST_SUITE_P(Pauses, GridTyping, ::testing::ValuesIn(kTyping),
                         [](const auto& info) { return std::string(info.param.what); });

// The click alone still opens the editor once no double click can follow, and a double
// click opens it at once; neither loses what is typed next.
TEST_F(GridTyping, AClickAloneOrADoubleClickStillOpensTheEditor)
{
    click(0, 1);
    click(0, 1);
    EXPECT_EQ(openEditor(), nullptr) << "a double click may still follow";
    EXPECT_TRUE(QTest::qWaitFor([&] { return openEditor() != nullptr; }, QApplication::doubleClickInterval() + 500));
    type("甲", 0);
    enter();
    ds.checkBrowseMode();
    EXPECT_EQ(at(0, 1), "甲");

    // A double click as the window system gives it: press, release, double click, release.
    const QPoint where = grid.visualRect(grid.model()->index(2, 1)).center();
    click(2, 1);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, where);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, where);
    ASSERT_NE(openEditor(), nullptr);
    type("乙", 0);
    enter();
    ds.checkBrowseMode();
    EXPECT_EQ(at(2, 1), "乙");
}

// A number the field refuses is said once, however the key that ends the typing goes on
// (Enter's handlers posting the row, Enter acting as Tab, Tab, Down); the editor keeps the
// text for correcting and the record keeps its value.
TEST(GridRefusal, OneBadNumberOneMessage)
{
    struct Case {
        const char* what;
        bool enterAsTab;
        bool enterPosts;  // as the document grids' Enter handler does
        Qt::Key key;
    };
    const Case cases[] = {
        {"Enter", false, false, Qt::Key_Return},
        {"Enter posting", false, true, Qt::Key_Return},
        {"Enter as Tab posting", true, true, Qt::Key_Enter},
        {"Tab", false, false, Qt::Key_Tab},
        {"Down", true, false, Qt::Key_Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zx::ScriptedMessages messages;
        DataSet ds;
        ds.addFieldDef("item", FieldType::String, 10);
        ds.addFieldDef("qty", FieldType::Double);
        ds.createDataSet();
        ds.append();
        ds.fieldByName("item")->setAsString("F02");
        ds.fieldByName("qty")->setAsString("2");
        ds.post();
        DataGrid grid;
        grid.setDataSet(&ds);
        grid.addColumn("item");
        grid.addColumn("qty")->setTitle("数量");
        grid.setEnterAsTab(c.enterAsTab);
        if (c.enterPosts)
            grid.onKeyDown = [&ds](QKeyEvent* e) {
                if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                    ds.checkBrowseMode();
                return false;
            };
        grid.show();
        grid.setCurrentIndex(grid.model()->index(0, 1));
        grid.edit(grid.model()->index(0, 1));
        auto* ed = grid.findChild<QLineEdit*>();
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        for (QChar ch : QStringLiteral("15O"))
            QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(ed, c.key);
        QCoreApplication::processEvents();  // what the key queued (the view's own commit) runs too
        EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(messages.texts().value(0).contains("不是有效的数值")) << messages.texts().value(0).toStdString();
        EXPECT_TRUE(ed->isVisible());
        EXPECT_EQ(ed->text(), "15O");
        EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
        EXPECT_EQ(ds.fieldByName("qty")->asString(), "2");
        // Typed again right, the same key goes on.
        ed->setText("15");
        QTest::keyClick(ed, c.key);
        ds.checkBrowseMode();
        EXPECT_EQ(ds.text(0, ds.fieldIndex("qty")), "15");
        EXPECT_EQ(messages.texts().size(), 1);
    }
}

} // namespace
