/*
 * Tests the data-bound editors (plain edit, combo, date edit, check box, the date filter box and
 * the editor panel) against a two-record header dataset. Each test binds editors to a field with
 * setDataSource, drives them with synthesized keystrokes, clicks and focus-out events, and checks
 * both the editor's text and the field's value at the current record. The fixture hangs a change
 * handler on every field, so each assignment lands in `changes` as "field=value", which separates
 * typing (nothing assigned yet) from a commit (exactly one assignment). ScriptedMessages collects
 * message boxes instead of showing them, so tests can count errors.
 */
#include "platform/widgets/DataEditors.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/Messages.h"
#include "support/Keyboard.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using zx::DataSet;
using zx::DataSetState;
using zx::FieldType;

// A header record: code, name, a date kept as text, a date field and a "1"/"0" flag.
std::unique_ptr<DataSet> header()
{
    auto ds = std::make_unique<DataSet>();
    ds->addFieldDef("code", FieldType::String, 10);
    ds->addFieldDef("name", FieldType::String, 20);
    ds->addFieldDef("bdate", FieldType::String, 10);
    ds->addFieldDef("ddate", FieldType::Date);
    ds->addFieldDef("flag", FieldType::String, 1);
    ds->createDataSet();
    // Record 1 gets flag "1" and record 2 flag "0", which the check box test relies on when it
    // reads a ticked first record and an unticked second one.
    for (int i = 1; i <= 2; ++i) {
        ds->append();
        ds->fieldByName("code")->setAsString(QString("D%1").arg(i));
        ds->fieldByName("name")->setAsString(i == 1 ? "一号楼" : "二号楼");
        ds->fieldByName("bdate")->setAsString(QString("2024-03-0%1").arg(i));
        ds->fieldByName("ddate")->setAsString(QString("2024-04-0%1").arg(i));
        ds->fieldByName("flag")->setAsString(i == 1 ? "1" : "0");
        ds->post();
    }
    // Runs after both posts; first() then puts the cursor on D1, the record every test starts
    // from.
    ds->mergeChangeLog();
    ds->first();
    return ds;
}

