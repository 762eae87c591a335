// Value texts: floats, number and date masks, GBK widths, colours and dates.
#include "platform/data/Format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace fmt = zx::fmt;

// Results carry at most fifteen significant digits: 1/3 gives fifteen threes and 2/3 rounds its
// last one up. Values from 1E15 upward, and values below 0.00001, use exponent form with a capital
// E and no plus sign. So 999999999999999 stays plain, while 9999999999999999 rounds at fifteen
// digits to 1E16. Negative zero prints as 0, and NaN and the infinities print as NAN, INF and
// -INF.
TEST(Format, FloatToStr)
{
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {3.0, "3"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {12345.678, "12345.678"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e15, "1.5E15"},
        {9999999999999999.0, "1E16"},
        {-2e20, "-2E20"},
        {1e100, "1E100"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {-0.00012, "-0.00012"},
        {0.000001, "1E-6"},
        {9.5e-6, "9.5E-6"},
        {-1.23e-7, "-1.23E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::floatToStr(c.v), QString::fromUtf8(c.expected)) << c.expected;
}

// Rounding works on the decimal value as written. 1.005 and 2.675 sit just below their halves in
// binary, yet they still round up, and 999.995 carries into a new thousands group. A sign comes
// before any literal prefix, as in -￥1,234.50. Sections split on semicolons that are outside
// quotes. An empty negative or zero section falls back to the first section with a minus sign. A
// value that rounds to zero, such as -0.001 at two places, takes the zero section.
TEST(Format, FormatNumber)
{
    const struct {
        double v;
        const char* mask;
        const char* expected;
    } cases[] = {
        // thousands and fixed decimals
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {100, "#,##0.00", "100.00"},
        {1000, "#,##0.00", "1,000.00"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "#,##0.00", "0.00"},
        {1e15, "#,##0.00", "1,000,000,000,000,000.00"},
        {1234567, "#,##0", "1,234,567"},
        {1234567.4, "0", "1234567"},
        {7, "000", "007"},
        // rounding halves away from zero, on the value as it is written
        {0.5, "0", "1"},
        {1.5, "0", "2"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {2.675, "0.00", "2.68"},
        {1.005, "0.00", "1.01"},
        {-0.005, "0.00", "-0.01"},
        {999.995, "#,##0.00", "1,000.00"},
        {-999.5, "#,##0", "-1,000"},
        // a negative value that rounds to zero has no sign
        {-0.004, "0.00", "0.00"},
        {1e-7, "0.00", "0.00"},
        // optional decimals
        {12, "#0.0##", "12.0"},
        {12.3456, "#0.0##", "12.346"},
        {0.25, "#0.0##", "0.25"},
        {0.5, "#.##", ".5"},
        // literal text; % is a sign, the value is not scaled
        {123, "0.00%", "123.00%"},
        {0.125, "0.00%", "0.13%"},
        {1234.5, "￥#,##0.00", "￥1,234.50"},
        {-1234.5, "￥#,##0.00", "-￥1,234.50"},
        {5, "0.00\"元\"", "5.00元"},
        {5, "'No.'0", "No.5"},
        {5, "0.00 元.", "5.00 元."},
        // sections positive;negative;zero
        {5, "#,##0.00;(#,##0.00);零", "5.00"},
        {-5, "#,##0.00;(#,##0.00);零", "(5.00)"},
        {0, "#,##0.00;(#,##0.00);零", "零"},
        {-0.001, "0.00;(0.00);-", "-"},
        {-3, "0.00;;", "-3.00"},
        {0, "0.00;;", "0.00"},
        {-3, "0.00;'neg;'0", "neg;3"},
        // no mask
        {2.5, "", "2.5"},
        {1e-6, "", "1E-6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::formatNumber(c.v, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.v << " " << c.mask;
}

// The count is the largest over all sections, so '0.0;(0.000);-' gives 3 from its negative
// section. Optional # places count like 0 places, and an empty or integer mask gives 0.
TEST(Format, MaskDecimalsAreTheMostAnySectionShows)
{
    const struct {
        const char* mask;
        int decimals;
    } cases[] = {{"0.00", 2}, {"#,##0.##", 2}, {"0", 0}, {"", 0}, {"#,##0", 0}, {"0.0;(0.000);-", 3}, {"0.00%", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(fmt::maskDecimals(QString::fromLatin1(c.mask)), c.decimals) << c.mask;
}

// One fixed moment, 09:05:07.045 on 1 May 2024, goes through each mask. Letters match in either
// case. mm means minutes after an hour field and month otherwise, and nn means minutes. Single
// letters drop the padding, zzz pads the milliseconds to 045, a slash comes out as a hyphen, and
// quoted text is copied as it stands.
TEST(Format, FormatDateTime)
{
    const QDateTime dt(QDate(2024, 5, 1), QTime(9, 5, 7, 45));
    const struct {
        const char* mask;
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd", "2024-05-01"},
        {"yyyy-mm-dd hh:nn:ss", "2024-05-01 09:05:07"},
        {"yyyy-mm-dd hh:mm:ss", "2024-05-01 09:05:07"},
        {"YYYY-MM-DD HH:MM", "2024-05-01 09:05"},
        {"yyyy-mm", "2024-05"},
        {"hh:nn", "09:05"},
        {"hh:mm", "09:05"},
        {"yy/m/d", "24-5-1"},
        {"yyyy年mm月dd日", "2024年05月01日"},
        {"h:n:s.zzz", "9:5:7.045"},
        {"'at' hh", "at 09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::formatDateTime(dt, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected)) << c.mask;

    // With no mask, the time is shown only when it is not midnight, as the midnight value on the
    // next line shows. An invalid date-time gives an empty string even when a mask is given.
    EXPECT_EQ(fmt::formatDateTime(dt, QString()), QStringLiteral("2024-05-01 09:05:07"));
    EXPECT_EQ(fmt::formatDateTime(QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QString()), QStringLiteral("2024-05-01"));
    EXPECT_EQ(fmt::formatDateTime(QDateTime(), QStringLiteral("yyyy-mm-dd")), QString());
}

// A null variant or an empty string gives empty text. Numbers, int and qlonglong included, go
// through the number mask, while text ignores a numeric mask. Dates and date-times use date masks,
// and a date-time at midnight is shown as the date alone.
TEST(Format, FormatValueByType)
{
    EXPECT_EQ(fmt::formatValue(QVariant(), QStringLiteral("0.00")), QString());
    EXPECT_EQ(fmt::formatValue(QVariant(QString()), QString()), QString());
    EXPECT_EQ(fmt::formatValue(2.5, QString()), QStringLiteral("2.5"));
    EXPECT_EQ(fmt::formatValue(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1,234.50"));
    EXPECT_EQ(fmt::formatValue(42, QString()), QStringLiteral("42"));
    EXPECT_EQ(fmt::formatValue(qlonglong(1234), QStringLiteral("#,##0")), QStringLiteral("1,234"));
    EXPECT_EQ(fmt::formatValue(QStringLiteral("abc"), QStringLiteral("0.00")), QStringLiteral("abc"));
    EXPECT_EQ(fmt::formatValue(QDate(2024, 5, 1), QString()), QStringLiteral("2024-05-01"));
    EXPECT_EQ(fmt::formatValue(QDate(2024, 5, 1), QStringLiteral("yyyy-mm")), QStringLiteral("2024-05"));
    EXPECT_EQ(fmt::formatValue(QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QString()), QStringLiteral("2024-05-01"));
    EXPECT_EQ(fmt::formatValue(QDateTime(QDate(2024, 5, 1), QTime(13, 2)), QString()),
              QStringLiteral("2024-05-01 13:02:00"));
}

// Bytes are counted as GBK would store them: one per ASCII character, and two per Chinese
// character, full-width comma or euro sign. A character outside GBK, such as the emoji, counts as
// two, so 'a' plus the emoji gives 1 + 2 = 3.
TEST(Format, GbkLength)
{
    EXPECT_EQ(fmt::gbkLength(QString()), 0);
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("物业")), 4);
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("物业abc")), 7);
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("a，b")), 4); // full-width comma
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("€")), 2);
    EXPECT_EQ(fmt::gbkLength(QStringLiteral("a😀")), 3); // outside GBK: one character, 2 bytes
}

// Truncation drops a whole character rather than keep half of one. '物业管理费' cut at 5 keeps '物业' (4
// bytes), because the third character would need bytes 5 and 6. With a leading 'a', the tenth
// Chinese character would end at byte 21, so only nine fit in 20. A limit of zero or below gives
// an empty string.
TEST(Format, GbkTruncateNeverSplitsACharacter)
{
    const struct {
        const char* text;
        int max;
        const char* expected;
    } cases[] = {
        {"物业管理费", 5, "物业"},
        {"物业管理费", 4, "物业"},
        {"ab物业", 3, "ab"},
        {"ab物业", 4, "ab物"},
        {"a物b", 3, "a物"},
        {"abc", 10, "abc"},
        {"物", 1, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"a😀b", 2, "a"},
        {"a😀b", 3, "a😀"},
        {"一二三四五六七八九十a", 20, "一二三四五六七八九十"},
        {"a一二三四五六七八九十", 20, "a一二三四五六七八九"},
    };
    for (const auto& c : cases) {
        const QString got = fmt::gbkTruncate(QString::fromUtf8(c.text), c.max);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.text << " " << c.max;
        // Clamping the limit at zero lets the -1 case check that its empty result, of length 0, is
        // within bounds.
        EXPECT_LE(fmt::gbkLength(got), std::max(c.max, 0));
    }
}

// Red sits in the low byte and blue in the high byte. For example, 0xC8D0D4 gives red 0xD4 = 212,
// green 0xD0 = 208 and blue 0xC8 = 200.
TEST(Format, BgrColours)
{
    EXPECT_EQ(fmt::bgrColor(0xF0FFFF), QColor(255, 255, 240));
    EXPECT_EQ(fmt::bgrColor(0xC8D0D4), QColor(212, 208, 200));
    EXPECT_EQ(fmt::bgrColor(0xE7E7E7), QColor(231, 231, 231));
    EXPECT_EQ(fmt::bgrColor(0xFFD0D0), QColor(0xD0, 0xD0, 0xFF));
    EXPECT_EQ(fmt::bgrColor(0x0000FF), QColor(255, 0, 0));
}

// Years below 1000 are zero-padded to four digits, and an invalid date gives an empty string.
TEST(Format, DateText)
{
    EXPECT_EQ(fmt::dateText(QDate(2024, 5, 1)), QStringLiteral("2024-05-01"));
    EXPECT_EQ(fmt::dateText(QDate(999, 12, 31)), QStringLiteral("0999-12-31"));
    EXPECT_EQ(fmt::dateText(QDate()), QString());
}

// The window runs from seventy years before the reference year to twenty-nine years after it. For
// 2025, 55 becomes 1955 (2025 - 70) and 54 becomes 2054 (2025 + 29). For 2039, 68 is 2068, but 69
// falls back to 1969.
TEST(Format, TwoDigitYearsFallWithinSeventyYearsBackAndTwentyNineAhead)
{
    EXPECT_EQ(fmt::windowYear(55, 2025), 1955);
    EXPECT_EQ(fmt::windowYear(54, 2025), 2054);
    EXPECT_EQ(fmt::windowYear(0, 2025), 2000);
    EXPECT_EQ(fmt::windowYear(99, 2025), 1999);
    EXPECT_EQ(fmt::windowYear(30, 2000), 1930);
    EXPECT_EQ(fmt::windowYear(29, 2000), 2029);
    EXPECT_EQ(fmt::windowYear(68, 2039), 2068);
    EXPECT_EQ(fmt::windowYear(69, 2039), 1969);
}

// Only year-month-day joined by hyphens is accepted, after surrounding spaces are trimmed, and
// month and day may drop a leading zero. Years of one or two digits go through the window with
// 2025, so '7-1-2' is 2007. Slashes, a missing day, a five-digit year, a trailing time or an
// impossible day such as 29 February 2023 all give an invalid date.
TEST(Format, ParseDate)
{
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"2024-05-01", QDate(2024, 5, 1)},
        {"2024-5-1", QDate(2024, 5, 1)},
        {" 2024-05-01 ", QDate(2024, 5, 1)},
        {"24-5-1", QDate(2024, 5, 1)},
        {"55-01-01", QDate(1955, 1, 1)},
        {"54-01-01", QDate(2054, 1, 1)},
        {"7-1-2", QDate(2007, 1, 2)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", QDate()},
        {"2024-13-01", QDate()},
        {"2024/05/01", QDate()},
        {"2024-05", QDate()},
        {"20245-01-01", QDate()},
        {"2024-05-01 10:00", QDate()},
        {"abc", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::parseDate(QString::fromUtf8(c.text), 2025), c.expected) << c.text;
    // Called without a reference year, a four-digit year is taken as written.
    EXPECT_EQ(fmt::parseDate(QStringLiteral("2024-05-01")), QDate(2024, 5, 1));
}

// A date alone gives midnight. A time needs hours and minutes, seconds are optional, and a
// fraction after the seconds becomes milliseconds, so .5 is 500 ms. An hour out of range, a lone
// hour, a non-numeric field or an impossible date makes the whole result invalid.
TEST(Format, ParseDateTime)
{
    EXPECT_EQ(fmt::parseDateTime(QStringLiteral("2024-05-01 10:20:30")), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(fmt::parseDateTime(QStringLiteral("2024-05-01")), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(fmt::parseDateTime(QStringLiteral("2024-5-1 9:05")), QDateTime(QDate(2024, 5, 1), QTime(9, 5)));
    EXPECT_EQ(fmt::parseDateTime(QStringLiteral("2024-05-01 10:20:30.5")),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 500)));
    EXPECT_EQ(fmt::parseDateTime(QStringLiteral("24-05-01 10:20"), 2025), QDateTime(QDate(2024, 5, 1), QTime(10, 20)));
    EXPECT_FALSE(fmt::parseDateTime(QStringLiteral("2024-05-01 25:00:00")).isValid());
    EXPECT_FALSE(fmt::parseDateTime(QStringLiteral("2024-05-01 10")).isValid());
    EXPECT_FALSE(fmt::parseDateTime(QStringLiteral("2024-05-01 10:20:xx")).isValid());
    EXPECT_FALSE(fmt::parseDateTime(QStringLiteral("2024-02-30 10:20")).isValid());
}
