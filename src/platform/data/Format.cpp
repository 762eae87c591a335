/*
 * Converts numbers, dates and date-times to and from text. Each float is first reduced by
 * toDecimal to a Decimal of at most 15 significant digits. floatToStr and the mask formatter both
 * render that form, and roundDecimals rounds it and reads it back, so shown and rounded numbers
 * agree digit for digit. A number mask is split on ";" into positive, negative and zero sections;
 * each section is parsed into prefix, digit placeholders and suffix, then filled from the rounded
 * Decimal. Dates are written as yyyy-mm-dd, a two-digit year is placed by a window around the
 * current year, and the GBK helpers count and cut text by a two-byte width for non-ASCII
 * characters.
 */
#include "platform/data/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zx::fmt {

namespace {

// |value| = 0.digits x 10^point, digits without trailing zeros; no digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.empty(); }
    // Positions outside the stored digits read as '0', so renderers may index before the first or
    // after the last digit: 1.5 is digits "15", point 1, and at(2) is '0'.
    char at(int i) const { return i >= 0 && i < int(digits.size()) ? digits[size_t(i)] : '0'; }
};

// Keeps the rule that digits never end in 0 and that zero has point 0.
void stripTrailingZeros(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.point = 0;
}

// The value to 15 significant digits, as every float is shown.
Decimal toDecimal(double v)
{
    // Zero, infinities and NaN all give the zero Decimal; floatToStr, formatNumber and
    // roundDecimals deal with the non-finite values before calling this.
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    // to_chars ignores the C locale, which Qt sets from the environment.
    char buf[64];
    // Scientific form with 14 digits after the point gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03". The digits before 'e' are collected without the point, and point is
    // the exponent plus one, here 4, so after stripping zeros the result is digits "12345", point
    // 4.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    const size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            d.digits.push_back(s[i]);
    int exp = 0;
    size_t i = e + 1;
    const bool expNegative = s[i] == '-';
    if (s[i] == '-' || s[i] == '+')
        ++i;
    for (; i < s.size(); ++i)
        exp = exp * 10 + (s[i] - '0');
    d.point = (expNegative ? -exp : exp) + 1;
    stripTrailingZeros(d);
    return d;
}

// Rounds to the given number of decimals, half away from zero (the digits are a magnitude).
void roundTo(Decimal& d, int decimals)
{
    // keep is how many digits stay. For 12.345 (digits "12345", point 2) rounded to 2 decimals,
    // keep is 4; the dropped digit '5' rounds up and leaves "1235", which is 12.35.
    const int keep = d.point + decimals;
    if (keep >= int(d.digits.size()))
        return;
    // keep below zero means the value is under a tenth of the last kept place and becomes zero. A
    // keep of exactly zero still rounds: 0.005 to 2 decimals (digits "5", point -2) becomes digits
    // "1", point -1, which is 0.01.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        // A carry through all nines adds a leading 1: 9.96 to 1 decimal (digits "996", point 1)
        // becomes digits "1", point 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    stripTrailingZeros(d);
}

// ---- number masks ----

struct Token {
    enum Kind { Zero, Hash, Point, Comma, Literal } kind;
    QString text;
    bool isDigit() const { return kind == Zero || kind == Hash; }
};

struct Section {
    QString prefix, suffix;
    QList<Token> intTokens, fracTokens; // the number between prefix and suffix
    bool hasDigits = false;
    bool grouping = false;
    // intPlaceholders counts the placeholders before the point, and minInt those from the leftmost
    // 0 on, which always print. maxFrac counts the placeholders after the point, and minFrac is
    // the position of the last 0 among them. For example, "#,##0.0#" gives 4, 1, 2 and 1.
    int intPlaceholders = 0;
    int minInt = 0;
    int maxFrac = 0;
    int minFrac = 0;
};

