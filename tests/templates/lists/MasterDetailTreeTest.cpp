// The master–detail tree (form type 20): rows follow the header's link field and show as
// a tree; nodes are added beside and beneath, moved, deleted with their subtree, saved
// in one transaction; the record access filter and per-form rights for limited users.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/main.h"
#include "support/Keyboard.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/ParamPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/MyType20.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zx;

namespace {

using test::flushDeletes;

class MdTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
create table cattree (rowid text not null primary key, treecontrol text, parentrowid text, building text,
                      code text, name text, region text);
insert into gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform)
values (701, '费用类别', null, 'cattree', null, 1, 1, 1, 1, 0);
insert into _systreeset (formid, nodeid, listfield) values (701, 'code', 'name');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, readonly, keyinput, initvalue, showongrid, sumfield, data_type, blcheckauth)
values
 (701, 'building', '楼栋', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, null, 0, 0, 'varchar', 0),
 (701, 'rowid',    '行号', 1, 1, 1, 1, 1, 1, 2, 0, 0, 1, 0, null, 1, 0, 'varchar', 0),
 (701, 'code',     '编码', 1, 2, 1, 1, 2, 1, 2, 0, 0, 0, 0, null, 1, 0, 'varchar', 0),
 (701, 'name',     '名称', 1, 3, 1, 1, 3, 1, 2, 0, 0, 0, 0, null, 1, 0, 'varchar', 0),
 (701, 'building', '楼栋', 1, 4, 1, 1, 4, 1, 2, 0, 0, 0, 0, 'building', 1, 0, 'varchar', 0),
 (701, 'region',   '区域', 1, 5, 1, 1, 5, 1, 2, 0, 0, 0, 0, null, 1, 0, 'varchar', 1);
update gfield set gridlength=80 where headflag=1;
insert into cattree values
 ('000001', '000001', '', 'A座', 'F', '费用', 'AB1'),
 ('000002', '000001000002', '000001', 'A座', 'F1', '物业费', 'AB2'),
 ('000003', '000001000002000003', '000002', 'A座', 'F11', '住宅物业费', 'A9'),
 ('000004', '000004', '', 'A座', 'G', '押金', 'AB3'),
 ('000005', '000005', '', 'B座', 'H', '杂费', 'AB4');
insert into _sysformright (usercode, formid, adddata, deldata, modifydata, savedata) values ('u2', 701, 0, 1, 1, 0);
insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values ('u2', 701, 'region', 'A;AB');
)"));
        zx::test::signIn(db.conn());
    }

    void TearDown() override
    {
        for (const QPointer<Ttype20>& w : opened)
            delete w.data();
        flushDeletes();
        delete mainform.data();
    }

    Ttype20* open(const QString& presetValues = {}, int formId = 701)
    {
        auto* w = new Ttype20;
        opened << w;
        w->FormId = formId;
        w->FormType = 20;
        w->setReturnVisible(false);
        if (!presetValues.isEmpty()) {
            w->PresetFields = QStringLiteral("building");
            w->PresetValues = {presetValues};
        }
        w->Init();
        return w;
    }

    // The tree as "path:text" lines, indented by depth.
    static QStringList treeLines(const PathTree& t)
    {
        QStringList out;
        for (QTreeWidgetItem* n : t.nodesInOrder()) {
            int depth = 0;
            for (QTreeWidgetItem* p = n->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + PathTree::pathOf(n) + QLatin1Char(':') + n->text(0);
        }
        return out;
    }

    test::TestDb db{{}, QStringLiteral("mdtreetest")};
    ScriptedMessages messages;
    QList<QPointer<Ttype20>> opened;
};

