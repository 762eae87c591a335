// The category-filtered list: the category tree of another form beside the list, the
// four filters, new rows taking the chosen category, saving, and the picker.
#include "ListsFixture.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/PathTree.h"
#include "templates/lists/mytype03.h"

#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

using namespace zx;
using namespace zx::test;

namespace {

class CategoryList : public Lists {
protected:
    void SetUp() override
    {
        Lists::SetUp();
        db.run(QStringLiteral(R"(
insert into gform (formid, formname, hdtable, index1, showadd, showdel, showsave, showfind, queryform, refresh_aftersave)
values (601, '楼盘房间', 'house', null, 1, 1, 1, 1, 0, 0),
       (701, '分类客户', 'customer', 'cltcode', 1, 1, 1, 1, 0, 0);
insert into _systreeset (formid, nodeid, listfield, treeformid) values (601, 'housecode', 'housename', 0),
       (701, 'housecode', 'housename', 601);
insert into gfield (formid, fieldid, fieldname, headflag, statisid, showongrid, GridControlType, gridlength, readonly,
                    keyinput, StatisFlag, data_type)
values
 (701, 'cltcode', '客户编码', 0, 1, 1, 1, 70, 0, 1, 1, 'varchar'),
 (701, 'cltname', '客户名称', 0, 2, 1, 1, 90, 0, 0, 1, 'varchar'),
 (701, 'housecode', '房间编码', 0, 3, 1, 1, 70, 1, 0, 1, 'varchar'),
 (701, 'rowid', '行号', 0, 4, 0, 0, 60, 1, 0, 0, 'varchar');
insert into house (rowid, treecontrol, parentrowid, housecode, housename) values
 ('100001', '100001', '', 'A', 'A栋'),
 ('100002', '100001100002', '100001', 'A1', '1单元'),
 ('100003', '100001100002100003', '100002', 'A101', '101室'),
 ('100004', '100004', '', 'B', 'B栋'),
 ('100006', '100004100006', '100004', null, '无编码');
insert into customer (rowid, cltcode, cltname, housecode) values
 ('000201', 'C1', '甲', 'A'), ('000202', 'C2', '乙', 'A1'), ('000203', 'C3', '丙', 'A101'),
 ('000204', 'C4', '丁', 'B'), ('000205', 'C5', '戊', 'Q'), ('000206', 'C6', '己', 'Z');
)"));
        // A category whose parent is gone, as a database from before the tree's parents
        // were held may keep one.
        db.runUnguarded(QStringLiteral(
            "insert into house (rowid, treecontrol, parentrowid, housecode, housename) values "
            "('100005', '999999100005', '999999', 'Z', '无上级')"));
    }

    void TearDown() override
    {
        for (const QPointer<Ttype03>& w : windows)
            delete w.data();
        Lists::TearDown();
    }

    Ttype03* openCategory(const std::function<void(Ttype03&)>& write = {})
    {
        auto* w = new Ttype03;
        windows << w;
        w->FormId = 701;
        w->FormType = 3;
        w->setReturnVisible(false);
        if (write)
            write(*w);
        w->Init();
        return w;
    }

    static QStringList codes(const Ttype03& w)
    {
        QStringList out = column(*w.client_hdtable, "cltcode");
        out.sort();
        return out;
    }

    // Selects the category with `path` and double-clicks it.
    static void apply(Ttype03& w, const char* path)
    {
        QTreeWidgetItem* n = w.TreeView1->searchNode(QString::fromLatin1(path));
        ASSERT_NE(n, nullptr) << path;
        w.TreeView1->setCurrentItem(n);
        emit w.TreeView1->itemDoubleClicked(n, 0);
    }

    QList<QPointer<Ttype03>> windows;
};

} // namespace

TEST_F(CategoryList, OpensEmptyBesideTheCategoryTreeAndADoubleClickFilters)
{
    Ttype03* w = openCategory();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->TreeFormId, 601);
    // A category whose parent is not in the tree is left out; shorter paths come first.
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), "A A栋");
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->child(0)->child(0)->text(0), "A101 101室");
    EXPECT_EQ(w->TreeView1->searchNode("999999100005"), nullptr);
    // The first category is chosen but not applied: the list is empty, add and delete wait.
    EXPECT_EQ(w->ChosenPath, "100001");
    EXPECT_EQ(w->ChosenCode, "A");
    EXPECT_EQ(w->client_hdtable->rowCount(), 0);
    EXPECT_EQ(w->Label1->text(), "0/0");
    EXPECT_TRUE(w->RB_child->isChecked());
    EXPECT_FALSE(w->BT_ADD->isEnabled());
    EXPECT_FALSE(w->BT_Del->isEnabled());

    apply(*w, "100001"); // with its sub-categories
    EXPECT_EQ(codes(*w), QStringList({"C1", "C2", "C3"}));
    EXPECT_TRUE(w->BT_ADD->isEnabled());
    EXPECT_TRUE(w->BT_Del->isEnabled());
    EXPECT_EQ(w->Label1->text(), "1 / 3");

    w->RB_normal->click(); // takes effect with the next double-click
    EXPECT_EQ(codes(*w), QStringList({"C1", "C2", "C3"}));
    apply(*w, "100001100002");
    EXPECT_EQ(w->ChosenCode, "A1");
    EXPECT_EQ(codes(*w), QStringList({"C2"}));

    // Choosing another category disables add and delete until it is applied: ctrl+D does nothing.
    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("100004"));
    EXPECT_FALSE(w->BT_ADD->isEnabled());
    w->Action1Execute(ListFrame::ActionDelete);
    EXPECT_EQ(codes(*w), QStringList({"C2"}));
}

