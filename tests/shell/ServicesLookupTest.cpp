// Lookups, returns and field clearing through the main window.
#include "ServicesFixture.h"

#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "shell/datatype07.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace zx;
using namespace zx::test;
using svc::ByButton;
using svc::Side;
using svc::Structure;

// The head and detail layouts share qty and memo, so the side passed to the services decides which
// record a name resolves in.
const std::vector<std::pair<QString, FieldType>> kHead{{"custid", FieldType::String},
                                                       {"custname", FieldType::String},
                                                       {"area", FieldType::String},
                                                       {"qty", FieldType::Double},
                                                       {"memo", FieldType::String}};
const std::vector<std::pair<QString, FieldType>> kDetail{{"item", FieldType::String},
                                                         {"itemname", FieldType::String},
                                                         {"price", FieldType::Double},
                                                         {"qty", FieldType::Double},
                                                         {"memo", FieldType::String}};

// Fixture with one head row, whose custname holds a quote, and two detail rows; pickers records
// every window the lookups open.
class Lookup : public Services {
protected:
    void SetUp() override
    {
        Services::SetUp();
        head = caller->table(kHead, {{"C0", "O'Brien", "北区", QString(), QString()}});
        // The detail starts on its first row, I1, which a detail lookup takes as its seek text.
        detail = caller->table(kDetail, {{"I1", "一", "2.5", "1", QString()}, {"I2", "二", "3", "2", QString()}});
    }

    // The last window the lookup opened.
    FormTemplate* picker() const { return pickers.opened.isEmpty() ? nullptr : pickers.opened.last().window.data(); }

    FakeTemplates pickers;
    DataSet* head = nullptr;
    DataSet* detail = nullptr;
};

