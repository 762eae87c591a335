#include "shell/StartUp.h"

#include "platform/widgets/CommandGuard.h"
#include "shell/changeps.h"
#include "shell/debug.h"
#include "shell/login.h"
#include "shell/main.h"
#include "shell/menu.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <langinfo.h>

namespace zx {

void useChineseLocale()
{
    // Every category, whatever the session sets; LANGUAGE decides Qt's languages.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
}

void loadQtTranslations(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Where the C library lacks the Chinese locale it stays in plain ASCII; Qt and the
    // libraries under it expect UTF-8.
    const char* codeset = nl_langinfo(CODESET);
    if (qstricmp(codeset, "UTF-8") != 0 && qstricmp(codeset, "utf8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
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
    // The keyboard starts in the menu-id box, whatever window init showed after the main
    // one: a menu id and Enter open a window without the mouse.
    if (mainform) {
        mainform->activateWindow();
        mainform->main_runmenu->setFocus(Qt::OtherFocusReason);
    }
}

void closeShell()
{
    delete changePass.data();
    delete debugform.data();
    delete MENUFORM.data();
    delete mainform.data();
}

} // namespace zx
