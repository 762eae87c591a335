// The parameter panel and the window of form type 10: layout arithmetic, the header
// checks, datalink filters, defaults, and the detail rows added, saved and read again.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/debug.h"
#include "shell/main.h"
#include "support/Keyboard.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"
#include "templates/frame/ParamPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/MyType10.h"
#include "templates/lists/mytype1.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zx;

namespace {

using test::flushDeletes;

// The expected values agree with (panel width − 347) / 4 in integer arithmetic, e.g. 746 gives 399
// / 4 → 99 and 340 gives −7 / 4 → −1 rather than −2, so widths under 347 give zero or negative
// units instead of being clamped.
TEST(ParamPanelLayout, ColumnUnitAndPlaces)
{
    struct Case {
        int panelWidth;
        int unit;
    };
    // Integer division truncating toward zero, also below 347.
    for (const Case& c : {Case{747, 100}, Case{750, 100}, Case{746, 99}, Case{347, 0}, Case{340, -1}})
        EXPECT_EQ(ParamPanel::columnUnit(c.panelWidth), c.unit) << c.panelWidth;

    // With a unit of 100, a label in row 1, column 2 sits at x 193 and is 73 wide; the editor
    // beside it starts 5 pixels later at 271 (193 + 73 + 5) and is 2 units (200) wide.
    EXPECT_EQ(ParamPanel::labelRect(100, 1, 2), QRect(193, 10, 73, 21));
    // Rows are 26 pixels apart from a top margin of 10: row 3 gives 10 + 2 × 26 = 62.
    EXPECT_EQ(ParamPanel::labelRect(100, 3, 1).top(), 62);
    EXPECT_EQ(ParamPanel::editorRect(100, 1, 2, 2, false), QRect(271, 10, 200, 21));
    // With its label hidden the editor takes the label's place and its width: it starts at 193 and
    // is 200 + 73 + 5 = 278 wide.
    EXPECT_EQ(ParamPanel::editorRect(100, 1, 2, 2, true), QRect(193, 10, 278, 21));
    // Four one-unit columns: the fourth editor ends 10 pixels before the right edge.
    EXPECT_EQ(ParamPanel::editorRect(100, 1, 4, 1, false).right() + 1, 747 - 10);
    // Three rows of 26 pixels plus margins make 98, the height the 601 panel is expected to have
    // because its highest header row is 3.
    EXPECT_EQ(ParamPanel::panelHeight(3), 98);
}

// The fixture for form type 10: it builds forms 601 (header month and building filtering
// feestandard), 602 (an integer grade filtering gradeitem) and 9000 and 9001 on either side of the
// id threshold, then signs in. Windows are kept as QPointer so that ones already deleted are
// skipped.
class Param : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rowid counter starts at 500, so the first rows added get 501 and 502. Dictionary 7
        // supplies the building combo's items through the ft column. The feestandard row with
        // month O'Neil exists to test that a quote in a link value is matched as a character.
        db.run(QStringLiteral(R"(
insert into _sysParameters (nodename, nodeid) values ('rowid', 500);
create table gradeitem (rowid text not null primary key, grade integer, name text);
insert into gradeitem values ('g1', 1, '一级'), ('g2', 2, '二级'), ('g3', 2, '二级乙');
insert into gform (formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform)
values (601, '收费标准', null, 'feestandard', 'itemcode', 1, 1, 1, 1, 0),
       (602, '等级项目', null, 'gradeitem', 'name', 1, 1, 1, 1, 0),
       (9000, '边界表单', null, 'gradeitem', 'name', 1, 1, 1, 1, 0),
       (9001, '系统表单', null, 'gradeitem', 'name', 1, 1, 1, 1, 0);
insert into _sysdict (dictid, dictvalue) values ('7', 'A座'), ('7', 'B座');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum,
                    hidelabel, datalink, readonly, keyinput, initvalue, ft, showongrid, sumfield, data_type)
values
 (601, 'monthid',  '月份',   0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, null,   null, 0, 0, 'varchar'),
 (601, 'building', '楼栋',   0, 2, 1, 2, 1, 2, 2, 0, 1, 0, 0, null,   '7',  0, 0, 'varchar'),
 (601, 'flag',     '启用',   0, 3, 1, 6, 3, 1, 1, 0, 0, 0, 0, null,   null, 0, 0, 'varchar'),
 (601, 'maker',    '制表',   0, 4, 1, 1, 3, 2, 1, 1, 0, 1, 0, '@user', null, 0, 0, 'varchar'),
 (601, 'note',     '说明',   0, 5, 1, 0, 3, 3, 1, 0, 0, 0, 0, 'maker', null, 0, 0, 'varchar'),
 (601, 'rowid',    '行号',   1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,   null, 0, 0, 'varchar'),
 (601, 'monthid',  '月份',   1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 'monthid', null, 1, 0, 'varchar'),
 (601, 'building', '楼栋',   1, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 'building', null, 1, 0, 'varchar'),
 (601, 'itemcode', '项目',   1, 4, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,   null, 1, 0, 'varchar'),
 (601, 'price',    '单价',   1, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,   null, 1, 1, 'money'),
 (601, 'memo',     '备注',   1, 6, 1, 1, 0, 0, 0, 0, 0, 0, 0, '@user', null, 1, 0, 'varchar'),
 (602, 'grade',    '等级',   0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, null,   null, 0, 0, 'varchar'),
 (602, 'grade',    '等级',   1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,   null, 1, 0, 'int'),
 (602, 'name',     '名称',   1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, null,   null, 1, 0, 'varchar'),
 (9000, 'grade',   '等级',   0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, null,   null, 0, 0, 'varchar');
update gfield set gridlength=80 where headflag=1;
insert into feeitem (rowid, itemcode, itemname, price) values
 ('000001', 'F01', '物业管理费', 1.8), ('000002', 'F02', '水费', 3.5), ('000003', 'F03', '电费', 1.0);
insert into feestandard (rowid, monthid, building, itemcode, price) values
 ('000001', '2026-01', 'A座', 'F01', 1.8), ('000002', '2026-01', 'B座', 'F01', 2.0),
 ('000003', '2026-02', 'A座', 'F02', 3.5), ('000004', 'O''Neil', 'A座', 'F03', 1.0);
)"));
        zx::test::signIn(db.conn());
    }

    void TearDown() override
    {
        // A window that closed itself may already have been deleted; its QPointer is then null and
        // deleting null does nothing.
        for (const QPointer<Ttype10>& w : opened)
            delete w.data();
        // Deferred deletions run before the global mainform is deleted, so no window outlives it.
        flushDeletes();
        delete mainform.data();
    }

    // The optional callback runs before Init, so presets, return targets and ByButton set there
    // are what Init sees.
    Ttype10* open(int formId, const std::function<void(Ttype10&)>& write = {})
    {
        auto* w = new Ttype10;
        opened << w;
        w->FormId = formId;
        w->FormType = 10;
        w->setReturnVisible(false);
        if (write)
            write(*w);
        w->Init();
        return w;
    }

    // Writing a header field goes through its DataSet field, so the window reacts as it would to a
    // typed value.
    static void setHead(Ttype10* w, const char* field, const QString& text)
    {
        w->client_hdtable->fieldByName(QString::fromLatin1(field))->setAsString(text);
    }

    // Reads every row by index with the grid text, without moving the data set's current row.
    static QStringList column(const DataSet& ds, const char* field)
    {
        QStringList out;
        const int f = ds.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, f);
        return out;
    }

    test::TestDb db{{}, QStringLiteral("paramtest")};
    ScriptedMessages messages;
    QList<QPointer<Ttype10>> opened;
};