TEST_F(MdTree, AFormIdAboveNineThousandOpens)
{
    // The meta-form ids are refused by the single-table list and the parameter panel only.
    for (const char* table : {"gform", "gfield", "_systreeset"})
        db.run(QStringLiteral("update %1 set formid=9701 where formid=701").arg(table));
    Ttype20* w = open(QStringLiteral("A座"), 9701);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "9701_费用类别");
    EXPECT_EQ(w->client_dttable->rowCount(), 4);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(MdTree, HeaderLoadsTheRowsAsATree)
{
    Ttype20* w = open();
    EXPECT_EQ(w->client_dttable->rowCount(), 0);
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 0);
    // An incomplete header refuses to add beside.
    w->BT_ADD->click();
    EXPECT_EQ(messages.texts(), QStringList{"主表录入数据不完整,不能增加"});

    w->client_hdtable->fieldByName("building")->setAsString("A座");
    EXPECT_EQ(treeLines(*w->TreeView1), QStringList({"000001:F 费用", "  000001000002:F1 物业费",
                                                     "    000001000002000003:F11 住宅物业费", "000004:G 押金"}));
    EXPECT_EQ(w->Label1->text(), "1 / 4");

    // Node to row and row to node.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    EXPECT_EQ(w->client_dttable->fieldByName("rowid")->asString(), "000004");
    w->client_dttable->locate("rowid", "000002");
    EXPECT_EQ(PathTree::pathOf(w->TreeView1->currentItem()), "000001000002");

    // The node text follows the code and name columns.
    w->client_dttable->edit();
    w->client_dttable->fieldByName("name")->setAsString("管理费");
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "F1 管理费");

    // The editor panel shows the current row; ctrl+F11 switches to the grid and back.
    EXPECT_FALSE(w->panel_v->isHidden());
    EXPECT_TRUE(w->dbg1->isHidden());
    auto* code = w->panel_v->findChild<DbEdit*>("code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), "F1");
    EXPECT_EQ(w->panel_v->findChild<DbEdit*>("building")->text(), "A座");
    w->Action1Execute(ListFrame::ActionCardGrid);
    EXPECT_TRUE(w->panel_v->isHidden());
    EXPECT_FALSE(w->dbg1->isHidden());
    w->Action1Execute(ListFrame::ActionCardGrid);
    EXPECT_FALSE(w->panel_v->isHidden());
}

TEST_F(MdTree, AddBesideAndBeneathSaveAndReopen)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;

    // Beneath the top row 000004; then beside that new child; then beside a top row.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    w->BT_addchild->click();
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "100001");
    EXPECT_EQ(rows.fieldByName("treecontrol")->asString(), "000004100001");
    EXPECT_EQ(rows.fieldByName("parentrowid")->asString(), "000004");
    EXPECT_EQ(rows.fieldByName("building")->asString(), "A座");
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "新ID 新结点");
    w->BT_ADD->click();
    EXPECT_EQ(rows.fieldByName("treecontrol")->asString(), "000004100002");
    EXPECT_EQ(rows.fieldByName("parentrowid")->asString(), "000004");
    rows.post();
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001"));
    w->BT_ADD->click();
    EXPECT_EQ(rows.fieldByName("treecontrol")->asString(), "100003");
    EXPECT_EQ(rows.fieldByName("parentrowid")->asString(), "");
    rows.fieldByName("code")->setAsString("K");
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(rows.hasPending());

    // A save with nothing pending is silent.
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty());

    w->close();
    flushDeletes();
    Ttype20* again = open();
    again->client_hdtable->fieldByName("building")->setAsString("A座");
    EXPECT_EQ(treeLines(*again->TreeView1),
              QStringList({"000001:F 费用", "  000001000002:F1 物业费", "    000001000002000003:F11 住宅物业费",
                           "000004:G 押金", "  000004100001:新ID 新结点", "  000004100002:新ID 新结点",
                           "100003:K 新结点"}));
}

TEST_F(MdTree, PresetDefaultAndCancel)
{
    // A header default in the link field loads nothing; a preset loads and builds the tree.
    db.run(QStringLiteral("update gfield set initvalue='B座' where formid=701 and headflag=0"));
    Ttype20* d = open();
    EXPECT_EQ(d->Panel3->headerText("building"), "B座");
    EXPECT_EQ(d->client_dttable->rowCount(), 0);
    Ttype20* w = open(QStringLiteral("A座"));
    EXPECT_EQ(w->client_dttable->rowCount(), 4);
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 2);

    // Cancel drops the new row, and its node with it.
    w->BT_addchild->click();
    w->BT_cancel->click();
    EXPECT_FALSE(w->client_dttable->hasPending());
    EXPECT_EQ(w->client_dttable->rowCount(), 4);
    EXPECT_EQ(w->TreeView1->nodesInOrder().size(), 4);
    w->client_hdtable->fieldByName("building")->setAsString("A座 ");
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    EXPECT_EQ(w->TreeView1->nodesInOrder().size(), 4);
}

