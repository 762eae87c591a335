// The tree list: the tree built from the rows' paths, adding siblings and children,
// deleting a subtree, moving a subtree under another node, the card and the picker.
#include "ListsFixture.h"

#include "platform/db/Errors.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/PathTree.h"
#include "shell/FormFactory.h"
#include "support/Keyboard.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/mytype02.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace zx;
using namespace zx::test;

namespace {

class TreeList : public Lists {
protected:
    void SetUp() override
    {
        Lists::SetUp();
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('treeid', 200000);
insert into gform (formid, formname, hdtable, index1, showadd, showdel, showsave, showfind, queryform, refresh_aftersave)
values (601, '楼盘房间', 'house', null, 0, 0, 0, 0, 0, 0);
insert into _systreeset (formid, nodeid, listfield) values (601, 'housecode', 'housename');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, showongrid, GridControlType, gridlength, readonly, keyinput, StatisFlag, data_type)
values
 (601, 'housecode', '编码', 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 70, 0, 1, 1, 'varchar'),
 (601, 'housename', '名称', 0, 2, 1, 1, 2, 1, 1, 0, 1, 1, 120, 0, 0, 1, 'varchar'),
 (601, 'area', '面积', 0, 3, 1, 4, 3, 1, 1, 0, 1, 1, 60, 0, 0, 1, 'float'),
 (601, 'memo', '备注', 0, 4, 1, 1, 4, 1, 1, 1, 1, 1, 100, 0, 0, 0, 'varchar'),
 (601, 'treecontrol', '路径', 0, 5, 1, 1, 0, 1, 1, 0, 0, 0, 60, 1, 0, 0, 'varchar'),
 (601, 'parentrowid', '上级', 0, 6, 0, 1, 5, 1, 1, 0, 0, 0, 60, 1, 0, 0, 'varchar'),
 (601, 'rowid', '行号', 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 60, 1, 0, 0, 'varchar');
insert into house (rowid, treecontrol, parentrowid, housecode, housename) values
 ('100001', '100001', '', 'A', 'A栋'),
 ('100002', '100001100002', '100001', 'A1', '1单元'),
 ('100003', '100001100002100003', '100002', 'A101', '101室'),
 ('100004', '100004', '', 'B', 'B栋'),
 ('1000019', '1000019', '', 'Y', '长编号');
)"));
        // A node whose parent is gone, as a database from before the tree's parents were
        // held may keep one.
        db.runUnguarded(QStringLiteral(
            "insert into house (rowid, treecontrol, parentrowid, housecode, housename) values "
            "('100005', '999999100005', '999999', 'Z', '无上级')"));
    }

    void TearDown() override
    {
        for (const QPointer<Ttype02>& w : trees)
            delete w.data();
        Lists::TearDown();
    }

    Ttype02* openTree(const std::function<void(Ttype02&)>& write = {})
    {
        auto* w = new Ttype02;
        trees << w;
        w->installEventFilter(&shows);
        w->FormId = 601;
        w->FormType = 2;
        w->setReturnVisible(false);
        if (write)
            write(*w);
        w->Init();
        return w;
    }

    // The tree as "path(child path, ...)" lines, one per top node.
    static QStringList shape(const PathTree& t)
    {
        std::function<QString(QTreeWidgetItem*)> one = [&](QTreeWidgetItem* n) {
            QString s = n->text(0);
            if (n->childCount() > 0) {
                QStringList kids;
                for (int i = 0; i < n->childCount(); ++i)
                    kids << one(n->child(i));
                s += "(" + kids.join(", ") + ")";
            }
            return s;
        };
        QStringList out;
        for (int i = 0; i < t.topLevelItemCount(); ++i)
            out << one(t.topLevelItem(i));
        return out;
    }

    static QString current(const Ttype02& w, const char* field)
    {
        return w.client_hdtable->fieldByName(QString::fromLatin1(field))->asString();
    }

    void select(Ttype02& w, const char* path)
    {
        QTreeWidgetItem* n = w.TreeView1->searchNode(QString::fromLatin1(path));
        ASSERT_NE(n, nullptr) << path;
        w.TreeView1->setCurrentItem(n);
        ASSERT_EQ(current(w, "treecontrol"), path);
    }

    QList<QPointer<Ttype02>> trees;
};

} // namespace

