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
    const QString connectionString = signedIn->ConnectionString;
    delete signedIn;

    mainform->show();
    guard(mainform, [&] {
        mainform->connectMain(connectionString);
        mainform->init();
    });
}

void closeShell()
{
    delete changePass.data();
    delete debugform.data();
    delete MENUFORM.data();
    delete mainform.data();
}

} // namespace zx
