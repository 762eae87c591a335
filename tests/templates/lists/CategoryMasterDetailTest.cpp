// The category master–detail (form type 30): a header month and a category chosen in the
// tree select the detail rows in four modes; new rows take an id, their defaults and the
// category; a changed quantity recomputes the amount and the footer; rights and presets.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/main.h"
#include "support/Keyboard.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/MyType30.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zx;

namespace {

using test::flushDeletes;

// A double-click in the category tree, as the mouse gives it (the window need not show).
void doubleClickTree(Ttype30& w)
{
    const QPointF at(1, 1);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w.TreeView1->viewport()->mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.TreeView1->viewport(), &e);
}

class CatMd : public ::testing::Test {
public:
    // Categories A, A1 (under A) and B, and one whose parent is missing; rows of January
    // under A, A1, B, an unknown category C and none, and a February row under A.
    void SetUp() override
    {
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 100000);
create table cats (rowid text not null primary key, treecontrol text, parentrowid text, code text, name text);
create table std (rowid text not null primary key, month text, code text, qty numeric(12,2), price numeric(12,2),
                  amount numeric(12,2), memo text, stamp text, region text);
insert into gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform)
values (800, '类别', 'cats', null, null, 1, 1, 1, 1, 0),
       (801, '分类标准', null, 'std', 'rowid', 1, 1, 1, 1, 0);
insert into _systreeset (formid, nodeid, listfield, treeformid) values (800, 'code', 'name', 0), (801, 'code', 'name', 800);
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, readonly, keyinput, initvalue, showongrid, GridControlType, gridlength,
                    sumfield, calcuField, formula, data_type, blcheckauth)
values
 (801, 'month',  '月份', 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, null,    0, 0, 0,  0, 0, null, 'varchar', 0),
 (801, 'rowid',  '行号', 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, null,    1, 1, 6,  0, 0, null, 'varchar', 0),
 (801, 'month',  '月份', 1, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 'month', 1, 1, 6,  0, 0, null, 'varchar', 0),
 (801, 'code',   '类别', 1, 3, 1, 1, 0, 0, 0, 0, 0, 1, 0, null,    1, 1, 6,  0, 0, null, 'varchar', 0),
 (801, 'qty',    '数量', 1, 4, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,    1, 1, 6,  1, 0, null, 'numeric', 0),
 (801, 'price',  '单价', 1, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,    1, 1, 6,  0, 1, null, 'numeric', 0),
 (801, 'amount', '金额', 1, 6, 1, 1, 0, 0, 0, 0, 0, 1, 0, null,    1, 1, 8,  1, 1, '&qty&*&price&', 'numeric', 0),
 (801, 'memo',   '备注', 1, 7, 1, 1, 0, 0, 0, 0, 0, 0, 0, '@date', 1, 1, 8,  0, 0, null, 'varchar', 0),
 (801, 'stamp',  '时间', 1, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0, '@day',  1, 1, 8,  0, 0, null, 'varchar', 0),
 (801, 'region', '区域', 1, 9, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,    1, 1, 8,  0, 0, null, 'varchar', 1);
insert into cats values
 ('000001', '000001', '', 'A', '甲'),
 ('000002', '000001000002', '000001', 'A1', '甲一'),
 ('000003', '000003', '', 'B', '乙'),
 ('000009', '999999000009', '999999', 'O', '孤'),
 ('000010', '999999000009000010', '000009', 'O1', '孤一');
insert into std (rowid, month, code, qty, price, amount, region) values
 ('000101', '2025-01', 'A',  5, 2, 10, 'AB1'),
 ('000102', '2025-01', 'A1', 1, 3, 3,  'AB2'),
 ('000103', '2025-01', 'B',  2, 4, 8,  'A9'),
 ('000104', '2025-01', 'C',  1, 1, 1,  'AB3'),
 ('000105', '2025-02', 'A',  9, 9, 81, 'AB4'),
 ('000106', '2025-01', null, 1, 5, 5,  'AB5');