TEST_F(TreeList, ShowsTheRowsAsATreeWithTheCardBesideIt)
{
    Ttype02* w = openTree();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "601_楼盘房间");
    // A row whose parent is missing is a top node when the window opens.
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"A A栋(A1 1单元(A101 101室))", "B B栋", "Y 长编号", "Z 无上级"}));
    EXPECT_EQ(w->TreeView1->currentItem(), w->TreeView1->topLevelItem(0));
    EXPECT_EQ(current(*w, "housecode"), "A");
    for (QToolButton* b : {w->BT_ADD, w->BT_addchild, w->BT_Del, w->BT_save, w->BT_cancel, w->BT_find})
        EXPECT_FALSE(b->isHidden()) << b->text().toStdString();
    EXPECT_EQ(w->BT_ADD->text(), "增加同级");

    // The card: a label for each placed field; editors for control types that have one.
    EXPECT_TRUE(w->Panel3->isVisible());
    EXPECT_FALSE(w->dbg1->isVisible());
    QStringList captions;
    for (QWidget* c : w->CardControls)
        if (auto* l = qobject_cast<QLabel*>(c))
            captions << l->text() + (l->isHidden() ? "(hidden)" : "");
    EXPECT_EQ(captions, QStringList({"编码", "名称", "面积", "备注(hidden)", "上级"}).mid(0, 4));
    DataEditor* code = w->Panel3->editorFor("housecode");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(w->Panel3->editorFor("area"), nullptr);   // control type 4: the label alone
    EXPECT_EQ(code->widget()->geometry(), QRect(88, 10, w->Panel3->editorFor("housename")->widget()->width(), 21));
    EXPECT_EQ(w->Panel3->editorFor("memo")->widget()->x(), 10); // beside a hidden label
    EXPECT_EQ(w->Panel3->editorFor("memo")->widget()->width(), code->widget()->width() + 78);

    // Selecting a node moves to its row; typing a new code renames the node at once.
    select(*w, "100001100002100003");
    auto* edit = static_cast<DbEdit*>(code->widget());
    EXPECT_EQ(edit->text(), "A101");
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("housecode")->setAsString("A102");
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "A102 101室");

    // ctrl+F11 shows the grid, and again the card.
    w->Action1Execute(Ttype02::ActionCardGrid);
    EXPECT_TRUE(w->dbg1->isVisible());
    EXPECT_FALSE(w->Panel3->isVisible());
    w->Action1Execute(Ttype02::ActionCardGrid);
    EXPECT_TRUE(w->Panel3->isVisible());

    // "取消" rebuilds the tree without the row whose parent is missing.
    w->BT_cancel->click();
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"A A栋(A1 1单元(A101 101室))", "B B栋", "Y 长编号"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(TreeList, AddsSiblingsAndChildrenThatSaveAndComeBackInTheTree)
{
    Ttype02* w = openTree();
    select(*w, "100001100002");
    w->BT_ADD->click();
    EXPECT_EQ(current(*w, "rowid"), "200001");
    EXPECT_EQ(current(*w, "treecontrol"), "100001200001");
    EXPECT_EQ(current(*w, "parentrowid"), "100001");
    w->client_hdtable->fieldByName("housecode")->setAsString("A2");
    w->client_hdtable->fieldByName("housename")->setAsString("2单元");
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "A2 2单元");

    w->BT_addchild->click();
    EXPECT_EQ(current(*w, "treecontrol"), "100001200001200002");
    EXPECT_EQ(current(*w, "parentrowid"), "200001");
    w->client_hdtable->fieldByName("housecode")->setAsString("A201");
    w->client_hdtable->fieldByName("housename")->setAsString("201室");

    // A sibling of a top row is a top row.
    select(*w, "100004");
    w->BT_ADD->click();
    EXPECT_EQ(current(*w, "treecontrol"), "200003");
    EXPECT_EQ(current(*w, "parentrowid"), "");
    w->client_hdtable->fieldByName("housecode")->setAsString("C");

    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select treecontrol || ':' || parentrowid || ':' || housecode from house where rowid like '2%' "
                     "order by rowid"),
              QStringList({"100001200001:100001:A2", "100001200001200002:200001:A201", "200003::C"}));

    w->close();
    Ttype02* again = openTree();
    EXPECT_EQ(shape(*again->TreeView1),
              QStringList({"A A栋(A1 1单元(A101 101室), A2 2单元(A201 201室))", "B B栋", "C ", "Y 长编号",
                           "Z 无上级"}));
}

