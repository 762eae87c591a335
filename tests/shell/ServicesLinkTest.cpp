// Drill-through links and the meta-form link through the main window.
#include "ServicesFixture.h"

#include "platform/data/Field.h"
#include "platform/widgets/DataGrid.h"

namespace {

using namespace zx;
using namespace zx::test;

// The caller is form 700, with one head row and one detail row that both hold the field both, so
// link fields show which side is searched first.
class Links : public Services {
protected:
    void SetUp() override
    {
        Services::SetUp();
        head = caller->table({{"name", FieldType::String},
                              {"both", FieldType::String},
                              {"fid", FieldType::Integer},
                              {"doccode", FieldType::String},
                              {"amount", FieldType::Double}},
                             {{"北区", "头", "2003", "SF00000012", QString()}});
        detail = caller->table({{"onlydetail", FieldType::String}, {"both", FieldType::String}}, {{"明细值", "身"}});
        grid = new DataGrid(caller);
        links = new DataSet(caller);
        links->setConnection(&db.conn());
        links->setCommandText("select * from _sysfunclink where origformid=700 order by sortid");
    }

    // One link row of form 700: sortid, then "column=SQL value" items.
    void link(int sortid, const QStringList& more)
    {
        QStringList cols{"origformid", "sortid"};
        QStringList vals{"700", QString::number(sortid)};
        for (const QString& pair : more) {
            const qsizetype eq = pair.indexOf('=');
            cols << pair.left(eq);
            vals << pair.mid(eq + 1);
        }
        db.run(QStringLiteral("insert into _sysfunclink (%1) values (%2)").arg(cols.join(','), vals.join(',')));
    }

    // Follows the link row `sortid` from the caller.
    FormTemplate* follow(int sortid, svc::Side returnSide = svc::Side::Head, bool canEdit = true)
    {
        // The links are reopened on every call, so rows that link() inserted after SetUp are seen.
        links->close();
        links->open();
        EXPECT_TRUE(links->locate("sortid", sortid));
        const int before = opened.opened.size();
        mainform->linkClick(links, {.formId = 700,
                                    .head = head,
                                    .detail = detail,
                                    .editable = canEdit,
                                    .headQuery = head,
                                    .returnSide = returnSide,
                                    .grid = grid});
        // Returns the window that linkClick just opened, or nullptr if it opened none.
        return opened.opened.size() > before ? opened.opened.last().window.data() : nullptr;
    }

