// The field panels: geometry per template, editors and colours per control type,
// re-layout after a lookup re-sorted the definitions, the parameter record, the lookup
// and clearing rules, key filters, formulas and sums carried up three levels.
#include "support/DocFixture.h"
#include "support/Keyboard.h"

#include "platform/data/Format.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/GridColumn.h"
#include "templates/lists/mytype1.h"

#include <QLabel>
#include <QTest>

using namespace zx;
using namespace zx::test;
using Kind = TemplateKind;
using T = TemplateKind;

namespace {

TEST(FieldPanelGeometry, TwoTableDocument)
{
    const int w = FieldPanel::columnUnit(T::Type05, 790);
    EXPECT_EQ(w, 185);
    // Captions are measured in bytes, with each Chinese character counting two. Two characters
    // give 4 bytes, which is below the floor, so the width is the 73-pixel minimum.
    const int lw = FieldPanel::labelWidth(T::Type05, QStringLiteral("客户")); // 4 bytes
    // Row 3, column 2 puts the label at left 205 and top 62. The label keeps the given 73-pixel
    // width and the fixed height of 21.
    EXPECT_EQ(FieldPanel::labelRect(T::Type05, w, 3, 2, lw), QRect(205, 62, 73, 21));
    // The editor starts 10 pixels past the label's right edge (205 + 73 + 10 = 288). A length of 1
    // gives it a width of 102.
    EXPECT_EQ(FieldPanel::editorRect(T::Type05, w, 3, 2, 1, false, lw), QRect(288, 62, 102, 21));
    // A length of 2 adds 195 pixels: 102 + 195 = 297.
    EXPECT_EQ(FieldPanel::editorRect(T::Type05, w, 3, 2, 2, false, lw).width(), 297);
    // With the label hidden, the editor takes the label's place at 205. Its width grows by the
    // label width plus the 10-pixel gap: 297 + 73 + 10 = 380.
    EXPECT_EQ(FieldPanel::editorRect(T::Type05, w, 3, 2, 2, true, lw), QRect(205, 62, 380, 21));
    // A 12-byte caption: an 84-pixel label, the editor 11 pixels further right.
    const int wide = FieldPanel::labelWidth(T::Type05, QStringLiteral("客户名称地址"));
    // From 73 pixels up, type 5 gives 7 pixels per byte: 12 bytes × 7 = 84.
    EXPECT_EQ(wide, 84);
    // The wider label moves the editor by 84 − 73 = 11 pixels, so 288 becomes 299.
    EXPECT_EQ(FieldPanel::editorRect(T::Type05, w, 3, 2, 1, false, wide).left(), 299);
    // Ten bytes would make 70 pixels, so the 73-pixel floor applies.
    EXPECT_EQ(FieldPanel::labelWidth(T::Type05, QStringLiteral("abcdefghij")), 73);
    // Four rows of fields give a panel height of 124.
    EXPECT_EQ(FieldPanel::panelHeight(4), 124);
}

TEST(FieldPanelGeometry, OtherTemplatesAndNarrowPanels)
{
    // Types 8, 16, 18, 38 and 22 all share one layout here.
    for (T t : {T::Type08, T::Type16, T::Type18, T::Type38, T::Type22}) {
        const int w = FieldPanel::columnUnit(t, 790);
        EXPECT_EQ(w, 110);
        // The label of column 2 starts at 203. Row 1 puts everything at top 10.
        EXPECT_EQ(FieldPanel::labelRect(t, w, 1, 2, 73).left(), 203);
        // These templates leave a 5-pixel gap rather than 10: 203 + 73 + 5 = 281. A length of 2 is
        // two units wide, 2 × 110 = 220.
        EXPECT_EQ(FieldPanel::editorRect(t, w, 1, 2, 2, false, 73), QRect(281, 10, 220, 21));
        // Hiding the label adds 73 + 5 to the width: 220 + 78 = 298.
        EXPECT_EQ(FieldPanel::editorRect(t, w, 1, 2, 2, true, 73), QRect(203, 10, 298, 21));
        // The label width stays 73 whatever the caption's length, unlike type 5.
        EXPECT_EQ(FieldPanel::labelWidth(t, QStringLiteral("客户名称地址")), 73);
    }
    // Narrower than the constant part: the unit is 0, never negative.
    EXPECT_EQ(FieldPanel::columnUnit(T::Type05, 30), 0);
    // For type 8, both 300 and 350 pixels still leave a unit of 0.
    EXPECT_EQ(FieldPanel::columnUnit(T::Type08, 300), 0);
    EXPECT_EQ(FieldPanel::columnUnit(T::Type08, 350), 0);
}

// The panel is built from the field definitions of the header. Each field with a control gets an
// editor whose class, button style and items depend on its control type.
TEST_F(Docs, PanelBuildsEditorsColoursAndTags)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    FieldPanel* p = w->Panel3;
    // Visible header fields only; the hidden one and the detail fields get nothing.
    QStringList ids;
    for (const auto& f : p->fields())
        ids << f.fieldId;
    // The order follows the definitions as the window holds them.
    EXPECT_EQ(ids, QStringList({"doccode", "docdate", "cltcode", "cltname", "payway", "paid", "note", "totalmoney"}));
    EXPECT_EQ(p->controls().size(), 16);
    EXPECT_EQ(p->height(), FieldPanel::panelHeight(4));