TEST_F(Lookup, AHeaderLookupOpensItsPickerWithTheOpenerFields)
{
    // ControlType 3 on a header field opens a lookup. ft gives the form, fK and seekgroupid pair
    // source and target fields, spremissfield and dpremissfield pair preset values and fields, and
    // efilter holds &name& tokens for record values.
    field(600, "custid", 1,
          {"ControlType=3", "GridControlType=1", "FTFormType=0", "ft='1001'", "fK='code;name'",
           "seekgroupid='custid;custname'", "spremissfield='area;7'", "dpremissfield='areaid;kind'",
           "efilter='name like ''&custname&%'' and qty>&qty& and code=&area&'"});
    field(600, "memo", 2);
    DataSet* d = defs(600);
    // The definitions are first moved off custid, so the later check shows that ButtonClick finds
    // the field's row and leaves d on it.
    d->last();

    // CUSTID in upper case still finds the custid definition.
    mainform->ButtonClick(
        {.structure = Structure::HeadDetail, .formId = 600, .head = head, .detail = detail, .fieldDefs = d, .editable = true},
        "CUSTID", Side::Head, ByButton::Button, nullptr);

    ASSERT_EQ(pickers.opened.size(), 1);
    EXPECT_EQ(pickers.opened[0].formType, 1); // the single-table list serves type 0
    const FormTemplate* w = picker();
    EXPECT_EQ(w->FormId, 1001);
    EXPECT_EQ(w->FormType, 0);
    EXPECT_TRUE(w->returnVisible());
    EXPECT_EQ(w->SourceFields, "code;name");
    EXPECT_EQ(w->TargetFields, "custid;custname");
    EXPECT_EQ(w->PresetValues, QStringList({"北区", "7"})); // a name that is no field stands for itself
    EXPECT_EQ(w->PresetFields, "areaid;kind");
    // Record values stay values: quotes doubled in a literal, an empty float is 0, a
    // bare text is quoted.
    EXPECT_EQ(w->ExtraFilter, "name like 'O''Brien%' and qty>0 and code='北区'");
    EXPECT_EQ(w->TargetData.data(), head);
    // SeekText is the head's current custid; SeekField keeps the name as passed, case included.
    EXPECT_EQ(w->SeekText, "C0");
    EXPECT_EQ(w->SeekField, "CUSTID");
    EXPECT_EQ(w->ByButton, 1);
    EXPECT_EQ(w->CallerFieldDefs.data(), d);
    EXPECT_TRUE(w->CallerGrid.isNull());
    EXPECT_FALSE(w->isVisible()) << "the picker shows itself";
    EXPECT_EQ(d->fieldByName("fieldid")->asString(), "custid") << "the definitions stay on the field";
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Lookup, TheSideChoosesTheDefinitionTheCodeAndTheTarget)
{
    // Header and detail rows of one name: the side decides which one counts.
    field(600, "item", 1, {"headflag=0", "ControlType=1", "GridControlType=3", "FTFormType=1", "ft='1'"});
    // The same name with headflag 1 is the definition used for the detail side.
    field(600, "item", 2,
          {"headflag=1", "ControlType=1", "GridControlType=3", "FTFormType=10", "ft='2'", "efilter='x=1'"});
    // A one-row sub-detail, S1, for the three-table caller.
    DataSet* third = caller->table(kDetail, {{"S1", "子", "1", "1", QString()}});
    auto* grid = new DataGrid(caller);
    DataSet* d = defs(600);

    const svc::Caller headDetail{
        .structure = Structure::HeadDetail, .formId = 600, .head = head, .detail = detail, .fieldDefs = d};

    // A detail grid of a header-and-detail form: headflag 1, written into the detail.
    mainform->ButtonClick(headDetail, "item", Side::Detail, ByButton::Enter, grid);
    ASSERT_EQ(pickers.opened.size(), 1);
    EXPECT_EQ(pickers.opened[0].formType, 10);
    FormTemplate* w = picker();
    EXPECT_EQ(w->FormId, 2);
    EXPECT_EQ(w->TargetData.data(), detail);
    EXPECT_EQ(w->SeekText, "I1");
    EXPECT_TRUE(w->ExtraFilter.isEmpty()) << "the parameter panel has no extra filter";
    // headDetail is not editable, so there is no return button.
    EXPECT_FALSE(w->returnVisible());
    EXPECT_EQ(w->CallerGrid.data(), grid);

    // The sub-detail grid: its own form's definitions on headflag 0, into the sub-detail.
    mainform->ButtonClick({.structure = Structure::ThreeTables,
                           .formId = 600,
                           .head = head,
                           .detail = detail,
                           .third = third,
                           .subDetailFieldDefs = d,
                           .editable = true},
                          "item", Side::SubDetail, ByButton::Button, grid);
    ASSERT_EQ(pickers.opened.size(), 2);
    EXPECT_EQ(picker()->FormId, 1);
    EXPECT_EQ(picker()->TargetData.data(), third);
    EXPECT_EQ(picker()->SeekText, "S1");

    // A header editor of the same name: ControlType 1 opens nothing.
    svc::Caller editable = headDetail;
    editable.editable = true;
    // The grid sides opened pickers through GridControlType 3; the header side goes by
    // ControlType, and being editable does not change that.
    mainform->ButtonClick(editable, "item", Side::Head, ByButton::Button, nullptr);
    EXPECT_EQ(pickers.opened.size(), 2);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Each of these faults gives its own plain message and opens nothing: an unknown field, and an
// efilter token that names no field, checked on the single-table and on the header-and-detail
// structures.
TEST_F(Lookup, NothingOpensForAnUnknownFieldABadTokenOrAnotherCode)
{
    field(600, "custid", 1, {"ControlType=3", "FTFormType=1", "ft='1'", "efilter='a=&nosuch&'"});
    field(600, "area", 2, {"ControlType=1", "efilter='a=&nosuch&'"});
    field(600, "memo", 3, {"ControlType=4", "FTFormType=1", "ft='1'"});
    field(600, "custname", 4, {"ControlType=3", "FTFormType=99", "ft='1'"});
    DataSet* d = defs(600);

    const svc::Caller single{.formId = 600, .head = head, .fieldDefs = d, .editable = true};
    svc::Caller headDetail = single;
    headDetail.structure = Structure::HeadDetail;
    headDetail.detail = detail;
    mainform->ButtonClick(single, "nosuch", Side::Head, ByButton::Button, nullptr);
    mainform->ButtonClick(single, "custid", Side::Head, ByButton::Button, nullptr);
    // area has ControlType 1, yet its bad token still gives a message, so the token is checked
    // even for a field that would open nothing.
    mainform->ButtonClick(headDetail, "area", Side::Head, ByButton::Button, nullptr);
    EXPECT_EQ(messages.texts(MessageKind::Plain),
              (QStringList{"窗体调用时候，查找不到字段", "单表结构自定义条件设置错误", "主从结构自定义条件设置错误"}));

    messages.clear();
    // ControlType 4, the unknown FTFormType 99 and a structure value outside the named ones open
    // nothing and show no message.
    mainform->ButtonClick(single, "memo", Side::Head, ByButton::Button, nullptr);
    mainform->ButtonClick(single, "custname", Side::Head, ByButton::Enter, nullptr);
    svc::Caller noStructure = single;
    noStructure.structure = Structure(4);
    mainform->ButtonClick(noStructure, "memo", Side::Head, ByButton::Enter, nullptr);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(pickers.opened.isEmpty());
}

// ControlType 7 edits the field's text in the modal Tdata07 instead of opening a picker.
TEST_F(Lookup, ATextPopupFieldIsEditedInTheModalWindow)
{
    field(600, "memo", 1, {"ControlType=7"});
    DataSet* d = defs(600);
    head->edit();
    head->fieldByName("memo")->setAsString("旧");
    head->post();

    QString shownText;
    // ButtonClick blocks in the modal loop, so the dialog is driven from a zero-delay timer that
    // fires inside that loop. If the dialog is missing, the test fails and closes whatever modal
    // is up, so the loop ends.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = qobject_cast<Tdata07*>(modal);
        if (!w) {
            ADD_FAILURE() << "no text-entry window";
            if (modal)
                modal->close();
            return;
        }
        shownText = w->DBEditEh1->toPlainText();
        w->DBEditEh1->setPlainText("新的说明");
        // Button1 confirms the edit, and the new text is written into memo.
        w->Button1->click();
    });
    mainform->ButtonClick({.formId = 600, .head = head, .fieldDefs = d, .editable = true}, "memo", Side::Head,
                          ByButton::Button, nullptr);
    EXPECT_EQ(shownText, "旧");
    EXPECT_EQ(head->fieldByName("memo")->asString(), "新的说明");
    // The head is left in Edit for the caller to post.
    EXPECT_EQ(head->state(), DataSetState::Edit);
    EXPECT_TRUE(pickers.opened.isEmpty());
}