// A quoted run in either kind of quote becomes one literal token without its quotes; a quote that
// is never closed runs to the end of the text.
QList<Token> tokenize(const QString& text)
{
    QList<Token> out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            int j = text.indexOf(c, i + 1);
            if (j < 0)
                j = text.size();
            out.append(Token{Token::Literal, text.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == u'0') {
            out.append(Token{Token::Zero, {}});
        } else if (c == u'#') {
            out.append(Token{Token::Hash, {}});
        } else if (c == u'.') {
            out.append(Token{Token::Point, {}});
        } else if (c == u',') {
            out.append(Token{Token::Comma, {}});
        } else {
            out.append(Token{Token::Literal, QString(c)});
        }
    }
    return out;
}

QString literalText(const Token& t)
{
    switch (t.kind) {
    case Token::Point: return QStringLiteral(".");
    case Token::Comma: return QStringLiteral(",");
    case Token::Zero: return QStringLiteral("0");
    case Token::Hash: return QStringLiteral("#");
    case Token::Literal: break;
    }
    return t.text;
}

// Everything before the number is prefix and everything after the last placeholder is suffix, so
// "Total: #0.00 kg" gives prefix "Total: " and suffix " kg".
Section parseSection(const QString& text)
{
    Section s;
    const QList<Token> toks = tokenize(text);
    int first = -1, last = -1;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].isDigit()) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholder prints only its text, whatever the value, so a zero section
    // "none" shows none.
    if (first < 0) {
        for (const Token& t : toks)
            s.prefix += literalText(t);
        return s;
    }
    s.hasDigits = true;
    // The first "." before the last placeholder is the decimal point, even ahead of the digits.
    int point = -1;
    for (int i = 0; i < last; ++i) {
        if (toks[i].kind == Token::Point) {
            point = i;
            break;
        }
    }
    // A point ahead of the first placeholder starts the number, so ".00" is a mask with a fraction
    // and no integer placeholders.
    const int start = (point >= 0 && point < first) ? point : first;
    for (int i = 0; i < start; ++i)
        s.prefix += literalText(toks[i]);
    for (int i = last + 1; i < toks.size(); ++i)
        s.suffix += literalText(toks[i]);
    for (int i = start; i <= last; ++i) {
        const Token& t = toks[i];
        if (i == point)
            continue;
        if (t.kind == Token::Comma) {
            s.grouping = true;
            continue;
        }
        // Any later point inside the number is kept as plain literal text.
        const Token tok = t.kind == Token::Point ? Token{Token::Literal, QStringLiteral(".")} : t;
        if (point >= 0 && i > point)
            s.fracTokens.append(tok);
        else
            s.intTokens.append(tok);
    }
    bool seenZero = false;
    for (const Token& t : s.intTokens) {
        if (!t.isDigit())
            continue;
        ++s.intPlaceholders;
        seenZero = seenZero || t.kind == Token::Zero;
        if (seenZero)
            ++s.minInt;
    }
    for (const Token& t : s.fracTokens) {
        if (!t.isDigit())
            continue;
        ++s.maxFrac;
        if (t.kind == Token::Zero)
            s.minFrac = s.maxFrac;
    }
    return s;
}

// Splits on ";" only outside quotes; the quote characters stay in each section for tokenize to
// read.
QList<QString> splitSections(const QString& mask)
{
    QList<QString> out;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.append(cur);
    return out;
}