TEST_F(CategoryList, UnassignedAndAllApplyAtOnceAndAnotherCategoryReturnsToTheSubtree)
{
    Ttype03* w = openCategory();
    w->RB_left->click();
    // No category, one that is not in the category table, and one whose category row lies outside the
    // tree but is in its table (reached only through "所有").
    EXPECT_EQ(codes(*w), QStringList({"C5", "K01"}));
    w->RB_all->click();
    EXPECT_EQ(codes(*w), QStringList({"C1", "C2", "C3", "C4", "C5", "C6", "K01"}));
    // A double-click on the category already selected re-reads the list with the filter shown.
    db.run(QStringLiteral("insert into customer (rowid, cltcode, housecode) values ('000207', 'C7', 'A')"));
    emit w->TreeView1->itemDoubleClicked(w->TreeView1->currentItem(), 0);
    EXPECT_EQ(codes(*w), QStringList({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "K01"}));

    w->TreeView1->setCurrentItem(w->TreeView1->searchNode("100004"));
    EXPECT_TRUE(w->RB_child->isChecked());
    emit w->TreeView1->itemDoubleClicked(w->TreeView1->currentItem(), 0);
    EXPECT_EQ(codes(*w), QStringList({"C4"}));
}

TEST_F(CategoryList, NewRowTakesTheChosenCategoryAndIsSaved)
{
    Ttype03* w = openCategory();
    apply(*w, "100001100002");
    w->RB_left->click(); // the new row still takes the chosen category
    w->BT_ADD->click();
    ASSERT_EQ(w->client_hdtable->fieldByName("housecode")->asString(), "A1");
    w->client_hdtable->fieldByName("cltcode")->setAsString("N1");
    w->client_hdtable->fieldByName("cltname")->setAsString("新户");
    w->client_hdtable->post();

    // Cancel undoes only the edit in progress; the posted row stays pending.
    w->client_hdtable->first();
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName("cltname")->setAsString("改");
    w->BT_cancel->click();
    EXPECT_TRUE(w->client_hdtable->locate("cltcode", "N1"));

    w->BT_save->click();
    EXPECT_EQ(db.stored("select housecode from customer where cltcode='N1'"), QStringList({"A1"}));
    EXPECT_EQ(db.stored("select cltname from customer where cltcode='C5'"), QStringList({"戊"}));

    delete w;
    Ttype03* again = openCategory();
    again->RB_normal->click();
    apply(*again, "100001100002");
    EXPECT_EQ(codes(*again), QStringList({"C2", "N1"}));
}

TEST_F(CategoryList, SaveRejectedByTheDatabaseKeepsTheChangesAndSaysSo)
{
    Ttype03* w = openCategory();
    apply(*w, "100001");
    w->BT_ADD->click();
    w->client_hdtable->fieldByName("cltcode")->setAsString("C2"); // cltcode is unique
    w->client_hdtable->post();
    w->BT_save->click();
    ASSERT_EQ(messages.texts(MessageKind::Plain).size(), 1);
    EXPECT_TRUE(messages.texts(MessageKind::Plain).first().startsWith("更新失败"));
    EXPECT_EQ(db.stored("select count(*) from customer where cltcode='C2'"), QStringList({"1"}));
    EXPECT_EQ(w->client_hdtable->rowCount(), 4);
}