// A picker source with three rows; P2's price stays null, so returns show what a null float
// becomes.
class Return : public Lookup {
protected:
    void SetUp() override
    {
        Lookup::SetUp();
        // The source is parented to mainform, so it outlives the caller when a test closes or
        // frees the caller.
        source = new DataSet(mainform);
        source->addFieldDef("code", FieldType::String);
        source->addFieldDef("name", FieldType::String);
        source->addFieldDef("price", FieldType::Double);
        source->createDataSet();
        for (const auto& [code, name, price] : {std::tuple{"P1", "甲", "1.5"}, {"P2", "乙", ""}, {"P3", "丙", "7"}}) {
            source->append();
            source->fieldByName("code")->setAsString(code);
            source->fieldByName("name")->setAsString(name);
            if (*price)
                source->fieldByName("price")->setAsString(price);
            source->post();
        }
    }
    DataSet* source = nullptr;
};

TEST_F(Return, OneRowGoesIntoTheCallersRecordAndRunsItsChangeHandlers)
{
    field(600, "custid", 1,
          {"ControlType=3", "FTFormType=1", "ft='1001'", "fK='code;name;price'", "seekgroupid='custid;custname;qty'"});
    DataSet* d = defs(600);
    QStringList changed;
    head->onFieldChange("custname", [&](Field& f) { changed << f.asString(); });
    mainform->ButtonClick({.formId = 600, .head = head, .fieldDefs = d, .editable = true}, "custid", Side::Head,
                          ByButton::Button, nullptr);
    ASSERT_NE(picker(), nullptr);

    // setRecNo counts from 1, so 2 is P2.
    source->setRecNo(2); // 乙, without a price
    const FormTemplate* w = picker();
    // The return target comes from the picker, as a press of its return button would build it.
    mainform->returnClick(source, nullptr, svc::returnTargetOf(*w));
    EXPECT_EQ(head->state(), DataSetState::Edit);
    EXPECT_EQ(head->fieldByName("custid")->asString(), "P2");
    EXPECT_EQ(changed, QStringList{"乙"});
    EXPECT_FALSE(head->fieldByName("qty")->isNull()) << "a float receives 0 for nothing";
    EXPECT_EQ(head->fieldByName("qty")->asFloat(), 0.0);
    EXPECT_EQ(head->recordCount(), 1);
}