insert into _sysformright (usercode, formid, adddata, deldata, modifydata, savedata) values ('u3', 801, 1, 0, 1, 1);
insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values ('u3', 801, 'region', 'A;AB');
)"));
        zx::test::signIn(db.conn());
    }

    void TearDown() override
    {
        for (const QPointer<Ttype30>& w : opened)
            delete w.data();
        flushDeletes();
        delete mainform.data();
    }

    Ttype30* open(const std::function<void(Ttype30&)>& write = {})
    {
        auto* w = new Ttype30;
        opened << w;
        w->FormId = 801;
        w->FormType = 30;
        w->setReturnVisible(false);
        if (write)
            write(*w);
        w->Init();
        return w;
    }

    // Opened with the month filled and the node of `code` selected.
    Ttype30* openOn(const QString& code)
    {
        Ttype30* w = open();
        w->client_hdtable->fieldByName("month")->setAsString("2025-01");
        select(w, code);
        return w;
    }

    static void select(Ttype30* w, const QString& code)
    {
        for (QTreeWidgetItem* n : w->TreeView1->nodesInOrder())
            if (n->text(0).section(' ', 0, 0) == code)
                w->TreeView1->setCurrentItem(n);
    }

    static QStringList ids(const DataSet& ds)
    {
        QStringList out;
        const int f = ds.fieldIndex("rowid");
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, f);
        return out;
    }

    static QStringList treeLines(const PathTree& t)
    {
        QStringList out;
        for (QTreeWidgetItem* n : t.nodesInOrder()) {
            int depth = 0;
            for (QTreeWidgetItem* p = n->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + n->text(0);
        }
        return out;
    }

    test::TestDb db{{}, QStringLiteral("catmdtest")};
    ScriptedMessages messages;
    QList<QPointer<Ttype30>> opened;
};

TEST_F(CatMd, OpensWithTheTreeAndNothingLoaded)
{
    Ttype30* w = open();
    EXPECT_EQ(w->windowTitle(), "801_分类标准");
    // The orphan and what lies below it are left out; nothing is selected.
    EXPECT_EQ(treeLines(*w->TreeView1), QStringList({"A 甲", "  A1 甲一", "B 乙"}));
    EXPECT_EQ(w->TreeView1->currentItem(), nullptr);
    EXPECT_TRUE(w->RB_child->isChecked());
    EXPECT_FALSE(w->client_dttable->isActive());
    EXPECT_EQ(w->Panel3->headerText("month"), "");

    // Nothing to add to, nothing to delete, nothing to save, and no message.
    w->BT_ADD->click();
    w->BT_Del->click();
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty());

    // An incomplete header refuses every load; the clicked mode stays checked.
    select(w, "A");
    doubleClickTree(*w);
    w->RB_left->click();
    EXPECT_TRUE(w->RB_left->isChecked());
    EXPECT_EQ(messages.texts(), QStringList({"主表录入数据不完整", "主表录入数据不完整"}));
    EXPECT_FALSE(w->client_dttable->isActive());
}

// A link field the header cannot show could never be filled: the window does not open
// and says which field it is.
TEST_F(CatMd, AnInvisibleLinkFieldStopsInitNamingIt)
{
    db.run("update gfield set visible = 0 where formid = 801 and headflag = 0");
    try {
        open();
        FAIL() << "Init went on";
    } catch (const zx::Error& e) {
        EXPECT_EQ(e.message(), "关联字段\"month\"(月份)不可见,窗体不能打开");
    }
}