// A customer added here and saved is held as the table stored it (面积 the column's 0,
// not empty) and is found by its key: it can be edited and deleted at once, also after
// another program changed another column of it, and a delete never leaves it stored.
TEST_F(CategoryList, ARowJustSavedIsHeldAsStoredAndCanBeEditedOrDeleted)
{
    const struct {
        const char* name;
        const char* other;  // what another program does to the row after the save
        bool deleted;
        QStringList stored;  // its name afterwards
    } cases[] = {
        {"edited", "", false, {"改"}},
        {"deleted", "", true, {}},
        {"edited after another program changed its phone", "update customer set phone='139' where cltcode='N1'",
         false, {"改"}},
        {"deleted after another program changed its phone", "update customer set phone='139' where cltcode='N1'",
         true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.run(QStringLiteral("delete from customer where cltcode='N1'"));
        messages.clear();
        Ttype03* w = openCategory();
        apply(*w, "100001100002");
        DataSet& rows = *w->client_hdtable;
        w->BT_ADD->click();
        rows.fieldByName("cltcode")->setAsString("N1");
        rows.fieldByName("cltname")->setAsString("新户");
        w->BT_save->click();
        ASSERT_EQ(db.stored("select cltname from customer where cltcode='N1'"), QStringList({"新户"}));
        EXPECT_FALSE(rows.fieldByName("area")->isNull());
        EXPECT_EQ(rows.fieldByName("area")->asFloat(), 0.0);

        if (*c.other)
            db.run(QString::fromUtf8(c.other));
        ASSERT_TRUE(rows.locate("cltcode", "N1"));
        if (c.deleted) {
            w->BT_Del->click();
        } else {
            rows.edit();
            rows.fieldByName("cltname")->setAsString("改");
        }
        w->BT_save->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(db.stored("select cltname from customer where cltcode='N1'"), c.stored);
        EXPECT_FALSE(rows.hasPending());
        delete w;
    }
}

TEST_F(CategoryList, PickerShowsItsRowsAtOnceAndReturnsTheOnlyRowOnEnter)
{
    Ttype03* w = openCategory([this](Ttype03& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "cltcode;cltname";
        p.TargetFields = "itemcode;itemname";
        p.PresetFields = "housecode";
        p.PresetValues = {"A1"};
        p.ByButton = 0;
    });
    EXPECT_TRUE(w->isClosed());
    EXPECT_EQ(caller->record->fieldByName("itemcode")->asString(), "C2");
    EXPECT_EQ(caller->record->fieldByName("itemname")->asString(), "乙");

    Ttype03* list = openCategory([this](Ttype03& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "cltcode";
        p.TargetFields = "itemcode";
        p.SeekField = "itemcode";
        p.SeekText = "C";
        p.ByButton = 1;
    });
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(codes(*list), QStringList({"C1", "C2", "C3", "C4", "C5", "C6"}));
    // A double-click on a category replaces the picker's filter.
    apply(*list, "100004");
    EXPECT_EQ(codes(*list), QStringList({"C4"}));
    list->BT_return->click();
    EXPECT_EQ(caller->record->fieldByName("itemcode")->asString(), "C4");
}

// The demo's customers filed under the houses of the demo estate.
TEST(DemoCategoryList, CustomersOfABuildingAndTheUnfiledOnes)
{
    test::TestDb demo{{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                       QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                       QStringLiteral("db/demo/30_lists.sql"), QStringLiteral("db/demo/31_tree.sql"),
                       QStringLiteral("db/demo/33_category.sql")},
                      QStringLiteral("democategory")};
    ScriptedMessages messages;
    signIn(demo.conn(), 1, {QStringLiteral("admin"), QStringLiteral("系统管理员")});
    {
        Ttype03 w;
        w.FormId = 1004;
        w.FormType = 3;
        w.setReturnVisible(false);
        w.Init();
        ASSERT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), "1004_分类客户");
        EXPECT_EQ(w.TreeView1->topLevelItem(0)->text(0), "01 1栋");
        emit w.TreeView1->itemDoubleClicked(w.TreeView1->currentItem(), 0);
        QStringList codes;
        for (int r = 0; r < w.client_hdtable->rowCount(); ++r)
            codes << w.client_hdtable->text(r, w.client_hdtable->fieldIndex("cltcode"));
        codes.sort();
        EXPECT_EQ(codes, QStringList({"K0001", "K0002", "K0003"}));
        w.RB_left->click();
        ASSERT_EQ(w.client_hdtable->rowCount(), 1);
        EXPECT_EQ(w.client_hdtable->fieldByName("cltcode")->asString(), "K0005");
    }
    flushDeletes();
    delete mainform.data();
}
