#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridParts.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"
#include "support/Keyboard.h"
#include "support/Picture.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QImage>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using zx::DataGrid;
using zx::DataSet;
using zx::DataSetState;
using zx::FieldType;
using zx::GridColumn;

// A small fee list: code, name, amount, quantity, a "1"/"0" flag and a type picked from a list.
std::unique_ptr<DataSet> feeList(int rows = 4)
{
    auto ds = std::make_unique<DataSet>();
    ds->addFieldDef("code", FieldType::String, 10);
    ds->addFieldDef("name", FieldType::String, 20);
    ds->addFieldDef("amount", FieldType::Double);
    ds->addFieldDef("qty", FieldType::Integer);
    ds->addFieldDef("flag", FieldType::String, 1);
    ds->addFieldDef("conflag", FieldType::String, 10);
    ds->createDataSet();
    const QStringList names = {"物业费", "水费", "电费", "停车费", "垃圾费"};
    for (int i = 0; i < rows; ++i) {
        ds->append();
        ds->fieldByName("code")->setAsString(QString("F%1").arg(i + 1, 2, 10, QChar('0')));
        ds->fieldByName("name")->setAsString(names[i % names.size()]);
        ds->fieldByName("amount")->setAsFloat(1000.5 * (i + 1));
        ds->fieldByName("qty")->setAsInteger(i + 1);
        ds->fieldByName("flag")->setAsString(i % 2 ? "1" : "0");
        ds->fieldByName("conflag")->setAsString("月");
        ds->post();
    }
    ds->first();
    return ds;
}

// Types text as keystrokes (QTest's own helpers take ASCII only).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

struct GridFixture : ::testing::Test {
    zx::ScriptedMessages messages;  // an error box would show here instead of blocking
    std::unique_ptr<DataSet> ds = feeList();
    DataGrid grid;

    void SetUp() override
    {
        grid.resize(640, 260);
        grid.setDataSet(ds.get());
        for (const char* f : {"code", "name", "amount", "qty", "flag", "conflag"})
            grid.addColumn(f);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void TearDown() override { EXPECT_EQ(messages.texts(), QStringList()); }

    QModelIndex cell(int row, int col) const { return grid.model()->index(row, col); }
    QPoint centre(int row, int col) const { return grid.visualRect(cell(row, col)).center(); }
    void click(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, centre(row, col));
    }
    // Opens the cell editor of the current cell as F2 would.
    QWidget* openEditor(int row, int col)
    {
        grid.setCurrentIndex(cell(row, col));
        grid.edit(cell(row, col));
        return grid.viewport()->focusWidget() ? grid.viewport()->focusWidget()
                                              : grid.findChild<QLineEdit*>();
    }
    QString value(const char* field) const { return ds->fieldByName(field)->asString(); }
};

