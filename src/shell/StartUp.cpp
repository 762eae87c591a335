#include "shell/StartUp.h"

#include "platform/widgets/CommandGuard.h"
#include "shell/changeps.h"
#include "shell/debug.h"
#include "shell/login.h"
#include "shell/main.h"
#include "shell/menu.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTranslator>

namespace zx {

void loadQtTranslations(QApplication& app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qtbase = new QTranslator(&app);
    if (qtbase->load(QStringLiteral("qtbase_zh_CN"), dir))
        QApplication::installTranslator(qtbase);
    else
        delete qtbase;
}

void startShell(TloginForm* signedIn)
{
    mainform = new Tmainform;
    MENUFORM = new TMENUFORM;
    debugform = new Tdebugform;
    changePass = new TchangePass;
    // Closing the main window ends the program, whatever else is open.
    QObject::connect(mainform, &QObject::destroyed, qApp, &QCoreApplication::quit);

    mainform->UserCode = signedIn->ED_usercode->text();
    mainform->FullRights = signedIn->FullRights;
    mainform->UserName = signedIn->UserName;
    // The main connection opens the file the sign-in checked against, while the
    // sign-in's own connection is still up; then the sign-in window goes.
    const bool connected = guard(mainform, [&] { mainform->connectMain(signedIn->ConnectionString); });
    delete signedIn;

    mainform->show();
    if (connected)
        guard(mainform, [] { mainform->init(); });
}

void closeShell()
{
    delete changePass.data();
    delete debugform.data();
    delete MENUFORM.data();
    delete mainform.data();
}

} // namespace zx