TEST_F(Return, AReturnIntoAClosedCallerDoesNothing)
{
    field(600, "custid", 1,
          {"ControlType=3", "FTFormType=1", "ft='1001'", "fK='code;name'", "seekgroupid='custid;custname'"});
    DataSet* d = defs(600);
    mainform->ButtonClick({.formId = 600, .head = head, .fieldDefs = d, .editable = true}, "custid", Side::Head,
                          ByButton::Button, nullptr);
    const FormTemplate* w = picker();
    ASSERT_NE(w, nullptr);
    // The lambda rebuilds the target on each press, so the second press sees the picker's emptied
    // references.
    const auto pressReturn = [&] { mainform->returnClick(source, nullptr, svc::returnTargetOf(*w)); };

    // The caller is closed but stays alive until flushDeletes, and the return must still leave
    // head untouched.
    caller->close(); // closed, not yet freed
    ASSERT_FALSE(caller.isNull());
    pressReturn();
    EXPECT_EQ(head->fieldByName("custid")->asString(), "C0");
    EXPECT_EQ(head->state(), DataSetState::Browse);

    flushDeletes(); // now freed: the picker's references are empty
    ASSERT_TRUE(caller.isNull());
    EXPECT_TRUE(w->TargetData.isNull());
    pressReturn();
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Return, SelectedRowsGoInTheOrderChosenWithoutAFocusMove)
{
    auto* pickerGrid = new DataGrid;
    std::unique_ptr<DataGrid> own(pickerGrid);
    pickerGrid->setDataSet(source);
    pickerGrid->setMultiSelect(true);
    pickerGrid->resize(400, 200);
    pickerGrid->show();
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(pickerGrid->viewport(), Qt::LeftButton, mods,
                          pickerGrid->visualRect(pickerGrid->model()->index(row, 0)).center());
    };
    // Row 2 (P3) is clicked first, then row 0 (P1) with Control, so the chosen order is P3, P1.
    click(2, {});
    click(0, Qt::ControlModifier);
    ASSERT_EQ(pickerGrid->selectedBookmarks().size(), 2);

    // The first returned row overwrites the current detail row I2, and later rows are appended
    // after it.
    detail->setRecNo(2);
    mainform->returnClick(source, pickerGrid,
                          {.data = detail,
                           .sourceFields = "code;name",
                           .targetFields = "item;itemname",
                           .byButton = ByButton::Button});
    EXPECT_EQ(detail->state(), DataSetState::Insert) << "the last row stays for the caller to post";
    detail->post();
    ASSERT_EQ(detail->recordCount(), 3);
    QStringList rows;
    for (detail->first(); !detail->eof(); detail->next())
        rows << detail->fieldByName("item")->asString() + detail->fieldByName("itemname")->asString();
    EXPECT_EQ(rows, (QStringList{"I1一", "P3丙", "P1甲"}));
}

