#pragma once
// The signed-in main window that the windows a benchmark opens expect, on the offscreen
// platform unless the caller chose another.
#include "platform/db/Connection.h"
#include "shell/main.h"

#include <QByteArray>
#include <QtGlobal>

namespace zx::perf {

// Before the QApplication is made.
inline void offscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A user "bench" with full rights on conn; free it with `delete mainform.data()`.
inline void signInForBench(Connection* conn)
{
    mainform = new Tmainform;
    mainform->UserCode = QStringLiteral("bench");
    mainform->UserName = QStringLiteral("bench");
    mainform->FullRights = 1;
    mainform->CN_main = conn;
    mainform->init();
}

} // namespace zx::perf