TEST_F(TreeList, AnEmptyTableTakesTopRowsOnly)
{
    db.runUnguarded("delete from house");
    Ttype02* w = openTree();
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 0);
    w->BT_Del->click(); // nothing to delete
    w->BT_addchild->click();
    EXPECT_EQ(current(*w, "treecontrol"), "200001");
    EXPECT_EQ(current(*w, "parentrowid"), "");
    w->BT_ADD->click();
    EXPECT_EQ(current(*w, "treecontrol"), "200002");
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 2);
}

TEST_F(TreeList, DeletesANodeWithItsSubtree)
{
    Ttype02* w = openTree();
    select(*w, "100001100002100003");
    w->BT_Del->click();
    EXPECT_EQ(current(*w, "treecontrol"), "100001100002"); // the parent becomes current
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "A1 1单元");

    select(*w, "100001");
    w->Action1Execute(Ttype02::ActionDelete);
    // A top row whose longer id starts like the deleted one's stays.
    EXPECT_EQ(column(*w->client_hdtable, "housecode"), QStringList({"B", "Y", "Z"}));
    EXPECT_EQ(current(*w, "housecode"), "B");
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"B B栋", "Y 长编号", "Z 无上级"}));

    w->BT_save->click();
    EXPECT_EQ(db.stored("select housecode from house order by housecode"), QStringList({"B", "Y", "Z"}));
}

// The tree shows every row after every reading, more than a packet of them, and is built
// in path order whatever order the grid shows.
TEST_F(TreeList, TheTreeShowsEveryRowInPathOrderAfterEveryReading)
{
    db.run("insert into house (rowid, treecontrol, parentrowid, housecode, housename) "
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
           "select printf('3%05d', i), '100001100002' || printf('3%05d', i), '100002', printf('R%03d', i), "
           "printf('%d室', i) from n");
    Ttype02* w = openTree();
    DataSet& rows = *w->client_hdtable;
    PathTree& t = *w->TreeView1;
    auto rooms = [&] {
        QTreeWidgetItem* a1 = t.searchNode("100001100002");
        return a1 ? a1->childCount() : -1;
    };
    EXPECT_EQ(t.nodesInOrder().size(), 306);
    EXPECT_EQ(rooms(), 301);

    // 查询 without a condition reads every row again, and the tree shows them all.
    w->BT_find->click();
    w->BT_find->click();
    EXPECT_EQ(rows.rowCount(), 306);
    EXPECT_EQ(t.nodesInOrder().size(), 306);
    EXPECT_EQ(rooms(), 301);
    // The last room is there to add beneath.
    select(*w, "100001100002300300");
    w->BT_addchild->click();
    EXPECT_EQ(current(*w, "treecontrol"), "100001100002300300200001");
    w->BT_cancel->click();

    // Sorted by code downwards, rooms come before their building; 取消 builds the tree in
    // path order all the same (only the row without a parent is left out).
    rows.setIndexFieldNames("housecode desc");
    w->BT_cancel->click();
    EXPECT_EQ(t.nodesInOrder().size(), 305);
    ASSERT_EQ(rooms(), 301);
    EXPECT_EQ(t.searchNode("100001100002")->child(0)->text(0), "A101 101室");
    EXPECT_EQ(t.searchNode("100001100002")->child(300)->text(0), "R300 300室");
    QStringList tops;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        tops << t.topLevelItem(i)->text(0);
    EXPECT_EQ(tops, QStringList({"A A栋", "B B栋", "Y 长编号"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// The grid's own keys add and delete as the tree does: Down past the last row adds a
// sibling with its path and node (left blank, it goes again), Ctrl+Del deletes a node with
// its subtree; a new row without a path is never posted.
TEST_F(TreeList, TheGridsOwnKeysAddAndDeleteAsTheTreeDoes)
{
    Ttype02* w = openTree();
    w->Action1Execute(Ttype02::ActionCardGrid);
    test::activate(w);
    DataGrid* g = w->dbg1;
    DataSet& rows = *w->client_hdtable;
    const QStringList before = shape(*w->TreeView1);

    // Down past the last row (A101) and up again without typing: nothing is left behind.
    select(*w, "100001100002100003");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(rows.state(), DataSetState::Insert);
    EXPECT_EQ(current(*w, "treecontrol"), "100001100002200001");
    EXPECT_EQ(PathTree::pathOf(w->TreeView1->currentItem()), "100001100002200001");
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(shape(*w->TreeView1), before);
    EXPECT_FALSE(rows.hasPending());

    // Down again and a code typed: a sibling of A101 under A1.
    rows.last();
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(g->selectedField(), "housecode");
    test::type(g, QStringLiteral("A102"));
    test::press(g, Qt::Key_Up);
    EXPECT_EQ(rows.state(), DataSetState::Browse);
    EXPECT_EQ(shape(*w->TreeView1)[0], "A A栋(A1 1单元(A101 101室, A102 ))");

    // A row added any other way has no path: it is not posted.
    rows.append();
    EXPECT_THROW(rows.post(), zx::FieldError);
    rows.discardEdit();

    // Ctrl+Del on A, answered yes: A goes with its whole subtree, rows and nodes.
    select(*w, "100001");
    messages.answer(true);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList({"删除记录吗?"}));
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"B B栋", "Y 长编号", "Z 无上级"}));
    w->BT_save->click();
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select housecode from house order by housecode"), QStringList({"B", "Y", "Z"}));
}