    // The document code is a combo box with no button.
    auto* code1 = qobject_cast<DbComboBox*>(p->field(QStringLiteral("doccode"))->editor);
    ASSERT_TRUE(code1);
    EXPECT_EQ(code1->buttonStyle(), DbComboBox::ButtonStyle::None);
    EXPECT_TRUE(qobject_cast<DbDateEdit*>(p->field(QStringLiteral("docdate"))->editor));
    // A lookup field (control type 3) shows the ellipsis button that opens the picker.
    auto* lookup = qobject_cast<DbComboBox*>(p->field(QStringLiteral("cltcode"))->editor);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->buttonStyle(), DbComboBox::ButtonStyle::Ellipsis);
    // A dictionary field lists the dictionary's entries as its items.
    auto* dict = qobject_cast<DbComboBox*>(p->field(QStringLiteral("payway"))->editor);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->items(), QStringList({"现金", "微信"}));
    EXPECT_TRUE(qobject_cast<DbCheckBox*>(p->field(QStringLiteral("paid"))->editor));
    // A field of code 0 shows its label only.
    EXPECT_FALSE(p->field(QStringLiteral("totalmoney"))->editor);
    EXPECT_TRUE(p->field(QStringLiteral("totalmoney"))->label);

    // Tags: the control type, plus 1000 when read-only.
    EXPECT_EQ(p->editorFor(QStringLiteral("doccode"))->tag(), 1001);
    // cltcode is control type 3 and editable, so its tag is plain 3.
    EXPECT_EQ(p->editorFor(QStringLiteral("cltcode"))->tag(), 3);
    // Colours: read-only, required, and a required read-only field shows the required one.
    EXPECT_EQ(p->editorFor(QStringLiteral("cltname"))->color(), mainform->ReadOnlyColor);
    EXPECT_EQ(p->editorFor(QStringLiteral("docdate"))->color(), mainform->KeyInputColor);
    // Labels take a fixed background too, given in BGR order.
    EXPECT_EQ(p->field(QStringLiteral("doccode"))->label->palette().color(QPalette::Window),
              fmt::bgrColor(0xF0CAA6));
    // The long caption of cltname (14 bytes) widens its label; hidelabel hides note's.
    EXPECT_EQ(p->field(QStringLiteral("cltname"))->label->width(), 98);
    EXPECT_TRUE(p->field(QStringLiteral("note"))->label->isHidden());
    // The editor is bound to the open header row, so it shows the stored customer code.
    EXPECT_EQ(p->field(QStringLiteral("cltcode"))->editor->property("text").toString(), QStringLiteral("K01"));
}