TEST_F(Return, AGridCallerMovesToTheNextEmptyVisibleColumn)
{
    auto* grid = new DataGrid(caller);
    grid->setDataSet(detail);
    // qty is hidden and cleared below, memo is already null and price comes after memo.
    for (const char* f : {"item", "itemname", "qty", "memo", "price"})
        grid->addColumn(f);
    grid->columnByField("qty")->setVisible(false);
    detail->edit();
    detail->fieldByName("qty")->clear();
    detail->post();

    struct Case {
        ByButton byButton;
        int startColumn;
        int want;
    };
    // memo (3) is the first empty visible column from item on; Enter stops one before it.
    for (const Case& c : {Case{ByButton::Button, 0, 3}, Case{ByButton::Enter, 0, 2}, Case{ByButton::Button, 4, 4}}) {
        // Traced: from item, itemname is filled and qty is hidden, so Button lands on memo at 3;
        // from price nothing empty follows, so the selection stays at 4.
        grid->setSelectedIndex(c.startColumn);
        mainform->returnClick(source, nullptr,
                              {.data = detail, .sourceFields = "code", .targetFields = "item", .grid = grid,
                               .byButton = c.byButton});
        EXPECT_EQ(grid->selectedIndex(), c.want) << int(c.byButton) << " from " << c.startColumn;
    }
}

TEST_F(Return, AHeaderCallerFocusesTheNextEmptyEditorInRowAndColumnOrder)
{
    // Build order differs from screen order; invisible and read-only fields are passed over.
    field(600, "memo", 1, {"RowNo=3", "ColNo=1"});
    field(600, "custname", 2, {"RowNo=1", "ColNo=2"});
    field(600, "custid", 3, {"RowNo=1", "ColNo=1"});
    field(600, "area", 4, {"RowNo=2", "ColNo=1", "readonly=1"});
    field(600, "qty", 5, {"RowNo=2", "ColNo=2", "visible=0"});
    // headflag 1 marks item as a detail field, so it is no candidate for the header's focus.
    field(600, "item", 6, {"RowNo=1", "ColNo=1", "headflag=1"});
    DataSet* d = defs(600);
    head->edit();
    // area is empty but read-only and qty is empty but invisible, so both are passed over on the
    // way to memo.
    head->fieldByName("area")->clear();
    head->post();
    std::map<QString, DbEdit*> editors;
    for (const char* f : {"custid", "custname", "area", "qty", "memo"}) {
        auto* e = new DbEdit(caller);
        e->setDataSource(head, f);
        editors[f] = e;
    }
    caller->show();

    const svc::ReturnTarget target{.data = head,
                                   .sourceFields = "code;name",
                                   .targetFields = "custid;custname",
                                   .fieldDefs = d,
                                   .byButton = ByButton::Button};
    mainform->returnClick(source, nullptr, target);
    // memo is the first empty, editable, visible field after custname in RowNo, ColNo order.
    EXPECT_EQ(caller->focusWidget(), editors["memo"]);
    EXPECT_FALSE(d->filtered());
    EXPECT_EQ(d->sort(), "rowno ,colno ") << "the sort stays";

    // Every following editable field filled: the focus stays where it was.
    editors["custid"]->setFocus();
    head->fieldByName("memo")->setAsString("有");
    mainform->returnClick(source, nullptr, target);
    EXPECT_EQ(caller->focusWidget(), editors["custid"]);
}

