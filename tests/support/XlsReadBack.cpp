/*
 * Runs tests/platform/xls/readback.py on the given file under a python3 that can import xlrd, and
 * splits the JSON it prints into the log and the sheets. The interpreter is probed once per
 * process and kept in a function-local static. A missing xlrd, a timeout or a nonzero exit is
 * reported with ADD_FAILURE and returns an empty result.
 */
#include "support/XlsReadBack.h"

#include "support/TestDb.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace zx::test {

namespace {

// The Python that has xlrd: the system one first, since a PATH python may lack it.
QString pythonWithXlrd()
{
    // The lambda runs only on the first call; an empty result is kept as well, so every later call
    // fails at once.
    static const QString found = [] {
        for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(py, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return py;
        }
        return QString();
    }();
    return found;
}

} // namespace

XlsReadBack readXls(const QString& path)
{
    const QString py = pythonWithXlrd();
    if (py.isEmpty()) {
        ADD_FAILURE() << "python3 with xlrd is missing: install python3-xlrd (scripts/setup.sh)";
        return {};
    }
    QProcess p;
    p.start(py, {sourcePath(QStringLiteral("tests/platform/xls/readback.py")), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd could not read " << path.toStdString() << ":\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that does not parse as a JSON object gives an empty object, hence an empty log and no
    // sheets.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return {o.value(QStringLiteral("log")).toString(), o.value(QStringLiteral("sheets")).toArray()};
}

} // namespace zx::test