TEST_F(Docs, PanelPerTemplateTable)
{
    // Two changes go into form 7002: cltcode becomes read-only while staying required, and a
    // dictionary field payway is added under type 8.
    db.run(QStringLiteral(R"(
update gfield set readonly=1 where formid=7002 and fieldid='cltcode';
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum, ft, readonly, keyinput)
values (7002, 'payway', '方式', 0, 6, 1, 2, 3, 2, 1, 'D1', 0, 0);
)"));
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    FieldPanel* p = w->Panel3;
    auto* code1 = qobject_cast<DbComboBox*>(p->field(QStringLiteral("cltname"))->editor);
    ASSERT_TRUE(code1);
    // Under type 8 the same control type gets a drop-down button and no items.
    EXPECT_EQ(code1->buttonStyle(), DbComboBox::ButtonStyle::DropDown);
    EXPECT_TRUE(code1->items().isEmpty());
    // Type 8 shows read-only fields in the window's footer colour rather than the main form's
    // read-only colour.
    EXPECT_EQ(p->editorFor(QStringLiteral("cltname"))->color(), w->FooterColor); // read-only colour of type 8
    // Read-only and required: the required colour.
    EXPECT_EQ(p->editorFor(QStringLiteral("cltcode"))->color(), mainform->KeyInputColor);
    // The dictionary items come from the field's ft code and do not depend on the template.
    EXPECT_EQ(qobject_cast<DbComboBox*>(p->field(QStringLiteral("payway"))->editor)->items(),
              QStringList({"现金", "微信"}));

    DocWindow* s = open(Kind::Type16, 7004, QString());
    // Type 16 gives a plain edit where type 5 would build a combo box.
    EXPECT_TRUE(qobject_cast<DbEdit*>(s->Panel3->field(QStringLiteral("note"))->editor));
    // Type 16 colours a read-only field grey.
    EXPECT_EQ(s->Panel3->editorFor(QStringLiteral("doccode"))->color(), fmt::bgrColor(0x808080));
}

TEST_F(Docs, MissingPlacesAndCaptionsReadOne)
{
    // The note field loses its row, its length and its caption, and its column is set to 0.
    db.run(QStringLiteral(R"(
update gfield set RowNo=null, ColNo=0, lengthnum=null, fieldname=null where formid=7004 and fieldid='note';
)"));
    DocWindow* w = open(Kind::Type16, 7004, QString());
    ASSERT_TRUE(w->isVisible());
    const FieldPanel::PanelField* f = w->Panel3->field(QStringLiteral("note"));
    ASSERT_TRUE(f);
    // A null caption gives an empty label. It does not stop the window from opening.
    EXPECT_EQ(f->label->text(), QString());
    // The missing row and the zero column place the label at the first row and the first column,
    // at (10, 10).
    EXPECT_EQ(f->label->geometry().topLeft(), QPoint(10, 10));
    // The editor's position and width stay non-negative even with no length.
    EXPECT_GE(f->editor->x(), 0);
    EXPECT_GE(f->editor->width(), 0);
}

TEST_F(Docs, RelayoutKeepsEachFieldAtItsPlaceAfterAResort)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    FieldPanel* p = w->Panel3;
    // A lookup's return leaves the definitions filtered-off but sorted by row and column.
    w->data_gfield->setSort(QStringLiteral("rowno ,colno "));
    p->resize(790, p->height());
    // The re-layout places each field by its own row and column. It does not rely on the order of
    // the definition rows, so the sort must not move any field.
    p->Panel3Resize();
    const int unit = FieldPanel::columnUnit(T::Type05, 790);
    for (const auto& f : p->fields()) {
        const QRect label = FieldPanel::labelRect(T::Type05, unit, f.rowNo, f.colNo, f.label->width());
        EXPECT_EQ(f.label->x(), label.left()) << f.fieldId.toStdString();
        if (f.editor) {
            EXPECT_EQ(f.editor->geometry(),
                      FieldPanel::editorRect(T::Type05, unit, f.rowNo, f.colNo, f.lengthNum, f.hideLabel, f.label->width()))
                << f.fieldId.toStdString();
        }
    }
    // The definitions are back in the window's order.
    w->data_gfield->first();
    // After the re-layout the definitions are in their first order again, with doccode first.
    EXPECT_EQ(w->data_gfield->fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("doccode"));
}