TEST_F(Return, FieldListsAreCheckedBeforeAnyValueIsWritten)
{
    // Fewer targets than sources, or a name that is no field on either side: nothing changes.
    const char* refused[][2] = {{"code;name", "custid"},
                                {"code;nosuch", "custid;custname"},
                                {"code;name", "custid;nosuch"}};
    for (const auto& lists : refused) {
        EXPECT_THROW(mainform->returnClick(source, nullptr,
                                           {.data = head,
                                            .sourceFields = lists[0],
                                            .targetFields = lists[1],
                                            .byButton = ByButton::Button}),
                     FieldError)
            << lists[0] << " / " << lists[1];
        // The head is still in Browse, so the lists are checked before the record goes into Edit.
        EXPECT_EQ(head->state(), DataSetState::Browse);
        EXPECT_EQ(head->fieldByName("custid")->asString(), "C0");
    }

    // More targets than sources: each source goes into the target of its place.
    source->first();
    mainform->returnClick(source, nullptr,
                          {.data = head, .sourceFields = "code", .targetFields = "custid;custname",
                           .byButton = ByButton::Button});
    EXPECT_EQ(head->fieldByName("custid")->asString(), "P1");
    EXPECT_EQ(head->fieldByName("custname")->asString(), "O'Brien");
}

TEST_F(Return, TheKeyboardsCurrentRowReturnsAsOneRowAndFocusesTheNextEditor)
{
    field(600, "custid", 1, {"RowNo=1", "ColNo=1"});
    field(600, "custname", 2, {"RowNo=1", "ColNo=2"});
    field(600, "qty", 3, {"RowNo=2", "ColNo=1"});
    field(600, "memo", 4, {"RowNo=2", "ColNo=2"});
    DataSet* d = defs(600);
    std::map<QString, DbEdit*> editors;
    for (const char* f : {"custid", "custname", "qty", "memo"}) {
        auto* e = new DbEdit(caller);
        e->setDataSource(head, f);
        editors[f] = e;
    }
    caller->show();
    auto* pickerGrid = new DataGrid;
    std::unique_ptr<DataGrid> own(pickerGrid);
    pickerGrid->setDataSet(source);
    pickerGrid->setMultiSelect(true);
    pickerGrid->resize(400, 200);
    pickerGrid->show();
    QTest::mouseClick(pickerGrid->viewport(), Qt::LeftButton, {},
                      pickerGrid->visualRect(pickerGrid->model()->index(0, 0)).center());
    // Down moves the current row without selecting more, so the return takes the current row
    // alone.
    QTest::keyClick(pickerGrid, Qt::Key_Down); // to 乙, which has no price
    ASSERT_EQ(source->fieldByName("code")->asString(), "P2");
    ASSERT_LE(pickerGrid->selectedBookmarks().size(), 1);

    // Focus starts on custid, custname gets a value and is skipped, and qty comes next.
    editors["custid"]->setFocus();
    mainform->returnClick(source, pickerGrid,
                          {.data = head,
                           .sourceFields = "code;name;price",
                           .targetFields = "custid;custname;qty",
                           .fieldDefs = d,
                           .byButton = ByButton::Button});
    // Still one record: the single row goes into the head's current record.
    EXPECT_EQ(head->recordCount(), 1);
    EXPECT_EQ(head->fieldByName("custid")->asString(), "P2");
    EXPECT_FALSE(head->fieldByName("qty")->isNull());
    EXPECT_EQ(head->fieldByName("qty")->asFloat(), 0.0);
    // qty holds 0, which counts as empty: the focus goes to it.
    EXPECT_EQ(caller->focusWidget(), editors["qty"]);
}

// The third table has a key dk with two rows per value, so clearing only the rows in view can be
// told apart from clearing all of them.
class Clearing : public Lookup {
protected:
    DataSet* third = nullptr;
    void SetUp() override
    {
        Lookup::SetUp();
        third = caller->table({{"dk", FieldType::String}, {"note", FieldType::String}},
                              {{"1", "a"}, {"1", "b"}, {"2", "c"}, {"2", "d"}});
    }
};

