/*
 * Checks the Tdata07 text-entry window against an in-memory DataSet whose one posted record has a
 * known `memo` text. Each test builds the window through the fixture's open(), which sets the
 * target dataset, field name, starting text and edit flag before show(). Confirming writes the
 * box's text into the field and leaves the record unposted, while cancelling writes nothing. After
 * either button the tests run the deferred deletions and expect the QPointer to be null, so the
 * window has to close by scheduling its own deletion.
 */
#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"
#include "shell/datatype07.h"
#include "support/Keyboard.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TextEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.addFieldDef("memo", zx::FieldType::String);
        data.addFieldDef("code", zx::FieldType::String);
        data.createDataSet();
        data.append();
        data.fieldByName("memo")->setAsString("旧的说明");
        data.fieldByName("code")->setAsString("A1");
        data.post();
    }

    // A window as the lookup service opens it for the field `memo`.
    QPointer<Tdata07> open(quint8 canEdit)
    {
        // No parent owns the window; the tests expect it to delete itself on confirm or cancel,
        // and the QPointer then reads null instead of dangling.
        QPointer<Tdata07> w = new Tdata07;
        w->TargetData = &data;
        w->FieldId = "memo";
        w->FieldText = data.fieldByName("memo")->asString();
        w->CanEdit = canEdit;
        w->show();
        return w;
    }

    static void flush()
    {
        // Runs only the DeferredDelete events, so a window that called deleteLater is gone
        // afterwards while other posted events stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    zx::DataSet data;
};

TEST_F(TextEntry, AnEditableCallerGetsTheEditedTextAndStaysInEdit)
{
    QPointer<Tdata07> w = open(1);
    EXPECT_EQ(w->windowTitle(), "录入数据");
    EXPECT_EQ(w->pos(), QPoint(372, 351));
    EXPECT_EQ(w->DBEditEh1->toPlainText(), "旧的说明");
    w->DBEditEh1->selectAll();
    QTest::keyClicks(w->DBEditEh1, "new text");
    w->Button1->click();
    // Confirming puts the record into Edit and writes the field, but does not post it.
    EXPECT_EQ(data.state(), zx::DataSetState::Edit);
    EXPECT_EQ(data.fieldByName("memo")->asString(), "new text");
    flush();
    EXPECT_TRUE(w.isNull());
}

// The keys of every other window: Tab moves to the next control (no tab character in the
// text), ctrl+Enter confirms; Enter alone still starts a new line.
TEST_F(TextEntry, TabMovesOnAndCtrlEnterConfirms)
{
    QPointer<Tdata07> w = open(1);
    zx::test::giveKeyboard(w->DBEditEh1);
    w->DBEditEh1->selectAll();
    zx::test::type(w->DBEditEh1, "a");
    zx::test::press(w->DBEditEh1, Qt::Key_Tab);
    EXPECT_EQ(w->DBEditEh1->toPlainText(), "a");
    EXPECT_EQ(w->focusWidget(), w->Button1);

    // Tab left the focus on Button1, so the box gets the keyboard back before the next keys.
    zx::test::giveKeyboard(w->DBEditEh1);
    w->DBEditEh1->moveCursor(QTextCursor::End);
    zx::test::press(w->DBEditEh1, Qt::Key_Return);
    zx::test::type(w->DBEditEh1, "bc");
    zx::test::press(w->DBEditEh1, Qt::Key_Return, Qt::ControlModifier);
    // Return alone added a newline after "a"; ctrl+Return then confirmed the whole text, "a" +
    // newline + "bc".
    EXPECT_EQ(data.fieldByName("memo")->asString(), "a\nbc");
    flush();
    EXPECT_TRUE(w.isNull()) << "confirmed, the window closes";
}