TEST_F(Param, PanelBuildsEditorsByControlTypeAndFollowsTheWidth)
{
    Ttype10* w = open(601);
    ParamPanel* p = w->Panel3;
    // Each of the five 601 header fields owns a pair: a label at an even index and its editor at
    // the odd one after it, in statisid order.
    ASSERT_EQ(p->HeadEditors.size(), 10);
    EXPECT_EQ(p->DataLinkFields, QStringList({"monthid", "building"}));
    // The height follows the highest row used (3), not the number of rows used, which is two.
    EXPECT_EQ(p->height(), 98) << "rows 1 and 3";
    EXPECT_TRUE(dynamic_cast<DbEdit*>(p->HeadEditors[1].data()));
    auto* combo = dynamic_cast<DbComboBox*>(p->HeadEditors[3].data());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->items(), QStringList({"A座", "B座"}));
    // Editors of link fields (datalink 1) are painted yellow.
    EXPECT_EQ(combo->color(), QColor(255, 255, 0)) << "datalink editors are yellow";
    EXPECT_TRUE(dynamic_cast<DbCheckBox*>(p->HeadEditors[5].data()));
    // Control type 0 creates no editor; its slot stays a null pointer.
    EXPECT_TRUE(p->HeadEditors[9].isNull()) << "control type 0: label only";
    // Slot 6 is the maker label; hidelabel 1 hides it.
    EXPECT_FALSE(p->HeadEditors[6]->isVisibleTo(p)) << "hidden label";
    // The maker editor is read-only because its readonly column is 1.
    EXPECT_TRUE(dynamic_cast<DbEdit*>(p->HeadEditors[7].data())->readOnly());

    p->resize(747, p->height());
    EXPECT_EQ(p->HeadEditors[2]->geometry(), QRect(193, 10, 73, 21));
    EXPECT_EQ(p->HeadEditors[3]->geometry(), QRect(271, 10, 200, 21));
    // Width 178 is the editor's 100 plus the hidden label's 73 and the 5-pixel gap.
    EXPECT_EQ(p->HeadEditors[7]->geometry(), QRect(193, 62, 178, 21)) << "label hidden: in its place, 78 wider";
    p->resize(847, p->height());
    // At width 847 the unit is (847 − 347) / 4 = 125, so the building editor is 250 wide and moves
    // 25 to the right, while the label width stays 73.
    EXPECT_EQ(p->HeadEditors[3]->geometry(), QRect(296, 10, 250, 21));
    EXPECT_EQ(p->HeadEditors[2]->width(), 73);

    // Header defaults: "@user" is filled, a name of a header field leaves it empty; the
    // check box writes "1"/"0".
    EXPECT_EQ(p->headerText("maker"), "张三");
    // initvalue 'maker' names another header field, which is not copied into the header default,
    // so note stays empty.
    EXPECT_EQ(p->headerText("note"), "");
    auto* box = dynamic_cast<DbCheckBox*>(p->HeadEditors[5].data());
    // The check box writes 1 when ticked and 0 when unticked, rather than leaving an empty value.
    box->click();
    EXPECT_EQ(p->headerText("flag"), "1");
    box->click();
    EXPECT_EQ(p->headerText("flag"), "0");

    w->resize(900, 600);
    w->show();
    QCoreApplication::processEvents();
    // Filling both link fields on a shown window runs the detail load with real geometry; the test
    // only checks that it completes.
    setHead(w, "monthid", "2026-01");
    setHead(w, "building", "A座");
}

