// Row editing on the demo lists the way a clerk's keys reach them: a new row taken
// back with Escape, blank rows appended by moving past the end, the cursor of 增加.
// A model tester watches each grid's model, so a view told of a change too late (or
// not at all) fails here rather than corrupting memory.
#include "platform/data/DataSet.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/StartUp.h"
#include "shell/main.h"
#include "support/Keyboard.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/HeaderDetail.h"
#include "templates/frame/ParamPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype1.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDate>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace zx;

namespace {

FormTemplate* formOf(int formId)
{
    FormTemplate* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<FormTemplate*>(top); t && t->FormId == formId && !t->isClosed() && t->isVisible())
            found = t;
    return found;
}

class SafeEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::signInThroughWindow(db.path(), QStringLiteral("123456")));
    }
    void TearDown() override
    {
        testers.clear();
        test::closeTemplateWindows();
        closeShell();
        test::flushDeletes();
    }
    // Opens a list through the menu-id box; every grid of it is watched by a model tester.
    ListFrame* runList(int formId)
    {
        mainform->main_runmenu->setText(QString::number(formId));
        QTest::keyClick(mainform->main_runmenu, Qt::Key_Return);
        auto* w = qobject_cast<ListFrame*>(formOf(formId));
        if (w)
            test::activate(w);
        if (w)
            for (DataGrid* g : w->findChildren<DataGrid*>())
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                    g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        return w;
    }
    // Types into the grid's current cell as a user does and leaves the cell with Tab.
    static void typeHere(DataGrid* g, const QString& text)
    {
        test::giveKeyboard(g);
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* editor = test::keyTarget(g);
        ASSERT_TRUE(editor && editor != g);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor, &commit);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    Ttype01* run(int formId)
    {
        mainform->main_runmenu->setText(QString::number(formId));
        QTest::keyClick(mainform->main_runmenu, Qt::Key_Return);
        auto* w = qobject_cast<Ttype01*>(formOf(formId));
        if (w) {
            for (DataGrid* g : w->findChildren<DataGrid*>())
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                    g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
            test::giveKeyboard(w->dbg1);
        }
        return w;
    }
    static void key(DataGrid* g, Qt::Key k)
    {
        test::press(g, k);
        QCoreApplication::processEvents();
    }
    // Moves to the last row's last column and tabs past it.
    static void tabPastTheEnd(DataGrid* g)
    {
        DataSet* ds = g->dataSet();
        ds->last();
        g->setSelectedIndex(g->columnCount() - 1);
        g->setFocus();
        key(g, Qt::Key_Tab);
    }

    test::TestDb db{test::demoScripts(), QStringLiteral("safeedit")};
    ScriptedMessages messages;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

