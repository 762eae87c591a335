// A user's session with the reference lists on the demo database, through the real
// sign-in, menu and main window: open the fee items from the menu, type, save and
// delete; pick a customer's fee item through the lookup; query with a saved condition;
// export to .xls and print the report.
#include "platform/data/DataSet.h"
#include "platform/report/Renderer.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/StartUp.h"
#include "shell/main.h"
#include "shell/menu.h"
#include "shell/myRap.h"
#include "support/PdfJobs.h"
#include "support/PdfReadBack.h"
#include "support/Keyboard.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype1.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace zx;

namespace {

// The open list of that form id and form type (a lookup's picker carries type 0).
Ttype01* listOf(int formId, int formType = 1)
{
    Ttype01* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && t->FormId == formId && t->FormType == formType && !t->isClosed())
            found = t;
    return found;
}

// Types into the grid's current cell as a user does, and leaves the cell with Tab.
void typeCell(DataGrid* grid, const QString& field, const QString& text)
{
    grid->setSelectedField(field);
    test::giveKeyboard(grid);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = test::keyTarget(grid);
    ASSERT_TRUE(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(editor, text);
    } else { // Chinese arrives from the input method
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor, &commit);
    }
    QTest::keyClick(editor, Qt::Key_Tab);
}

class UserFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerReportFunctions();
    }
    void TearDown() override
    {
        Tmainform::setSaveFileDialog(nullptr);
        test::closeTemplateWindows();
        closeShell();
        test::flushDeletes();
    }

    test::TestDb db{test::demoScripts(), QStringLiteral("userflow")};
    ScriptedMessages messages;
    QTemporaryDir out;
    test::PdfJobs pdf;
};

} // namespace

