#pragma once
// The signed-in main window that templates and shell services expect: user "u1" (张三) on
// conn. Free it with `delete mainform.data()`.
#include "platform/db/Connection.h"
#include "shell/main.h"

namespace zx::test {

inline void signIn(Connection& conn, int fullRights = 1)
{
    mainform = new Tmainform;
    mainform->UserCode = QStringLiteral("u1");
    mainform->UserName = QStringLiteral("张三");
    mainform->FullRights = fullRights;
    mainform->CN_main = &conn;
    mainform->init();
}

} // namespace zx::test