TEST_F(Docs, ParameterRecordPerTemplate)
{
    // Two parameter forms are added. Form 7020 has a date, a lookup and a hidden field; form 7022
    // has a single period field.
    db.run(QStringLiteral(R"(
insert into gform (formid, formname, hdtable) values (7020, '报表', 'fn_x'), (7022, '操作', 'op_x');
insert into gfield (formid, fieldid, fieldname, headflag, statisid, visible, ControlType, RowNo, ColNo, lengthnum)
values (7020, 'begindate', '开始', 0, 1, 1, 5, 1, 1, 1), (7020, 'cltcode', '客户', 0, 2, 1, 3, 1, 2, 1),
       (7020, 'hidden', '隐', 0, 3, 0, 1, 1, 3, 1),
       (7022, 'periodid', '期间', 0, 1, 1, 1, 1, 1, 1);
)"));
    // build() skips open() and builds only the definitions and the panel. This shows the record
    // the panel itself creates for each template.
    auto build = [this](Kind kind, int formId) {
        auto* w = new DocWindow(kind);
        w->FormId = formId;
        w->initDefinitionsForTest();
        w->Panel3->build();
        return w;
    };
    DocWindow* r = build(Kind::Type18, 7020);
    // Only the visible definitions become fields of the parameter record, so the hidden one is
    // left out.
    EXPECT_EQ(r->client_hdtable->fieldNames(), QStringList({"begindate", "cltcode"}));
    EXPECT_EQ(r->client_hdtable->fieldByName(QStringLiteral("begindate"))->dataType(), FieldType::DateTime);
    EXPECT_EQ(r->client_hdtable->fieldByName(QStringLiteral("cltcode"))->size(), 1000);
    // Types 18 and 38 leave the parameter record in insert state, ready to be filled in.
    EXPECT_EQ(r->client_hdtable->state(), DataSetState::Insert);
    DocWindow* s = build(Kind::Type38, 7020);
    EXPECT_EQ(s->client_hdtable->state(), DataSetState::Insert);
    // Type 38 gives its labels its own background.
    EXPECT_EQ(s->Panel3->field(QStringLiteral("begindate"))->label->palette().color(QPalette::Window),
              fmt::bgrColor(0x808000));
    DocWindow* o = build(Kind::Type22, 7022);
    // Type 22 makes its text fields 20 characters long. It opens one record in browse state
    // instead of inserting one.
    EXPECT_EQ(o->client_hdtable->fieldByName(QStringLiteral("periodid"))->size(), 20);
    EXPECT_EQ(o->client_hdtable->state(), DataSetState::Browse);
    EXPECT_EQ(o->client_hdtable->recordCount(), 1);
}

// A header editor shows its value as the field's column format gives it while it does
// not have the focus, and the value as stored for typing.
TEST_F(Docs, HeaderEditorsShowTheirColumnsFormat)
{
    // The display format '0.00' is set on the header definition of totalmoney only.
    db.run(QStringLiteral("update gfield set displayformat = '0.00' where formid = 7002 and fieldid = 'totalmoney' "
                          "and headflag = 0"));
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"403", "403.00"}, {"249.45", "249.45"}, {"0", "0.00"}, {nullptr, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        db.run(QStringLiteral("update tdoc_h set totalmoney = %1 where doccode = 'T001'")
                   .arg(c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("null")));
        DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
        auto* editor = qobject_cast<QLineEdit*>(w->Panel3->editorFor(QStringLiteral("totalmoney"))->widget());
        ASSERT_NE(editor, nullptr);
        // Without the focus, 403 is shown through the format as 403.00.
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.shown));
        // The window has to be active, or the editor cannot take the focus.
        activate(w);
        editor->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(editor->hasFocus());
        // With the focus, the editor shows the value as stored, for typing.
        EXPECT_EQ(editor->text(), c.stored ? QString::fromLatin1(c.stored) : QString());
        // Closing the window lets the next case open T001 again with the value it has just
        // written.
        w->close();
    }
}

