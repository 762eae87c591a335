#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Messages, ScriptedServiceRecordsEveryBoxAndAnswersFromItsQueue)
{
    zx::ScriptedMessages script;
    script.answer(true);
    script.answer(false);

    zx::showMessage("用户名或密码错误");
    EXPECT_TRUE(zx::askYesNo("是否确认单据", "确认提示"));
    EXPECT_FALSE(zx::askYesNo("是否删除", "确认提示"));
    EXPECT_FALSE(zx::askYesNo("无人回答", "确认提示"));
    zx::showWarning("当前期间未打开");
    zx::showError("boom");

    ASSERT_EQ(script.shown().size(), 6);
    EXPECT_EQ(script.shown()[0].kind, zx::MessageKind::Plain);
    EXPECT_EQ(script.shown()[1].caption, "确认提示");
    EXPECT_EQ(script.shown()[4].caption, "注意");
    EXPECT_EQ(script.unanswered(), 1);
    EXPECT_EQ(script.texts(zx::MessageKind::Question),
              (QStringList{"是否确认单据", "是否删除", "无人回答"}));
    EXPECT_EQ(script.texts(zx::MessageKind::Error), QStringList{"boom"});
}

TEST(Messages, NestedScriptsRestoreTheOuterOne)
{
    zx::ScriptedMessages outer;
    {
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
    EXPECT_FALSE(zx::guard(nullptr, [&] {
        ++steps;
        throw zx::DbError("no such table: gform");
        ++steps;
    }));
    EXPECT_FALSE(zx::guard(nullptr, [&] { throw zx::FieldError("字段 abc 不存在"); }));
    EXPECT_FALSE(zx::guard(nullptr, [&] { throw std::runtime_error("plain"); }));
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
        zx::guard(nullptr, [] { throw zx::DbError("inner"); });
        after = true;
    });
    slot();
    EXPECT_TRUE(after);
    EXPECT_EQ(script.texts(), QStringList{"inner"});
}

} // namespace