TEST_F(MdTree, RejectedSaveIsReportedAndRolledBack)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;
    w->BT_addchild->click();
    rows.post();
    w->BT_addchild->click();
    rows.fieldByName("rowid")->setAsString("000005"); // taken by a row of another building
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("更新失败")) << messages.texts().first().toStdString();
    EXPECT_EQ(rows.changeCount(), 2);
    EXPECT_EQ(db.stored("select rowid from cattree where rowid='100001'"), QStringList());
}

TEST_F(MdTree, DeleteTakesTheSubtreeAndMoveRecodesIt)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;

    // Moving onto its own descendant changes nothing.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001"));
    w->dropOn(w->TreeView1->searchNode("000001000002"));
    EXPECT_FALSE(rows.hasPending());

    // Two generations move under 000004: paths and parent ids rewritten at each level.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001000002"));
    w->dropOn(w->TreeView1->searchNode("000004"));
    w->BT_save->click();
    EXPECT_EQ(db.stored("select rowid||'='||treecontrol||'<'||parentrowid from cattree where building='A座' order by rowid"),
              QStringList({"000001=000001<", "000002=000004000002<000004", "000003=000004000002000003<000002",
                           "000004=000004<"}));

    // Delete a row: its descendants go, the current row becomes its parent.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004000002"));
    w->BT_Del->click();
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "000004");
    EXPECT_EQ(treeLines(*w->TreeView1), QStringList({"000001:F 费用", "000004:G 押金"}));
    w->BT_save->click();
    EXPECT_EQ(db.stored("select rowid from cattree order by rowid"), QStringList({"000001", "000004", "000005"}));
}

TEST_F(MdTree, LimitedUserGetsRightsAndTheAccessFilter)
{
    mainform->UserCode = QStringLiteral("u2");
    mainform->FullRights = 0;
    mainform->loadUserData();
    Ttype20* w = open();
    // No add beside or beneath, no save or cancel; delete stays.
    EXPECT_TRUE(w->BT_ADD->isHidden());
    EXPECT_TRUE(w->BT_addchild->isHidden());
    EXPECT_TRUE(w->BT_save->isHidden());
    EXPECT_TRUE(w->BT_cancel->isHidden());
    EXPECT_FALSE(w->BT_Del->isHidden());

    // "A" and "AB" both required: only regions beginning with "AB".
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    QStringList ids;
    for (int r = 0; r < w->client_dttable->rowCount(); ++r)
        ids << w->client_dttable->text(r, w->client_dttable->fieldIndex("rowid"));
    EXPECT_EQ(ids, QStringList({"000001", "000002", "000004"}));

    // An entry without values admits no row; a quote in a value stays a value.
    db.run(QStringLiteral("update _sysuseraccess set modfvalues='' where usercode='u2'"));
    Ttype20* none = open();
    none->client_hdtable->fieldByName("building")->setAsString("A座");
    EXPECT_EQ(none->client_dttable->rowCount(), 0);
    db.run(QStringLiteral("update _sysuseraccess set modfvalues='A'' or 1=1 --' where usercode='u2'"));
    Ttype20* quoted = open();
    quoted->client_hdtable->fieldByName("building")->setAsString("A座");
    EXPECT_EQ(quoted->client_dttable->rowCount(), 0);

    // Adding beneath is refused like adding beside.
    const int before = w->client_dttable->rowCount();
    w->BT_addchildClick();
    EXPECT_EQ(w->client_dttable->rowCount(), before);

    // A read-only form keeps no editing button, and a drop moves nothing.
    db.run(QStringLiteral("update gform set queryform=1 where formid=701"));
    mainform->UserCode = QStringLiteral("u1");
    mainform->FullRights = 1;
    Ttype20* ro = open();
    EXPECT_TRUE(ro->BT_Del->isHidden());
    EXPECT_TRUE(ro->BT_addchild->isHidden());
    EXPECT_EQ(ro->Editable, 0);
    ro->client_hdtable->fieldByName("building")->setAsString("A座");
    ro->TreeView1->setCurrentItem(ro->TreeView1->searchNode("000004"));
    ro->dropOn(ro->TreeView1->searchNode("000001"));
    EXPECT_FALSE(ro->client_dttable->hasPending());
    ASSERT_TRUE(ro->TreeView1->searchNode("000004"));
    EXPECT_EQ(ro->TreeView1->searchNode("000004")->parent(), nullptr);
}