TEST_F(CatMd, FourModesOnTheHeaderMonth)
{
    struct Case {
        const char* mode;
        const char* node;
        QStringList rows;
    } cases[] = {
        {"RB_child", "A", {"000101", "000102"}},
        {"RB_child", "A1", {"000102"}},
        {"RB_normal", "A", {"000101"}},
        {"RB_child", "B", {"000103"}},
        // A row without a category is unassigned too.
        {"RB_left", "A", {"000104", "000106"}},
        {"RB_all", "B", {"000101", "000102", "000103", "000104", "000106"}},
    };
    for (const Case& c : cases) {
        Ttype30* w = openOn(QString::fromLatin1(c.node));
        auto* rb = w->findChild<QRadioButton*>(QString::fromLatin1(c.mode));
        ASSERT_TRUE(rb);
        rb->click(); // "未分配" and "所有" load at once
        if (rb == w->RB_normal || rb == w->RB_child)
            doubleClickTree(*w);
        EXPECT_EQ(ids(*w->client_dttable), c.rows) << c.mode << " " << c.node;
        EXPECT_EQ(w->Label1->text(), QStringLiteral("1 / %1").arg(c.rows.size())) << c.mode;
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A double-click anywhere in the tree applies the chosen category, also below the nodes.
TEST_F(CatMd, ADoubleClickAnywhereInTheTreeLoads)
{
    Ttype30* w = openOn("A");
    w->resize(900, 600);
    w->show();
    QCoreApplication::processEvents();
    QWidget* area = w->TreeView1->viewport();
    const QPoint empty(10, area->height() - 10);
    ASSERT_EQ(w->TreeView1->itemAt(empty), nullptr);
    QTest::mouseDClick(area, Qt::LeftButton, {}, empty);
    EXPECT_EQ(ids(*w->client_dttable), QStringList({"000101", "000102"}));
    // On a node it loads once, by that node.
    select(w, "B");
    QTest::mouseDClick(area, Qt::LeftButton, {}, w->TreeView1->visualItemRect(w->TreeView1->currentItem()).center());
    EXPECT_EQ(ids(*w->client_dttable), QStringList({"000103"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(CatMd, ChoosingANodeAndChangingTheMonth)
{
    Ttype30* w = openOn("A");
    w->RB_all->click();
    EXPECT_EQ(w->client_dttable->rowCount(), 5);
    // Another node leaves "所有" for "包含子分类" and loads nothing.
    select(w, "A1");
    EXPECT_TRUE(w->RB_child->isChecked());
    EXPECT_EQ(w->ChosenCode, "A1");
    EXPECT_EQ(w->ChosenPath, "000001000002");
    EXPECT_EQ(w->client_dttable->rowCount(), 5);

    // A month change empties the grid and drops pending edits.
    w->RB_normal->setChecked(true);
    w->client_dttable->edit();
    w->client_dttable->fieldByName("memo")->setAsString("x");
    w->client_hdtable->fieldByName("month")->setAsString("2025-02");
    EXPECT_EQ(w->client_dttable->rowCount(), 0);
    EXPECT_FALSE(w->client_dttable->hasPending());
    EXPECT_TRUE(w->RB_child->isChecked());
    select(w, "A");
    doubleClickTree(*w);
    EXPECT_EQ(ids(*w->client_dttable), QStringList({"000105"}));
}

TEST_F(CatMd, NewRowTakesIdDefaultsAndTheCategory)
{
    Ttype30* w = openOn("A1");
    // Shown: the unassigned rows; the new row still takes the chosen category.
    w->RB_left->click();
    w->BT_ADD->click();
    DataSet& rows = *w->client_dttable;
    EXPECT_EQ(rows.state(), DataSetState::Insert);
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "100001");
    EXPECT_EQ(rows.fieldByName("code")->asString(), "A1");
    EXPECT_EQ(rows.fieldByName("month")->asString(), "2025-01");
    EXPECT_EQ(rows.fieldByName("memo")->asString(), "@date"); // a literal in detail rows
    EXPECT_TRUE(rows.fieldByName("stamp")->asString().startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_TRUE(rows.fieldByName("amount")->isNull());
    rows.fieldByName("qty")->setAsString("2");
    rows.edit();
    rows.fieldByName("price")->setAsString("1.5");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 3.0);
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db.stored("select rowid||':'||code||':'||month||':'||amount from std where rowid='100001'"),
              QStringList({"100001:A1:2025-01:3"}));

    // "取消" undoes the edit in progress only.
    rows.first();
    rows.edit();
    rows.fieldByName("memo")->setAsString("posted");
    rows.post();
    rows.edit();
    rows.fieldByName("memo")->setAsString("not yet");
    w->BT_cancel->click();
    EXPECT_EQ(rows.fieldByName("memo")->asString(), "posted");
    EXPECT_TRUE(rows.hasPending());
}

TEST_F(CatMd, RefusedAdds)
{
    struct Case {
        const char* what;
        std::function<void(CatMd&, Ttype30*&)> setUp;
        QStringList messages;
    } cases[] = {
        {"no node selected",
         [](CatMd& t, Ttype30*& w) {
             w = t.open();
             w->client_hdtable->fieldByName("month")->setAsString("2025-01");
             w->RB_all->click();
         },
         {}},
        {"header incomplete",
         [](CatMd& t, Ttype30*& w) {
             w = t.openOn("A");
             doubleClickTree(*w);
             w->client_hdtable->fieldByName("month")->setAsString("");
         },
         {"主表录入数据不完整,不能增加"}},
        {"no six-character id left",
         [](CatMd& t, Ttype30*& w) {
             t.db.run("update _sysParameters set nodeid=999999 where nodename='rowid'");
             w = t.openOn("A");
             doubleClickTree(*w);
         },
         {"计数器 rowid 的值 1000000 超出六位行号的范围"}},
    };
    for (const Case& c : cases) {
        messages.clear();
        Ttype30* w = nullptr;
        c.setUp(*this, w);
        const int before = w->client_dttable->isActive() ? w->client_dttable->rowCount() : -1;
        w->BT_ADD->click();
        EXPECT_EQ(messages.texts(), c.messages) << c.what;
        EXPECT_EQ(w->client_dttable->isActive() ? w->client_dttable->rowCount() : -1, before) << c.what;
        if (w->client_dttable->isActive()) {
            EXPECT_FALSE(w->client_dttable->hasPending()) << c.what;
        }
    }
}

TEST_F(CatMd, AChangeRecomputesFromTheValueBeforeIt)
{
    Ttype30* w = openOn("A");
    doubleClickTree(*w);
    DataSet& rows = *w->client_dttable;
    rows.last(); // 000102: qty 1, price 3
    ASSERT_EQ(rows.fieldByName("rowid")->asString(), "000102");
    auto qty = [&](const char* v) {
        rows.edit();
        rows.fieldByName("qty")->setAsString(v);
    };
    qty("5");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 15.0);
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue("amount"), 25.0);
    qty("7");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 21.0);
    qty("5");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 15.0);
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue("amount"), 25.0);
    // The row stayed where it was, and was posted.
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "000102");
    EXPECT_EQ(rows.state(), DataSetState::Browse);

    // The same value again recomputes nothing: a hand-made amount stays.
    rows.edit();
    rows.fieldByName("amount")->setAsString("99");
    rows.post();
    qty("5");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 99.0);
    // A cleared decimal becomes 0 and recomputes.
    rows.edit();
    rows.fieldByName("qty")->clear();
    EXPECT_DOUBLE_EQ(rows.fieldByName("qty")->asFloat(), 0.0);
    EXPECT_FALSE(rows.fieldByName("qty")->isNull());
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 0.0);

    // A cancelled edit is not what the next change compares with.
    rows.first(); // 000101: qty 5, price 2
    rows.edit();
    rows.fieldByName("qty")->setAsString("6");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 12.0);
    rows.edit();
    rows.fieldByName("memo")->setAsString("x");
    rows.discardEdit();
    qty("6");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 12.0);
}