void typeText(QWidget* w, const QString& text)
{
    // The key code is Key_unknown and the character travels only as event text, so non-ASCII text
    // such as 三号楼 still arrives as typed input.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void leave(QWidget* w)
{
    // Sent straight to the widget instead of moving focus, so no second widget or active window is
    // needed to make the editor see a leave.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

struct EditorFixture : ::testing::Test {
    zx::ScriptedMessages messages;
    std::unique_ptr<DataSet> ds = header();
    // Starts empty for each test, because gtest builds a new fixture per test.
    QStringList changes;  // "field=value" for every assignment the change handlers saw

    void SetUp() override
    {
        // Registered before the test body runs, so even the first commit of a test is recorded.
        for (const char* f : {"code", "name", "bdate", "ddate", "flag"})
            ds->onFieldChange(f, [this](zx::Field& fld) { changes << fld.fieldName() + "=" + fld.asString(); });
    }
    QString value(const char* f) const { return ds->fieldByName(f)->asString(); }
};

TEST_F(EditorFixture, EditShowsTheCurrentRecordAndWritesOnEnter)
{
    zx::DbEdit ed;
    // The field is named in upper case here and "name" in the definition, so the binding must
    // match names without regard to case.
    ed.setDataSource(ds.get(), "NAME");
    EXPECT_EQ(ed.text(), "一号楼");
    ds->next();
    EXPECT_EQ(ed.text(), "二号楼");

    ed.selectAll();
    typeText(&ed, "三号楼");
    EXPECT_TRUE(ed.modified());
    EXPECT_EQ(ds->state(), DataSetState::Edit) << "the first keystroke starts the edit";
    EXPECT_TRUE(changes.isEmpty()) << "nothing is assigned while typing";
    // Return is what commits: before it `changes` is empty, after it holds the one assignment and
    // the editor is no longer marked modified.
    QTest::keyClick(&ed, Qt::Key_Return);
    EXPECT_EQ(value("name"), "三号楼");
    EXPECT_EQ(changes, QStringList{"name=三号楼"});
    EXPECT_FALSE(ed.modified());

    // A value assigned elsewhere shows at once.
    ds->fieldByName("name")->setAsString("四号楼");
    EXPECT_EQ(ed.text(), "四号楼");
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(EditorFixture, TypingSurvivesOtherFieldsAndIsWrittenByAPostOrALeave)
{
    zx::DbEdit name;
    name.setDataSource(ds.get(), "name");
    zx::DbEdit code;
    code.setDataSource(ds.get(), "code");
    name.selectAll();
    typeText(&name, "甲");
    // Assigning a different field of the same record must not reload the name editor and wipe the
    // text still being typed.
    ds->fieldByName("code")->setAsString("X1");  // another field of the record
    EXPECT_EQ(name.text(), "甲");
    EXPECT_EQ(code.text(), "X1");
    ds->post();  // a save elsewhere takes the typed text along
    EXPECT_EQ(value("name"), "甲");

    name.selectAll();
    typeText(&name, "乙");
    int exits = 0;
    // The hook reads the field itself, so a passing check proves the typed text was written before
    // onExit runs, not after.
    name.onExit = [&] {
        ++exits;
        EXPECT_EQ(value("name"), "乙") << "written before the exit hook runs";
    };
    leave(&name);
    EXPECT_EQ(exits, 1);
    ds->post();

    // A cancel drops what was typed; so does Escape.
    name.selectAll();
    typeText(&name, "丙");
    // A discard reloads the editor from the field, giving back the last posted "乙" and clearing
    // the modified mark.
    ds->discardEdit();
    EXPECT_EQ(name.text(), "乙");
    EXPECT_FALSE(name.modified());
    typeText(&name, "丁");
    QTest::keyClick(&name, Qt::Key_Escape);
    EXPECT_EQ(name.text(), "乙");
}

TEST_F(EditorFixture, ReadOnlyByChoiceByFieldOrWithoutARecord)
{
    zx::DbEdit ed;
    ed.setDataSource(ds.get(), "code");
    EXPECT_FALSE(ed.isReadOnly());
    ed.setReadOnly(true);
    EXPECT_TRUE(ed.isReadOnly());
    ed.setReadOnly(false);
    ds->fieldByName("code")->setReadOnly(true);
    // The field's own read-only flag is only picked up on reload, unlike setReadOnly on the
    // editor, which shows at once.
    ed.reload();
    EXPECT_TRUE(ed.isReadOnly());

    DataSet empty;
    empty.addFieldDef("code", FieldType::String, 10);
    empty.createDataSet();
    zx::DbEdit none;
    none.setDataSource(&empty, "code");
    // An empty dataset has no current record, so the editor stays read-only until append gives it
    // one.
    EXPECT_TRUE(none.isReadOnly()) << "no record to write into";
    empty.append();
    EXPECT_FALSE(none.isReadOnly());

    ed.setColor(QColor(0xF0, 0xFF, 0xFF));
    EXPECT_EQ(ed.palette().color(QPalette::Base), QColor(0xF0, 0xFF, 0xFF));
    ed.setTag(7);
    EXPECT_EQ(ed.tag(), 7);
}

TEST_F(EditorFixture, KeyHooksSeeKeysFirstAndCanDropCharacters)
{
    zx::DbEdit ed;
    ed.setDataSource(ds.get(), "code");
    QString atEnter;
    ed.onKeyDown = [&](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return)
            atEnter = value("code");  // a lookup reads the typed text from the field
        // Returning false lets the key go on to the editor; the Return still commits after the
        // hook has read the field.
        return false;
    };
    ed.onKeyPress = [](QChar& c) {
        if (c == ' ')
            c = QChar();
        else
            c = c.toUpper();
    };
    ed.clear();
    QTest::keyClicks(&ed, "a b");
    EXPECT_EQ(ed.text(), "AB");
    QTest::keyClick(&ed, Qt::Key_Return);
    EXPECT_EQ(atEnter, "AB");
}

TEST_F(EditorFixture, ComboWithItemsTakesAPickOrFreeText)
{
    zx::DbComboBox combo;
    combo.setDataSource(ds.get(), "name");
    // The duplicate "一号楼" is kept, giving the three list entries checked below.
    combo.setItems({"一号楼", "二号楼", "一号楼"});
    combo.pressButton();
    auto* list = qobject_cast<QListWidget*>(combo.popup());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // A pick writes straight to the field, with no Return, and shows as a single assignment.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(value("name"), "二号楼");
    EXPECT_EQ(changes, QStringList{"name=二号楼"});

    combo.selectAll();
    typeText(&combo, "车库");
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(value("name"), "车库");

    zx::DbComboBox noItems;  // the list drops down empty; typing is all there is
    noItems.setDataSource(ds.get(), "code");
    noItems.pressButton();
    auto* empty = qobject_cast<QListWidget*>(noItems.popup());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);
    empty->close();
}

TEST_F(EditorFixture, EllipsisComboSignalsWithTheTypedTextWritten)
{
    zx::DbComboBox combo;
    combo.setDataSource(ds.get(), "code");
    combo.setButtonStyle(zx::DbComboBox::ButtonStyle::Ellipsis);
    QString seen;
    // The slot reads the field rather than the editor, so "D9" proves the typed text is written
    // before buttonClicked is emitted.
    QObject::connect(&combo, &zx::DbComboBox::buttonClicked, [&] { seen = value("code"); });
    combo.selectAll();
    typeText(&combo, "D9");
    combo.pressButton();
    EXPECT_EQ(seen, "D9");
    EXPECT_EQ(combo.popup(), nullptr) << "no list for an ellipsis button";

    zx::DbComboBox plain;
    plain.setButtonStyle(zx::DbComboBox::ButtonStyle::None);
    // The button is the editor's first action; with style None it is hidden.
    EXPECT_FALSE(plain.actions().first()->isVisible());
}

TEST_F(EditorFixture, DateEditorWritesYearMonthDayToTextAndDateFields)
{
    zx::DbDateEdit text;
    text.setDataSource(ds.get(), "bdate");
    zx::DbDateEdit date;
    date.setDataSource(ds.get(), "ddate");
    EXPECT_EQ(text.text(), "2024-03-01");
    EXPECT_EQ(date.text(), "2024-04-01");

    text.selectAll();
    // A short form such as "2024-3-7" is padded out to "2024-03-07" in both the field and the
    // editor.
    typeText(&text, "2024-3-7");
    QTest::keyClick(&text, Qt::Key_Return);
    EXPECT_EQ(value("bdate"), "2024-03-07");
    EXPECT_EQ(text.text(), "2024-03-07");

    date.selectAll();
    QTest::keyClick(&date, Qt::Key_Backspace);
    QTest::keyClick(&date, Qt::Key_Return);
    EXPECT_TRUE(ds->fieldByName("ddate")->isNull()) << "an empty date is allowed";

    text.selectAll();
    // Month 13 and day 40 are refused: the field keeps "2024-03-07", the text stays for
    // correction, and exactly one error is reported.
    typeText(&text, "2024-13-40");
    QTest::keyClick(&text, Qt::Key_Return);
    EXPECT_EQ(value("bdate"), "2024-03-07");
    EXPECT_TRUE(text.modified()) << "the bad text stays to be corrected";
    EXPECT_EQ(messages.texts(zx::MessageKind::Error).size(), 1);

    // Reload throws away the refused text before the calendar is opened.
    text.reload();
    text.showCalendar();
    auto* cal = qobject_cast<QCalendarWidget*>(text.popup());
    ASSERT_NE(cal, nullptr);
    emit cal->clicked(QDate(2025, 1, 31));
    EXPECT_EQ(value("bdate"), "2025-01-31");
}

// A date box holding a date, however the clerk comes into it (a click in its middle, a
// second click there, a click after a refusal, a double-click, Tab, Home): the date typed
// takes the place of the one it holds, as in the grid's date cells, instead of its digits
// going in among the old ones ("2026-12026-12-141-05").
TEST_F(EditorFixture, ADateTypedIntoADateBoxReplacesTheDateItHolds)
{
    const auto clickMiddle = [](QLineEdit* box) {
        // A third of the width lands among the held digits rather than past their end, where typed
        // digits would be inserted.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 3, box->height() / 2));
    };
    struct Way {
        const char* name;
        std::function<void(QLineEdit*)> enter;
    };
    const Way ways[] = {
        {"a click in its middle", clickMiddle},
        {"a second click",
         [&](QLineEdit* box) {
             clickMiddle(box);
             clickMiddle(box);
         }},
        {"a click after a refusal",
         [&](QLineEdit* box) {
             clickMiddle(box);
             typeText(box, "2026-02-30");
             QTest::keyClick(box, Qt::Key_Return);
             clickMiddle(box);
         }},
        {"a double-click",
         [](QLineEdit* box) {
             // As the mouse gives it: press, release, double-click, release.
             const QPoint at(box->width() / 3, box->height() / 2);
             QTest::mouseClick(box, Qt::LeftButton, {}, at);
             QTest::mouseDClick(box, Qt::LeftButton, {}, at);
             QTest::mouseRelease(box, Qt::LeftButton, {}, at);
         }},
        {"Tab", [](QLineEdit* box) { QTest::keyClick(box->window()->focusWidget(), Qt::Key_Tab); }},
        {"Home", [](QLineEdit* box) {
             box->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(box, Qt::Key_Home);
         }},
    };
    for (const Way& way : ways) {
        // Each way of entering is tried on both the bound date editor and the unbound filter box.
        for (const bool panel : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (panel ? " panel editor" : " filter box"));
            ds->first();
            QWidget window;
            auto* other = new QLineEdit(&window);
            QLineEdit* box = nullptr;
            if (panel) {
                auto* ed = new zx::DbDateEdit(&window);
                ed->setDataSource(ds.get(), "ddate");
                box = ed;
            } else {
                auto* filter = new zx::DateBox(&window);
                filter->setDate(QDate(2024, 4, 1));
                box = filter;
            }
            box->setGeometry(0, 40, 160, 24);
            window.show();
            zx::test::activate(&window);
            // Every way starts with focus elsewhere, so the entering step is what brings focus
            // into the box.
            other->setFocus(Qt::OtherFocusReason);
            way.enter(box);
            ASSERT_TRUE(box->hasFocus());
            typeText(box, "2026-12-14");
            // Exactly "2026-12-14" shows the held date was replaced as a whole; digits inserted
            // among the old ones would give a longer mixed string.
            EXPECT_EQ(box->text(), "2026-12-14");
        }
    }
}