    FakeTemplates opened;
    DataSet* head = nullptr;
    DataSet* detail = nullptr;
    DataGrid* grid = nullptr;
    DataSet* links = nullptr;
};

TEST_F(Links, AListLinkIsPresetWithTheCallersValues)
{
    // origfields and linkfields pair by position. @user and @formid take the signed-in user and
    // the caller's formId 700, a name that is no field stands for itself, and the empty float
    // amount becomes empty text.
    link(1, {"linkformtype=1", "linkformid='1001'", "origfields='@user;name;onlydetail;both;常量;@formid;amount'",
             "linkfields='a;b;c;d;e;f;g'", "link_datafields='x;y'", "self_datafields='name;both'"});
    FormTemplate* w = follow(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened.opened.last().formType, 1);
    EXPECT_EQ(w->FormId, 1001);
    EXPECT_EQ(w->FormType, 1);
    // The head is searched before the detail; an empty float gives empty text.
    EXPECT_EQ(w->PresetValues, QStringList({"张三", "北区", "明细值", "头", "常量", "700", ""}));
    EXPECT_EQ(w->PresetFields, "a;b;c;d;e;f;g");
    EXPECT_EQ(w->SourceFields, "x;y");
    EXPECT_EQ(w->TargetFields, "name;both");
    // There is a return button because self_datafields names receiving fields and the caller can
    // edit.
    EXPECT_TRUE(w->returnVisible());
    EXPECT_EQ(w->TargetData.data(), head);
    EXPECT_EQ(w->CallerGrid.data(), grid);
    EXPECT_EQ(w->ByButton, 1);
    EXPECT_FALSE(w->isVisible()) << "the list shows itself";

    // The return row follows the caller's return side; a read-only caller gets no return button.
    EXPECT_EQ(follow(1, svc::Side::Detail)->TargetData.data(), detail);
    // The caller has no third table, so a sub-detail return has no target.
    EXPECT_TRUE(follow(1, svc::Side::SubDetail)->TargetData.isNull());
    EXPECT_FALSE(follow(1, svc::Side::Head, false)->returnVisible());
}

// A caller of form type 18 is searched detail first, so both yields the detail's value and name
// falls back to the head.
TEST_F(Links, ABuiltInReportCallerOffersItsDetailFirst)
{
    link(1, {"origformtype=18", "linkformtype=18", "linkformid='1801'", "origfields='both;name'",
             "linkfields='p;q'"});
    FormTemplate* w = follow(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened.opened.last().formType, 18);
    EXPECT_EQ(w->PresetValues, QStringList({"身", "北区"}));
    EXPECT_FALSE(w->returnVisible()) << "no receiving fields, no return";
}

// A type 22 operation receives the caller's datasets as its origin and writes nothing back. Type
// 24 is shown by linkClick itself, and the unknown type 99 opens nothing.
TEST_F(Links, AnOperationGetsTheOriginAndAFileFormIsShown)
{
    link(1, {"linkformtype=22", "linkformid='2201'", "origfields='name'", "linkfields='p'", "linkmode=1",
             "refresh_origform=1"});
    link(2, {"linkformtype=24", "linkformid='2401'", "linkmode=0"});
    link(3, {"linkformtype=99", "linkformid='1'"});

    FormTemplate* op = follow(1);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->FormId, 2201);
    EXPECT_EQ(op->FormType, 22);
    EXPECT_EQ(op->PresetValues, QStringList{"北区"});
    EXPECT_EQ(op->LinkMode, 1);
    EXPECT_EQ(op->RefreshOrigin, 1);
    EXPECT_EQ(op->OriginFormType, 0);
    EXPECT_EQ(op->OriginHeadData.data(), head);
    EXPECT_EQ(op->OriginDetailData.data(), detail);
    EXPECT_TRUE(op->OriginThirdData.isNull());
    EXPECT_EQ(op->OriginHeadQuery.data(), head);
    EXPECT_TRUE(op->TargetData.isNull());

    FormTemplate* file = follow(2);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FormId, 2401);
    EXPECT_EQ(file->LinkMode, 0);
    EXPECT_TRUE(file->isVisible()) << "its Init does not show it";

    EXPECT_EQ(follow(3), nullptr);
}

// linkformid names the head field fid, whose value 2003 becomes the form id; origfields doccode
// names the document to open.
TEST_F(Links, ADocumentLinkOpensTheDocumentItNames)
{
    link(1, {"linkformtype=5", "linkformid='fid'", "origfields='doccode'"});
    // Empty origfields give no document code, so the form opens for a new document.
    link(2, {"linkformtype=16", "linkformid='2005'", "origfields=''"});
    FormTemplate* w = follow(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened.opened.last().formType, 5);
    EXPECT_EQ(w->FormId, 2003);
    EXPECT_EQ(w->FormType, 5);
    EXPECT_EQ(w->DocCode, "SF00000012");
    EXPECT_TRUE(w->ListSQL.isEmpty());

    FormTemplate* fresh = follow(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->FormId, 2005);
    EXPECT_TRUE(fresh->DocCode.isEmpty()) << "a new document";
}

TEST_F(Links, Run9802PresetsTheFormsDefinition)
{
    // The five values go to the fixed field list unchanged, including one that holds a semicolon
    // and the empty ones.
    mainform->run9802({"1001", "客户;甲", "customer", "", ""});
    ASSERT_EQ(opened.opened.size(), 1);
    EXPECT_EQ(opened.opened[0].formType, 10);
    const FormTemplate* w = opened.opened[0].window;
    EXPECT_EQ(w->FormId, 9802);
    EXPECT_EQ(w->FormType, 10);
    EXPECT_EQ(w->PresetFields, "formid;formname;hdtable;dttable;transgroupcode");
    EXPECT_EQ(w->PresetValues, QStringList({"1001", "客户;甲", "customer", "", ""}));
}

} // namespace
