/*
 * Reads a PDF back by running poppler's pdftotext and pdfinfo as child processes and taking what
 * they print on standard output.
 */
#include "support/PdfReadBack.h"

#include <QProcess>
#include <QStringList>

namespace zx::test {

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 30 seconds, then returns whatever standard output holds; standard error is not
    // read.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString& path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QString pdfInfo(const QString& path, const QString& key)
{
    const QString prefix = key + QLatin1Char(':');
    // pdfinfo prints lines such as "Pages:          3"; the key "Pages" matches the prefix
    // "Pages:", and the rest, trimmed, gives "3".
    for (const QString& line : run(QStringLiteral("pdfinfo"), {path}).split(u'\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

} // namespace zx::test