QString renderSection(const Section& s, const Decimal& d)
{
    QString out = s.prefix;
    if (s.hasDigits) {
        // Integer digits, padded to the placeholders from the leftmost "0".
        QString intDigits;
        // A value below 1 has no integer digits, and minInt pads with zeros: 0.5 through "#0.0"
        // shows 0.5, while through "#.0" it shows .5.
        for (int i = 0; i < d.point; ++i)
            intDigits += QLatin1Char(d.at(i));
        while (intDigits.size() < s.minInt)
            intDigits.prepend(QLatin1Char('0'));

        // Walk the integer placeholders from the right; the leftmost one takes every
        // digit that is left.
        QString rev;
        int di = intDigits.size();
        int emitted = 0;
        auto emitDigit = [&] {
            if (s.grouping && emitted > 0 && emitted % 3 == 0)
                rev += QLatin1Char(',');
            rev += intDigits[--di];
            ++emitted;
        };
        // Without integer placeholders the integer digits still print, so 12.5 through ".00" shows
        // 12.50.
        if (s.intPlaceholders == 0) {
            while (di > 0)
                emitDigit();
        }
        int left = s.intPlaceholders;
        // Walking right to left, each placeholder takes the next digit while any are left, and the
        // leftmost one takes all the rest. When the mask groups, a comma goes before every third
        // digit, so 1234567 through "#,##0" gives 1,234,567.
        for (auto it = s.intTokens.crbegin(); it != s.intTokens.crend(); ++it) {
            if (it->isDigit()) {
                --left;
                if (di > 0)
                    emitDigit();
                if (left == 0)
                    while (di > 0)
                        emitDigit();
            } else {
                // Literal text is added reversed so that the final reverse puts it back in order.
                for (auto c = it->text.crbegin(); c != it->text.crend(); ++c)
                    rev += *c;
            }
        }
        std::reverse(rev.begin(), rev.end());
        out += rev;

        QString frac;
        for (int j = 0; j < s.maxFrac; ++j)
            frac += QLatin1Char(d.at(d.point + j));
        // Trailing zeros beyond minFrac are dropped, and the point is written only if a fraction
        // digit remains, so 2 through "0.##" shows 2.
        while (frac.size() > s.minFrac && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty()) {
            out += QLatin1Char('.');
            int j = 0;
            for (const Token& t : s.fracTokens) {
                if (t.isDigit()) {
                    if (j < frac.size())
                        out += frac[j];
                    ++j;
                } else {
                    // Literal text among the fraction placeholders prints in place, even after the
                    // last printed digit.
                    out += t.text;
                }
            }
        }
    }
    return out + s.suffix;
}

// ---- dates ----

bool allDigits(QStringView s, int minLen, int maxLen)
{
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

// Uses fixed notation for exponents from -5 to 14 and E notation outside that: 0.00001 gives
// 0.00001, 1e-6 gives 1E-6, 1e15 gives 1E15 and 1.5e20 gives 1.5E20.
QString floatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Decimal d = toDecimal(v);
    if (d.isZero())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    const int exp = d.point - 1;
    if (exp < -5 || exp >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exp);
    } else if (d.point <= 0) {
        out += QStringLiteral("0.") + QString(-d.point, QLatin1Char('0')) + digits;
    } else {
        out += digits.left(d.point);
        if (digits.size() > d.point)
            out += QLatin1Char('.') + digits.mid(d.point);
        else
            out += QString(d.point - digits.size(), QLatin1Char('0'));
    }
    return out;
}

QString formatNumber(double v, const QString& mask)
{
    if (mask.isEmpty() || !std::isfinite(v))
        return floatToStr(v);
    const QList<QString> texts = splitSections(mask);
    auto has = [&](int i) { return i < texts.size() && !texts[i].isEmpty(); };

    // A negative value uses the second section and zero uses the third, when that section is
    // present and not empty; otherwise the first section is used.
    int index = v < 0 ? 1 : v == 0 ? 2 : 0;
    if (!has(index))
        index = 0;
    Section section = parseSection(texts[index]);
    Decimal d = toDecimal(v);
    roundTo(d, section.maxFrac);
    // A value that rounds to zero under its section's decimals switches to the zero section, so
    // -0.004 through "0.00;(0.00);zero" shows zero.
    if (d.isZero() && index != 2 && has(2)) {
        index = 2;
        section = parseSection(texts[2]);
    }
    // A value shown through the positive section carries its own sign; one that
    // rounds to zero shows none.
    const bool minus = d.negative && index == 0 && !d.isZero();
    return (minus ? QStringLiteral("-") : QString()) + renderSection(section, d);
}

