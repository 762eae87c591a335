/*
 * Tests for the program's message boxes and its command guard. While a ScriptedMessages object
 * lives, it stands in for the real boxes: it records each box's kind, caption and text, and
 * answers questions from a queue, so the tests can check what the user would be told without
 * showing anything. Scripts nest, and the innermost one in scope takes the messages. The last two
 * tests show real QMessageBox windows instead, and close each one from a zero-delay timer that
 * fires inside the box's own modal loop.
 */
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

TEST(Messages, ScriptedServiceRecordsEveryBoxAndAnswersFromItsQueue)
{
    // Two queued answers meet three questions, so the third finds the queue empty, gets false, and
    // is counted by unanswered().
    zx::ScriptedMessages script;
    script.answer(true);
    script.answer(false);

    zx::showMessage("用户名或密码错误");
    EXPECT_TRUE(zx::askYesNo("是否确认单据", "确认提示"));
    EXPECT_FALSE(zx::askYesNo("是否删除", "确认提示"));
    EXPECT_FALSE(zx::askYesNo("无人回答", "确认提示"));
    zx::showWarning("当前期间未打开");
    zx::showError("boom");

    // Six boxes are recorded in call order: the message, three questions, the warning and the
    // error. Index 4 is the warning, whose caption is 注意 even though none was passed.
    ASSERT_EQ(script.shown().size(), 6);
    EXPECT_EQ(script.shown()[0].kind, zx::MessageKind::Plain);
    EXPECT_EQ(script.shown()[1].caption, "确认提示");
    EXPECT_EQ(script.shown()[4].caption, "注意");
    EXPECT_EQ(script.unanswered(), 1);
    EXPECT_EQ(script.texts(zx::MessageKind::Question),
              (QStringList{"是否确认单据", "是否删除", "无人回答"}));
    EXPECT_EQ(script.texts(zx::MessageKind::Error), QStringList{"boom"});
}

// A save the database refused says what failed and why under it: the reasons one a line,
// five at the most.
TEST(Messages, AnUpdateFailureSaysWhatFailedWithAtMostFiveReasons)
{
    // Seven reasons against a limit of five, so r6 and r7 are left out of the text.
    const QStringList seven{"r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    const struct {
        QStringList reasons;
        QString failed;
        QString shown;
    } cases[] = {
        {{}, {}, "更新失败"},
        {{"客户编码“K0001”已存在"}, {}, "更新失败\n客户编码“K0001”已存在"},
        {seven, {}, "更新失败\nr1\nr2\nr3\nr4\nr5"},
        {{"r1"}, "确认失败：单据已保存，仍未确认", "确认失败：单据已保存，仍未确认\nr1"},
    };
    // With no failed text the heading is 更新失败, and a given one replaces it. Each reason goes on
    // its own line below the heading, and with no reasons the heading stands alone.
    for (const auto& c : cases) {
        zx::ScriptedMessages script;
        zx::showUpdateFailure(c.reasons, nullptr, c.failed);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].kind, zx::MessageKind::Plain);
        EXPECT_EQ(script.shown()[0].text, c.shown);
    }
}

TEST(Messages, NestedScriptsRestoreTheOuterOne)
{
    zx::ScriptedMessages outer;
    {
        // The inner script takes the message while it lives; once it is destroyed, the outer one
        // receives messages again.
        zx::ScriptedMessages inner;
        zx::showMessage("inner");
        EXPECT_EQ(inner.texts(), QStringList{"inner"});
    }
    zx::showMessage("outer");
    EXPECT_EQ(outer.texts(), QStringList{"outer"});
}