TEST_F(Clearing, ListedFieldsAreClearedAndTheTableItemsEmptyTheirTables)
{
    // emptyrefdata lists fields to clear, plus |DTtable or |Detailtable items that delete rows. On
    // a header field, |DTtable empties the detail, and on three tables it empties the sub-detail
    // as well.
    field(600, "custid", 1, {"emptyrefdata='custname;|DTtable'"});
    field(600, "area", 2, {"emptyrefdata='|DTtable;memo'"});
    field(600, "item", 3, {"headflag=1", "emptyrefdata='|Detailtable;itemname'"});
    field(600, "note", 4, {"emptyrefdata='note'"});
    field(600, "memo", 5);
    DataSet* d = defs(600);

    const svc::Caller headDetail{.structure = Structure::HeadDetail, .head = head, .detail = detail, .fieldDefs = d};
    const svc::Caller threeTables{.structure = Structure::ThreeTables,
                                  .head = head,
                                  .detail = detail,
                                  .third = third,
                                  .fieldDefs = d,
                                  .subDetailFieldDefs = d};

    // Header and detail: the detail rows go, the header field is cleared.
    mainform->emptyrefdata(headDetail, "CUSTID", Side::Head);
    EXPECT_TRUE(head->fieldByName("custname")->isNull());
    EXPECT_EQ(head->state(), DataSetState::Edit);
    EXPECT_EQ(detail->recordCount(), 0);
    EXPECT_EQ(detail->changeCount(), 2) << "deletions stay pending for the caller's save";

    // Three tables, a detail field: the sub-detail rows in view go, its field is cleared.
    detail->append();
    detail->fieldByName("item")->setAsString("I9");
    detail->fieldByName("itemname")->setAsString("九");
    detail->post();
    // Only the dk 1 rows are in view, and after clearing, the two dk 2 rows remain.
    third->setFilter("dk='1'");
    third->setFiltered(true);
    mainform->emptyrefdata(threeTables, "item", Side::Detail);
    EXPECT_TRUE(detail->fieldByName("itemname")->isNull());
    EXPECT_EQ(detail->state(), DataSetState::Edit);
    third->setFiltered(false);
    EXPECT_EQ(third->recordCount(), 2);

    // The sub-detail's own fields: its form's definitions, headflag 0.
    mainform->emptyrefdata(threeTables, "note", Side::SubDetail);
    EXPECT_TRUE(third->fieldByName("note")->isNull());
    third->post();

    // Three tables, a header field: every sub-detail row, filtered or not, and every detail row.
    third->setFilter("dk='2'");
    third->setFiltered(true);
    // The head is put into Edit with memo set, so the clearing of memo shows as null.
    head->edit();
    head->fieldByName("memo")->setAsString("x");
    mainform->emptyrefdata(threeTables, "area", Side::Head);
    // Clearing from a header field removes third's filter to reach every row.
    EXPECT_FALSE(third->filtered());
    EXPECT_EQ(third->recordCount(), 0);
    EXPECT_EQ(detail->recordCount(), 0);
    EXPECT_TRUE(head->fieldByName("memo")->isNull());
}

TEST_F(Clearing, NoListOrNoDefinitionClearsNothing)
{
    field(600, "memo", 1);
    field(600, "custid", 2, {"emptyrefdata='nosuch'"});
    DataSet* d = defs(600);
    const svc::Caller headDetail{.structure = Structure::HeadDetail, .head = head, .detail = detail, .fieldDefs = d};
    mainform->emptyrefdata(headDetail, "memo", Side::Head);
    // custid has no headflag 1 definition, so the detail side finds nothing to clear.
    mainform->emptyrefdata(headDetail, "custid", Side::Detail);
    mainform->emptyrefdata(headDetail, "unknown", Side::Head);
    EXPECT_EQ(head->state(), DataSetState::Browse);
    EXPECT_EQ(detail->recordCount(), 2);
    // A listed name the record lacks is an error for the caller's guard.
    EXPECT_THROW(mainform->emptyrefdata({.head = head, .detail = detail, .fieldDefs = d}, "custid", Side::Head),
                 FieldError);
}

} // namespace