TEST_F(SafeEdit, EscapeOnANewRowTakesItBackInEveryWayTheRowCame)
{
    for (int formId : {1001, 1006}) {
        SCOPED_TRACE(formId);
        Ttype01* w = run(formId);
        ASSERT_TRUE(w);
        DataSet& ds = *w->client_hdtable;
        const int rows = ds.rowCount();
        ASSERT_GT(rows, 0);

        // 增加, then Escape.
        w->BT_ADD->click();
        ASSERT_EQ(ds.state(), DataSetState::Insert);
        key(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_EQ(ds.rowCount(), rows);
        EXPECT_EQ(w->dbg1->currentIndex().row(), ds.currentRow());

        // 增加, 保存 (refused: the code is required), 确定, then Escape.
        w->BT_ADD->click();
        w->BT_save->click();
        key(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(ds.rowCount(), rows);

        // A row appended by Tab past the last cell, then Escape.
        tabPastTheEnd(w->dbg1);
        ASSERT_EQ(ds.state(), DataSetState::Insert);
        EXPECT_EQ(ds.rowCount(), rows + 1);
        key(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(ds.rowCount(), rows);
        EXPECT_EQ(w->dbg1->currentIndex().row(), ds.currentRow());

        // Down past the last row appends too; Escape on it, and once more on nothing.
        ds.last();
        key(w->dbg1, Qt::Key_Down);
        ASSERT_EQ(ds.state(), DataSetState::Insert);
        key(w->dbg1, Qt::Key_Escape);
        key(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(ds.rowCount(), rows);
        EXPECT_TRUE(w->isVisible());
        w->grab();  // every row is painted from the dataset's view
    }
}

// Types into the editor the clerk sees for `field` of the row being edited (the record
// card's, else the grid's cell) and stays there: nothing has left the editor yet.
void typeAndStay(ListFrame* w, DataSet& rows, const QString& field, const QString& text)
{
    QWidget* target = nullptr;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        auto* e = dynamic_cast<DataEditor*>(c);
        if (e && e->dataSet() == &rows && e->dataField() == field && c->isVisible())
            target = c;
    }
    if (!target) {
        w->dbg1->setSelectedField(field);
        test::giveKeyboard(w->dbg1);
        QTest::keyClick(w->dbg1, Qt::Key_F2);
        target = test::keyTarget(w->dbg1);
        ASSERT_NE(target, w->dbg1) << "no cell editor";
    }
    test::giveKeyboard(target);
    auto* line = qobject_cast<QLineEdit*>(target);
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    test::type(line, text);
}

// 保存 in every list kind of the demo, with the row being added lacking a required value
// in whatever editor shows it (the grid's cell, the record card): refused with the field's
// name, nothing stored, and the row is still the one being edited, so 取消 takes it back;
// typed in, the same save stores it.
TEST_F(SafeEdit, ASaveStopsAtARequiredFieldLeftEmptyInTheRowBeingEdited)
{
    const QString month = QString::number(QDate::currentDate().year()) + QStringLiteral("-01");
    const struct Case {
        int formId;
        QList<QPair<QString, QString>> header;  // the header's link fields
        QString field;                          // required
        QString caption;
        QString value;
        QString other;  // another required field and its value, typed first
        QString otherValue;
        QString stored;  // the new row's value in the database
    } cases[] = {
        {1001, {}, "itemcode", "项目编码", "Z9", "itemname", "zz", "select itemcode from feeitem where itemname='zz'"},
        {1003, {}, "housecode", "编码", "Z9", "housename", "zz", "select housecode from house where housename='zz'"},
        {1005, {{"monthid", month}, {"building", "2栋"}}, "itemcode", "项目编码", "F03", {}, {},
         "select itemcode from feestandard where itemcode='F03' and building='2栋'"},
        {1007, {{"building", "1栋"}}, "catcode", "类别编码", "Z9", "catname", "zz",
         "select catcode from feecategory where catname='zz'"},
        // the first row of a building without categories
        {1007, {{"building", "9栋"}}, "catcode", "类别编码", "Z8", "catname", "yy",
         "select catcode from feecategory where catname='yy'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formId);
        ListFrame* w = runList(c.formId);
        ASSERT_TRUE(w);
        for (const auto& [field, value] : c.header)
            w->client_hdtable->fieldByName(field)->setAsString(value);
        auto* hd = dynamic_cast<HeaderDetailFrame*>(w);
        DataSet& rows = hd ? *hd->client_dttable : *w->client_hdtable;
        ASSERT_TRUE(rows.isActive());
        const int before = rows.rowCount();
        const QStringList storedBefore = db.stored(c.stored);

        w->BT_ADD->click();
        ASSERT_EQ(rows.state(), DataSetState::Insert);
        if (!c.other.isEmpty())
            typeAndStay(w, rows, c.other, c.otherValue);
        typeAndStay(w, rows, c.field, QString());
        w->BT_save->click();
        EXPECT_EQ(messages.texts(), QStringList{c.caption + QStringLiteral("是必录数据，没有录入")});
        EXPECT_EQ(db.stored(c.stored), storedBefore);
        EXPECT_EQ(rows.state(), DataSetState::Insert);
        w->BT_cancel->click();
        EXPECT_EQ(rows.rowCount(), before);
        EXPECT_FALSE(rows.hasPending());

        messages.clear();
        w->BT_ADD->click();
        if (!c.other.isEmpty())
            typeAndStay(w, rows, c.other, c.otherValue);
        typeAndStay(w, rows, c.field, c.value);
        w->BT_save->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(db.stored(c.stored), storedBefore + QStringList{c.value});
        EXPECT_FALSE(rows.hasPending());
        messages.clear();
        w->close();
    }
}

TEST_F(SafeEdit, ABlankRowAppendedByMovingPastTheEndIsNoPartOfASave)
{
    Ttype01* w = run(1001);
    ASSERT_TRUE(w);
    DataSet& ds = *w->client_hdtable;
    const int rows = ds.rowCount();

    // 增加 puts the cursor in the first editable column and the keyboard in the grid.
    w->dbg1->setSelectedField(QStringLiteral("memo"));
    w->BT_ADD->click();
    EXPECT_EQ(w->dbg1->selectedField(), QStringLiteral("itemcode"));
    EXPECT_EQ(w->focusWidget(), w->dbg1);
    typeHere(w->dbg1, QStringLiteral("A01"));  // sorts first, yet the row stays where it was added
    EXPECT_EQ(ds.currentRow(), rows);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("itemcode"))->asString(), QStringLiteral("A01"));
    typeHere(w->dbg1, QStringLiteral("测试费"));
    EXPECT_EQ(ds.currentRow(), rows);

    // Tab past the last cell appends a row; nothing typed in it, 保存 saves the real row.
    tabPastTheEnd(w->dbg1);
    ASSERT_EQ(ds.rowCount(), rows + 2);
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select itemname from feeitem where itemcode='A01'"), QStringList{"测试费"});
    EXPECT_EQ(ds.rowCount(), rows + 1);
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // The cursor leaving such a row drops it too; a row made by 增加 stays when left.
    tabPastTheEnd(w->dbg1);
    ASSERT_EQ(ds.rowCount(), rows + 2);
    key(w->dbg1, Qt::Key_Up);
    EXPECT_EQ(ds.rowCount(), rows + 1);
    w->BT_ADD->click();
    key(w->dbg1, Qt::Key_Up);
    EXPECT_EQ(ds.rowCount(), rows + 2);
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(SafeEdit, ABlankConditionRowIsNoPartOfTheQuery)
{
    ListFrame* w = runList(1002);
    ASSERT_TRUE(w);
    const int rows = w->client_hdtable->rowCount();
    w->BT_find->click();  // the panel opens
    DataGrid* conditions = w->Panelquery->dbgleft;
    ASSERT_TRUE(conditions->isVisible());
    conditions->setFocus();
    key(conditions, Qt::Key_Down);  // appends a condition row on the empty list
    ASSERT_EQ(conditions->dataSet()->state(), DataSetState::Insert);
    w->BT_find->click();  // runs the query
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(conditions->dataSet()->rowCount(), 0);
    EXPECT_EQ(w->client_hdtable->rowCount(), rows);
}


TEST_F(SafeEdit, AddInTheParameterPanelTakesTheKeyboardFromTheHeaderToTheNewRow)
{
    ListFrame* w = runList(1005);
    ASSERT_TRUE(w);
    auto* rows = dynamic_cast<HeaderDetailFrame*>(w);
    ASSERT_TRUE(rows);
    DataSet& header = *w->client_hdtable;
    header.fieldByName(QStringLiteral("monthid"))->setAsString(QString::number(QDate::currentDate().year()) + "-01");
    header.fieldByName(QStringLiteral("building"))->setAsString(QStringLiteral("2栋"));
    DataSet& detail = *rows->client_dttable;
    ASSERT_TRUE(detail.isActive());
    const int before = detail.rowCount();

    // The clerk has just picked the building in the header's combo and presses 增加.
    QWidget* building = rows->Panel3->HeadEditors[3].data();
    ASSERT_TRUE(building);
    test::giveKeyboard(building);
    ASSERT_EQ(w->focusWidget(), building);
    w->dbg1->setSelectedField(QStringLiteral("itemname"));
    w->BT_ADD->click();

    ASSERT_EQ(detail.state(), DataSetState::Insert);
    EXPECT_EQ(w->focusWidget(), w->dbg1);
    EXPECT_EQ(w->dbg1->selectedField(), QStringLiteral("itemcode"));  // monthid, building: read-only here
    EXPECT_EQ(w->dbg1->currentIndex().row(), detail.currentRow());
    EXPECT_EQ(detail.rowCount(), before + 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(SafeEdit, KeysTypedAfterEnterMovedOnInANewRowReachTheNextCell)
{
    Ttype01* w = run(1001);
    ASSERT_TRUE(w);
    DataSet& ds = *w->client_hdtable;
    // Each key goes where the keyboard is: the first one of a cell opens its editor.
    auto typeKeys = [&](const QString& text) {
        for (const QChar ch : text) {
            QWidget* to = w->focusWidget();
            ASSERT_TRUE(to && (to == w->dbg1 || w->dbg1->isAncestorOf(to)));
            QTest::keyClick(to, ch.toLatin1());
        }
    };
    auto enter = [&] { QTest::keyClick(w->focusWidget(), Qt::Key_Return); };

    for (const bool added : {true, false}) {
        SCOPED_TRACE(added ? "增加" : "Down past the end");
        if (added) {
            w->BT_ADD->click();
        } else {
            ds.last();
            w->dbg1->setSelectedField(QStringLiteral("itemcode"));
            w->dbg1->setFocus();
            key(w->dbg1, Qt::Key_Down);
        }
        ASSERT_EQ(ds.state(), DataSetState::Insert);
        typeKeys(added ? QStringLiteral("Z1") : QStringLiteral("Z2"));
        enter();
        EXPECT_EQ(w->dbg1->selectedField(), QStringLiteral("itemname"));
        typeKeys(QStringLiteral("abc"));
        enter();
        EXPECT_EQ(w->dbg1->selectedField(), QStringLiteral("unit"));
        typeKeys(QStringLiteral("m"));
        enter();
        EXPECT_EQ(ds.fieldByName(QStringLiteral("itemcode"))->asString(), added ? "Z1" : "Z2");
        EXPECT_EQ(ds.fieldByName(QStringLiteral("itemname"))->asString(), QStringLiteral("abc"));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("unit"))->asString(), QStringLiteral("m"));
    }
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select itemcode||'/'||itemname||'/'||unit from feeitem where itemcode like 'Z%' order by 1"),
              (QStringList{"Z1/abc/m", "Z2/abc/m"}));
}
