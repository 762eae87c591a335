#pragma once
// Signing in for a test. signIn: the signed-in main window that templates and shell
// services expect, by default user "u1" (张三) on conn; free it with
// `delete mainform.data()`. signInThroughWindow: as a clerk signs in, through the sign-in
// window, the menu and the main window; end it with closeShell().
#include "platform/db/Connection.h"
#include "shell/StartUp.h"
#include "shell/login.h"
#include "shell/main.h"

#include <QLineEdit>
#include <QPushButton>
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

// Types `password` into the sign-in window over the database file at `databasePath` and
// presses "确认"; the built-in user is turned off, so the window checks `_sysuser`. On
// success the shell starts. True when the main window stands.
inline bool signInThroughWindow(const QString& databasePath, const QString& password)
{
    qputenv("ZORIX_BUILTIN_USER", "");
    auto* login = new TloginForm;
    login->DatabasePath = databasePath;
    const bool signedIn = runSignIn(*login, [&password](TloginForm& f) {
        f.ED_password->setText(password);
        f.BT_enter->click();
        return f.result();
    });
    if (!signedIn) {
        delete login;
        return false;
    }
    startShell(login);
    return !mainform.isNull();
}

} // namespace zx::test