TEST_F(MdTree, TheTreeFollowsEveryReadAndANodeOutOfStepActsOnNothing)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;

    // Closing the query panel reads the rows again: the tree shows the rows kept.
    w->BT_find->click();
    w->Panelquery->BT_queryaddClick();
    DataSet& c = *w->Panelquery->client_querytable;
    c.fieldByName("fieldid")->setAsString("code");
    c.fieldByName("conflag")->setAsString("=");
    c.fieldByName("fieldvalue")->setAsString("G");
    c.post();
    w->BT_find->click();
    EXPECT_EQ(treeLines(*w->TreeView1), QStringList({"000004:G 押金"}));

    // A node without a loaded row: delete, add beside and beneath and a drop act on nothing.
    QTreeWidgetItem* stray = w->TreeView1->addNode(nullptr, "F 费用", "000001");
    w->TreeView1->setCurrentItem(stray);
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "000004");
    w->BT_Del->click();
    w->BT_ADD->click();
    w->BT_addchild->click();
    EXPECT_FALSE(rows.hasPending());
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    w->dropOn(stray);
    EXPECT_FALSE(rows.hasPending());
    EXPECT_EQ(stray->childCount(), 0);
    EXPECT_EQ(rows.rowCount(), 1);

    // The grid has no lookups and no return of its own; the tree's double-click returns.
    ASSERT_FALSE(w->dbg1->isHidden());
    w->BT_return->setVisible(true);
    int returned = 0;
    QObject::connect(w->BT_return, &QToolButton::clicked, [&returned] { ++returned; });
    emit w->dbg1->editButtonClicked(nullptr);
    w->dbg1KeyDown();
    emit w->dbg1->doubleClicked(w->dbg1->model()->index(0, 0));
    EXPECT_EQ(returned, 0);
    emit w->TreeView1->itemDoubleClicked(w->TreeView1->searchNode("000004"), 0);
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// A condition the query refuses (a row without a field) closes the panel and changes
// nothing else: a pending add, delete and move stay with the tree as it showed them, and
// 保存 stores them.
TEST_F(MdTree, ARefusedQueryKeepsEveryPendingChangeAndTheTree)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001000002000003"));
    w->BT_Del->click();
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    w->dropOn(w->TreeView1->searchNode("000001"));
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001000004"));
    w->BT_addchild->click();
    rows.fieldByName("code")->setAsString("G1");
    rows.post();
    const QStringList tree = treeLines(*w->TreeView1);
    const int pending = rows.changeCount();
    ASSERT_EQ(pending, 3);

    w->BT_find->click();
    w->Panelquery->BT_queryaddClick();
    w->BT_find->click();
    EXPECT_EQ(messages.texts(), QStringList({"查询条件中的字段“”不是本窗体的字段"}));
    EXPECT_TRUE(w->Panelquery->isHidden());
    for (QToolButton* b : {w->BT_ADD, w->BT_addchild, w->BT_Del, w->BT_save, w->BT_cancel})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(rows.changeCount(), pending);
    EXPECT_EQ(treeLines(*w->TreeView1), tree);
    EXPECT_EQ(w->Panelquery->client_querytable->rowCount(), 1);

    w->BT_save->click();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(db.stored("select rowid||'='||treecontrol||':'||code from cattree where building='A座' order by rowid"),
              QStringList({"000001=000001:F", "000002=000001000002:F1", "000004=000001000004:G",
                           "100001=000001000004100001:G1"}));
}