TEST_F(Docs, LookupClearingAndKeyFiltersFollowEditable)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    // Open document: the lookup button clears the dependent name and opens the picker
    // with its return button shown.
    w->lookup(TemplateFrame::Trigger::HeadButton, QStringLiteral("cltcode"));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QString());
    // Ready is back at 1 once the lookup has run, so recomputing is on again.
    EXPECT_EQ(w->Ready, 1);
    QList<Ttype01*> pickers;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && !t->isClosed())
            pickers << t;
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_TRUE(pickers.first()->returnVisible());
    pickers.first()->close();
    // Discarding the edit brings the cleared name back before the next case.
    w->client_hdtable->discardEdit();

    // Confirmed: nothing is cleared, the picker still opens, without return.
    w->Editable = 0;
    w->lookup(TemplateFrame::Trigger::HeadButton, QStringLiteral("cltcode"));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QStringLiteral("王建国"));
    pickers.clear();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Ttype01*>(top); t && !t->isClosed())
            pickers << t;
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_FALSE(pickers.first()->returnVisible());

    // Key filters of a confirmed document.
    struct Case {
        Kind kind;
        bool editable;
        int tag;
        char16_t typed;
        bool kept;
    };
    // Char 3 is Ctrl+C. Type 5 drops typing into tag 1001 (read-only) and all typing into a
    // confirmed document. Type 8 drops even Ctrl+C when confirmed. Type 16 drops letters when
    // confirmed but keeps Ctrl+C, and keeps letters at tag 1001 when editable. Type 18 keeps
    // typing at tag 1001 even when not editable.
    const Case cases[] = {
        {Kind::Type05, false, 1, u'a', false}, {Kind::Type05, true, 1, u'a', true},
        {Kind::Type05, true, 1001, u'a', false}, {Kind::Type08, false, 3, 3, false},
        {Kind::Type16, false, 1, u'a', false}, {Kind::Type16, false, 1, 3, true},
        {Kind::Type16, true, 1001, u'a', true}, {Kind::Type18, false, 1001, u'a', true},
    };
    for (const Case& c : cases) {
        DocWindow probe(c.kind);
        probe.Editable = c.editable ? 1 : 0;
        QChar ch(c.typed);
        // HDKeyPress drops a key by setting the character to null.
        probe.HDKeyPress(c.tag, ch);
        EXPECT_EQ(!ch.isNull(), c.kept) << int(c.kind) << c.editable << c.tag << int(c.typed);
    }
    DocWindow five(Kind::Type05);
    five.Editable = 0;
    EXPECT_TRUE(five.HDKeyDownFilter(Qt::Key_Delete));
    QChar copy(char16_t(3)), letter(u'x');
    // In a confirmed document, type 5's grid keeps Ctrl+C and drops a letter. Type 8's grid drops
    // Ctrl+C as well.
    five.dbg1KeyPress(copy);
    five.dbg1KeyPress(letter);
    EXPECT_FALSE(copy.isNull());
    EXPECT_TRUE(letter.isNull());
    DocWindow eight(Kind::Type08);
    eight.Editable = 0;
    QChar copy8(char16_t(3));
    eight.dbg1KeyPress(copy8);
    EXPECT_TRUE(copy8.isNull());
    EXPECT_FALSE(eight.HDKeyDownFilter(Qt::Key_Delete));
}

TEST_F(Docs, LeavingAnEditorClearsOnlyWhenEditable)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    // Leaving the lookup editor clears the name that depends on it, but only while Editable is 1.
    w->HDExit(QStringLiteral("cltcode"));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QString());
    w->client_hdtable->discardEdit();
    w->Editable = 0;
    w->HDExit(QStringLiteral("cltcode"));
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(), QStringLiteral("王建国"));
}