TEST_F(TreeList, DroppingANodeMovesItsSubtreeAndCodesThePathsAgain)
{
    Ttype02* w = openTree();
    PathTree& t = *w->TreeView1;
    QTreeWidgetItem* a = t.searchNode("100001");
    QTreeWidgetItem* a1 = t.searchNode("100001100002");
    QTreeWidgetItem* a101 = t.searchNode("100001100002100003");

    // Onto itself or below itself: nothing moves and nothing changes.
    w->TreeView1DragDrop(a, a101);
    w->TreeView1DragDrop(a1, a1);
    EXPECT_EQ(shape(t), QStringList({"A A栋(A1 1单元(A101 101室))", "B B栋", "Y 长编号", "Z 无上级"}));
    EXPECT_EQ(w->client_hdtable->changeCount(), 0);

    w->TreeView1DragDrop(a1, t.searchNode("100004"));
    EXPECT_EQ(shape(t), QStringList({"A A栋", "B B栋(A1 1单元(A101 101室))", "Y 长编号", "Z 无上级"}));
    EXPECT_EQ(PathTree::pathOf(a1), "100004100002");
    EXPECT_EQ(PathTree::pathOf(a101), "100004100002100003");
    EXPECT_EQ(current(*w, "housecode"), "B"); // the target is selected
    EXPECT_EQ(w->client_hdtable->state(), DataSetState::Browse);

    // Onto its own parent: the last child there, its path unchanged.
    w->TreeView1DragDrop(a101, a1);
    EXPECT_EQ(PathTree::pathOf(a101), "100004100002100003");

    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select rowid || ':' || treecontrol || ':' || parentrowid from house where rowid in "
                     "('100002', '100003') order by rowid"),
              QStringList({"100002:100004100002:100004", "100003:100004100002100003:100002"}));
    Ttype02* again = openTree();
    EXPECT_EQ(shape(*again->TreeView1), QStringList({"A A栋", "B B栋(A1 1单元(A101 101室))", "Y 长编号", "Z 无上级"}));
    (void)a;
}

