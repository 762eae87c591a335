// Workbooks are written and read back with xlrd (python3-xlrd), an independent
// reader, so every check is about what a spreadsheet program would see.
#include "platform/db/Errors.h"
#include "platform/xls/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include "support/XlsReadBack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zx;
using namespace zx::xls;

// Lets GoogleTest print a QString as quoted UTF-8 text in failure messages; it is found by
// argument-dependent lookup, so it sits outside the anonymous namespace.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ReadBack = test::XlsReadBack;
ReadBack readBack(const QString& path) { return test::readXls(path); }

// Cells are compared as JSON arrays tagged with their kind, so the number 12 and the text "12"
// never compare equal, and a date carries both its ISO date-time and its number format.
QJsonValue text(const QString& s) { return QJsonArray{QStringLiteral("text"), s}; }
QJsonValue number(double v) { return QJsonArray{QStringLiteral("number"), v}; }
QJsonValue date(const QString& isoDateTime, const QString& format)
{
    return QJsonArray{QStringLiteral("date"), isoDateTime, format};
}
const QJsonValue empty = QJsonValue::Null;
const QString kDate = QStringLiteral("yyyy-mm-dd");
const QString kDateTime = QStringLiteral("yyyy-mm-dd hh:mm:ss");

using Rows = std::vector<std::vector<QJsonValue>>;

// Every cell of the sheet equals the expectation; cells past a row's end are empty.
void expectCells(const QJsonObject& sheet, const Rows& expected)
{
    // The row count must match exactly, so a stray trailing row fails; within a row, columns are
    // compared out to the longer of the two lists.
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), qsizetype(expected.size())) << "rows of " << sheet.value("name").toString().toStdString();
    int mismatches = 0;
    // No further rows are checked after ten mismatches, so a badly wrong sheet does not flood the
    // output; a row already begun still counts its mismatches but reports none past the tenth.
    for (size_t r = 0; r < expected.size() && mismatches < 10; ++r) {
        const QJsonArray got = rows.at(r).toArray();
        const qsizetype n = std::max<qsizetype>(got.size(), expected[r].size());
        for (qsizetype c = 0; c < n; ++c) {
            const QJsonValue want = c < qsizetype(expected[r].size()) ? expected[r][c] : empty;
            const QJsonValue have = got.at(c); // Undefined past the end, like null
            // A wanted empty accepts null or a missing entry; any other wanted value must equal
            // the read-back array element for element.
            const bool same = want.isNull() ? (have.isNull() || have.isUndefined()) : have == want;
            if (!same && ++mismatches <= 10)
                ADD_FAILURE() << "cell (" << r << ", " << c << "): want "
                              << QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact).toStdString()
                              << " have "
                              << QJsonDocument(QJsonArray{have}).toJson(QJsonDocument::Compact).toStdString();
        }
    }
}