// Rounds through the same 15-digit decimal form used for display, half away from zero. So 2.675 to
// 2 decimals gives 2.68, even though the nearest double lies just below 2.675.
double roundDecimals(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    Decimal d = toDecimal(v);
    roundTo(d, decimals);
    if (d.isZero())
        return 0;
    // The digits as "0.ddd" times ten to the point, read back as the nearest double.
    std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

// The largest number of fraction placeholders in any section; 0 when no section has any.
int maskDecimals(const QString& mask)
{
    int most = 0;
    for (const QString& text : splitSections(mask))
        most = qMax(most, parseSection(text).maxFrac);
    return most;
}

// True when at least one section has a digit placeholder.
bool showsNumber(const QString& mask)
{
    const QList<QString> texts = splitSections(mask);
    return std::any_of(texts.cbegin(), texts.cend(), [](const QString& t) { return parseSection(t).hasDigits; });
}

// An empty mask gives the stored form. Mask letters ignore case, and a run of one letter is one
// field. y or yy is a two-digit year and three or more give four digits; d is the day and h the
// hour. m right after an hour means minutes, like n, and z means milliseconds. "/" prints as "-",
// quoted text prints as written, and other letters are copied unchanged.
QString formatDateTime(const QDateTime& dt, const QString& mask)
{
    if (!dt.isValid())
        return {};
    const QDate date = dt.date();
    const QTime time = dt.time();
    if (mask.isEmpty()) {
        QString out = dateText(date);
        // Midnight drops the time, so a date-only value shows as yyyy-mm-dd.
        if (time != QTime(0, 0))
            out += QLatin1Char(' ') + pad(time.hour(), 2) + QLatin1Char(':') + pad(time.minute(), 2)
                + QLatin1Char(':') + pad(time.second(), 2);
        return out;
    }
    QString out;
    QChar lastToken;
    int i = 0;
    const int n = mask.size();
    while (i < n) {
        const QChar c = mask[i];
        if (c == u'"' || c == u'\'') {
            int j = mask.indexOf(c, i + 1);
            if (j < 0)
                j = n;
            out += mask.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == u'/') {
            out += QLatin1Char('-');
            ++i;
            continue;
        }
        const QChar u = c.toUpper();
        if (u < u'A' || u > u'Z') {
            out += c;
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < n && mask[i + count].toUpper() == u)
            ++count;
        // "m" right after an hour means minutes.
        const QChar token = (u == u'M' && lastToken == u'H') ? QChar(u'N') : u;
        lastToken = token;
        switch (token.unicode()) {
        case u'Y':
            out += count <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case u'M':
            out += count == 1 ? QString::number(date.month()) : pad(date.month(), 2);
            break;
        case u'D':
            out += count == 1 ? QString::number(date.day()) : pad(date.day(), 2);
            break;
        case u'H':
            out += count == 1 ? QString::number(time.hour()) : pad(time.hour(), 2);
            break;
        case u'N':
            out += count == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            break;
        case u'S':
            out += count == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            break;
        case u'Z':
            // One or two z print the milliseconds unpadded; three or more pad them to three
            // digits.
            out += count < 3 ? QString::number(time.msec()) : pad(time.msec(), 3);
            break;
        default:
            out += mask.mid(i, count);
            break;
        }
        i += count;
    }
    return out;
}

// bool and the character types count as integers.
bool isIntegerValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloatValue(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A time-only value uses hh:nn:ss when no mask is given. An integer without a mask keeps
// QVariant's own text, so it never turns to E notation.
QString formatValue(const QVariant& v, const QString& mask)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return formatDateTime(v.toDateTime(), mask);
    case QMetaType::QDate:
        return mask.isEmpty() ? dateText(v.toDate()) : formatDateTime(QDateTime(v.toDate(), QTime(0, 0)), mask);
    case QMetaType::QTime:
        return formatDateTime(QDateTime(QDate(2000, 1, 1), v.toTime()),
                              mask.isEmpty() ? QStringLiteral("hh:nn:ss") : mask);
    case QMetaType::Bool:
        return v.toString();
    default:
        break;
    }
    if (isFloatValue(v))
        return formatNumber(v.toDouble(), mask);
    if (isIntegerValue(v))
        return mask.isEmpty() ? v.toString() : formatNumber(v.toDouble(), mask);
    return v.toString();
}