TEST_F(GridFixture, ColumnsTakeTitleWidthFormatColourAndVisibility)
{
    GridColumn* amount = grid.columnByField("AMOUNT");  // case does not matter
    amount->setTitle("金额|本期");
    grid.column(3)->setTitle("金额|数量");
    amount->setWidth(120);
    amount->setDisplayFormat("#,##0.00");
    GridColumn* code = grid.column(0);
    code->setReadOnly(true);
    code->setColor(QColor(0xE7, 0xE7, 0xE7));
    grid.column(5)->setVisible(false);

    EXPECT_EQ(grid.columnWidth(2), 120);
    EXPECT_TRUE(grid.isColumnHidden(5));
    EXPECT_EQ(grid.column(5)->width(), 100) << "a hidden column keeps its width";
    EXPECT_EQ(grid.model()->data(cell(1, 2)).toString(), "2,001.00");
    EXPECT_EQ(grid.model()->data(cell(1, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(grid.model()->data(cell(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(grid.model()->data(cell(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE7, 0xE7, 0xE7));
    EXPECT_FALSE(grid.model()->flags(cell(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(cell(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(amount->titleParts(), (QStringList{"金额", "本期"}));
    EXPECT_EQ(grid.column(1)->titleParts(), QStringList{"name"}) << "no title: the field's label";
    // Two title lines make the header two lines high.
    EXPECT_GT(grid.horizontalHeader()->height(), grid.verticalHeader()->defaultSectionSize() * 3 / 2);

    EXPECT_EQ(grid.findColumn("nosuch"), nullptr);
    EXPECT_THROW(grid.columnByField("nosuch"), zx::FieldError);
    EXPECT_THROW(grid.setSelectedField("nosuch"), zx::FieldError);

    // The user widens a column: the column reports the new width.
    grid.horizontalHeader()->resizeSection(1, 150);
    EXPECT_EQ(grid.column(1)->width(), 150);
}

TEST(DataGrid, WithoutColumnsShowsEveryVisibleField)
{
    auto ds = feeList(2);
    ds->fieldByName("qty")->setVisible(false);
    DataGrid grid;
    grid.setDataSet(ds.get());
    ASSERT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.column(2)->fieldName(), "amount");
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "code");

    grid.addColumn("name");  // the grid's own columns replace the automatic ones
    EXPECT_EQ(grid.columnCount(), 1);
}

TEST_F(GridFixture, CurrentRowFollowsTheCursorBothWays)
{
    click(2, 1);
    EXPECT_EQ(ds->currentRow(), 2);
    EXPECT_EQ(grid.selectedField(), "name");

    ds->setRecNo(4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1) << "the column stays";

    grid.setSelectedField("qty");
    EXPECT_EQ(grid.selectedIndex(), 3);
    EXPECT_EQ(ds->currentRow(), 3);
}

TEST_F(GridFixture, TypedTextGoesThroughTheFieldAndItsChangeHandler)
{
    QStringList changes;
    ds->onFieldChange("name", [&](zx::Field& f) { changes << f.asString(); });
    auto* ed = qobject_cast<QLineEdit*>(openEditor(1, 1));
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    typeText(ed, "燃气费");
    EXPECT_EQ(ds->state(), DataSetState::Edit) << "the first keystroke starts the edit";
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(value("name"), "燃气费");
    EXPECT_EQ(changes, QStringList{"燃气费"});

    // Opening and leaving an editor without typing writes nothing.
    openEditor(1, 2);
    QTest::keyClick(grid.findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(changes.size(), 1);

    // A post asked for elsewhere (a save button) takes the text still in the editor.
    ed = qobject_cast<QLineEdit*>(openEditor(1, 1));
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    typeText(ed, "水费");
    ds->post();
    EXPECT_EQ(value("name"), "水费");
}

TEST_F(GridFixture, ARowThatCannotBePostedKeepsTheCursor)
{
    ds->fieldByName("name")->setRequired(true);
    grid.setCurrentIndex(cell(3, 0));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    grid.model()->setData(cell(4, 0), "F05");  // the name is still missing
    click(0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(zx::MessageKind::Error).size(), 1);
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->currentRow(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 4) << "the grid goes back to the record it could not leave";
    messages.clear();
}

TEST_F(GridFixture, UpdateDataHookMayChangeOrRefuseTheText)
{
    grid.column(1)->updateData = [](GridColumn&, QString& text) {
        if (text == "x")
            return false;
        text = text.toUpper();
        return true;
    };
    EXPECT_TRUE(grid.model()->setData(cell(0, 1), "abc"));
    EXPECT_EQ(value("name"), "ABC");
    EXPECT_FALSE(grid.model()->setData(cell(0, 1), "x"));
    EXPECT_EQ(value("name"), "ABC");
}

// A text refused once does not make a later cell's edit count as refused: a cell that may no
// longer be written is left alone, and the row can still be saved.
TEST_F(GridFixture, AnEarlierRefusalDoesNotHoldUpALaterEdit)
{
    auto* qty = qobject_cast<QLineEdit*>(openEditor(0, 3));
    ASSERT_NE(qty, nullptr);
    qty->setText("abc");
    EXPECT_FALSE(grid.commitEdit()) << "a text the field refused";
    EXPECT_EQ(messages.texts(zx::MessageKind::Error).size(), 1);
    messages.clear();
    qty->setText("1");  // typed back as it was
    ASSERT_TRUE(grid.commitEdit());
    EXPECT_EQ(value("qty"), "1");

    auto* name = qobject_cast<QLineEdit*>(openEditor(0, 1));
    ASSERT_NE(name, nullptr);
    name->setText("新名");
    grid.column(1)->setReadOnly(true);
    EXPECT_TRUE(grid.commitEdit()) << "nothing was refused";
    EXPECT_TRUE(grid.dropBlankRow());
    EXPECT_NE(value("name"), "新名");
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(GridFixture, PickListIsAnEditableComboThatKeepsOrderDuplicatesAndFreeText)
{
    GridColumn* c = grid.column(5);
    c->setPickList({"月", "季", "年", "月"});
    auto* combo = qobject_cast<QComboBox*>(openEditor(0, 5));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(1), "季");
    EXPECT_EQ(combo->itemText(3), "月");
    EXPECT_TRUE(combo->isEditable());
    // The loaded value is selected, as in a plain cell, so typing replaces it.
    EXPECT_FALSE(combo->currentText().isEmpty());
    EXPECT_EQ(combo->lineEdit()->selectedText(), combo->currentText());
    typeText(combo, "半年");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(value("conflag"), "半年");

    c->setPickList({"一次"});
    combo = qobject_cast<QComboBox*>(openEditor(1, 5));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 1);
}

TEST_F(GridFixture, EllipsisButtonSignalsItsColumnWithTheTypedTextWritten)
{
    GridColumn* c = grid.column(1);
    c->setEditButton(true);
    QSignalSpy spy(&grid, &DataGrid::editButtonClicked);
    QString seen;
    QObject::connect(&grid, &DataGrid::editButtonClicked, [&] { seen = value("name"); });

    // The button painted in the current cell.
    grid.setCurrentIndex(cell(0, 1));
    const QRect r = grid.visualRect(cell(0, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<GridColumn*>(), c);

    // The button inside the open editor: the typed text is in the field first.
    auto* ed = qobject_cast<QLineEdit*>(openEditor(0, 1));
    ASSERT_NE(ed, nullptr);
    ASSERT_EQ(ed->actions().size(), 1);
    ed->selectAll();
    QTest::keyClicks(ed, "F0");
    ed->actions().first()->trigger();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(seen, "F0");
}

TEST_F(GridFixture, CheckBoxColumnWritesOneAndZero)
{
    grid.column(4)->setCheckValues("1", "0");
    int changes = 0;
    ds->onFieldChange("flag", [&](zx::Field&) { ++changes; });
    EXPECT_EQ(grid.model()->data(cell(0, 4)).toString(), "") << "drawn as a box, not as text";
    click(0, 4);
    EXPECT_EQ(value("flag"), "1");
    click(0, 4);
    EXPECT_EQ(value("flag"), "0");
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(value("flag"), "1");
    EXPECT_EQ(changes, 3);

    grid.column(4)->setReadOnly(true);
    click(0, 4);
    EXPECT_EQ(value("flag"), "1");
}

TEST_F(GridFixture, FooterSumsFollowEditsAndAreReadable)
{
    grid.column(2)->setFooterSum(true, "#,##0.00");
    grid.setFooterColor(QColor(0xD4, 0xD0, 0xC8));
    const double before = 1000.5 * (1 + 2 + 3 + 4);
    EXPECT_DOUBLE_EQ(grid.footerValue(2), before);
    EXPECT_EQ(grid.footerText(2), "10,005.00");
    EXPECT_DOUBLE_EQ(grid.footerValue(0), 0) << "no footer on this column";

    EXPECT_TRUE(grid.model()->setData(cell(1, 2), "1"));
    EXPECT_DOUBLE_EQ(grid.footerValue("amount"), before - 2001 + 1) << "before the post";
    ds->post();
    ds->append();
    ds->fieldByName("amount")->setAsFloat(4);
    ds->post();
    EXPECT_DOUBLE_EQ(grid.footerValue(2), before - 2000 + 4);

    // The footer sits under the rows, above the scroll bar, inside the grid.
    auto* footer = grid.findChild<zx::GridFooter*>();
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->geometry().top(), grid.viewport()->geometry().bottom() + 1);

    // A sum wider than its column shows it is cut, rather than losing its first digits,
    // and the column widens to show it whole once drawn.
    EXPECT_EQ(footer->shownText(2), grid.footerText(2));
    const int whole = footer->fontMetrics().horizontalAdvance(grid.footerText(2));
    grid.setColumnWidth(2, whole / 2);
    const QString cut = footer->shownText(2);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(grid.footerText(2).startsWith(cut.chopped(1))) << cut.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return footer->shownText(2) == grid.footerText(2); }))
        << footer->shownText(2).toStdString();
    EXPECT_GT(grid.columnWidth(2), whole);
    EXPECT_EQ(grid.column(2)->width(), grid.columnWidth(2)) << "the column keeps the width it shows";
}

// A footer shows its whole figure at the default widths, however large the sum grows:
// the column of the sum widens, the others keep their widths.
TEST_F(GridFixture, AFooterSumWiderThanItsColumnWidensIt)
{
    grid.column(2)->setFooterSum(true, "#,##0.00");
    auto* footer = grid.findChild<zx::GridFooter*>();
    ASSERT_NE(footer, nullptr);
    const int nameWidth = grid.columnWidth(1);
    const int amountWidth = grid.columnWidth(2);
    ds->first();
    ds->edit();
    ds->fieldByName("amount")->setAsFloat(8411710975000.5);
    ds->post();
    ASSERT_GT(footer->fontMetrics().horizontalAdvance(grid.footerText(2)), amountWidth) << "cut at the start";
    EXPECT_TRUE(QTest::qWaitFor([&] { return footer->shownText(2) == grid.footerText(2); }))
        << footer->shownText(2).toStdString() << " of " << grid.footerText(2).toStdString();
    EXPECT_GT(grid.columnWidth(2), amountWidth);
    EXPECT_EQ(grid.columnWidth(1), nameWidth);
}

TEST_F(GridFixture, EnterMovesLikeTabWhenAsked)
{
    grid.setEnterAsTab(true);
    QSignalSpy enter(&grid, &DataGrid::enterPressed);
    auto* ed = qobject_cast<QLineEdit*>(openEditor(0, 1));
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    typeText(ed, "新名称");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(ds->fieldByName("name")->asString(), "新名称");
    EXPECT_EQ(grid.currentIndex(), cell(0, 2));
    EXPECT_EQ(enter.count(), 1);

    // From the last visible column Enter wraps to the first column of the next row.
    grid.column(5)->setVisible(false);
    grid.setCurrentIndex(cell(0, 4));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex(), cell(1, 0));
    EXPECT_EQ(ds->currentRow(), 1);
}

// Tab (and Enter as Tab) passes over the columns that take no typing, a read-only column
// or a read-only field, so that what the clerk types next lands in the column meant; in a
// grid where no column takes typing it still steps through the columns.
TEST(GridTab, PassesOverColumnsThatTakeNoTyping)
{
    zx::ScriptedMessages messages;
    DataSet ds;
    for (const char* f : {"code", "name", "house", "area", "total", "phone"})
        ds.addFieldDef(f, QLatin1String(f) == QLatin1String("area") ? FieldType::Double : FieldType::String, 20);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("house")->setAsString("0101");
    ds.post();
    ds.fieldByName("total")->setReadOnly(true);
    DataGrid grid;
    grid.resize(640, 200);
    grid.setDataSet(&ds);
    for (const char* f : {"code", "name", "house", "area", "total", "phone"})
        grid.addColumn(f);
    grid.column(2)->setReadOnly(true);
    grid.show();
    zx::test::giveKeyboard(&grid);
    grid.setCurrentIndex(grid.model()->index(0, 0));
    for (const char* text : {"K9", "Li", "12.5", "139"}) {
        zx::test::type(&grid, QString::fromUtf8(text));
        zx::test::press(&grid, Qt::Key_Tab);
    }
    const auto at = [&](const char* f) { return ds.text(0, ds.fieldIndex(f)); };
    EXPECT_EQ(at("name"), "Li");
    EXPECT_EQ(at("house"), "0101");
    EXPECT_EQ(at("area"), "12.5");
    EXPECT_EQ(at("phone"), "139");
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, 0)) << "past the last cell: the first of a new row";

    // Back from 电话 to 面积, then to 名称; Enter as Tab the same way.
    ds.discardEdit();
    grid.setCurrentIndex(grid.model()->index(0, 5));
    zx::test::press(&grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid.currentIndex().column(), 3);
    zx::test::press(&grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    grid.setEnterAsTab(true);
    zx::test::press(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().column(), 3);

    // Nothing takes typing: Tab moves from column to column.
    for (int i = 0; i < grid.columnCount(); ++i)
        grid.column(i)->setReadOnly(true);
    grid.setCurrentIndex(grid.model()->index(0, 1));
    zx::test::press(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.currentIndex().column(), 2);
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(GridFixture, AllowedOperationsGovernInsertAppendDeleteAndEditing)
{
    grid.setAllowedOperations(DataGrid::OpUpdate);
    grid.setCurrentIndex(cell(3, 0));
    QTest::keyClick(&grid, Qt::Key_Insert);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(ds->state(), DataSetState::Browse);

    grid.setAllowedOperations({});
    EXPECT_FALSE(grid.model()->flags(cell(0, 1)) & Qt::ItemIsEditable) << "no operations: read-only";
    EXPECT_FALSE(grid.model()->setData(cell(0, 1), "x"));

    grid.setAllowedOperations(DataGrid::AllOperations);
    QTest::keyClick(&grid, Qt::Key_Down);  // past the last row: a new row
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    QTest::keyClick(&grid, Qt::Key_Down);  // nothing typed yet: no second new row
    EXPECT_EQ(ds->rowCount(), 5);
    QTest::keyClick(&grid, Qt::Key_Up);  // leaving it untouched drops it
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->rowCount(), 4);
    EXPECT_EQ(ds->currentRow(), 3);

    QTest::keyClick(&grid, Qt::Key_Insert);  // a new row before the current one
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->currentRow(), 3);
    grid.model()->setData(cell(3, 0), "F99");
    QTest::keyClick(&grid, Qt::Key_Up);  // something typed: the row is kept
    EXPECT_EQ(ds->recordCount(), 5);

    int asked = 0;
    grid.confirmDelete = [&] { return ++asked > 1; };
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->recordCount(), 5) << "the first answer is no";
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(asked, 2);
}

TEST_F(GridFixture, NewRowDefaultsDoNotCountAsInput)
{
    ds->on(zx::DataSetEvent::AfterInsert, [](DataSet& d) { d.fieldByName("conflag")->setAsString("月"); });
    grid.setCurrentIndex(cell(3, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(ds->changeCount(), 4) << "only the fixture's own rows are pending";
}

TEST_F(GridFixture, NoUpdateStillLetsTheNewRowBeFilled)
{
    grid.setAllowedOperations(DataGrid::OpAppend);
    EXPECT_FALSE(grid.model()->setData(cell(0, 1), "x"));
    grid.setCurrentIndex(cell(3, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_TRUE(grid.model()->setData(cell(4, 1), "新"));
}

TEST_F(GridFixture, MultiSelectGivesBookmarksInTheOrderChosen)
{
    grid.setMultiSelect(true);
    click(2, 0);
    click(0, 0, Qt::ControlModifier);
    click(3, 0, Qt::ControlModifier);
    const QList<qint64> want = {ds->bookmarkAt(2), ds->bookmarkAt(0), ds->bookmarkAt(3)};
    EXPECT_EQ(grid.selectedBookmarks(), want);

    click(0, 0, Qt::ControlModifier);  // ctrl-click again takes it out
    EXPECT_EQ(grid.selectedBookmarks(), (QList<qint64>{ds->bookmarkAt(2), ds->bookmarkAt(3)}));

    click(1, 0);  // a plain click starts over
    EXPECT_EQ(grid.selectedBookmarks(), QList<qint64>{ds->bookmarkAt(1)});

    // Walking the bookmarks moves the cursor without losing the selection.
    click(3, 0, Qt::ControlModifier);
    for (qint64 bm : grid.selectedBookmarks())
        ds->gotoBookmark(bm);
    EXPECT_EQ(grid.selectedBookmarks().size(), 2);
}

TEST_F(GridFixture, ALoneSelectedRowFollowsTheCursorAndAChosenSetStays)
{
    grid.setMultiSelect(true);
    click(1, 0);
    // The cursor moved by the program (a document stepping through its list, an add).
    ds->next();
    EXPECT_EQ(grid.selectedBookmarks(), QList<qint64>{ds->bookmarkAt(2)});
    ds->append();
    EXPECT_EQ(grid.selectedBookmarks(), QList<qint64>{ds->bookmark()});
    EXPECT_FALSE(grid.selectionModel()->isRowSelected(2, {}));
    ds->discardEdit();

    click(0, 0);
    click(3, 0, Qt::ControlModifier);
    ds->first();
    EXPECT_EQ(grid.selectedBookmarks(), (QList<qint64>{ds->bookmarkAt(0), ds->bookmarkAt(3)}));
}

TEST_F(GridFixture, TitleClickSortsAndASecondClickReverses)
{
    grid.column(2)->setTitleButton(true);
    QHeaderView* h = grid.horizontalHeader();
    const QPoint title(h->sectionViewportPosition(2) + 10, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ds->indexFieldNames(), "amount");
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ds->indexFieldNames(), "amount desc");
    EXPECT_EQ(ds->text(0, 0), "F04");
    EXPECT_EQ(grid.currentIndex().row(), ds->currentRow());

    // Ctrl adds a further key.
    grid.column(3)->setTitleButton(true);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(h->sectionViewportPosition(3) + 10, h->height() / 2));
    EXPECT_EQ(ds->indexFieldNames(), "amount desc;qty");

    // A column without a title button does not sort, nor does a band shared by several titles.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(ds->indexFieldNames(), "amount desc;qty");
    grid.column(2)->setTitle("金额|本期");
    grid.column(3)->setTitle("金额|数量");
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 10, 3));
    EXPECT_EQ(ds->indexFieldNames(), "amount desc;qty");
}

TEST(DataGrid, OutlivesItsDataSet)
{
    auto ds = feeList(3);
    DataGrid grid;
    grid.setDataSet(ds.get());
    grid.addColumn("amount")->setFooterSum(true);
    grid.show();
    ds.reset();
    EXPECT_EQ(grid.dataSet(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_DOUBLE_EQ(grid.footerValue(0), 0);
    grid.repaint();
}

TEST_F(GridFixture, KeyHooksRunFirstAndCanDropCharacters)
{
    QSignalSpy enter(&grid, &DataGrid::enterPressed);
    int downs = 0;
    grid.onKeyDown = [&](QKeyEvent* e) {
        ++downs;
        return e->key() == Qt::Key_Return;  // the template takes Enter itself
    };
    grid.onKeyPress = [](QChar& c) {
        if (c == 'x')
            c = QChar();
    };
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 0);
    EXPECT_EQ(downs, 1);

    auto* ed = qobject_cast<QLineEdit*>(openEditor(0, 1));
    ASSERT_NE(ed, nullptr);
    ed->clear();
    QTest::keyClicks(ed, "axb");
    EXPECT_EQ(ed->text(), "ab");
    EXPECT_EQ(downs, 4) << "the hooks see each key once, also in the editor";
}

TEST_F(GridFixture, FrozenColumnsStayWhileTheRestScrolls)
{
    for (int i = 0; i < grid.columnCount(); ++i)
        grid.column(i)->setWidth(160);
    grid.setFrozenColumns(1);
    auto* frozen = grid.findChild<zx::FrozenView*>();
    ASSERT_NE(frozen, nullptr);
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_TRUE(frozen->isColumnHidden(1));
    EXPECT_EQ(frozen->width(), 160);
    const int x = frozen->x();

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    EXPECT_EQ(frozen->x(), x);

    // A cell that scrolls back into view is not left under the frozen column.
    grid.setCurrentIndex(cell(0, 1));
    EXPECT_GE(grid.visualRect(cell(0, 1)).left(), 160);

    // Rows scroll together.
    auto more = feeList(60);
    grid.setDataSet(more.get());
    QCoreApplication::processEvents();  // the overlay lays out its rows later, as views do
    grid.verticalScrollBar()->setValue(20);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 20);
    grid.setDataSet(nullptr);
}

TEST(DataGridShot, RendersFooterPickListButtonAndCheckBoxColumns)
{
    auto ds = feeList(12);
    DataGrid grid;
    grid.resize(720, 300);
    grid.setDataSet(ds.get());
    GridColumn* code = grid.addColumn("code");
    code->setTitle("编号");
    code->setWidth(70);
    code->setReadOnly(true);
    code->setColor(QColor(0xE7, 0xE7, 0xE7));
    GridColumn* name = grid.addColumn("name");
    name->setTitle("费用名称");
    name->setEditButton(true);
    name->setWidth(130);
    GridColumn* amount = grid.addColumn("amount");
    amount->setTitle("金额|本期");
    amount->setDisplayFormat("#,##0.00");
    amount->setFooterSum(true, "#,##0.00");
    amount->setWidth(110);
    GridColumn* qty = grid.addColumn("qty");
    qty->setTitle("金额|数量");
    qty->setFooterSum(true, "0");
    qty->setWidth(70);
    GridColumn* flag = grid.addColumn("flag");
    flag->setTitle("启用");
    flag->setCheckValues("1", "0");
    flag->setWidth(50);
    GridColumn* con = grid.addColumn("conflag");
    con->setTitle("周期");
    con->setPickList({"月", "季", "年"});
    con->setColor(QColor(0xF0, 0xFF, 0xFF));
    grid.setFooterColor(QColor(0xD4, 0xD0, 0xC8));
    grid.setFrozenColumns(1);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ds->setRecNo(3);
    grid.setSelectedField("name");

    QCoreApplication::processEvents();
    const QImage shot = grid.grab().toImage();
    // A cell's rectangle in the picture, inside its grid lines.
    const auto cellRect = [&grid](int row, int column) {
        return grid.visualRect(grid.model()->index(row, column))
            .translated(grid.viewport()->mapTo(&grid, QPoint(0, 0)))
            .adjusted(1, 1, -1, -1);
    };
    // The colour beside a cell's right edge, where none of these short texts reaches.
    const auto background = [&](int row, int column) {
        const QRect r = cellRect(row, column);
        return shot.pixelColor(r.right() - 2, r.center().y()).name().toStdString();
    };
    const auto ink = [&shot](const QRect& r, const std::string& colour) {
        return zx::test::inkIn(shot, r, QColor(QString::fromStdString(colour)).rgb());
    };
    // Rows 0 and 1 are neither current nor selected: the columns' own colours show.
    for (int row : {0, 1}) {
        EXPECT_EQ(background(row, 0), "#e7e7e7") << row; // the frozen code column
        EXPECT_EQ(background(row, 5), "#f0ffff") << row; // the pick-list column
    }
    // The check box column draws a box in every row, and a ticked box ("1") carries more
    // than an empty one ("0").
    const auto box = [&](int row) {
        return ink(zx::GridDelegate::checkRect(cellRect(row, 4), grid.viewport()), background(row, 4));
    };
    EXPECT_EQ(ds->text(0, 4), "0");
    EXPECT_EQ(ds->text(1, 4), "1");
    EXPECT_GT(box(0), 0);
    EXPECT_GT(box(1), box(0));
    // The ellipsis button ("…") stands at the right end of the current cell of the column
    // that has one, and nowhere else in that column. Inside the cell's edges (a selected
    // cell has an outline and shades from top to bottom) a line of its place shows more
    // than one colour only where the button is.
    const auto buttonInk = [&](int row) {
        const QRect b = zx::GridDelegate::buttonRect(cellRect(row, 1)).adjusted(3, 3, -3, -3);
        int n = 0;
        for (int y = b.top(); y <= b.bottom(); ++y)
            n += zx::test::inkIn(shot, QRect(b.left(), y, b.width(), 1));
        return n;
    };
    ASSERT_EQ(grid.currentIndex(), grid.model()->index(2, 1));
    EXPECT_GT(buttonInk(2), 0);
    EXPECT_EQ(buttonInk(0), 0);
    EXPECT_EQ(buttonInk(1), 0);
    // The footer: its colour, and the sums as text where the columns with a sum are.
    auto* footer = grid.findChild<zx::GridFooter*>();
    ASSERT_NE(footer, nullptr);
    const auto footerCell = [&](int column) {
        const QRect c = cellRect(0, column);
        const QRect f = zx::test::placeIn(footer, &grid);
        return QRect(c.left(), f.top() + 2, c.width(), f.height() - 4);
    };
    const QRect blankFooter = footerCell(4);
    EXPECT_EQ(shot.pixelColor(blankFooter.center()).name().toStdString(), "#d4d0c8");
    EXPECT_EQ(ink(blankFooter, "#d4d0c8"), 0);
    EXPECT_EQ(grid.footerText(2), "78,039.00");
    EXPECT_EQ(grid.footerText(3), "78");
    EXPECT_GT(ink(footerCell(2), "#d4d0c8"), 0);
    EXPECT_GT(ink(footerCell(3), "#d4d0c8"), 0);

    // The pick-list cell while it is edited: an editable combo over the cell, showing its value.
    const QModelIndex pick = grid.model()->index(ds->recNo() - 1, 5);
    grid.setCurrentIndex(pick);
    grid.edit(pick);
    auto* combo = grid.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "月");
    EXPECT_TRUE(grid.visualRect(pick).contains(
        grid.viewport()->mapFromGlobal(combo->mapToGlobal(combo->rect().center()))));
}

} // namespace

TEST_F(GridFixture, OnlyABlankRowTheGridAppendedIsDroppedBeforeASave)
{
    // A row the grid appended because the cursor went past the end, with nothing typed: dropped.
    grid.setCurrentIndex(cell(3, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    grid.dropBlankRow();
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->rowCount(), 4);

    // Something typed in it (still in the cell editor): kept and written.
    QTest::keyClick(&grid, Qt::Key_Down);
    auto* ed = qobject_cast<QLineEdit*>(openEditor(4, 1));
    ASSERT_NE(ed, nullptr);
    typeText(ed, "新");
    grid.dropBlankRow();
    EXPECT_EQ(ds->rowCount(), 5);
    EXPECT_EQ(ds->fieldByName("name")->asString(), "新");
    ds->discardEdit();

    // A row added otherwise (a 增加 button appends on the dataset) stays, also when left.
    ds->append();
    grid.dropBlankRow();
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(ds->rowCount(), 5);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
}

TEST_F(GridFixture, EditNewRowGoesToTheFirstEditableColumn)
{
    grid.column(0)->setReadOnly(true);
    grid.setCurrentIndex(cell(1, 4));
    grid.editNewRow();  // no new row: nothing moves
    EXPECT_EQ(grid.currentIndex(), cell(1, 4));
    ds->append();
    grid.editNewRow();
    EXPECT_EQ(grid.currentIndex(), cell(4, 1));
    EXPECT_TRUE(grid.hasFocus());
}


// A list read in packets: the keys that go past the rows read reach the rows the query
// still holds, and never take them for the end of the list.
TEST(DataGridPackets, KeysReachTheRowsNotReadYet)
{
    zx::ScriptedMessages messages;
    zx::test::TestDb db;
    db.run("create table t_lines (rowid text primary key, code text, amount real);"
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500)"
           " insert into t_lines select printf('R%04d', i), printf('C%04d', i), i * 1.5 from n;");
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText("select * from t_lines where 1=1");
    ds.setIndexFieldNames("code");
    ds.setPacketRecords(50);
    ds.open();
    DataGrid grid;
    grid.resize(400, 200);
    grid.setDataSet(&ds);
    grid.addColumn("code");
    grid.addColumn("amount");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto code = [&] { return ds.fieldByName("code")->asString(); };
    ASSERT_EQ(grid.model()->rowCount(), 50);

    // Down on the last row read goes to the next row of the query, appending no new row.
    grid.setCurrentIndex(grid.model()->index(49, 0));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(code(), "C0051");
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // Ctrl+End goes to the last record of the query; Ctrl+Home back to the first.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(code(), "C0500");
    EXPECT_EQ(grid.currentIndex().row(), 499);
    EXPECT_FALSE(ds.canFetchMore());
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(code(), "C0001");
    EXPECT_EQ(messages.texts(), QStringList());
}