TEST_F(Param, IncompleteHeaderRefusesWithTheCheckMessages)
{
    Ttype10* w = open(601);
    // Until every link field has a value the detail data set is not even opened.
    EXPECT_FALSE(w->client_dttable->isActive()) << "no detail rows until the header is complete";

    w->BT_ADD->click();
    w->BT_Del->click();
    w->BT_find->click();
    w->N_frozen->trigger();
    w->N_frozenFree->trigger();
    // Add and delete both report the add message; find reports the query message and the freezing
    // actions the save message. The expected list fixes both the count and the order.
    EXPECT_EQ(messages.texts(), QStringList({"主表录入数据不完整,不能增加", "主表录入数据不完整,不能增加",
                                             "主表录入数据不完整,不能查询", "主表录入数据不完整,不能保存"}));
    EXPECT_TRUE(w->Panelquery->isHidden());

    // Save with pending rows and a header emptied since: posted, nothing written.
    setHead(w, "monthid", "2026-01");
    setHead(w, "building", "A座");
    ASSERT_TRUE(w->client_dttable->isActive());
    w->BT_ADD->click();
    w->client_dttable->fieldByName("itemcode")->setAsString("F09");
    // Emptying a link field keeps the loaded rows and the pending one; it does not reload.
    setHead(w, "building", "");
    EXPECT_EQ(column(*w->client_dttable, "itemcode"), QStringList({"F01", "F09"})) << "rows stay as they are";
    w->BT_save->click();
    EXPECT_EQ(messages.texts().last(), "主表录入数据不完整,不能保存");
    // Save posts the edited row but refuses to write, so one change stays pending and the table
    // still holds its four rows.
    EXPECT_EQ(w->client_dttable->changeCount(), 1);
    EXPECT_EQ(db.stored("select count(*) from feestandard"), QStringList({"4"}));

    // A value again reloads the rows and drops the pending one.
    setHead(w, "building", "B座");
    // A complete header again reloads the detail for B座 and discards what was pending.
    EXPECT_EQ(column(*w->client_dttable, "rowid"), QStringList({"000002"}));
    EXPECT_EQ(w->client_dttable->changeCount(), 0);
}