TEST_F(EditorFixture, CheckBoxStoresOneAndZero)
{
    zx::DbCheckBox box;
    box.setDataSource(ds.get(), "flag");
    box.setText("启用");
    box.resize(80, 24);
    // Near the left edge at mid-height of the 24-pixel box, where the indicator is drawn.
    const QPoint tick(8, 12);
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, tick);
    // Record 1 held "1", so one click unticks it, writes "0" and fires one change.
    EXPECT_EQ(value("flag"), "0");
    EXPECT_EQ(changes, QStringList{"flag=0"});
    ds->next();
    EXPECT_FALSE(box.isChecked());

    box.setReadOnly(true);
    // While read-only the click changes neither the field nor the tick.
    QTest::mouseClick(&box, Qt::LeftButton, {}, tick);
    EXPECT_EQ(value("flag"), "0");
    EXPECT_FALSE(box.isChecked());
}

TEST_F(EditorFixture, EditorsOutliveTheirDataSet)
{
    zx::DbEdit ed;
    ed.setDataSource(ds.get(), "name");
    ed.selectAll();
    typeText(&ed, "甲");
    // The dataset is destroyed while typed text is still pending; the editor must drop its link,
    // clear its text and turn read-only.
    ds.reset();
    EXPECT_EQ(ed.dataSet(), nullptr);
    EXPECT_EQ(ed.text(), "");
    EXPECT_TRUE(ed.isReadOnly());
    // With no dataset left there is nothing to write, and commit reports success rather than
    // failure.
    EXPECT_TRUE(ed.commit());
}

TEST_F(EditorFixture, PanelFindsAndFocusesAnEditorByFieldName)
{
    zx::EditorPanel panel;
    auto* code = new zx::DbEdit(&panel);
    code->setDataSource(ds.get(), "code");
    auto* name = new zx::DbComboBox(&panel);
    name->setDataSource(ds.get(), "name");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // Lookup by field name ignores case, as "NAME" and "Name" both find the combo bound to "name";
    // an unknown name gives false.
    EXPECT_EQ(panel.editorFor("NAME"), name);
    EXPECT_TRUE(panel.focusEditor("Name"));
    EXPECT_EQ(panel.focusWidget(), name);
    EXPECT_FALSE(panel.focusEditor("nosuch"));
}

} // namespace