// Whatever was added, edited or cancelled between two changes of a quantity, the second
// is compared with the quantity the row held just before it: the amount saved is always
// the one its quantity gives.
TEST_F(CatMd, ACancelBetweenTwoChangesLeavesNoStaleAmount)
{
    const struct Case {
        const char* between;
        std::function<void(Ttype30*)> act;
    } cases[] = {
        {"增加, 取消", [](Ttype30* w) {
             w->BT_ADD->click();
             w->BT_cancel->click();
         }},
        {"an edit of another field, 取消", [](Ttype30* w) {
             w->client_dttable->edit();
             w->client_dttable->fieldByName("memo")->setAsString("x");
             w->BT_cancel->click();
         }},
        {"an edit of another row, 取消", [](Ttype30* w) {
             DataSet& rows = *w->client_dttable;
             rows.first();
             rows.edit();
             rows.fieldByName("memo")->setAsString("x");
             w->BT_cancel->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        db.run("update std set qty = 5, price = 2, amount = 10 where rowid = '000102'");
        Ttype30* w = openOn("A");
        doubleClickTree(*w);
        DataSet& rows = *w->client_dttable;
        rows.last();
        ASSERT_EQ(rows.fieldByName("rowid")->asString(), "000102");
        // 5 → 7, then back to 5 after the cancel.
        rows.edit();
        rows.fieldByName("qty")->setAsString("7");
        EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 14.0);
        c.act(w);
        rows.last();
        ASSERT_EQ(rows.fieldByName("rowid")->asString(), "000102");
        rows.edit();
        rows.fieldByName("qty")->setAsString("5");
        EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 10.0);
        EXPECT_DOUBLE_EQ(w->dbg1->footerValue("amount"), 20.0);
        w->BT_save->click();
        EXPECT_EQ(db.stored("select qty||'|'||price||'|'||amount from std where rowid = '000102'"),
                  QStringList({"5|2|10"}));
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// In a grid sorted by the quantity, a changed quantity moves its row: the cursor goes with
// it, so that the next edit, and a delete, take that row and no other.
TEST_F(CatMd, ARecomputeInASortedGridKeepsTheCursorOnItsRow)
{
    Ttype30* w = openOn("A");
    w->RB_all->click();
    DataSet& rows = *w->client_dttable;
    rows.setIndexFieldNames("qty;rowid");
    ASSERT_EQ(ids(rows), QStringList({"000102", "000104", "000106", "000103", "000101"}));
    w->resize(900, 600);
    w->show();
    test::activate(w);
    QCoreApplication::processEvents();
    DataGrid* g = w->dbg1;
    auto cell = [&](int row, const char* field) {
        return g->model()->index(row, g->columns().indexOf(g->findColumn(field)));
    };
    auto type = [&](const char* text) {
        test::type(g, QString::fromLatin1(text));
        test::press(g, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // The first row's quantity 1 becomes 9: the row sorts last, and the cursor follows it.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell(0, "qty")).center());
    type("9");
    EXPECT_EQ(ids(rows), QStringList({"000104", "000106", "000103", "000101", "000102"}));
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "000102");
    EXPECT_EQ(g->currentIndex().row(), 4);
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 27.0);
    // The next cell typed is the price of the same row.
    QTest::keyClick(g, Qt::Key_Right);
    ASSERT_EQ(g->selectedField(), "price");
    type("10");
    EXPECT_EQ(rows.fieldByName("rowid")->asString(), "000102");
    EXPECT_DOUBLE_EQ(rows.fieldByName("amount")->asFloat(), 90.0);
    w->BT_save->click();
    EXPECT_EQ(db.stored("select rowid||'|'||qty||'|'||price||'|'||amount from std where code in ('A', 'A1') order by rowid"),
              QStringList({"000101|5|2|10", "000102|9|10|90", "000105|9|9|81"}));
    // And "删除" takes that row.
    w->BT_Del->click();
    EXPECT_EQ(ids(rows), QStringList({"000104", "000106", "000103", "000101"}));
    w->BT_save->click();
    EXPECT_EQ(db.stored("select count(*) from std where rowid = '000102'"), QStringList({"0"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(CatMd, DeleteSaveAndRejectedSave)
{
    Ttype30* w = openOn("A");
    doubleClickTree(*w);
    DataSet& rows = *w->client_dttable;
    // "删除" asks nothing.
    rows.first();
    w->BT_Del->click();
    EXPECT_EQ(messages.shown().size(), 0);
    EXPECT_EQ(ids(rows), QStringList({"000102"}));
    w->BT_save->click();
    EXPECT_EQ(db.stored("select rowid from std where code like 'A%' order by rowid"), QStringList({"000102", "000105"}));
    // A save with nothing pending says nothing.
    w->BT_save->click();
    EXPECT_TRUE(messages.texts().isEmpty());

    // A row the database refuses is reported, and everything stays pending.
    w->BT_ADD->click();
    rows.fieldByName("rowid")->setAsString("000103");
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("更新失败")) << messages.texts().first().toStdString();
    EXPECT_TRUE(rows.hasPending());
}

// One row of a formula in two windows: B changes the price and saves; A, which read the
// row before, changes the quantity: A's save is refused as changed by another user, and
// the stored row keeps B's quantity, price and amount, which agree.
TEST_F(CatMd, AFormulaRowChangedInTwoWindowsIsStoredAsOneOfThem)
{
    Ttype30* a = openOn("A");
    doubleClickTree(*a);
    Ttype30* b = openOn("A");
    doubleClickTree(*b);
    DataSet& rowsA = *a->client_dttable;
    DataSet& rowsB = *b->client_dttable;
    rowsA.last();
    rowsB.last();
    ASSERT_EQ(rowsA.fieldByName("rowid")->asString(), "000102"); // qty 1, price 3

    rowsB.edit();
    rowsB.fieldByName("price")->setAsString("5");
    b->BT_save->click();
    ASSERT_EQ(db.stored("select qty||'|'||price||'|'||amount from std where rowid = '000102'"), QStringList({"1|5|5"}));

    rowsA.edit();
    rowsA.fieldByName("qty")->setAsString("4");
    ASSERT_DOUBLE_EQ(rowsA.fieldByName("amount")->asFloat(), 12.0);
    a->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("记录已被其他用户修改或删除")) << messages.texts().first().toStdString();
    EXPECT_EQ(db.stored("select qty||'|'||price||'|'||amount from std where rowid = '000102'"), QStringList({"1|5|5"}));
    EXPECT_TRUE(rowsA.hasPending());
}

TEST_F(CatMd, QueryPanelLoadsByItsConditionsAndTheMonth)
{
    Ttype30* w = openOn("A");
    doubleClickTree(*w);
    w->client_dttable->last();
    w->BT_find->click();
    EXPECT_FALSE(w->Panelquery->isHidden());
    EXPECT_FALSE(w->BT_ADD->isEnabled());
    // The operators are those of the layout, whatever the field.
    EXPECT_EQ(w->Panelquery->dbgleft->column(3)->pickList(),
              QStringList({"匹配", "=", ">", "<", "<=", ">="}));
    DataSet& q = *w->Panelquery->client_querytable;
    w->Panelquery->BT_queryaddClick();
    q.fieldByName("joinflag")->setAsString("与");
    q.fieldByName("fieldid")->setAsString("qty");
    q.fieldByName("conflag")->setAsString(">");
    q.fieldByName("fieldvalue")->setAsString("1");
    q.fieldByName("data_type")->setAsString("numeric");
    q.post();
    w->BT_find->click();
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->RB_all->isChecked());
    EXPECT_TRUE(w->BT_ADD->isEnabled());
    // No category condition: A and B of January with qty above 1.
    EXPECT_EQ(ids(*w->client_dttable), QStringList({"000101", "000103"}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A condition the query refuses closes the panel and changes nothing else: the mode
// stays, and a pending add, edit and delete stay, for 保存 to store.
TEST_F(CatMd, ARefusedQueryKeepsEveryPendingChange)
{
    Ttype30* w = openOn("A");
    doubleClickTree(*w);
    DataSet& rows = *w->client_dttable;
    rows.first();
    w->BT_Del->click();
    rows.edit();
    rows.fieldByName("qty")->setAsString("4"); // 000102: 4 × 3
    w->BT_ADD->click();
    rows.fieldByName("qty")->setAsString("2");
    rows.edit();
    rows.fieldByName("price")->setAsString("5");
    rows.post();
    const QStringList before = ids(rows);
    ASSERT_EQ(rows.changeCount(), 3);

    w->BT_find->click();
    w->Panelquery->BT_queryaddClick();
    w->BT_find->click();
    EXPECT_EQ(messages.texts(), QStringList({"查询条件中的字段“”不是本窗体的字段"}));
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->BT_save->isEnabled());
    EXPECT_TRUE(w->RB_child->isChecked());
    EXPECT_EQ(ids(rows), before);
    EXPECT_EQ(rows.changeCount(), 3);

    w->BT_save->click();
    EXPECT_EQ(db.stored("select rowid||'|'||qty||'|'||price||'|'||amount from std where code like 'A%' order by rowid"),
              QStringList({"000102|4|3|12", "000105|9|9|81", "100001|2|5|10"}));
    // The condition put right, the panel reads the rows again.
    w->BT_find->click();
    w->Panelquery->BT_querydelClick();
    w->BT_find->click();
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->RB_all->isChecked());
    EXPECT_EQ(ids(rows), QStringList({"000102", "000103", "000104", "000106", "100001"}));
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(CatMd, UserWithoutRightsRowGetsNothingToEdit)
{
    mainform->UserCode = QStringLiteral("u2");
    mainform->FullRights = 0;
    mainform->loadUserData();
    Ttype30* w = open();
    for (QToolButton* b : {w->BT_ADD, w->BT_Del, w->BT_save, w->BT_cancel})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_FALSE(w->BT_find->isHidden());
    EXPECT_EQ(w->Editable, 0);
    EXPECT_EQ(w->dbg1->allowedOperations(), DataGrid::Operations{});

    // A rights row and an access entry: "A" and "AB" both required.
    mainform->UserCode = QStringLiteral("u3");
    mainform->loadUserData();
    Ttype30* u3 = open();
    EXPECT_FALSE(u3->BT_ADD->isHidden());
    EXPECT_TRUE(u3->BT_Del->isHidden());
    u3->client_hdtable->fieldByName("month")->setAsString("2025-01");
    u3->RB_all->click();
    EXPECT_EQ(ids(*u3->client_dttable), QStringList({"000101", "000102", "000104", "000106"}));
}

TEST_F(CatMd, PresetsFilterAndASingleRowReturns)
{
    // A preset on a field the header lacks still filters.
    Ttype30* w = open([](Ttype30& t) {
        t.PresetFields = QStringLiteral("month;code");
        t.PresetValues = QStringList{"2025-01", "A'"};
    });
    EXPECT_EQ(w->Panel3->headerText("month"), "2025-01");
    EXPECT_EQ(w->client_dttable->rowCount(), 0);
    Ttype30* b = open([](Ttype30& t) {
        t.PresetFields = QStringLiteral("month;code");
        t.PresetValues = QStringList{"2025-01", "B"};
    });
    EXPECT_EQ(ids(*b->client_dttable), QStringList({"000103"}));
    EXPECT_TRUE(b->isVisible());
}

} // namespace

namespace {

TEST_F(CatMd, TypingInTheGridNeverChangesAnotherRow)
{
    Ttype30* w = openOn("A");
    doubleClickTree(*w);
    w->resize(900, 600);
    w->show();
    test::activate(w);
    QCoreApplication::processEvents();
    w->BT_ADD->click();
    DataGrid* g = w->dbg1;
    DataSet& rows = *w->client_dttable;
    // A cell finished with Enter, then digits typed in another cell of the new row: the
    // digits never land in a row whose text happens to begin with them.
    auto typeAt = [&](int row, const char* field, const char* text) {
        const QModelIndex idx = g->model()->index(row, g->columns().indexOf(g->findColumn(field)));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(idx).center());
        test::type(g, QString::fromLatin1(text));
        test::press(g, Qt::Key_Return);
    };
    typeAt(2, "region", "K3");
    typeAt(2, "qty", "10");
    EXPECT_EQ(rows.text(1, rows.fieldIndex("rowid")), "000102");
    EXPECT_EQ(rows.text(1, rows.fieldIndex("qty")), "1");
    EXPECT_EQ(rows.text(1, rows.fieldIndex("amount")), "3");
    EXPECT_EQ(rows.text(0, rows.fieldIndex("qty")), "5");
}

} // namespace