TEST(CommandGuard, ShowsTheErrorAndAbandonsTheCommand)
{
    zx::ScriptedMessages script;
    int steps = 0;
    // The increment after the throw never runs, so this command adds one step and the last command
    // adds the other, which makes two.
    EXPECT_FALSE(zx::guard(nullptr, [&] {
        ++steps;
        throw zx::DbError("no such table: gform");
        ++steps;
    }));
    EXPECT_FALSE(zx::guard(nullptr, [&] { throw zx::FieldError("字段 abc 不存在"); }));
    EXPECT_FALSE(zx::guard(nullptr, [&] { throw std::runtime_error("plain"); }));
    // A thrown value that is no exception class is still caught, and it is shown as 未知错误.
    EXPECT_FALSE(zx::guard(nullptr, [&] { throw 42; }));
    EXPECT_TRUE(zx::guard(nullptr, [&] { ++steps; }));

    EXPECT_EQ(steps, 2);
    EXPECT_EQ(script.texts(zx::MessageKind::Error),
              (QStringList{"no such table: gform", "字段 abc 不存在", "plain", "未知错误"}));
}

TEST(CommandGuard, AnInnerGuardAbandonsOnlyItsOwnCommand)
{
    zx::ScriptedMessages script;
    bool after = false;
    auto slot = zx::guarded(nullptr, [&] {
        // The inner guard shows its error and returns false, so the outer command goes on to set
        // after, and only the inner message is shown.
        zx::guard(nullptr, [] { throw zx::DbError("inner"); });
        after = true;
    });
    slot();
    EXPECT_TRUE(after);
    EXPECT_EQ(script.texts(), QStringList{"inner"});
}

} // namespace

namespace {

// The rightmost column of the widget's picture that differs from its background.
int lastInkColumn(QWidget& w)
{
    // The bottom-right pixel is taken as the background. The rightmost column is left out of the
    // scan, so the result is at most width minus 2, or -1 for a picture with no ink.
    const QImage img = w.grab().toImage();
    const QRgb background = img.pixel(img.width() - 1, img.height() - 1);
    int last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width() - 1; ++x)
            if (img.pixel(x, y) != background)
                last = std::max(last, x);
    return last;
}

} // namespace

// The boxes the program shows: every character of the text shows whole, at the sizes a
// user's font may have, as it does in a label wide enough for it.
TEST(Messages, TheBoxesShowTheirWholeText)
{
    const QFont appFont = QApplication::font();
    const QStringList texts = {QStringLiteral("是否删除掉该单据,删除后不可恢复"), QStringLiteral("磁盘已满，保存失败"),
                               QStringLiteral("更新失败\n客户编码“K0001”已存在")};
    QStringList cut;
    // Fifteen sizes, from 9 to 16 points in half-point steps, each set as the application font
    // before the three boxes are shown.
    for (double points = 9; points <= 16; points += 0.5) {
        QFont f = appFont;
        f.setPointSizeF(points);
        QApplication::setFont(f);
        for (const QString& text : texts) {
            // showMessage blocks in the box's modal loop, so this zero-delay timer fires while the
            // box is the active modal widget; it measures the label and then closes the box.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_TRUE(box);
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_TRUE(label);
                QLabel wide(label->text());
                wide.setFont(label->font());
                wide.setTextInteractionFlags(label->textInteractionFlags());
                // A copy 100 pixels wider cannot clip where the box's label might. If its last
                // inked column differs, the label in the box has lost characters.
                wide.resize(label->width() + 100, label->height());
                if (lastInkColumn(*label) != lastInkColumn(wide))
                    cut << QStringLiteral("%1 pt: %2").arg(points).arg(text);
                box->done(0);
            });
            zx::showMessage(text);
        }
    }
    QApplication::setFont(appFont);
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join('\n'));
}

// When a box goes, the window that had the keyboard has it again, whether or not the box
// named it as its parent (a window manager need not hand it back).
TEST(Messages, TheKeyboardGoesBackToTheWindowThatHadIt)
{
    for (const bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "parented" : "without a parent");
        QWidget other;
        other.show();
        QWidget asking;
        asking.show();
        // With two windows shown, the check below can tell the asking window getting the keyboard
        // back apart from the other window getting it.
        QApplication::setActiveWindow(&asking);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &asking);
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            box->done(0);
        });
        zx::showMessage(QStringLiteral("客户编码是必录数据，没有录入"), parented ? &asking : nullptr);
        // qWaitFor keeps processing events until its timeout, because the activation may arrive
        // after the box has already closed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &asking; }));
    }
}
