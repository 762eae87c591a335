// The program entry: sign-in, then the shell until the main window closes.
#include "shell/StartUp.h"
#include "shell/login.h"
#include "shell/myRap.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zx::loadQtTranslations(app);
    // Report functions are known before any report runs.
    registerReportFunctions();

    // The sign-in connects to the database below the program's folder at every attempt:
    // a missing file is shown then, and the window comes back.
    auto* login = new TloginForm;
    if (!zx::runSignIn(*login)) {
        delete login;
        return 0;
    }
    zx::startShell(login);
    const int rc = app.exec();
    zx::closeShell();
    return rc;
}