// The grid's own keys add and delete as the tree does: Down past the last row adds a
// sibling with its path and node, Ctrl+Del deletes a node with its subtree, and what is
// saved is whole.
TEST_F(MdTree, TheGridsOwnKeysAddAndDeleteAsTheTreeDoes)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    w->Action1Execute(ListFrame::ActionCardGrid);
    w->show();
    test::activate(w);
    DataGrid* g = w->dbg1;
    DataSet& rows = *w->client_dttable;

    // Down past the last row (G): a top row beside it, "新ID" replaced by what is typed.
    rows.last();
    g->setSelectedField("code");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(rows.state(), DataSetState::Insert);
    EXPECT_EQ(rows.fieldByName("treecontrol")->asString(), "100001");
    QTest::keyClicks(g, "K");
    test::press(g, Qt::Key_Up);
    EXPECT_EQ(rows.state(), DataSetState::Browse);

    // A row added any other way has no path: it is not posted.
    rows.append();
    EXPECT_THROW(rows.post(), zx::FieldError);
    rows.discardEdit();

    // Ctrl+Del on F, answered yes: F goes with its whole subtree, rows and nodes.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000001"));
    messages.answer(true);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(treeLines(*w->TreeView1), QStringList({"000004:G 押金", "100001:K 新结点"}));
    w->BT_save->click();
    EXPECT_EQ(messages.texts(), QStringList({"删除记录吗?"}));
    EXPECT_EQ(db.stored("select rowid||'='||treecontrol||':'||code from cattree where building='A座' order by rowid"),
              QStringList({"000004=000004:G", "100001=100001:K"}));
}

// The tree is built in path order whatever order the grid shows: after a sort by code
// downwards (children before their parents), 取消 builds the same tree.
TEST_F(MdTree, TheTreeIsBuiltInPathOrderWhateverOrderTheGridShows)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    const QStringList before = treeLines(*w->TreeView1);
    ASSERT_EQ(before.size(), 4);
    w->client_dttable->setIndexFieldNames("code desc");
    w->BT_cancel->click();
    EXPECT_EQ(treeLines(*w->TreeView1), before);
}

// A new row's "新ID" is selected in the editor panel, so that what is typed replaces it;
// the counter counts the row before it is posted and follows a sort; the navigator steps.
TEST_F(MdTree, ANewRowsPlaceholderIsTypedOverAndTheCounterCountsIt)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    w->show();
    test::activate(w);
    DataSet& rows = *w->client_dttable;
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    w->BT_ADD->click();
    auto* code = qobject_cast<QLineEdit*>(w->focusWidget());
    ASSERT_TRUE(code);
    ASSERT_EQ(code, zx::findEditor(w->panel_v, "code")->widget());
    QTest::keyClicks(code, "C202");
    EXPECT_EQ(code->text(), "C202");
    EXPECT_EQ(w->Label1->text(), "5 / 5");
    rows.post();
    EXPECT_EQ(rows.fieldByName("code")->asString(), "C202");
    rows.setIndexFieldNames("code");
    EXPECT_EQ(w->Label1->text(), "1 / 5");

    ASSERT_TRUE(w->DBNavigator1);
    for (QToolButton* b : w->DBNavigator1->findChildren<QToolButton*>())
        if (b->text() == ">|")
            b->click();
    EXPECT_EQ(rows.fieldByName("code")->asString(), "G");
    EXPECT_EQ(w->Label1->text(), "5 / 5");
    w->BT_save->click();
    EXPECT_EQ(db.stored("select code from cattree where rowid = '100001'"), QStringList({"C202"}));
}

// Escape in the grid takes back a new row that was not posted: its node goes with it, the
// tree shows the row the grid is on, and the counter counts the rows left.
TEST_F(MdTree, EscapeOnANewRowInTheGridTakesItsNodeAwayAndTheCounterFollows)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    DataSet& rows = *w->client_dttable;
    const QStringList before = treeLines(*w->TreeView1);
    w->Action1Execute(ListFrame::ActionCardGrid);
    ASSERT_FALSE(w->dbg1->isHidden());
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "增加下级" : "增加同级");
        w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
        (beneath ? w->BT_addchild : w->BT_ADD)->click();
        ASSERT_EQ(rows.state(), DataSetState::Insert);
        ASSERT_EQ(w->TreeView1->currentItem()->text(0), "新ID 新结点");
        w->dbg1->setFocus();
        QTest::keyClick(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(rows.state(), DataSetState::Browse);
        EXPECT_EQ(treeLines(*w->TreeView1), before);
        ASSERT_TRUE(w->TreeView1->currentItem());
        EXPECT_EQ(PathTree::pathOf(w->TreeView1->currentItem()), rows.fieldByName("treecontrol")->asString());
        EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 / 4").arg(rows.recNo()));
    }
    EXPECT_FALSE(rows.hasPending());

    // A new row that is posted counts at once.
    w->BT_ADD->click();
    rows.post();
    EXPECT_EQ(w->Label1->text(), "5 / 5");
}

