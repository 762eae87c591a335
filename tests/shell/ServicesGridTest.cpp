// Grid columns from field definitions, hidden columns, the required-field check and the
// services handed on to the counters, periods and query conditions.
#include "ServicesFixture.h"

#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QSqlQuery>

namespace {

using namespace zx;
using namespace zx::test;

// Fixture for columns built by mainform->buildColumn from the gfield rows of form 500.
class GridServices : public Services {
protected:
    // Builds one column per definition of form 500, in their order.
    DataGrid* build()
    {
        // The grid is parented to the calling window, so TearDown frees it along with the caller.
        auto* grid = new DataGrid(caller);
        DataSet* d = defs(500);
        // defs orders by statisid, so the columns come in statisid order, and a hidden definition
        // still gets its column.
        for (d->first(); !d->eof(); d->next())
            mainform->buildColumn(grid, d);
        return grid;
    }
};

TEST_F(GridServices, ColumnsFollowTheirDefinitions)
{
    // The ten definitions cover each GridControlType the column builder treats apart, plus
    // readonly, keyinput, both together and showongrid=0; plain takes its title, width and format
    // from fieldname, gridlength and displayformat.
    field(500, "plain", 1, {"fieldname='普通'", "gridlength=80", "displayformat='#,##0.00'", "GridControlType=1"});
    field(500, "dict", 2, {"GridControlType=2", "ft='D1'"});
    field(500, "lookup", 3, {"GridControlType=3"});
    field(500, "popup", 4, {"GridControlType=7"});
    field(500, "checked", 5, {"GridControlType=6"});
    field(500, "day", 6, {"GridControlType=5", "ft='D1'"});
    field(500, "locked", 7, {"readonly=1"});
    field(500, "required", 8, {"keyinput=1"});
    field(500, "both", 9, {"readonly=1", "keyinput=1"});
    field(500, "hidden", 10, {"showongrid=0"});
    // The dictionary ids differ in case and one D1 row is repeated, so the pick list shows how ids
    // are matched and whether duplicates survive.
    db.run("insert into _sysdict (dictid, dictvalue) values ('D1','甲'),('D2','丙'),('d1','乙'),('D1','甲')");

    DataGrid* grid = build();
    // Ten columns, because the definition with showongrid=0 still builds one and is only made
    // invisible.
    ASSERT_EQ(grid->columnCount(), 10);

    // columnByField matches the field name without regard to case.
    const GridColumn* plain = grid->columnByField("PLAIN");
    EXPECT_EQ(plain->title(), "普通");
    EXPECT_TRUE(plain->titleButton());
    EXPECT_EQ(plain->width(), 80);
    EXPECT_EQ(plain->displayFormat(), "#,##0.00");
    EXPECT_TRUE(plain->pickList().isEmpty());
    EXPECT_FALSE(plain->editButton());
    EXPECT_FALSE(plain->isCheckBox());
    EXPECT_FALSE(plain->readOnly());
    EXPECT_FALSE(plain->color().isValid());

    // The pick list in the order returned, duplicates kept, dict ids without regard to case.
    EXPECT_EQ(grid->columnByField("dict")->pickList(), (QStringList{"甲", "乙", "甲"}));
    EXPECT_TRUE(grid->columnByField("lookup")->editButton());
    EXPECT_TRUE(grid->columnByField("popup")->editButton());
    const GridColumn* check = grid->columnByField("checked");
    EXPECT_TRUE(check->isCheckBox());
    EXPECT_EQ(check->checkedValue(), "1");
    EXPECT_EQ(check->uncheckedValue(), "0");
    // A date column gets no button and no pick list, whatever its ft says.
    EXPECT_FALSE(grid->columnByField("day")->editButton());
    EXPECT_TRUE(grid->columnByField("day")->pickList().isEmpty());

    EXPECT_TRUE(grid->columnByField("locked")->readOnly());
    EXPECT_EQ(grid->columnByField("locked")->color(), QColor(0xE7, 0xE7, 0xE7));
    EXPECT_FALSE(grid->columnByField("required")->readOnly());
    EXPECT_EQ(grid->columnByField("required")->color(), QColor(0xFF, 0xFF, 0xF0));
    // Required comes after read-only: the colour of a required field, still read-only.
    EXPECT_TRUE(grid->columnByField("both")->readOnly());
    EXPECT_EQ(grid->columnByField("both")->color(), QColor(0xFF, 0xFF, 0xF0));
    EXPECT_FALSE(grid->columnByField("hidden")->visible());
    EXPECT_TRUE(grid->columnByField("both")->visible());
    // Without sumfield, a column has no footer sum.
    EXPECT_FALSE(grid->columnByField("plain")->footerSum());
}

// ft holds quoted text that would widen the dictionary query if it were read as SQL; only the row
// whose dictid is that whole text may feed the pick list, so D1 stays out.
TEST_F(GridServices, APickListIdIsAValueNotSql)
{
    field(500, "dict", 1, {"GridControlType=2", "ft='x'' or dictid<>''y'"});
    db.run("insert into _sysdict (dictid, dictvalue) values ('D1','甲'),('x'' or dictid<>''y','自己')");
    EXPECT_EQ(build()->columnByField("dict")->pickList(), QStringList{"自己"});
}

// qty sums to 1.5 + 2 = 3.5, which its displayformat 0.00 shows as 3.50 in footer cell 0, the qty
// column.
TEST_F(GridServices, ASumFieldGetsAFooterInItsFormat)
{
    field(500, "qty", 1, {"sumfield=1", "displayformat='0.00'"});
    field(500, "memo", 2);
    DataGrid* grid = build();
    auto* data = caller->table({{"qty", FieldType::Double}, {"memo", FieldType::String}}, {{"1.5", "a"}, {"2", "b"}});
    grid->setDataSet(data);
    EXPECT_TRUE(grid->columnByField("qty")->footerSum());
    EXPECT_EQ(grid->columnByField("qty")->footerFormat(), "0.00");
    EXPECT_FALSE(grid->columnByField("memo")->footerSum());
    EXPECT_EQ(grid->footerColor(), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_DOUBLE_EQ(grid->footerValue("qty"), 3.5);
    EXPECT_EQ(grid->footerText(0), "3.50");
}

// Each _syshidefield row lists, for one user and form, the fields that user does not see. Names
// match without regard to case, unknown names and empty items are passed over, and rows of other
// forms or users have no effect.
TEST_F(GridServices, GridvisibleHidesTheUsersListedColumnsOfTheForm)
{
    field(500, "a", 1);
    field(500, "b", 2);
    field(500, "c", 3);
    db.run("insert into _syshidefield (usercode, formid, hidefields) values "
           "('u1', 500, 'B;nosuch;c;'), ('u1', 501, 'a'), ('u2', 500, 'a')");
    // loadUserData must run after the inserts. data_hidedata then holds u1's two rows, and
    // gridvisible is expected to leave it unfiltered afterwards.
    mainform->loadUserData();
    DataGrid* grid = build();
    mainform->gridvisible(grid, 500);
    EXPECT_TRUE(grid->columnByField("a")->visible());
    EXPECT_FALSE(grid->columnByField("b")->visible());
    EXPECT_FALSE(grid->columnByField("c")->visible());
    EXPECT_FALSE(mainform->data_hidedata->filtered());
    EXPECT_EQ(mainform->data_hidedata->recordCount(), 2);

    // A form without a list keeps every column.
    DataGrid* other = build();
    mainform->gridvisible(other, 502);
    for (GridColumn* c : other->columns())
        EXPECT_TRUE(c->visible());
}

// keyinputcheck returns true when it finds an empty required field, and it shows a message naming
// that field; side 0 checks the definitions with headflag 0 and side 1 those with headflag 1.
TEST_F(GridServices, KeyinputcheckReportsTheFirstEmptyRequiredFieldOfTheSide)
{
    field(500, "name", 1, {"fieldname='名称'", "keyinput=1"});
    field(500, "code", 2, {"fieldname='编码'", "keyinput=1"});
    field(500, "memo", 3, {"fieldname='备注'"});
    field(500, "qty", 4, {"fieldname='数量'", "keyinput=1", "headflag=1"});
    DataSet* d = defs(500);
    const std::vector<std::pair<QString, FieldType>> cols{
        {"name", FieldType::String}, {"code", FieldType::String}, {"memo", FieldType::String}};

    // No record: nothing to check, no message.
    DataSet* empty = caller->table(cols, {});
    EXPECT_FALSE(mainform->keyinputcheck(empty, d, 0));
    EXPECT_TRUE(messages.shown().isEmpty());

    DataSet* data = caller->table(cols, {{QString(), QString(), QString()}});
    // All three fields are empty, but the message names only name: it is the first required field
    // in statisid order, and memo is not required.
    EXPECT_TRUE(mainform->keyinputcheck(data, d, 0));
    EXPECT_EQ(messages.texts(MessageKind::Plain), QStringList{"名称是必录数据，没有录入"});
    // The definitions are left unfiltered with all four rows, so later users of d see them whole.
    EXPECT_FALSE(d->filtered());
    EXPECT_EQ(d->recordCount(), 4);

    messages.clear();
    data->edit();
    data->fieldByName("name")->setAsString("甲");
    EXPECT_TRUE(mainform->keyinputcheck(data, d, 0));
    EXPECT_EQ(messages.texts(), QStringList{"编码是必录数据，没有录入"});

    messages.clear();
    data->fieldByName("code")->setAsString("01");
    EXPECT_FALSE(mainform->keyinputcheck(data, d, 0));
    EXPECT_TRUE(messages.shown().isEmpty());

    // The detail side has its own required fields; one the data lacks is an error.
    EXPECT_THROW(mainform->keyinputcheck(data, d, 1), FieldError);
    // Side 1 requires qty, a column the data lacks, so the check throws FieldError; even then d is
    // not left filtered.
    EXPECT_FALSE(d->filtered());
}

// Rows: 0 is stored with an empty code, 1 is stored complete, 2 is appended with an empty code and
// 3 is appended complete. The check reports row 2 and moves to it, so row 0 is never looked at.
TEST_F(GridServices, KeyinputcheckLooksAtEveryRowTheSaveWouldWrite)
{
    field(500, "name", 1, {"fieldname='名称'", "keyinput=1"});
    field(500, "code", 2, {"fieldname='编码'", "keyinput=1"});
    DataSet* d = defs(500);
    const std::vector<std::pair<QString, FieldType>> cols{{"name", FieldType::String}, {"code", FieldType::String}};
    // A stored row that already lacks a code is no part of the save.
    DataSet* data = caller->table(cols, {{"旧", QString()}, {"甲", "01"}});
    auto add = [&](const QString& name, const QString& code) {
        data->append();
        data->fieldByName("name")->setAsString(name);
        data->fieldByName("code")->setAsString(code);
        data->post();
    };
    add("乙", QString());  // left blank by the clerk, then another row added after it
    add("丙", "03");
    ASSERT_EQ(data->currentRow(), 3);

    EXPECT_TRUE(mainform->keyinputcheck(data, d, 0));
    EXPECT_EQ(messages.texts(), QStringList{"编码是必录数据，没有录入"});
    EXPECT_EQ(data->currentRow(), 2);  // the row that lacks it, shown to the clerk

    // Filled in, the rows pass; so does a changed stored row that is complete.
    messages.clear();
    data->edit();
    data->fieldByName("code")->setAsString("02");
    data->post();
    // Row 1 is stored but is changed here, so the save would write it too; it is complete and
    // passes.
    data->first();
    data->next();
    data->edit();
    data->fieldByName("name")->setAsString("甲甲");
    data->post();
    EXPECT_FALSE(mainform->keyinputcheck(data, d, 0));
    EXPECT_TRUE(messages.shown().isEmpty());
    // When nothing fails, the current row stays where the caller left it.
    EXPECT_EQ(data->currentRow(), 1);
}

TEST_F(GridServices, CountersProceduresAndRightsAreThereAfterInit)
{
    // curcode 6 for codeflag SF: the next code is the flag followed by 7 padded to eight digits.
    db.run("insert into gdoctype (formid, codeflag, curcode) values (2001, 'SF', 6)");
    // Both users have rights for form 1001, but after loadUserData data_formright is expected to
    // hold only u1's row.
    db.run("insert into _sysformright (usercode, formid, adddata, deldata) values ('u1', 1001, 0, 1), "
           "('u2', 1001, 1, 1)");
    mainform->loadUserData();

    // This row is inserted after loadUserData, so getrowid reads the counter at call time and
    // turns 41 into 42.
    db.run("insert into _sysParameters (nodename, nodeid) values ('rowid', 41)");
    EXPECT_EQ(mainform->getrowid(), "42");
    EXPECT_EQ(mainform->newdoccode(2001), "SF00000007");
    // Periods roll over the year in both directions.
    EXPECT_EQ(mainform->preperiod("2004-01"), "2003-12");
    EXPECT_EQ(mainform->nextperiod("2004-12"), "2005-01");
    // Trailing empty items are kept, so 'a;;' gives three items.
    EXPECT_EQ(mainform->StrSplit3("a;;", ";"), (QStringList{"a", "", ""}));

    ASSERT_TRUE(mainform->rowidproc);
    // getrowid already moved the counter to 42, so the procedure gives 43, padded to six digits.
    mainform->rowidproc->execProc();
    EXPECT_EQ(mainform->rowidproc->param(1).toString(), "000043");
    ASSERT_TRUE(mainform->doccodeproc);
    mainform->doccodeproc->param("@formid").setValue(2001);
    // newdoccode already moved curcode to 7, so the procedure gives the eighth code.
    mainform->doccodeproc->execProc();
    EXPECT_EQ(mainform->doccodeproc->param("@doccode").toString(), "SF00000008");

    DataSet* rights = mainform->data_formright;
    rights->setFilter("formid=1001");
    rights->setFiltered(true);
    ASSERT_EQ(rights->recordCount(), 1);
    EXPECT_EQ(rights->fieldByName("adddata")->asInteger(), 0);
    EXPECT_EQ(rights->fieldByName("deldata")->asInteger(), 1);
    // The filter is dropped so data_formright is left as loadUserData built it.
    rights->setFiltered(false);
}

TEST_F(GridServices, QueryclickTakesOnlyTheListsOwnColumns)
{
    db.run("insert into _sysdict (dictid, dictvalue) values ('D1','甲'),('D1','乙'),('D2','丙')");
    auto* list = new DataSet(caller);
    list->setConnection(&db.conn());
    // One condition row with joinflag, notflag 0, field dictid, the match operator and value D1;
    // appended to base, it picks the two D1 rows.
    auto* cond = caller->table({{"joinflag", FieldType::String},
                                {"notflag", FieldType::Integer},
                                {"fieldid", FieldType::String},
                                {"conflag", FieldType::String},
                                {"fieldvalue", FieldType::String}},
                               {{"与", "0", "dictid", "匹配", "D1"}});
    const QString base = "select * from _sysdict where 1=1 ";
    mainform->queryclick(list, cond, base);
    EXPECT_EQ(list->recordCount(), 2);

    cond->edit();
    // A field id that is not a column of the list is refused with FieldError instead of entering
    // the query text.
    cond->fieldByName("fieldid")->setAsString("1=1) or (dictid");
    EXPECT_THROW(mainform->queryclick(list, cond, base), FieldError);
}

} // namespace
