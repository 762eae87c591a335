#pragma once
// The signed-in main window that templates and shell services expect: by default user
// "u1" (张三) on conn. Free it with `delete mainform.data()`.
#include "platform/db/Connection.h"
#include "shell/main.h"

#include <QString>

namespace zx::test {

struct User {
    QString code = QStringLiteral("u1");
    QString name = QStringLiteral("张三");
};

inline void signIn(Connection& conn, int fullRights = 1, const User& user = {})
{
    mainform = new Tmainform;
    mainform->UserCode = user.code;
    mainform->UserName = user.name;
    mainform->FullRights = fullRights;
    mainform->CN_main = &conn;
    mainform->init();
}

} // namespace zx::test