TEST_F(TreeList, APickerReturnsASingleMatchOnlyForTypedText)
{
    struct Case {
        const char* name;
        quint8 byButton;
        const char* seek;
        bool returnsAtOnce;
    } cases[] = {
        {"one match by Enter", 0, "A10", true},
        {"two matches", 0, "A1", false},
        {"one match by the button", 1, "A10", false},
        {"no text", 0, "", false},
    };
    for (const Case& c : cases) {
        caller->record->discardPending();
        shows.shows = 0;
        Ttype02* w = openTree([&](Ttype02& p) {
            p.setReturnVisible(true);
            p.TargetData = caller->record;
            p.SourceFields = "housecode;housename";
            p.TargetFields = "itemcode;itemname";
            p.SeekField = "itemcode";
            p.SeekText = QString::fromLatin1(c.seek);
            p.ByButton = c.byButton;
        });
        const QString name = caller->record->fieldByName("itemname")->asString();
        if (c.returnsAtOnce) {
            EXPECT_EQ(shows.shows, 0) << c.name;
            EXPECT_TRUE(w->isClosed()) << c.name;
            EXPECT_EQ(name, "101室") << c.name;
            continue;
        }
        EXPECT_EQ(shows.shows, 1) << c.name;
        EXPECT_TRUE(name.isEmpty()) << c.name;
        // A double-click on a node returns its row; rows whose parent was filtered out are top nodes.
        QTreeWidgetItem* top = w->TreeView1->topLevelItem(0);
        ASSERT_NE(top, nullptr) << c.name;
        const QString code = current(*w, "housecode");
        emit w->TreeView1->itemDoubleClicked(top, 0);
        EXPECT_TRUE(w->isClosed()) << c.name;
        EXPECT_EQ(caller->record->fieldByName("itemcode")->asString(), code) << c.name;
        EXPECT_FALSE(code.isEmpty()) << c.name;
    }
}

TEST_F(TreeList, ARejectedSaveIsReportedAndKeepsTheChanges)
{
    Ttype02* w = openTree();
    select(*w, "100004");
    w->BT_addchild->click();
    w->client_hdtable->fieldByName("housecode")->setAsString("B1");
    w->client_hdtable->fieldByName("rowid")->setAsString("100001"); // taken
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith("更新失败"));
    EXPECT_EQ(db.stored("select count(*) from house"), QStringList({"6"}));
    EXPECT_GT(w->client_hdtable->changeCount(), 0);

    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("rowid")->setAsString("200009");
    w->BT_save->click();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(db.stored("select parentrowid from house where housecode = 'B1'"), QStringList({"100004"}));
}

TEST_F(TreeList, AReadOnlyFormAddsNothingAndTheQueryPanelShowsTheGridAfter)
{
    db.run("update gform set queryform = 1 where formid = 601");
    Ttype02* w = openTree();
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_cancel})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_FALSE(w->BT_addchild->isHidden());
    w->BT_addchild->click(); // shown, but inert
    w->Action1Execute(Ttype02::ActionDelete);
    EXPECT_EQ(w->client_hdtable->changeCount(), 0);
    EXPECT_EQ(w->client_hdtable->rowCount(), 6);

    w->BT_find->click();
    EXPECT_TRUE(w->Panelquery->isVisible());
    EXPECT_FALSE(w->Panel3->isVisible());
    EXPECT_FALSE(w->dbg1->isVisible());
    EXPECT_FALSE(w->BT_addchild->isEnabled());
    w->BT_find->click();
    EXPECT_FALSE(w->Panelquery->isVisible());
    EXPECT_TRUE(w->dbg1->isVisible());
    EXPECT_FALSE(w->Panel3->isVisible());
    EXPECT_TRUE(w->BT_addchild->isEnabled());
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 4); // the tree is kept
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(TreeList, EnterInACardLookupFillsTheFieldFromTheOnlyMatch)
{
    db.run("update gfield set ControlType = 3, ft = '501', FTFormType = 0, fK = 'itemname', seekgroupid = 'memo' "
           "where formid = 601 and fieldid = 'memo'");
    Ttype02* w = openTree();
    select(*w, "100004");
    auto* memo = dynamic_cast<DbComboBox*>(w->Panel3->editorFor("memo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->buttonStyle(), DbComboBox::ButtonStyle::Ellipsis);
    memo->setFocus();
    QTest::keyClicks(memo, "O'B");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(current(*w, "memo"), "O'Brien费");
    EXPECT_EQ(current(*w, "housecode"), "B");

    // The button opens the picker, shown; its return fills the field.
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("memo")->setAsString("");
    memo->pressButton();
    Ttype01* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && !t->isClosed())
            picker = t;
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->client_hdtable->locate("itemcode", "F02"));
    picker->BT_return->click();
    EXPECT_EQ(current(*w, "memo"), "水费");
}

