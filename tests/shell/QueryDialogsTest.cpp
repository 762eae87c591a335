/*
 * Drives two dialogs against a TestDb: Tformquery lists a form's query fields from gfield and
 * copies the chosen ones into the condition set shown in a DataGrid, and Tsavequey stores those
 * rows under a typed name. The fixture seeds gfield, opens the condition set empty, gives the grid
 * a conflag column whose pick list the chooser sets, and lets ScriptedMessages record message
 * boxes. The dialogs delete themselves after closing, so the tests flush deferred deletes and
 * watch them through QPointer.
 */
#include "shell/datatypequery.h"
#include "shell/myformsave.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zx;

namespace {

class QueryDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // For form 101 with head flag 0, only amount, name and memo have StatisFlag 1; secret is
        // left out, and qty belongs to head flag 1. The chooser lists them by statisid: name,
        // amount, memo.
        db.run("insert into gfield (formid, fieldid, fieldname, headflag, statisid, StatisFlag, data_type) values"
               " (101, 'amount', '金额', 0, 2, 1, 'money'),"
               " (101, 'name', '名称', 0, 1, 1, 'varchar'),"
               " (101, 'memo', '备注', 0, 3, 1, 'char'),"
               " (101, 'secret', '内部', 0, 4, 0, 'varchar'),"
               " (101, 'qty', '数量', 1, 5, 1, 'int');");
        cond.setConnection(&db.conn());
        cond.setCommandText("SELECT username, formid, formtype, queryname, queryid, joinflag, notflag, fieldid, "
                            "fieldname, conflag, fieldvalue, sequence, data_type FROM _sysquerydetail where 1=2");
        cond.open();
        grid.setDataSet(&cond);
        grid.addColumn("conflag");
        saved.setConnection(&db.conn());
        saved.setCommandText("select * from _sysquery where username='王' and formid=101 and formtype=1");
        saved.open();
    }

    QStringList column(const char* name)
    {
        QStringList out;
        for (int r = 0; r < cond.rowCount(); ++r)
            out << cond.text(r, cond.fieldIndex(name));
        return out;
    }

    test::TestDb db;
    DataSet cond;
    DataSet saved;
    DataGrid grid;
    ScriptedMessages boxes;
};

} // namespace

TEST_F(QueryDialogsTest, ChooserOffersQueryFieldsAndCopiesTheSelection)
{
    QPointer<Tformquery> dlg = new Tformquery;
    dlg->FormId = 101;
    dlg->HeadFlag = 0;
    dlg->Conditions = &cond;
    dlg->ConditionGrid = &grid;
    dlg->show();
    // Shows 3 rows, not 5: secret (StatisFlag 0) and qty (head flag 1) are left out.
    ASSERT_EQ(dlg->data_gfield->rowCount(), 3);
    EXPECT_EQ(dlg->data_gfield->text(0, 0), "name");

    // Select "amount" first, then "memo".
    auto* sel = dlg->dbg1->selectionModel();
    // Rows 1 and 2 are amount and memo. They come out as memo, amount because each later field
    // goes in before the current row.
    sel->select(dlg->dbg1->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(dlg->dbg1->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dlg->Button1->click();
    // OK deletes the dialog later; flushing deferred deletes lets the QPointer go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    cond.checkBrowseMode();

    EXPECT_EQ(column("fieldid"), QStringList({"memo", "amount"}));
    EXPECT_EQ(column("conflag"), QStringList({"匹配", "="}));
    // The pick list follows the first chosen field.
    EXPECT_EQ(grid.columnByField("conflag")->pickList(), QStringList({"=", "<", ">", ">=", "<="}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Head flag 1 lists only qty; with nothing selected, OK takes the current row, with join word 与.
TEST_F(QueryDialogsTest, ChooserWithoutSelectionTakesTheCurrentRow)
{
    auto* dlg = new Tformquery;
    dlg->FormId = 101;
    dlg->HeadFlag = 1;
    dlg->Conditions = &cond;
    dlg->ConditionGrid = &grid;
    dlg->show();
    dlg->Button1->click();
    cond.checkBrowseMode();
    EXPECT_EQ(column("fieldid"), QStringList({"qty"}));
    EXPECT_EQ(column("joinflag"), QStringList({"与"}));
}

TEST_F(QueryDialogsTest, SaveDialogStoresTheRowsAndRefusesAnEmptyName)
{
    cond.append();
    cond.fieldByName("fieldid")->setAsString("name");
    cond.fieldByName("conflag")->setAsString("匹配");
    cond.fieldByName("fieldvalue")->setAsString("王");
    cond.post();

    QPointer<Tsavequey> dlg = new Tsavequey;
    dlg->Conditions = &cond;
    dlg->SavedQueries = &saved;
    dlg->FormId = 101;
    dlg->FormType = 1;
    dlg->UserName = "王";
    dlg->show();
    // With no name, OK shows the plain message and leaves the dialog open.
    dlg->Button1->click();
    EXPECT_EQ(boxes.texts(MessageKind::Plain), QStringList({"请输入格式的名称"}));
    EXPECT_FALSE(dlg.isNull());

    dlg->Edit1->setText("常用");
    // With a name, the rows are saved, the dialog closes, and the saved list shows the new header.
    dlg->Button1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(db.conn().scalar("select count(*) from _sysquery where queryname='常用' and username='王'").toInt(), 1);
    EXPECT_EQ(db.conn().scalar("select count(*) from _sysquerydetail where queryname='常用' and formid=101").toInt(), 1);
    EXPECT_EQ(saved.recordCount(), 1);
}