// Each test gets its own QTemporaryDir, removed with the fixture, so files written by different
// tests never collide.
class XlsTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(XlsTest, TextNumbersAndDatesReadBackAsTheirKinds)
{
    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("收费明细"));
    // Column 4 has an empty title and so gets no header cell: the expected first row is empty
    // there and the bold list skips (0, 4).
    s.setHeader({QStringLiteral("客户"), QStringLiteral("金额"), QStringLiteral("日期"),
                 QStringLiteral("时间"), QString(), QStringLiteral("备注")});
    // Widths are given in characters and read back in 1/256 units: 20 becomes 5120 and 40.5
    // becomes 10368, the half kept.
    s.setColumnWidth(0, 20);
    s.setColumnWidth(5, 40.5);

    // Integers at and past the 30-bit compact form, halves, non-binary fractions, extremes.
    const std::vector<double> numbers = {0, 1, -1, 536870911, 536870912, -536870912, -536870913,
                                         0.1, -3.75, 0.5, 2147483648.0, 1e15, 123456789012345.0,
                                         1.5e-10, 3.14159, -1e300, 1234.56};
    // isDate false marks a day written as date-only text, as 1900-02-28 and 1850-06-01 expect,
    // while 1900-03-01 still reads back as a date cell.
    struct DateCase { QDate date; QString shown; bool isDate; };
    const std::vector<DateCase> dates = {
        {QDate(2024, 2, 29), "2024-02-29 00:00:00", true},
        {QDate(1900, 3, 1), "1900-03-01 00:00:00", true},
        {QDate(9999, 12, 31), "9999-12-31 00:00:00", true},
        {QDate(1900, 2, 28), "1900-02-28", false}, // before the spreadsheet calendar is sound: text
        {QDate(1850, 6, 1), "1850-06-01", false},
    };
    struct TimeCase { QDateTime at; QString shown; };
    const std::vector<TimeCase> times = {
        {QDateTime(QDate(2024, 3, 1), QTime(13, 45, 30)), "2024-03-01 13:45:30"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "2000-01-01 00:00:00"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), "2023-12-31 23:59:59"},
    };
    const QStringList texts = {QStringLiteral("张三"), QStringLiteral("plain ascii"), QStringLiteral("café à la"),
                               QStringLiteral("混合 mixed 文本"), QStringLiteral("😀 笑脸"),
                               QStringLiteral("line1\nline2 \"quoted\" 'single'"), QStringLiteral("张三")};

    // The header fills sheet row 0, so data row r written through s lands on sheet row r + 1; that
    // is why want starts with the header row.
    Rows want = {{text("客户"), text("金额"), text("日期"), text("时间"), empty, text("备注")}};
    // One row per number, 17 in all; the shorter lists of texts, dates and times fill only the
    // first rows, leaving their columns empty below.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int r = int(i);
        std::vector<QJsonValue> row(6, empty);
        if (i < size_t(texts.size())) {
            s.writeText(r, 0, texts.at(r));
            row[0] = text(texts.at(r));
        }
        s.writeNumber(r, 1, numbers[i]);
        row[1] = number(numbers[i]);
        if (i < dates.size()) {
            s.writeDate(r, 2, dates[i].date);
            row[2] = dates[i].isDate ? date(dates[i].shown, kDate) : text(dates[i].shown);
        }
        if (i < times.size()) {
            s.writeDate(r, 3, times[i].at, true);
            row[3] = date(times[i].shown, kDateTime);
        }
        s.writeText(r, 4, QString());           // empty text: no cell
        s.writeDate(r, 5, QDateTime(), true);   // invalid date: no cell
        want.push_back(row);
    }
    // A date-time written without its time keeps only the day.
    s.writeDate(int(numbers.size()), 3, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), false);
    want.push_back({empty, empty, empty, date("2024-05-06 00:00:00", kDate)});
    const QString path = file(QStringLiteral("mixed.xls"));
    book.save(path);

    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 1);
    EXPECT_EQ(rb.log, QString());
    const QJsonObject sheet = rb.sheet(0);
    EXPECT_EQ(sheet.value("name").toString(), QStringLiteral("收费明细"));
    expectCells(sheet, want);
    // Only header cells come back bold, one for each non-empty title.
    EXPECT_EQ(sheet.value("bold").toArray(),
              (QJsonArray{QJsonArray{0, 0}, QJsonArray{0, 1}, QJsonArray{0, 2}, QJsonArray{0, 3}, QJsonArray{0, 5}}));
    EXPECT_EQ(sheet.value("widths").toObject(), (QJsonObject{{"0", 20 * 256}, {"5", int(40.5 * 256)}}));
}

// A shared string table larger than one record goes on in CONTINUE records. The
// first string is sized so that the next one starts `room` bytes before the end
// of the first record: its count and flags must not be split, a two-byte
// character must not be split, and a string cut across records must resume
// with its flags byte.
class SstBoundary : public XlsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SstBoundary, StringsSplitAcrossRecordsReadBackWhole)
{
    // room is how many bytes of the first record are left after the first string: 0 ends it on the
    // boundary, 1 or 2 leave too little for the next string's count and flags, 3 leaves exactly
    // those, 4 adds one byte, half of a two-byte character, and 5 one whole one.
    const int room = GetParam();
    // 8224 bytes is the most data one BIFF8 record holds; the string table's head takes 8 bytes
    // and each string's character count and flags 3.
    const int recordData = 8224, sstHead = 8, stringHead = 3;
    QStringList strings;
    // At one byte per 'a', room 0 gives 8213 characters, and 8 + 3 + 8213 fills the first record
    // to exactly 8224.
    strings << QString(recordData - sstHead - stringHead - room, QChar(u'a'));
    // The 10000 'b' cannot fit in one record, so that string must cross at least one boundary on
    // its own.
    strings << QString(600, QChar(u'汉')) << QStringLiteral("next") << QString(10000, QChar(u'b'));
    strings << QString(9000, QChar(u'字')) + QStringLiteral("end");
    // Each emoji is a surrogate pair in a QString, so this string is 10000 UTF-16 units long.
    QString emoji;
    for (int i = 0; i < 5000; ++i)
        emoji += QStringLiteral("😀");
    strings << emoji;
    for (int i = 0; i < 3000; ++i) { // many lengths and both encodings across many boundaries
        // Lengths cycle through 1 to 211; every third string is two-byte characters, and the
        // appended index makes every string distinct.
        const int len = 1 + (i * 37) % 211;
        strings << (i % 3 == 0 ? QString(len, QChar(u'中')) : QString(len, QChar(u'x'))) + QString::number(i);
    }