// Counts one byte for an ASCII character and two for any other, with a surrogate pair counting two
// in all.
int gbkLength(const QString& text)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else {
            n += 2;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return n;
}

// Full-width ASCII forms (U+FF01 to U+FF5E) map to their ASCII counterparts by a fixed offset, and
// the ideographic space becomes a space; then both ends are trimmed. So full-width "Ａ１２" gives
// A12.
QString plainCode(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out.trimmed();
}

// Stops before the first character that would pass maxBytes and never splits a surrogate pair. For
// example, "a" followed by two Chinese characters, cut to 4 bytes, keeps "a" and the first of
// them.
QString gbkTruncate(const QString& text, int maxBytes)
{
    int n = 0;
    int i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        const int width = c < 0x80 ? 1 : 2;
        const int units = (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        if (n + width > maxBytes)
            break;
        n += width;
        i += units;
    }
    return text.left(i);
}

// The low byte is red, the next is green and the third is blue; the top byte is ignored.
QColor bgrColor(quint32 bbggrr)
{
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

QString dateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return pad(date.year(), 4) + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2);
}

// Returns the first year ending in those two digits that is not below currentYear - 70, so results
// run from 70 years back to 29 years ahead.
int windowYear(int twoDigitYear, int currentYear)
{
    const int pivot = currentYear - 70;
    int year = twoDigitYear + pivot / 100 * 100;
    if (year < pivot)
        year += 100;
    return year;
}

// Accepts only year-month-day with dashes: 1 to 4 year digits and 1 or 2 for month and day. A year
// of one or two digits goes through windowYear, with currentYear 0 meaning this year. An
// impossible day, such as day 30 of month 2, gives an invalid QDate.
QDate parseDate(const QString& text, int currentYear)
{
    const QString t = text.trimmed();
    const QList<QStringView> parts = QStringView(t).split(u'-');
    if (parts.size() != 3 || !allDigits(parts[0], 1, 4) || !allDigits(parts[1], 1, 2) || !allDigits(parts[2], 1, 2))
        return {};
    int year = parts[0].toInt();
    if (parts[0].size() <= 2)
        year = windowYear(year, currentYear ? currentYear : QDate::currentDate().year());
    return QDate(year, parts[1].toInt(), parts[2].toInt());
}

// Text after the first space is the time: h:m, or h:m:s with up to three digits of fractional
// seconds. The fraction is padded on the right to milliseconds, so ".5" is 500 ms, and an
// out-of-range time gives an invalid result.
QDateTime parseDateTime(const QString& text, int currentYear)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QDate date = parseDate(blank < 0 ? t : t.left(blank), currentYear);
    if (!date.isValid())
        return {};
    if (blank < 0)
        return QDateTime(date, QTime(0, 0));
    const QString timeText = t.mid(blank + 1).trimmed();
    const QList<QStringView> parts = QStringView(timeText).split(u':');
    if (parts.size() < 2 || parts.size() > 3 || !allDigits(parts[0], 1, 2) || !allDigits(parts[1], 1, 2))
        return {};
    int second = 0, msec = 0;
    if (parts.size() == 3) {
        const QList<QStringView> sec = parts[2].split(u'.');
        if (sec.size() > 2 || !allDigits(sec[0], 1, 2) || (sec.size() == 2 && !allDigits(sec[1], 1, 3)))
            return {};
        second = sec[0].toInt();
        if (sec.size() == 2)
            msec = sec[1].toString().leftJustified(3, QLatin1Char('0')).toInt();
    }
    const QTime time(parts[0].toInt(), parts[1].toInt(), second, msec);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace zx::fmt
