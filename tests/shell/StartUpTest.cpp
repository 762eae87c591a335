// The program's locale: Chinese (China) from before the application object on, so that
// Qt's own dialogs show Chinese buttons, dates and numbers and Chinese text is drawn from
// the simplified-Chinese fonts.
#include "shell/StartUp.h"

#include "support/TestDb.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFont>
#include <QLocale>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Set only in the started child: its presence makes the test print the locale report and return
// instead of checking anything.
constexpr const char* kChild = "ZX_LOCALE_CHILD";

// What the started program sees, one "name|value" per line.
QStringList localeReport()
{
    // Qt's translations are loaded before the message box and button box below are built, whose
    // button texts the report reads.
    zx::loadQtTranslations(*qApp);
    QTextLayout layout(QStringLiteral("不可恢复"), QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // The family of the raw font in the last glyph run is the font the text was actually drawn
    // with after fallback, not the family that was asked for.
    QString han;
    for (const QGlyphRun& run : layout.glyphRuns())
        han = run.rawFont().familyName();
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return {QStringLiteral("system|") + QLocale::system().name(),
            QStringLiteral("default|") + QLocale().name(),
            QStringLiteral("date|") + QLocale::system().toString(QDate(2026, 12, 14), QLocale::ShortFormat),
            QStringLiteral("yes|") + box.button(QMessageBox::Yes)->text(),
            QStringLiteral("cancel|") + buttons.button(QDialogButtonBox::Cancel)->text(),
            QStringLiteral("han|") + han};
}

} // namespace

TEST(StartUp, TheProgramSpeaksChineseInQtsOwnDialogs)
{
    if (qEnvironmentVariableIsSet(kChild)) {
        std::printf("%s\n", qPrintable(localeReport().join('\n')));
        std::fflush(stdout);
        return;
    }
    // A program started as the program starts: the locale set before its application object.
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    // The locale variables as useChineseLocale sets them are taken into env for the child, then
    // LC_ALL and LANGUAGE are put back in this process to what they were before.
    zx::useChineseLocale();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LANGUAGE"}) {
        if (before.contains(QString::fromLatin1(name)))
            qputenv(name, before.value(QString::fromLatin1(name)).toLocal8Bit());
        else
            qunsetenv(name);
    }
    QByteArray output;
    // On failure the child's captured output is shown.
    ASSERT_TRUE(zx::test::runTestApart(kChild, QStringLiteral("1"), &output, env)) << output.toStdString();
    QHash<QString, QString> seen;
    // Each line is split at its first '|': the name comes before it and everything after it is the
    // value; lines without '|' are skipped.
    for (const QString& line : QString::fromUtf8(output).split('\n'))
        if (line.contains('|'))
            seen.insert(line.section('|', 0, 0), line.section('|', 1));
    EXPECT_EQ(seen.value("system"), "zh_CN");
    EXPECT_EQ(seen.value("default"), "zh_CN");
    EXPECT_EQ(seen.value("date"), "2026/12/14");
    EXPECT_EQ(seen.value("yes"), "是(&Y)");
    EXPECT_EQ(seen.value("cancel"), "取消");
    const QString han = seen.value("han");
    EXPECT_FALSE(han.isEmpty());
    // A family ending in one of these suffixes would draw the Han characters in another region's
    // forms.
    for (const char* other : {" JP", " KR", " TC", " HK"})
        EXPECT_FALSE(han.endsWith(QLatin1String(other))) << "Chinese drawn with " << qPrintable(han);
}
