/*
 * Spells an amount in capital Chinese numerals with currency units and offers it to reports as the
 * function UPPER. capitalAmount rounds the amount to whole fen and writes each digit followed by
 * its place unit. It then collapses zero runs with a fixed order of replacements. The report
 * function passes its first argument through it, and registerReportFunctions must run before a
 * report calls UPPER.
 */
#include "shell/myRap.h"

#include <QLocale>

#include <cmath>

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Indexed by place from the right: 0 is fen, 1 jiao, 2 yuan, and so on up to 14; higher places get
// no unit.
const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

// The amount in whole fen as decimal digits without leading zeros. Rounding is
// judged on the shortest decimal text of the double, i.e. on the amount as it was
// written (1.005 is 101 fen), and halves go away from zero.
QString fenDigits(double absAmount)
{
    const QString text = QString::number(absAmount, 'f', QLocale::FloatingPointShortest);
    const QString whole = text.section(u'.', 0, 0);
    const QString frac = text.contains(u'.') ? text.section(u'.', 1) : QString();
    // 12.3 gives whole 12 and fraction 3, padded to 30, so 1230 fen.
    QString digits = whole + frac.left(2).leftJustified(2, u'0');
    // A third decimal of 5 or more carries: 9.995 gives 999, then 1000.
    if (frac.size() > 2 && frac[2] >= u'5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    // 0.05 gives 005, stripped to 5; zero stays 0.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

} // namespace

QString capitalAmount(double amount)
{
    // NaN and infinities give an empty string.
    if (!std::isfinite(amount))
        return QString();
    QString s;
    double x = amount;
    if (x < 0) {
        s = QStringLiteral("负");
        x = -x;
    }
    const QString t = fenDigits(x);
    if (t == QLatin1String("0"))
        s.clear(); // an amount that rounds to nothing has no sign: "零元整", not "负整"
    const int n = int(t.size());
    for (int i = 0; i < n; ++i) {
        // 1230 fen reads 壹拾贰元叁角零分, which the replacements turn into 壹拾贰元叁角整.
        s += kDigits[t[i].unicode() - u'0'];
        const int place = n - 1 - i;
        if (place < kUnits.size())
            s += kUnits[place];
    }
    // The order matters: 10000 fen goes 壹佰零拾零元零角零分, 壹佰零零元零零分, 壹佰零零元零整, 壹佰零元零整, 壹佰元零整, and at last
    // 壹佰元整.
    s.replace(QStringLiteral("零仟"), QStringLiteral("零"));
    s.replace(QStringLiteral("零佰"), QStringLiteral("零"));
    s.replace(QStringLiteral("零拾"), QStringLiteral("零"));
    s.replace(QStringLiteral("零角"), QStringLiteral("零"));
    s.replace(QStringLiteral("零分"), QStringLiteral("整"));
    s.replace(QStringLiteral("零零"), QStringLiteral("零"));
    s.replace(QStringLiteral("零零"), QStringLiteral("零"));
    s.replace(QStringLiteral("零亿"), QStringLiteral("亿"));
    s.replace(QStringLiteral("零万"), QStringLiteral("万"));
    s.replace(QStringLiteral("零元"), QStringLiteral("元"));
    // Only a zero amount is left as 整 at this point.
    if (s == QStringLiteral("整"))
        return QStringLiteral("零元整");
    s.replace(QStringLiteral("亿万"), QStringLiteral("亿零"));
    s.replace(QStringLiteral("零整"), QStringLiteral("整"));
    s.replace(QStringLiteral("零零"), QStringLiteral("零"));
    return s;
}

QString TmyTrimFunction::declaration() const
{
    return QStringLiteral("function UPPer( S: single): string;");
}

QVariant TmyTrimFunction::evaluate(const QVariantList& args) const
{
    // A missing argument reads as 0 and gives 零元整.
    return capitalAmount(args.value(0).toDouble());
}

void registerReportFunctions()
{
    zx::report::FunctionRegistry::instance().add(QStringLiteral("UPPER"), std::make_shared<TmyTrimFunction>());
}