    Workbook book;
    Sheet& s = book.addSheet();
    Rows want;
    for (int i = 0; i < strings.size(); ++i) {
        s.writeText(i, 0, strings.at(i));
        want.push_back({text(strings.at(i))});
    }
    const QString path = file(QStringLiteral("sst.xls"));
    book.save(path);
    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 1);
    EXPECT_EQ(rb.log, QString());
    expectCells(rb.sheet(0), want);
}

INSTANTIATE_TEST_SUITE_P(Room, SstBoundary, ::testing::Values(0, 1, 2, 3, 4, 5, 8));

// 70,000 rows do not fit one sheet: the rest go on on "数据_2" under the same
// header. At ~10 MB the file's allocation table needs more than the 109 sectors
// the container header can list, so extra DIFAT sectors are written.
TEST_F(XlsTest, LargeExportSpillsOntoNextSheetAndUsesDifatSectors)
{
    const int rows = 70000, cols = 8;
    auto value = [](int r, int c) { return r + c / 7.0; }; // never a compact number
    QStringList titles;
    for (int c = 0; c < cols; ++c)
        titles << QStringLiteral("列%1").arg(c);

    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("数据"));
    s.setHeader(titles);
    // Set before the spill; the check on the second sheet's widths shows the width is carried onto
    // it.
    s.setColumnWidth(1, 12);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            s.writeNumber(r, c, value(r, c));
    // Already 2 before saving: the split happens as rows are written.
    EXPECT_EQ(s.partCount(), 2);
    const QString path = file(QStringLiteral("large.xls"));
    book.save(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(512);
    // Offsets 44 and 72 of the compound file header hold the counts of FAT and DIFAT sectors, read
    // little-endian.
    EXPECT_GT(qFromLittleEndian<quint32>(head.constData() + 44), 109u) << "FAT sectors";
    EXPECT_GE(qFromLittleEndian<quint32>(head.constData() + 72), 1u) << "DIFAT sectors";

    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 2);
    EXPECT_EQ(rb.log, QString());
    std::vector<QJsonValue> header;
    for (const QString& t : titles)
        header.push_back(text(t));
    // 65536 rows per sheet less the repeated header: data rows 0 to 65534 go on the first sheet,
    // and the remaining 4465 follow the header of the second.
    const int perSheet = 65535;
    Rows first{header}, second{header};
    for (int r = 0; r < rows; ++r) {
        std::vector<QJsonValue> row;
        for (int c = 0; c < cols; ++c)
            row.push_back(number(value(r, c)));
        (r < perSheet ? first : second).push_back(std::move(row));
    }
    EXPECT_EQ(rb.sheet(0).value("name").toString(), QStringLiteral("数据"));
    EXPECT_EQ(rb.sheet(1).value("name").toString(), QStringLiteral("数据_2"));
    expectCells(rb.sheet(0), first);
    expectCells(rb.sheet(1), second);
    EXPECT_EQ(rb.sheet(1).value("widths").toObject(), (QJsonObject{{"1", 12 * 256}}));
}

// Without a header a sheet takes all 65,536 rows before the next begins.
TEST_F(XlsTest, SheetWithoutHeaderSpillsAfterItsLastRow)
{
    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
    for (int r = 0; r <= 65536; ++r)
        s.writeNumber(r, 0, r);
    const QString path = file(QStringLiteral("edge.xls"));
    book.save(path);
    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 2);
    const QJsonArray first = rb.sheet(0).value("rows").toArray();
    ASSERT_EQ(first.size(), 65536);
    // With no header, data row r sits on sheet row r, so the first sheet's last row, index 65535,
    // holds 65535.
    EXPECT_EQ(first.last().toArray().at(0), number(65535));
    EXPECT_EQ(rb.sheet(1).value("name").toString(), QStringLiteral("Sheet1_2"));
    expectCells(rb.sheet(1), {{number(65536)}});
}

