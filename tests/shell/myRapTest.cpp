/*
 * Checks the capital-numeral amount writer three ways: capitalAmount directly against worked
 * amounts, the same conversion as the report function found under "upper" in any letter case, and
 * end to end through a report template saved to XML, reloaded and printed to PDF. The cases also
 * fix the rounding of half fen away from zero and the missing sign on amounts that round to
 * nothing.
 */
#include "shell/myRap.h"

#include "platform/report/FunctionRegistry.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "support/PdfReadBack.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace zx::report;

TEST(CapitalAmount, WritesAmountsInCapitalNumerals)
{
    // In the expected texts 整 closes an amount only when its fen is zero, and 零 stands for skipped
    // digits, as in 1005.07 giving 壹仟零伍元零柒分.
    struct Case {
        double amount;
        const char* expected;
    } cases[] = {
        {1234.5, "壹仟贰佰叁拾肆元伍角整"},
        {1000, "壹仟元整"},
        {0, "零元整"},
        {0.5, "伍角整"},
        {0.05, "伍分"},
        {-12.34, "负壹拾贰元叁角肆分"},
        {1005.07, "壹仟零伍元零柒分"},
        {100010, "壹拾万零壹拾元整"},
        {20000, "贰万元整"},
        {100000000, "壹亿零元整"},
        {123456.78, "壹拾贰万叁仟肆佰伍拾陆元柒角捌分"},
        // Read in double precision: single precision lost the fen from 131072 yuan up.
        {131072.01, "壹拾叁万壹仟零柒拾贰元零壹分"},
        {131072.13, "壹拾叁万壹仟零柒拾贰元壹角叁分"},
        {262144.05, "贰拾陆万贰仟壹佰肆拾肆元零伍分"},
        {999999.99, "玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {12345678.91, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角壹分"},
        // Halves of a fen go away from zero, as the amount is written (not to even, not by binary error).
        {0.005, "壹分"},
        {0.015, "贰分"},
        {0.025, "叁分"},
        {1.005, "壹元零壹分"},
        {2.675, "贰元陆角捌分"},
        {-0.125, "负壹角叁分"},
        {0.994999, "玖角玖分"},
        {9.995, "壹拾元整"},
        // An amount that rounds to nothing has no sign.
        {-0.001, "零元整"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capitalAmount(c.amount), QString::fromUtf8(c.expected)) << c.amount;
    // A NaN amount gives an empty string rather than any digits.
    EXPECT_EQ(capitalAmount(std::numeric_limits<double>::quiet_NaN()), QString());
}

TEST(CapitalAmount, RegisteredAsUpperInAnyCase)
{
    registerReportFunctions();
    const ReportFunction* f = FunctionRegistry::instance().find(QStringLiteral("upper"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, FunctionRegistry::instance().find(QStringLiteral("UPPer")));
    EXPECT_NE(dynamic_cast<const TmyTrimFunction*>(f), nullptr);
    // The declaration is fixed text with the mixed-case name and a single parameter, yet evaluate
    // is fed both a double and a numeric string, and both are converted.
    EXPECT_EQ(f->declaration(), QStringLiteral("function UPPer( S: single): string;"));
    EXPECT_EQ(f->evaluate({QVariant(131072.01)}).toString(), QStringLiteral("壹拾叁万壹仟零柒拾贰元零壹分"));
    EXPECT_EQ(f->evaluate({QVariant(QStringLiteral("20000"))}).toString(), QStringLiteral("贰万元整"));
}

TEST(CapitalAmount, PrintedThroughAReportTemplate)
{
    registerReportFunctions();
    PipelineSet pipes;
    pipes.add(std::make_shared<MemoryPipeline>(
        QStringLiteral("hdtable"), QStringList{QStringLiteral("doccode"), QStringLiteral("amount")},
        QList<QVariantList>{{QStringLiteral("SF001"), 1005.07}}));
    Report r;
    Band& title = r.ensureBand(BandType::Title, 20);
    title.addItem(std::make_unique<FieldItem>(QStringLiteral("hdtable"), QStringLiteral("doccode")));
    auto* upper = title.addItem(std::make_unique<ExpressionItem>(QStringLiteral("'大写: ' + upper(hdtable.amount)")));
    upper->geometry = QRectF(0, 8, 150, 8);
    // Printing uses the copy read back from XML, so the expression item and its geometry must
    // survive the round trip.
    const Report loaded = Report::fromXml(r.toXml());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upper.pdf"));
    printToPdf(loaded, pipes, path);
    const QString text = zx::test::pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("SF001"))) << text.toStdString();
    // The amount 1005.07 from the memory pipeline reaches the printed text through upper().
    EXPECT_TRUE(text.contains(QStringLiteral("大写: 壹仟零伍元零柒分"))) << text.toStdString();
}
