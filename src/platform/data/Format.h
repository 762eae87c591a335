#pragma once
// Text forms of values as the windows show and store them: floats the classic way,
// number and date masks in the notation the metadata writes, GBK byte counts for
// fixed-width captions and fields, colours written blue-green-red, and dates.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zx::fmt {

// A float with 15 significant digits and no trailing zeros, "." as decimal point:
// fixed notation for 1E-5 <= |v| < 1E15, otherwise "1E-6", "1.5E15", "-2E20".
// 0 gives "0"; NaN and infinities give "NAN", "INF", "-INF".
QString floatToStr(double v);

// A number through a display mask: "0" and "#" digit placeholders, "." the decimal
// point, "," anywhere in the number turns on thousands grouping, quoted text and any
// other character are copied as they stand (so "%" is a literal sign, the value is
// not scaled), up to three sections "positive;negative;zero". The value is first
// taken to 15 significant digits, then rounded half away from zero. A negative value
// shown through the positive section gets a leading "-". An empty mask gives floatToStr.
QString formatNumber(double v, const QString& mask);

// The number a mask of `decimals` digits after the point shows: taken to 15 significant
// digits, then rounded half away from zero, as formatNumber() rounds it (1.255 gives 1.26,
// where rounding the binary double would give 1.25). Non-finite numbers come back as they are.
double roundDecimals(double v, int decimals);

// The most digits after the point that a number mask shows (over its sections): 2 for
// "#,##0.00" and "0.##", 0 for "0" or an empty mask.
int maskDecimals(const QString& mask);

// True when the mask shows a number: some section has a "0" or "#" placeholder ("0",
// "#,##0.00"); false for an empty mask, a date mask or plain text.
bool showsNumber(const QString& mask);

// A date-time through a mask: yy/yyyy, m/mm (minutes right after an hour), d/dd,
// h/hh, n/nn, s/ss, z/zzz, "/" as the date separator "-", ":" and quoted text.
// Letters are read without regard to case. An empty mask gives "yyyy-mm-dd" and,
// unless the time is midnight, " hh:nn:ss". An invalid date-time gives "".
QString formatDateTime(const QDateTime& dt, const QString& mask);

// Any field value through a mask: numbers by formatNumber (integers without a mask as
// plain digits), dates and date-times by formatDateTime (a date alone as "yyyy-mm-dd"),
// text unchanged; null gives "".
QString formatValue(const QVariant& v, const QString& mask);

// The kinds of values the data layer tells apart: whole numbers (booleans count as
// 1 and 0) and binary floating point.
bool isIntegerValue(const QVariant& v);
bool isFloatValue(const QVariant& v);

// Bytes the text takes in GBK: 1 for each ASCII character, 2 for every other
// character. A character that GBK cannot hold also counts 2 (one code point, even
// when it is a surrogate pair in the string).
int gbkLength(const QString& text);

// The longest head of the text that fits maxBytes GBK bytes, never splitting a character.
QString gbkTruncate(const QString& text, int maxBytes);

// A code or number as it is kept: full-width letters, digits and signs as an input method
// types them (ｋ０００１) in their half-width form, the ideographic blank a plain one, and
// no blanks before or after it. Two codes that read alike are then one code.
QString plainCode(const QString& text);

// A colour written $BBGGRR; the high byte is ignored.
QColor bgrColor(quint32 bbggrr);

// "yyyy-mm-dd"; an invalid date gives "".
QString dateText(const QDate& date);

// The full year of a two-digit year: within [currentYear - 70, currentYear + 29].
int windowYear(int twoDigitYear, int currentYear);

// "yyyy-mm-dd" or "yyyy-m-d" (blanks around the text ignored); a year of one or two
// digits is placed by windowYear() around currentYear (this year when omitted).
// Anything else gives an invalid date.
QDate parseDate(const QString& text, int currentYear = 0);

// A date as parseDate() reads it, optionally followed by a blank and "hh:nn",
// "hh:nn:ss" or "hh:nn:ss.zzz". Anything else gives an invalid date-time.
QDateTime parseDateTime(const QString& text, int currentYear = 0);

} // namespace zx::fmt