// A link field the header cannot show could never be filled: the window does not open
// and says which field it is.
TEST_F(MdTree, AnInvisibleLinkFieldStopsInitNamingIt)
{
    db.run("update gfield set visible = 0 where formid = 701 and headflag = 0");
    try {
        open();
        FAIL() << "Init went on";
    } catch (const zx::Error& e) {
        EXPECT_EQ(e.message(), "关联字段\"building\"(楼栋)不可见,窗体不能打开");
    }
}

// 增加同级 and 增加下级 put the keyboard in the new row's first editable field: the editor
// panel's while it shows, the grid's cell otherwise; typing never searches the tree.
TEST_F(MdTree, AddingPutsTheKeyboardInTheNewRowsFirstEditableField)
{
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    test::activate(w);
    QWidget* code = zx::findEditor(w->panel_v, "code")->widget();
    ASSERT_TRUE(w->panel_v->isVisible());
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "增加下级" : "增加同级");
        w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
        w->TreeView1->setFocus();
        (beneath ? w->BT_addchild : w->BT_ADD)->click();
        ASSERT_EQ(w->client_dttable->state(), DataSetState::Insert);
        EXPECT_EQ(w->focusWidget(), code);
        w->client_dttable->discardEdit();
    }
    w->Action1Execute(ListFrame::ActionCardGrid);
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("000004"));
    w->TreeView1->setFocus();
    w->BT_ADD->click();
    EXPECT_EQ(w->focusWidget(), w->dbg1);
    EXPECT_EQ(w->dbg1->selectedField(), "code");
}

TEST_F(MdTree, ANewRowNeedsASixCharacterIdAndTheCheckBoxObeysReadOnly)
{
    db.run(QStringLiteral(R"(
alter table cattree add column actived text;
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    readonly, showongrid)
values (701, 'actived', '启用', 1, 6, 1, 6, 6, 1, 1, 1, 1);
update _sysParameters set nodeid=5 where nodename='rowid';
)"));
    Ttype20* w = open();
    w->client_hdtable->fieldByName("building")->setAsString("A座");
    w->BT_addchild->click();
    EXPECT_EQ(messages.texts(), QStringList({"新行号\"6\"不是6位,不能增加"}));
    EXPECT_FALSE(w->client_dttable->hasPending());
    EXPECT_EQ(w->TreeView1->nodesInOrder().size(), 4);

    // A read-only check box takes no tick and shows the read-only colour.
    auto* box = w->panel_v->findChild<DbCheckBox*>("actived");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->readOnly());
    EXPECT_EQ(box->color(), mainform->ReadOnlyColor);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(w->client_dttable->hasPending());
}

} // namespace

namespace {

TEST(MdTreeDemo, FeeCategoriesFollowTheBuilding)
{
    test::TestDb db{{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/20_shell.sql"),
                     QStringLiteral("db/demo/34_mdtree.sql")},
                    QStringLiteral("mdtreedemo")};
    ScriptedMessages messages;
    test::signIn(db.conn());
    QPointer<Ttype20> w = new Ttype20;
    w->FormId = 1007;
    w->FormType = 20;
    w->setReturnVisible(false);
    w->Init();
    w->client_hdtable->fieldByName("building")->setAsString("1栋");
    EXPECT_EQ(w->client_dttable->rowCount(), 5);
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->text(0), "C2 能耗");
    EXPECT_TRUE(messages.texts().isEmpty());
    delete w.data();
    flushDeletes();
    delete mainform.data();
}

} // namespace