TEST_F(XlsTest, WriteTableTakesEachValueByItsType)
{
    // Strings, integers, doubles, dates, date-times, bools, nulls of several kinds, and values too
    // large or too early for a number or date cell.
    const QList<QVariantList> records = {
        {QStringLiteral("A栋101"), 12, 3.5, QDate(2024, 1, 31), QDateTime(QDate(2024, 2, 1), QTime(8, 30, 0)), true},
        {QVariant(), QVariant(QMetaType(QMetaType::Int)), qlonglong(1) << 60, QDate(), QStringLiteral(""), false},
        {QStringLiteral("0012"), qlonglong(-9007199254740992LL), QVariant(QMetaType(QMetaType::QString)),
         QDate(1899, 12, 30), QVariant(), QVariant()},
    };
    int next = 0;
    const QString path = file(QStringLiteral("table"));
    writeTable(path, {QStringLiteral("房号"), QStringLiteral("数量"), QStringLiteral("单价"),
                      QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("是否")},
               [&](QVariantList& values) {
                   // Returning false ends the table; otherwise values is filled with the next
                   // record.
                   if (next == records.size())
                       return false;
                   values = records.at(next++);
                   return true;
               });

    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 1);
    EXPECT_EQ(rb.sheet(0).value("name").toString(), QStringLiteral("Sheet1"));
    // true reads back as 1 and false as 0; QVariant(), typed nulls, an invalid QDate and an empty
    // string leave no cell; 2^60 is above 2^53, past which a double cannot hold every integer, so
    // it is text, while -2^53 is still exact and stays a number; 1899-12-30 becomes text.
    expectCells(rb.sheet(0), {
        {text("房号"), text("数量"), text("单价"), text("日期"), text("时间"), text("是否")},
        {text("A栋101"), number(12), number(3.5), date("2024-01-31 00:00:00", kDate),
         date("2024-02-01 08:30:00", kDateTime), number(1)},
        {empty, empty, text("1152921504606846976"), empty, empty, number(0)}, // 2^60 kept exact as text
        {text("0012"), number(-9007199254740992.0), empty, text("1899-12-30")},
    });
}

TEST_F(XlsTest, SmallWorkbookWithSeveralSheetsHasValidUniqueNames)
{
    Workbook book;
    // '/' and ':' are not allowed in a sheet name and become '_'.
    book.addSheet(QStringLiteral("a/b:c"));
    // A_B_C differs from a_b_c only in case yet still collides, so it takes the suffix _2.
    book.addSheet(QStringLiteral("A_B_C")).writeText(0, 0, QStringLiteral("x"));
    // The leading quote becomes '_' and the name is cut to 31 characters: '_' plus the first 30 of
    // the 32 characters between the quotes.
    book.addSheet(QStringLiteral("'一个很长很长很长很长很长很长很长很长很长很长很长很长的工作表名字'"));
    book.addSheet(QString());
    const QString path = file(QStringLiteral("small.xls"));
    book.save(path);
    EXPECT_LT(QFileInfo(path).size(), 8 * 1024);

    const ReadBack rb = readBack(path);
    ASSERT_EQ(rb.sheets.size(), 4);
    EXPECT_EQ(rb.log, QString());
    EXPECT_EQ(rb.sheet(0).value("name").toString(), QStringLiteral("a_b_c"));
    EXPECT_EQ(rb.sheet(1).value("name").toString(), QStringLiteral("A_B_C_2"));
    EXPECT_EQ(rb.sheet(2).value("name").toString(), QStringLiteral("_一个很长很长很长很长很长很长很长很长很长很长很长很长的工作表"));
    EXPECT_EQ(rb.sheet(3).value("name").toString(), QStringLiteral("Sheet"));
    expectCells(rb.sheet(0), {});
    expectCells(rb.sheet(1), {{text("x")}});
}

TEST_F(XlsTest, MisuseAndUnwritablePathsAreErrors)
{
    Workbook book;
    Sheet& s = book.addSheet();
    // Cells must be written in order, rows downward and columns rightward within a row; each call
    // below breaks that order or a range and throws Error.
    s.writeText(1, 2, QStringLiteral("x"));
    EXPECT_THROW(s.writeNumber(1, 2, 1), Error);   // the same cell again
    EXPECT_THROW(s.writeNumber(1, 1, 1), Error);   // to the left
    EXPECT_THROW(s.writeNumber(0, 5, 1), Error);   // a row above
    // Columns run 0 to 255, so 256 is past the end.
    EXPECT_THROW(s.writeNumber(2, 256, 1), Error); // past the last column
    EXPECT_THROW(s.writeNumber(-1, 0, 1), Error);
    EXPECT_THROW(s.setHeader({QStringLiteral("late")}), Error);
    // A refused write leaves the sheet as it was, so column 3 of row 1 is still free.
    s.writeNumber(1, 3, 2); // the sheet is still usable

    const QString path = QStringLiteral("/nonexistent-folder/out.xls");
    try {
        book.save(path);
        FAIL() << "saved into a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }

    const QString good = file(QStringLiteral("after.xls"));
    book.save(good);
    // The failed save leaves the workbook intact: saving elsewhere gives row 0 empty and row 1
    // with the text at column 2 and the number at column 3.
    expectCells(readBack(good).sheet(0), {{}, {empty, empty, text("x"), number(2)}});
}