TEST_F(UserFlow, ReferenceListsAsAUserWorksWithThem)
{
    // Sign in with the demo password.
    ASSERT_TRUE(test::signInThroughWindow(db.path(), QStringLiteral("123456")));
    ASSERT_TRUE(MENUFORM);

    // The fee items from the menu tree.
    QTreeWidgetItem* entry = nullptr;
    for (QTreeWidgetItem* n : MENUFORM->TreeView1->nodesInOrder())
        if (n->text(0).endsWith(QStringLiteral("费用项目")))
            entry = n;
    ASSERT_TRUE(entry);
    MENUFORM->TreeView1->setCurrentItem(entry);
    MENUFORM->TreeView1DblClick();
    Ttype01* items = listOf(1001);
    ASSERT_TRUE(items);
    ASSERT_TRUE(items->isVisible());

    // A new item typed into the grid, a price changed, an item deleted, saved.
    items->BT_ADD->click();
    typeCell(items->dbg1, "itemcode", QStringLiteral("F07"));
    typeCell(items->dbg1, "itemname", QStringLiteral("二次供水费"));
    typeCell(items->dbg1, "unit", QStringLiteral("吨"));
    typeCell(items->dbg1, "price", QStringLiteral("0.8"));
    DataSet& rows = *items->client_hdtable;
    ASSERT_TRUE(rows.locate("itemcode", "F02"));
    typeCell(items->dbg1, "price", QStringLiteral("3.8"));
    ASSERT_TRUE(rows.locate("itemcode", "F06"));
    items->BT_Del->click();
    items->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.conn().scalar("select group_concat(itemcode || '=' || price, ' ') from "
                               "(select * from feeitem order by itemcode)").toString(),
              "F01=1.8 F02=3.8 F03=0.62 F04=150.0 F05=10.0 F07=0.8");
    EXPECT_EQ(db.conn().scalar("select actived from feeitem where itemcode='F07'").toInt(), 1);

    // Export to .xls from the print menu.
    const QString xls = out.filePath("费用项目.xls");
    Tmainform::setSaveFileDialog([&](QWidget*, const QString&, const QString&) { return xls; });
    items->N_excel->trigger();
    EXPECT_GT(QFile(xls).size(), 0);

    // The customers through the menu-id box; a fee item picked with the lookup.
    mainform->main_runmenu->setText(QStringLiteral("1002"));
    QTest::keyClick(mainform->main_runmenu, Qt::Key_Return);
    Ttype01* customers = listOf(1002);
    ASSERT_TRUE(customers);
    DataSet& clients = *customers->client_hdtable;
    ASSERT_TRUE(clients.locate("cltcode", "K0003"));
    typeCell(customers->dbg1, "itemcode", QStringLiteral("F0")); // what is typed narrows the picker
    EXPECT_TRUE(clients.fieldByName("itemname")->asString().isEmpty()); // cleared with the code
    customers->dbg1->setSelectedField("itemcode");
    customers->dbg1EditButtonClick();
    Ttype01* picker = listOf(1001, 0);
    ASSERT_TRUE(picker);
    ASSERT_FALSE(picker->BT_return->isHidden());
    ASSERT_TRUE(picker->client_hdtable->locate("itemcode", "F04"));
    {
        QPointer<Ttype01> guard(picker);
        const int row = picker->client_hdtable->currentRow();
        const QRect cell = picker->dbg1->visualRect(picker->dbg1->model()->index(row, 1));
        // A real double-click on the row: press, release, double-click, release.
        QTest::mouseClick(picker->dbg1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(picker->dbg1->viewport(), Qt::LeftButton, {}, cell.center());
        if (guard)
            QTest::mouseRelease(picker->dbg1->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
        EXPECT_TRUE(!guard || guard->isClosed()); // the picker closed with the return
    }
    EXPECT_EQ(clients.fieldByName("itemname")->asString(), "停车费");
    customers->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.conn().scalar("select yearfee from customer where cltcode='K0003'").toDouble(), 76.8 * 150 * 12);

    // The saved condition of the first building.
    customers->BT_find->click();
    customers->Panelquery->dbgrightDblClick();
    customers->BT_find->click();
    EXPECT_EQ(clients.rowCount(), 2);

    // The customer report of the listed customers, printed (to PDF here): it names them,
    // and no customer the query left out.
    QAction* report = customers->printmenu->actions().last();
    report->trigger();
    ASSERT_EQ(pdf->jobs().size(), 1u);
    const QString page = test::pdfText(pdf->jobs()[0].filePath);
    QStringList listed;
    for (int r = 0; r < clients.rowCount(); ++r)
        listed << clients.text(r, clients.fieldIndex("cltname"));
    for (const QString& name : db.stored("select cltname from customer")) {
        if (listed.contains(name))
            EXPECT_TRUE(page.contains(name)) << name.toStdString();
        else
            EXPECT_FALSE(page.contains(name)) << name.toStdString();
    }
}

// Every entry of the demo's menu tree, named by the number the menu-id box takes, opens
// its window on a double-click: the query list and the summaries as well.
TEST_F(UserFlow, EveryEntryOfTheDemoMenuTreeOpensItsWindow)
{
    ASSERT_TRUE(test::signInThroughWindow(db.path(), QStringLiteral("123456")));
    ASSERT_TRUE(MENUFORM);
    const QStringList entries = db.stored(
        "select menuid, menuname, formid from _sysmenu where formid > 0 and formtype > 0 order by menuid");
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& row : entries) {
        const QStringList e = row.split(u'|');
        const QString node = e[0] + u' ' + e[1];
        QTreeWidgetItem* entry = nullptr;
        for (QTreeWidgetItem* n : MENUFORM->TreeView1->nodesInOrder())
            if (n->text(0).trimmed() == node)
                entry = n;
        ASSERT_TRUE(entry) << node.toStdString();
        MENUFORM->TreeView1->scrollToItem(entry);
        MENUFORM->TreeView1->setCurrentItem(entry);
        QTest::mouseDClick(MENUFORM->TreeView1->viewport(), Qt::LeftButton, {},
                           MENUFORM->TreeView1->visualItemRect(entry).center());
        QCoreApplication::processEvents();
        FormTemplate* opened = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<FormTemplate*>(top); t && t->FormId == e[2].toInt() && !t->isClosed() && t->isVisible())
                opened = t;
        EXPECT_TRUE(opened) << node.toStdString();
        test::closeTemplateWindows();
    }
}
