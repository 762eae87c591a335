/*
 * Builds the pieces of SQL text that come from values and metadata names. quoted doubles quotes,
 * and literal picks a literal form from the variant's type. isNumber and number accept only ASCII
 * decimal numbers through a hand-written scanner. identifier and quotedName accept only names
 * matching [A-Za-z0-9_]+. number and quotedName pass their input through isNumber and identifier,
 * so rejected text throws DbError instead of reaching the output.
 */
#include "platform/db/SqlText.h"

#include "platform/db/Errors.h"

#include <QRegularExpression>

#include <cmath>

namespace zx::sql {

QString quoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : value) {
        // Each quote is written twice: O'Brien becomes 'O''Brien'.
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

namespace {

bool asciiSpace(char16_t c)
{
    // Codes 9 to 13 are tab, newline, vertical tab, form feed and carriage return.
    return c == u' ' || (c >= 9 && c <= 13);
}

bool asciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// ^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$ with ASCII digits and blanks, read by hand:
// a posting step asks it of every value it puts into SQL, row by row.
bool isAsciiNumber(QStringView t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && asciiDigit(t[i].unicode()))
            ++i;
        return i - from;
    };
    while (i < n && asciiSpace(t[i].unicode()))
        ++i;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        fraction = digits();
    }
    // A lone sign or point has digits on neither side and fails, while "5." and ".5" both pass.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        // An exponent marker needs at least one digit, so "1e" and "1e+" fail.
        if (digits() == 0)
            return false;
    }
    while (i < n && asciiSpace(t[i].unicode()))
        ++i;
    // Anything left after the trailing blanks, as in "12abc", stops i short of n.
    return i == n;
}

} // namespace

QString literal(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Bool becomes 1 or 0 through toLongLong.
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NULL");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("1e999") : QStringLiteral("-1e999");
        QString text = QString::number(d, 'g', 17);
        // 3.0 formats as "3", so ".0" is appended to keep the literal a real rather than an
        // integer.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case QMetaType::QByteArray:
        // Bytes 01 FF become X'01ff'.
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return quoted(v.toString());
    }
}

bool isNumber(const QString& text)
{
    return isAsciiNumber(text);
}

QString number(const QString& text)
{
    if (!isNumber(text))
        throw DbError(QStringLiteral("不是数值: %1").arg(text));
    // isAsciiNumber allows surrounding blanks, so " 42 " is returned as "42".
    return text.trimmed();
}

QString identifier(const QString& name)
{
    // Compiled once. The + means an empty name fails and throws.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("无效的名称: %1").arg(name));
    return name;
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + identifier(name) + QLatin1Char('"');
}

} // namespace zx::sql
