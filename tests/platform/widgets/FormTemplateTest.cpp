/*
 * Tests a FormTemplate subclass: it is a parentless window with delete-on-close set, a window
 * closed inside Init is never shown and gets no task button, the return button's visibility
 * follows setReturnVisible, and the task buttons on the shared task strip follow the active window
 * and go away with their window. Sample's constructor registers its return button, and its Init
 * either closes at once or adds a task button and shows the window. Deletion after close is
 * deferred, so flushDeletes must run before a QPointer is checked for null.
 */
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/TaskButton.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class Sample : public zx::FormTemplate {
public:
    Sample()
    {
        returnButton = new QPushButton(QStringLiteral("返回"), this);
        setReturnButton(returnButton);
    }
    bool closeInInit = false;
    QPushButton* returnButton;
    void Init() override
    {
        // Lets a test close the window before any task button is added or the window is shown.
        if (closeInInit) {
            close();
            return;
        }
        addTaskButton(QStringLiteral("费用项目"), QStringLiteral("费用项目设置"));
        show();
    }
};

void flushDeletes()
{
    // Delivers the deferred-delete events posted when a delete-on-close window closes, then
    // handles any events still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(FormTemplate, IsATopLevelWindowThatFreesItselfWhenClosed)
{
    QPointer<Sample> w = new Sample;
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    w->Init();
    EXPECT_TRUE(w->isVisible());
    w->close();
    EXPECT_TRUE(w->isClosed());
    flushDeletes();
    EXPECT_TRUE(w.isNull());
}

TEST(FormTemplate, AWindowClosedInInitIsNeverShownAndIsFreed)
{
    QToolBar strip;
    // The strip is set for the whole process, so each test that sets it resets it to nullptr at
    // its end.
    zx::setTaskStrip(&strip);
    QPointer<Sample> w = new Sample;
    w->closeInInit = true;
    w->Init();
    EXPECT_TRUE(w->isClosed());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->taskButton(), nullptr);
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(strip.findChildren<zx::TaskButton*>().isEmpty());
    zx::setTaskStrip(nullptr);
}

TEST(FormTemplate, ReturnButtonFollowsTheOpenersChoice)
{
    Sample w;
    // This Sample lives on the stack, so delete-on-close is turned off in case it is closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(w.returnButton->isHidden());
    w.setReturnVisible(true);
    EXPECT_FALSE(w.returnButton->isHidden());
    w.setReturnVisible(false);
    EXPECT_TRUE(w.returnButton->isHidden());
}

TEST(FormTemplate, TaskButtonIsPressedWhileItsWindowIsActiveAndRaisesIt)
{
    QToolBar strip;
    strip.show();
    zx::setTaskStrip(&strip);
    QPointer<Sample> a = new Sample;
    QPointer<Sample> b = new Sample;
    a->Init();
    b->Init();
    ASSERT_TRUE(a->taskButton() && b->taskButton());
    EXPECT_EQ(a->taskButton()->parentWidget(), &strip);
    EXPECT_EQ(a->taskButton()->text(), "费用项目");
    EXPECT_EQ(a->taskButton()->toolTip(), "费用项目设置");

    a->taskButton()->click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(a));
    EXPECT_TRUE(a->taskButton()->isChecked());
    EXPECT_FALSE(b->taskButton()->isChecked());

    b->taskButton()->click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(b));
    EXPECT_TRUE(b->taskButton()->isChecked());
    EXPECT_FALSE(a->taskButton()->isChecked());

    // The button goes with its window.
    QPointer<zx::TaskButton> button = b->taskButton();
    b->close();
    flushDeletes();
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(strip.findChildren<zx::TaskButton*>().size(), 1);
    // Window a was never closed, so it is deleted directly.
    delete a.data();
    zx::setTaskStrip(nullptr);
}

} // namespace
