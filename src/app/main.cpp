// The program entry: sign-in, then the shell until the main window closes.
#include "platform/db/Connection.h"
#include "platform/widgets/Messages.h"
#include "shell/StartUp.h"
#include "shell/login.h"
#include "shell/myRap.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zx::loadQtTranslations(app);
    // Report functions are known before any report runs.
    registerReportFunctions();

    // The database lies below the program's folder; without it there is nothing to do.
    const QString path = zx::Connection::defaultPath();
    if (!QFileInfo(path).isFile()) {
        zx::showError(QStringLiteral("数据库文件不存在: %1").arg(path));
        return 1;
    }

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