TEST_F(Param, DatalinkValuesFilterTheDetailSafely)
{
    Ttype10* w = open(601);
    setHead(w, "building", "A座");
    setHead(w, "monthid", "O'Neil");
    EXPECT_EQ(column(*w->client_dttable, "rowid"), QStringList({"000004"})) << "a quote is a character";
    // Values are quoted with the quote doubled and appended in DataLinkFields order (monthid, then
    // building), after a constant 1=1.
    EXPECT_EQ(w->detailQuery(),
              "select * from feestandard where 1=1  and monthid='O''Neil' and building='A座'");

    Ttype10* g = open(602);
    setHead(g, "grade", "2");
    // A link field whose detail data_type is exactly int is compared without quotes.
    EXPECT_EQ(g->detailQuery(), "select * from gradeitem where 1=1  and grade=2") << "int: bare";
    EXPECT_EQ(column(*g->client_dttable, "rowid"), QStringList({"g2", "g3"}));
    ASSERT_TRUE(messages.texts().isEmpty());

    setHead(g, "grade", "2 or 1=1");
    // A value that does not parse as a number is refused with one message and no query runs, so
    // the g2 and g3 rows stay.
    EXPECT_EQ(messages.texts().size(), 1) << "a value that is no number is refused";
    EXPECT_EQ(column(*g->client_dttable, "rowid"), QStringList({"g2", "g3"}));

    // Only "int" exactly is compared bare.
    db.run("update gfield set data_type='INT' where formid=602 and headflag=1 and fieldid='grade'");
    Ttype10* q = open(602);
    setHead(q, "grade", "1");
    // The match on int is case-sensitive: INT is quoted like text.
    EXPECT_EQ(q->detailQuery(), "select * from gradeitem where 1=1  and grade='1'");
}

TEST_F(Param, DetailRowsAreAddedSavedAndReadAgain)
{
    Ttype10* w = open(601);
    setHead(w, "monthid", "2026-03");
    setHead(w, "building", "A座");
    ASSERT_TRUE(w->client_dttable->isActive());
    EXPECT_EQ(w->client_dttable->rowCount(), 0);

    DataSet& rows = *w->client_dttable;
    for (const char* code : {"F01", "F02"}) {
        w->BT_ADD->click();
        rows.fieldByName("itemcode")->setAsString(QString::fromLatin1(code));
        rows.fieldByName("price")->setAsString("2.5");
        rows.post();
    }
    // New rows take their defaults: a row id, the header's values, the user.
    EXPECT_EQ(column(rows, "rowid"), QStringList({"501", "502"}));
    EXPECT_EQ(column(rows, "monthid"), QStringList({"2026-03", "2026-03"}));
    EXPECT_EQ(column(rows, "building"), QStringList({"A座", "A座"}));
    EXPECT_EQ(column(rows, "memo"), QStringList({"张三", "张三"}));

    // A row the database rejects is reported and kept; the other is written.
    w->BT_ADD->click();
    // 000001 is already a primary key in feestandard, so the database refuses this insert.
    rows.fieldByName("rowid")->setAsString("000001");
    rows.fieldByName("itemcode")->setAsString("F03");
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    // The save is not all-or-nothing: the two good rows are written, the refused one is reported
    // and stays pending as the only change.
    EXPECT_TRUE(messages.texts().first().startsWith("已保存 2 行；以下 1 行没有保存")) << messages.texts().first().toStdString();
    EXPECT_EQ(rows.changeCount(), 1);
    EXPECT_EQ(db.stored("select itemcode from feestandard where monthid='2026-03' order by itemcode"),
              QStringList({"F01", "F02"}));

    w->close();
    flushDeletes();
    Ttype10* again = open(601);
    setHead(again, "monthid", "2026-03");
    setHead(again, "building", "A座");
    EXPECT_EQ(column(*again->client_dttable, "itemcode"), QStringList({"F01", "F02"}));
    // The counter shows current row / row count.
    EXPECT_EQ(again->Label1->text(), "1 / 2");
}

