// The program entry: sign-in, then the shell until the main window closes.
#include "app/FormTypes.h"
#include "shell/StartUp.h"
#include "shell/login.h"
#include "shell/myRap.h"

#include "platform/report/Renderer.h"
#include "platform/widgets/LockWaitBox.h"
#include "platform/widgets/LongWorkBox.h"
#include "platform/widgets/SecondClick.h"

#include <QApplication>

int main(int argc, char** argv)
{
    zx::useChineseLocale();
    QApplication app(argc, argv);
    zx::loadQtTranslations(app);
    // A save that waits for another program's lock says so after a second, and may be given up.
    zx::installLockWaitBox();
    // So does any statement running more than a second, with 取消 where it can stop.
    zx::installLongWorkBox();
    // A double-click's second click acts on no button but the one its first click pressed.
    zx::guardSecondClicks();
    // Form types and report functions are known before any window opens or report runs.
    zx::registerProgramForms();
    registerReportFunctions();
    // A machine without printers (a headless trial) can print every job into a folder.
    if (qEnvironmentVariableIsSet("ZORIX_PRINT_PDF_DIR"))
        zx::report::setPrintSink(std::make_unique<zx::report::PdfPrintSink>(qEnvironmentVariable("ZORIX_PRINT_PDF_DIR")));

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