// The demo's estate opens through the form-type table as a tree list.
TEST(TreeDemo, TheEstateOpensAsATreeThroughItsFormType)
{
    TestDb db{{"db/demo/10_base.sql", "db/demo/11_fee_data.sql", "db/demo/15_forms.sql", "db/demo/20_shell.sql",
               "db/demo/30_lists.sql", "db/demo/31_tree.sql"},
              QStringLiteral("treedemo")};
    ScriptedMessages messages;
    signIn(db.conn(), 0, {QStringLiteral("admin"), QStringLiteral("系统管理员")});
    EXPECT_EQ(db.conn().scalar("select formtype from _sysmenu where formid=1003").toInt(), 2);
    QPointer<FormTemplate> f = openForm(2, [](FormTemplate& t) { t.FormId = 1003; }, false);
    auto* w = qobject_cast<Ttype02*>(f.data());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->windowTitle(), "1003_楼盘房间");
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), "01 1栋");
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->child(0)->childCount(), 2);
    // A new node takes its id from the tree counter: six characters.
    w->BT_addchild->click();
    EXPECT_EQ(w->client_hdtable->fieldByName("rowid")->asString().size(), 6);
    delete f.data();
    flushDeletes();
    delete mainform.data();
}

TEST_F(TreeList, TheTreeFollowsARequeryAndANodeOutOfStepActsOnNothing)
{
    Ttype02* w = openTree();
    DataSet& rows = *w->client_hdtable;
    // A query that keeps only A1: the tree shows that row alone, at the top.
    w->BT_find->click();
    w->Panelquery->BT_queryaddClick();
    DataSet& c = *w->Panelquery->client_querytable;
    c.fieldByName("fieldid")->setAsString("housecode");
    c.fieldByName("conflag")->setAsString("=");
    c.fieldByName("fieldvalue")->setAsString("A1");
    c.post();
    w->BT_find->click();
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"A1 1单元"}));
    EXPECT_EQ(current(*w, "housecode"), "A1");

    // A node whose row is not loaded (the tree lagging the rows): selecting it leaves the
    // row where it was, and neither delete, add nor a drop touches any row.
    QTreeWidgetItem* stray = w->TreeView1->addNode(nullptr, "A A栋", "100001");
    w->TreeView1->setCurrentItem(stray);
    EXPECT_EQ(current(*w, "housecode"), "A1");
    w->BT_Del->click();
    w->BT_ADD->click();
    w->BT_addchild->click();
    EXPECT_EQ(rows.changeCount(), 0);
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(w->TreeView1->nodesInOrder().size(), 2);

    // A drop onto the node without a row moves nothing.
    select(*w, "100001100002");
    w->TreeView1DragDrop(w->TreeView1->currentItem(), stray);
    EXPECT_EQ(rows.changeCount(), 0);
    EXPECT_EQ(stray->childCount(), 0);
    w->BT_save->click();
    EXPECT_EQ(db.stored("select count(*) from house"), QStringList({"6"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(TreeList, ANewNodeNeedsASixCharacterId)
{
    db.run("update _sysParameters set nodeid = 5 where nodename = 'treeid'");
    Ttype02* w = openTree();
    w->BT_addchild->click();
    EXPECT_EQ(messages.texts(), QStringList({"新行号\"6\"不是6位,不能增加"}));
    EXPECT_EQ(w->client_hdtable->changeCount(), 0);
    EXPECT_EQ(w->client_hdtable->rowCount(), 6);
    EXPECT_EQ(w->TreeView1->nodesInOrder().size(), 6);
}

TEST_F(TreeList, ASecondHouseCodeIsRefusedBySave)
{
    Ttype02* w = openTree();
    select(*w, "100004");
    w->BT_addchild->click();
    w->client_hdtable->fieldByName("housecode")->setAsString("A1");
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("更新失败\n")) << messages.texts().first().toStdString();
    EXPECT_EQ(w->client_hdtable->changeCount(), 1);
    EXPECT_EQ(db.stored("select count(*) from house where housecode='A1'"), QStringList({"1"}));
}

// Escape in the grid takes back a new row that was not posted: its node goes with it, and
// the tree shows the row the grid is on.
TEST_F(TreeList, EscapeOnANewRowInTheGridTakesItsNodeAway)
{
    Ttype02* w = openTree();
    const QStringList before = shape(*w->TreeView1);
    w->Action1Execute(ListFrame::ActionCardGrid);
    ASSERT_FALSE(w->dbg1->isHidden());
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "增加下级" : "增加同级");
        select(*w, "100001100002");
        (beneath ? w->BT_addchild : w->BT_ADD)->click();
        ASSERT_EQ(w->client_hdtable->state(), DataSetState::Insert);
        ASSERT_EQ(PathTree::pathOf(w->TreeView1->currentItem()), current(*w, "treecontrol"));
        ASSERT_NE(shape(*w->TreeView1), before);
        w->dbg1->setFocus();
        QTest::keyClick(w->dbg1, Qt::Key_Escape);
        EXPECT_EQ(w->client_hdtable->state(), DataSetState::Browse);
        EXPECT_EQ(shape(*w->TreeView1), before);
        ASSERT_TRUE(w->TreeView1->currentItem());
        EXPECT_EQ(PathTree::pathOf(w->TreeView1->currentItem()), current(*w, "treecontrol"));
    }
    EXPECT_FALSE(w->client_hdtable->hasPending());
}