// A save refused for one row (another program deleted it) writes the others; the message
// says so and names the refused row by its code (the field that must be typed for it),
// not by a column every row shares, and the cursor goes to that row from the one last
// edited.
TEST_F(Param, ARefusedRowIsNamedAndShownAndTheOthersSaved)
{
    // keyinput 1 on itemcode makes it the field that names a row in messages; three rows are
    // loaded and each gets a price edit.
    db.run("insert into feestandard (rowid, monthid, building, itemcode, price) values "
           "('000011', '2026-03', 'A座', 'F01', 1), ('000012', '2026-03', 'A座', 'F02', 2),"
           " ('000013', '2026-03', 'A座', 'F03', 3);"
           "update gfield set keyinput = 1 where formid = 601 and headflag = 1 and fieldid = 'itemcode';");
    Ttype10* w = open(601);
    setHead(w, "monthid", "2026-03");
    setHead(w, "building", "A座");
    DataSet& rows = *w->client_dttable;
    for (const char* code : {"F01", "F02", "F03"}) {
        ASSERT_TRUE(rows.locate("itemcode", QString::fromLatin1(code)));
        rows.edit();
        rows.fieldByName("price")->setAsString("9");
        rows.post();
    }
    // The row is deleted behind the window's back, so its update finds no row to change.
    db.run("delete from feestandard where rowid = '000012'"); // another program
    w->BT_save->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(),
              QStringLiteral("已保存 2 行；以下 1 行没有保存，修改仍在表格中:\n"
                             "记录已被其他用户修改或删除 (表 feestandard, 项目 F02)"));
    // After the save the cursor is on the refused row, and the grid's current index matches the
    // data set's row.
    EXPECT_EQ(rows.fieldByName("itemcode")->asString(), "F02");
    EXPECT_EQ(w->dbg1->currentIndex().row(), rows.currentRow());
    // Prices read back as 9.0 because the concatenation shows the stored real value.
    EXPECT_EQ(db.stored("select itemcode||':'||price from feestandard where monthid = '2026-03' order by itemcode"),
              QStringList({"F01:9.0", "F03:9.0"}));
    // Only the refused edit remains pending.
    EXPECT_EQ(rows.changeCount(), 1);
}

