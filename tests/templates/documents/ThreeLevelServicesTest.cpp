// The shell's services on a three-table document: clearing with "|DTtable" and
// "|Detailtable", formulas in the sub-detail rows, a lookup from the sub-detail grid
// returning into its row, and a lookup from a header editor returning into the header.
#include "support/DocFixture.h"

#include "platform/widgets/DataGrid.h"
#include "templates/lists/mytype1.h"

using namespace zx;
using namespace zx::test;
using Kind = TemplateKind;

namespace {

// The three-table document's records and definitions as the clearing service reads them.
svc::Caller records(const DocWindow* w)
{
    return {.structure = svc::Structure::ThreeTables,
            .head = w->client_hdtable,
            .detail = w->client_dttable,
            .third = w->client_detailtable,
            .fieldDefs = w->data_gfield};
}

Ttype01* openPicker()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && !t->isClosed())
            return t;
    return nullptr;
}

class ThreeLevels : public Docs {
protected:
    void SetUp() override
    {
        Docs::SetUp();
        db.run(QStringLiteral(R"(
alter table tdoc_s add column amount real default 0;
alter table tdoc_s add column cltcode text;
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, calcuField, formula,
  showongrid, GridControlType, gridlength, ft, FTFormType, fK, seekgroupid)
values (7003, 'amount', '分配额', 0, 2, 1, 0, 1, '&qty&*&price&', 1, 1, 60, null, 0, null, null),
       (7003, 'cltcode', '客户', 0, 3, 1, 0, 0, null, 1, 3, 60, '7010', 1, 'cltcode', 'cltcode');
update gfield set emptyrefdata='amount' where formid=7003 and fieldid='cltcode';
update tdoc_s set amount=5;
)"));
    }
};

TEST_F(ThreeLevels, HeaderClearingDeletesEveryDetailAndSubDetailRow)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    mainform->emptyrefdata(records(w), QStringLiteral("cltcode"), svc::Side::Head);
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QString());
    EXPECT_EQ(w->client_dttable->recordCount(), 0);
    w->client_detailtable->setFiltered(false);
    EXPECT_EQ(w->client_detailtable->recordCount(), 0);
}

TEST_F(ThreeLevels, DetailClearingDeletesTheSubRowsOfItsRow)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    w->client_dttable->first(); // r4, with two sub-rows
    mainform->emptyrefdata(records(w), QStringLiteral("itemname"), svc::Side::Detail);
    EXPECT_EQ(w->client_detailtable->recordCount(), 0);
    w->client_detailtable->setFiltered(false);
    EXPECT_EQ(w->client_detailtable->recordCount(), 1); // r5's stays
    EXPECT_EQ(w->client_dttable->recordCount(), 2);
}

TEST_F(ThreeLevels, SubDetailFormulaReadsTheDetailRow)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    w->client_dttable->first(); // price 3
    w->client_detailtable->first();
    w->client_detailtable->edit();
    w->client_detailtable->fieldByName(QStringLiteral("qty"))->setAsFloat(4);
    EXPECT_DOUBLE_EQ(w->client_detailtable->fieldByName(QStringLiteral("amount"))->asFloat(), 12);
    // And the quantity still goes up into the detail row.
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("quantity"))->asFloat(), 4);
}

TEST_F(ThreeLevels, SubDetailLookupReturnsIntoItsRow)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    w->client_detailtable->first();
    w->dbg2->setSelectedField(QStringLiteral("cltcode"));
    ASSERT_DOUBLE_EQ(w->client_detailtable->fieldByName(QStringLiteral("amount"))->asFloat(), 5);
    w->lookup(TemplateFrame::Trigger::ThirdButton, QStringLiteral("cltcode"));
    // The sub-detail form's own definitions say what the lookup clears first.
    EXPECT_DOUBLE_EQ(w->client_detailtable->fieldByName(QStringLiteral("amount"))->asFloat(), 0);
    Ttype01* picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->TargetData.data(), w->client_detailtable);
    ASSERT_TRUE(picker->client_hdtable->locate(QStringLiteral("cltcode"), QStringLiteral("K02")));
    picker->BT_returnClick();
    EXPECT_EQ(w->client_detailtable->fieldByName(QStringLiteral("cltcode"))->asString(), QStringLiteral("K02"));
    // The detail row and the header are untouched.
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltcode"))->asString(), QStringLiteral("K01"));
}

TEST_F(ThreeLevels, HeaderLookupReturnsIntoTheHeaderAndClearsTheRows)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    // What the field holds narrows the picker's list: an empty field lists every customer.
    w->client_hdtable->edit();
    w->client_hdtable->fieldByName(QStringLiteral("cltcode"))->clear();
    w->lookup(TemplateFrame::Trigger::HeadButton, QStringLiteral("cltcode"));
    // The customer's dependent name went, and with "|DTtable" every row of the document.
    EXPECT_EQ(w->client_dttable->recordCount(), 0);
    Ttype01* picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->TargetData.data(), w->client_hdtable);
    ASSERT_TRUE(picker->client_hdtable->locate(QStringLiteral("cltcode"), QStringLiteral("K02")));
    picker->BT_returnClick();
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltcode"))->asString(), QStringLiteral("K02"));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QStringLiteral("李四"));
    EXPECT_EQ(w->Panel3->editorFor(QStringLiteral("cltname"))->widget()->property("text").toString(),
              QStringLiteral("李四"));
}

} // namespace