// 增加同级 and 增加下级 put the keyboard in the new row's first editable field: the card's
// editor while the card shows, the grid's cell otherwise; typing never searches the tree.
TEST_F(TreeList, AddingPutsTheKeyboardInTheNewRowsFirstEditableField)
{
    Ttype02* w = openTree();
    test::activate(w);
    QWidget* code = zx::findEditor(w->Panel3, "housecode")->widget();
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "增加下级" : "增加同级");
        select(*w, "100004");
        w->TreeView1->setFocus();
        (beneath ? w->BT_addchild : w->BT_ADD)->click();
        ASSERT_EQ(w->client_hdtable->state(), DataSetState::Insert);
        EXPECT_EQ(w->focusWidget(), code);
        w->client_hdtable->discardEdit();
    }
    w->Action1Execute(ListFrame::ActionCardGrid);
    w->TreeView1->setFocus();
    select(*w, "100004");
    w->BT_addchild->click();
    EXPECT_EQ(w->focusWidget(), w->dbg1);
    EXPECT_EQ(w->dbg1->selectedField(), "housecode");
}

TEST_F(TreeList, CtrlDeleteOverSeveralSelectedRowsDeletesTheirSubtreesAfterOneQuestion)
{
    Ttype02* w = openTree();
    w->Action1Execute(Ttype02::ActionCardGrid);
    test::activate(w);
    DataGrid* g = w->dbg1;
    DataSet& rows = *w->client_hdtable;
    const auto click = [&](const char* code, Qt::KeyboardModifiers mods) {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, rows.fieldIndex("housecode")) == QLatin1String(code))
                QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(r, 0)).center());
    };
    // A1 (with A101 below it) and B; Y's id begins like A's and stays.
    click("A1", {});
    click("B", Qt::ControlModifier);
    ASSERT_EQ(g->selectedBookmarks().size(), 2);
    messages.answer(true);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList({"删除记录吗?"}));
    EXPECT_EQ(shape(*w->TreeView1), QStringList({"A A栋", "Y 长编号", "Z 无上级"}));
    EXPECT_EQ(rows.changeCount(), 3);
    w->BT_save->click();
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select housecode from house order by housecode"), QStringList({"A", "Y", "Z"}));
}