// A changed price in a summed column is posted at once (the footer takes it and the row
// is not left in edit); the navigator beside the counter steps through the rows.
TEST_F(Param, ASummedChangeIsPostedAndTheNavigatorSteps)
{
    db.run("insert into feestandard (rowid, monthid, building, itemcode, price) values "
           "('000005', '2026-01', 'A座', 'F02', 2.0), ('000006', '2026-01', 'A座', 'F03', 3.0)");
    Ttype10* w = open(601);
    setHead(w, "monthid", "2026-01");
    setHead(w, "building", "A座");
    DataSet& rows = *w->client_dttable;
    ASSERT_EQ(column(rows, "rowid"), QStringList({"000001", "000005", "000006"}));
    rows.edit();
    // price has sumfield 1, so setting it posts the row at once and the footer sums 5 + 2 + 3 =
    // 10.
    rows.fieldByName("price")->setAsString("5");
    EXPECT_EQ(rows.state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(w->dbg1->footerValue("price"), 10.0);
    w->BT_save->click();
    EXPECT_EQ(db.stored("select price from feestandard where rowid = '000001'"), QStringList({"5"}));

    ASSERT_TRUE(w->DBNavigator1);
    EXPECT_EQ(w->DBNavigator1->parentWidget(), w->Panel1);
    // Clicks each navigator button whose caption matches and returns the row id the cursor lands
    // on.
    auto press = [&](const char* text) {
        for (QToolButton* b : w->DBNavigator1->findChildren<QToolButton*>())
            if (b->text() == QLatin1String(text))
                b->click();
        return rows.fieldByName("rowid")->asString();
    };
    EXPECT_EQ(press(">|"), "000006");
    EXPECT_EQ(w->Label1->text(), "3 / 3");
    EXPECT_EQ(press("<"), "000005");
    EXPECT_EQ(press("|<"), "000001");
    EXPECT_EQ(press(">"), "000005");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(Param, DefaultsAloneOpenNoRowsAndPresetsOpenThem)
{
    // Defaults on both link fields fill the header but do not open the detail; only a value set
    // afterwards does.
    db.run("update gfield set initvalue='2026-01' where formid=601 and headflag=0 and fieldid='monthid';"
           "update gfield set initvalue='A座' where formid=601 and headflag=0 and fieldid='building'");
    Ttype10* w = open(601);
    EXPECT_EQ(w->Panel3->headerText("monthid"), "2026-01");
    EXPECT_FALSE(w->client_dttable->isActive());
    setHead(w, "building", "B座");
    EXPECT_EQ(column(*w->client_dttable, "rowid"), QStringList({"000002"}));

    // Presets given before Init load the matching rows (only 000003 for 2026-02 and A座), and with
    // ByButton 1 the window shows.
    Ttype10* p = open(601, [](Ttype10& t) {
        t.PresetFields = "monthid;building";
        t.PresetValues = {"2026-02", "A座"};
        t.ByButton = 1;
    });
    EXPECT_EQ(column(*p->client_dttable, "rowid"), QStringList({"000003"}));
    EXPECT_TRUE(p->isVisible());
}

TEST_F(Param, EnterFindAndAPickerThatReturnsAtOnce)
{
    Ttype10* w = open(601);
    setHead(w, "monthid", "2026-09");
    setHead(w, "building", "A座");
    DataSet& rows = *w->client_dttable;
    ASSERT_TRUE(rows.isActive());
    ASSERT_EQ(rows.rowCount(), 0);
    // Enter in the empty grid makes a row with its defaults and posts it.
    w->dbg1KeyDown();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.state(), DataSetState::Browse);
    EXPECT_EQ(column(rows, "monthid"), QStringList({"2026-09"}));
    EXPECT_EQ(rows.changeCount(), 1);

    // The query panel: closing it re-queries within the header's values, dropping edits.
    w->BT_find->click();
    EXPECT_FALSE(w->Panelquery->isHidden());
    EXPECT_FALSE(w->BT_ADD->isEnabled());
    // Closing the query panel queries again within the header's values and drops pending edits;
    // 2026-09 has no stored rows, so none remain.
    w->BT_find->click();
    EXPECT_TRUE(w->Panelquery->isHidden());
    EXPECT_TRUE(w->BT_ADD->isEnabled());
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.changeCount(), 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // Opened by Enter with presets that find one row: it is returned, the window never shows.
    DataSet target;
    target.addFieldDef("itemcode", FieldType::String, 20);
    target.addFieldDef("price", FieldType::Double);
    target.createDataSet();
    target.append();
    // Opened with ByButton 0 and presets that match only one row (000002, F01 at 2.0), the window
    // copies its fields into target through the paired source and target lists and closes without
    // showing.
    Ttype10* picker = open(601, [&target](Ttype10& t) {
        t.setReturnVisible(true);
        t.ByButton = 0;
        t.PresetFields = "monthid;building";
        t.PresetValues = {"2026-01", "B座"};
        t.SourceFields = "itemcode;price";
        t.TargetFields = "itemcode;price";
        t.TargetData = &target;
    });
    EXPECT_TRUE(picker->isClosed());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(target.fieldByName("itemcode")->asString(), "F01");
    EXPECT_EQ(target.fieldByName("price")->asString(), "2");
}

TEST_F(Param, ThePrintButtonBringsTheOneDiagnosticsWindowToTheFront)
{
    // The print button works on the global debugform, set here so that the test can check it is
    // still the same window later.
    debugform = new Tdebugform;
    const QPointer<Tdebugform> diagnostics = debugform;
    Ttype10* w = open(601);
    w->BT_print->click();
    ASSERT_TRUE(diagnostics->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(diagnostics.data()));

    // Open already but behind the window: the button brings it forward again.
    test::activate(w);
    ASSERT_TRUE(w->isActiveWindow());
    w->BT_print->click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(diagnostics.data()));

    // Closed, it is hidden, not freed: the next press shows the same window.
    diagnostics->close();
    ASSERT_FALSE(diagnostics.isNull());
    EXPECT_FALSE(diagnostics->isVisible());
    w->BT_print->click();
    EXPECT_TRUE(diagnostics->isVisible());
    EXPECT_EQ(debugform, diagnostics);
    delete diagnostics.data();
}