TEST_F(Docs, LeavingAnEditorClearsItsDependentsOnlyAfterTyping)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    QWidget* editor = w->Panel3->editorFor(QStringLiteral("cltcode"))->widget();
    // A focus-out event is sent directly, so the test runs without window focus.
    const auto leave = [editor] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &out);
    };
    const auto name = [w] { return w->client_hdtable->fieldByName(QStringLiteral("cltname"))->asString(); };
    // Leaving without having typed anything keeps the name.
    leave();
    EXPECT_EQ(name(), QStringLiteral("王建国"));
    // The typed 9 is added after K01, which gives K019.
    QTest::keyClicks(editor, QStringLiteral("9"));
    leave();
    EXPECT_EQ(w->client_hdtable->fieldByName(QStringLiteral("cltcode"))->asString(), QStringLiteral("K019"));
    EXPECT_EQ(name(), QString());
    // A confirmed document takes no typing, so nothing is left edited.
    w->client_hdtable->discardEdit();
    w->Editable = 0;
    // With Editable at 0 the keystroke is dropped, so leaving the editor clears nothing.
    QTest::keyClicks(editor, QStringLiteral("9"));
    leave();
    EXPECT_EQ(name(), QStringLiteral("王建国"));
}

TEST_F(Docs, SubDetailGridDropsTypingInAConfirmedDocument)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    // The sub-detail grid of type 8 has its own key handler.
    ASSERT_TRUE(w->dbg2 && w->dbg2->onKeyPress);
    QChar c(u'5');
    w->Editable = 0;
    // With Editable at 0 the handler drops a digit as well, by setting it to null.
    w->dbg2->onKeyPress(c);
    EXPECT_TRUE(c.isNull());
}

TEST_F(Docs, FormulaAndSumCarriedToTheHeader)
{
    DocWindow* w = open(Kind::Type05, 7001, QStringLiteral("D001"));
    ASSERT_EQ(w->client_dttable->recordCount(), 2);
    w->client_dttable->first();
    w->client_dttable->edit();
    // Setting quantity to 5 makes the formula compute a totalmoney of 50 for this row. The header
    // total, 60, is the sum of the detail column, so the second row adds 10.
    w->client_dttable->fieldByName(QStringLiteral("quantity"))->setAsFloat(5);
    // The formula gives 50; the column totals go to the paired header field.
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 50);
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 60);
    // quantity is listed second, beyond the one-entry master list: nothing goes anywhere.
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("qtytotal"))->asFloat(), 0);

    // While Ready is 0 nothing is recomputed.
    {
        // ReadyOff keeps Ready at 0 until the end of this block. The formula must not run inside
        // it, so totalmoney stays 50.
        TemplateFrame::ReadyOff off(*w);
        w->client_dttable->edit();
        w->client_dttable->fieldByName(QStringLiteral("quantity"))->setAsFloat(1);
    }
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 50);
}

TEST_F(Docs, SumsCarriedAcrossThreeLevels)
{
    DocWindow* w = open(Kind::Type08, 7002, QStringLiteral("T001"));
    // The sub-detail table is filtered to the current detail row r4. Two of its rows show.
    ASSERT_EQ(w->client_detailtable->recordCount(), 2); // the sub-rows of r4
    w->client_detailtable->first();
    w->client_detailtable->edit();
    w->client_detailtable->fieldByName(QStringLiteral("qty"))->setAsFloat(4);
    w->client_detailtable->next();
    w->client_detailtable->edit();
    w->client_detailtable->fieldByName(QStringLiteral("qty"))->setAsFloat(6);
    // post() makes the sums run: 4 + 6 = 10 becomes the detail quantity, the formula then makes
    // the detail totalmoney 30, and both header totals take those values.
    w->client_detailtable->post();
    // Sub-detail 4 + 6 into the detail quantity, the formula, then both header totals.
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("quantity"))->asFloat(), 10);
    EXPECT_DOUBLE_EQ(w->client_dttable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 30);
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("qtytotal"))->asFloat(), 10);
    EXPECT_DOUBLE_EQ(w->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 30);
}

} // namespace