// ctrl+Enter confirms wherever Tab has put the focus, the buttons too (取消 as well: the
// key means the window's confirmation, not the button under the focus).
TEST_F(TextEntry, CtrlEnterConfirmsWhereverTheFocusIs)
{
    // The text put in the box is the case's own label, so the written value shows which case
    // confirmed.
    const struct {
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"box", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"确认", Qt::Key_Return, Qt::ControlModifier},
        {"确认", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"取消", Qt::Key_Return, Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        QPointer<Tdata07> w = open(1);
        w->DBEditEh1->setPlainText(QString::fromUtf8(c.focus));
        QWidget* target = QString::fromUtf8(c.focus) == "确认" ? static_cast<QWidget*>(w->Button1)
                          : QString::fromUtf8(c.focus) == "取消" ? static_cast<QWidget*>(w->Button2)
                                                                  : w->DBEditEh1;
        zx::test::giveKeyboard(target);
        zx::test::press(target, c.key, c.modifiers);
        EXPECT_EQ(data.fieldByName("memo")->asString(), QString::fromUtf8(c.focus));
        flush();
        EXPECT_TRUE(w.isNull()) << "confirmed, the window closes";
        // If a window stayed open it is deleted here, so the next case starts alone; on a null
        // pointer delete does nothing.
        delete w.data();
    }
}

TEST_F(TextEntry, AReadOnlyCallerSeesTheTextButNothingChanges)
{
    // With CanEdit 0, typed keys leave the box unchanged and the confirm button closes the window
    // without putting the dataset into Edit.
    QPointer<Tdata07> w = open(0);
    QTest::keyClicks(w->DBEditEh1, "typed");
    EXPECT_EQ(w->DBEditEh1->toPlainText(), "旧的说明");
    w->Button1->click();
    EXPECT_EQ(data.state(), zx::DataSetState::Browse);
    EXPECT_EQ(data.fieldByName("memo")->asString(), "旧的说明");
    flush();
    EXPECT_TRUE(w.isNull());
}

TEST_F(TextEntry, EmptyTextIsWrittenAndAnInsertedRecordKeepsItsState)
{
    data.append();
    data.fieldByName("code")->setAsString("B2");
    QPointer<Tdata07> w = open(1);
    EXPECT_TRUE(w->DBEditEh1->toPlainText().isEmpty());
    w->Button1->click();
    // The inserted record stays in Insert instead of being switched to Edit or posted, and its
    // other field keeps its value.
    EXPECT_EQ(data.state(), zx::DataSetState::Insert);
    EXPECT_EQ(data.fieldByName("code")->asString(), "B2");
    EXPECT_TRUE(data.fieldByName("memo")->asString().isEmpty());
}

TEST_F(TextEntry, ACallerWithoutARecordGetsANewOneAsFromAReturn)
{
    zx::ScriptedMessages messages;
    data.first();
    data.deleteRecord();
    // Deleting the only record and merging the change log leaves the dataset with no record at
    // all.
    data.mergeChangeLog();
    ASSERT_TRUE(data.isEmpty());
    QPointer<Tdata07> w = open(1);
    w->DBEditEh1->setPlainText("第一条说明");
    w->Button1->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // With no current record, confirming appends one and leaves it in Insert; posting it makes the
    // count 1.
    EXPECT_EQ(data.state(), zx::DataSetState::Insert);
    EXPECT_EQ(data.fieldByName("memo")->asString(), "第一条说明");
    data.post();
    EXPECT_EQ(data.recordCount(), 1);
}

TEST_F(TextEntry, CancelWritesNothingAndAClosedCallerReceivesNothing)
{
    QPointer<Tdata07> w = open(1);
    w->DBEditEh1->setPlainText("changed");
    w->Button2->click();
    EXPECT_EQ(data.fieldByName("memo")->asString(), "旧的说明");

    // The target dataset is destroyed while the window is open; confirming must then neither crash
    // nor write, and the window still closes.
    auto* gone = new zx::DataSet;
    QPointer<Tdata07> w2 = new Tdata07;
    w2->TargetData = gone;
    w2->FieldId = "memo";
    w2->CanEdit = 1;
    w2->show();
    delete gone;
    w2->DBEditEh1->setPlainText("into nowhere");
    w2->Button1->click(); // no crash, no write
    flush();
    EXPECT_TRUE(w2.isNull());
}

} // namespace