TEST_F(Param, AnInvisibleLinkFieldStopsInitNamingIt)
{
    // Hiding 602's only header field, its link field, makes Init throw zx::Error instead of
    // opening a window that could never be filled.
    db.run("update gfield set visible = 0 where formid = 602 and headflag = 0");
    try {
        open(602);
        FAIL() << "Init went on";
    } catch (const zx::Error& e) {
        EXPECT_EQ(e.message(), "关联字段\"grade\"(等级)不可见,窗体不能打开");
    }
}

TEST_F(Param, FormIdsAboveTheThresholdCloseInInit)
{
    // 9001 is above the threshold: Init closes the window, no task button is made, and the window
    // is deleted once deferred deletions run.
    Ttype10* w = open(9001);
    EXPECT_TRUE(w->isClosed());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->taskButton(), nullptr);
    flushDeletes();
    EXPECT_TRUE(opened.last().isNull());

    // 9000 itself is not above the threshold and opens normally.
    Ttype10* edge = open(9000);
    EXPECT_TRUE(edge->isVisible());
    EXPECT_EQ(edge->windowTitle(), "9000_边界表单");
}

} // namespace

namespace {

// The demo's fee standards open from the menu as the user meets them.
TEST(ParamDemo, FeeStandardsFollowMonthAndBuilding)
{
    test::TestDb db{{QStringLiteral("db/demo/10_base.sql"), QStringLiteral("db/demo/11_fee_data.sql"),
                     QStringLiteral("db/demo/15_forms.sql"), QStringLiteral("db/demo/20_shell.sql"),
                     QStringLiteral("db/demo/30_lists.sql"), QStringLiteral("db/demo/32_param.sql")},
                    QStringLiteral("paramdemo")};
    ScriptedMessages messages;
    zx::test::signIn(db.conn(), 0);
    QPointer<Ttype10> w = new Ttype10;
    w->FormId = 1005;
    w->FormType = 10;
    w->Init();
    ASSERT_TRUE(w->isVisible());
    // The demo scripts give form 1005 the same two link fields, with building as a combo of three
    // buildings.
    EXPECT_EQ(w->Panel3->DataLinkFields, QStringList({"monthid", "building"}));
    auto* building = dynamic_cast<DbComboBox*>(w->Panel3->HeadEditors[3].data());
    ASSERT_TRUE(building);
    EXPECT_EQ(building->items(), QStringList({"1栋", "2栋", "3栋"}));

    // The month is January of the current year, so the test follows the date it runs on.
    const QString month = QString::number(QDate::currentDate().year()) + QStringLiteral("-01");
    w->client_hdtable->fieldByName("monthid")->setAsString(month);
    w->client_hdtable->fieldByName("building")->setAsString("2栋");
    DataSet& rows = *w->client_dttable;
    ASSERT_TRUE(rows.isActive());
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, rows.fieldIndex("itemcode"));
    EXPECT_EQ(codes, QStringList({"F01", "F05"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // The month's ellipsis opens the month list as a picker; its choice reloads the rows.
    w->client_hdtable->fieldByName("building")->setAsString("1栋");
    auto* monthBox = dynamic_cast<DbComboBox*>(w->Panel3->HeadEditors[1].data());
    ASSERT_TRUE(monthBox);
    // The month editor's button opens a type 01 list as a top-level window; the one still open is
    // taken as the picker.
    monthBox->pressButton();
    Ttype01* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && !t->isClosed())
            picker = t;
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->client_hdtable->locate("monthid", month));
    // Returning the located month writes it into the header, which reloads the detail for 1栋.
    picker->BT_return->click();
    EXPECT_EQ(w->client_hdtable->fieldByName("monthid")->asString(), month);
    codes.clear();
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, rows.fieldIndex("itemcode"));
    EXPECT_EQ(codes, QStringList({"F01", "F02"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // A resize with events processed lays the panel out at a narrower width before the window is
    // deleted; nothing is asserted about it.
    w->resize(798, 570);
    QCoreApplication::processEvents();
    delete w.data();
    flushDeletes();
    delete mainform.data();
}

} // namespace
