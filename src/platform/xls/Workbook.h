#pragma once
// An Excel 97-2003 (.xls, BIFF8) workbook writer: text, numbers and dates into
// worksheets, saved as a compound document. Cells are encoded as they are
// written, so a large export holds its encoded records, not an object per cell.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace zx::xls {

class Workbook;

// One worksheet being filled. Rows count from 0 below the header row, if one
// is set. A sheet holds at most 65,536 rows; the rows beyond go on on further
// sheets named "<name>_2", "<name>_3", ..., each repeating the header and the
// column widths. Cells must come row by row, left to right within a row.
// Empty text, null values and invalid dates are skipped (left empty).
class Sheet {
public:
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767; // longer text is cut to what a cell holds

    const QString& name() const { return m_name; }

    // Titles for a header row on top of the sheet and of each continuation
    // sheet. Must be set before any cell is written.
    void setHeader(const QStringList& titles, bool bold = true);
    // Width of a column in characters of the default font.
    void setColumnWidth(int col, double chars);

    void writeText(int row, int col, const QString& text);
    void writeNumber(int row, int col, double value);
    // A number shown through a number format in the spreadsheet's notation ("#,##0.00",
    // "0.0;\"-\"0.0"); an empty format is the General one.
    void writeNumber(int row, int col, double value, const QString& numberFormat);
    // Shown as "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when withTime is set.
    // Dates a spreadsheet cannot show as dates (before 1900-03-01, after 9999)
    // are written as text in the same format.
    void writeDate(int row, int col, const QDateTime& value, bool withTime);
    void writeDate(int row, int col, const QDate& value);
    // By the value's type: numbers, dates (QDate) and date-times (QDateTime)
    // as such, anything else as its text. Integers beyond 2^53, which a
    // spreadsheet number cannot hold exactly, are written as text.
    void write(int row, int col, const QVariant& value);

    // BIFF8 sheets this sheet takes (more than one past 65,536 rows).
    int partCount() const { return int(m_parts.size()); }

private:
    friend class Workbook;
    struct Part {
        QByteArray cells; // encoded cell records in row order
        int rows = 0;     // rows used: last row + 1
        int cols = 0;     // columns used: last column + 1
        int firstRow = -1;
        int firstCol = kMaxColumns;
    };

    Sheet(Workbook& book, const QString& name);
    Part& cellAt(int row, int col, int& partRow);
    void putLabel(Part& part, int partRow, int col, quint16 xf, const QString& text);
    void putNumber(Part& part, int partRow, int col, quint16 xf, double value);
    void putDate(int row, int col, const QDate& date, const QTime& time);
    void note(Part& part, int partRow, int col);
    Part& newPart();

    Workbook& m_book;
    QString m_name;
    QStringList m_header;
    bool m_boldHeader = true;
    QMap<int, quint16> m_widths; // column -> width in 1/256 characters
    std::vector<Part> m_parts;
    qint64 m_lastRow = -1;
    int m_lastCol = -1;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Sheet names are made valid for a spreadsheet (no []:*?/\, at most 31
    // characters) and unique when the file is saved.
    Sheet& addSheet(const QString& name = QStringLiteral("Sheet1"));

    // Writes the file, replacing it only once it is complete. Throws zx::Error.
    void save(const QString& path) const;

    // The most number formats of its own a workbook holds; a number written in a format
    // past them takes the General one.
    static constexpr int kMaxNumberFormats = 2000;

private:
    friend class Sheet;
    quint32 sharedString(const QString& text);
    // The cell format (XF index) of a number format, made on first use.
    quint16 numberXf(const QString& numberFormat);
    QList<QByteArray> buildStream() const;

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    QHash<QString, quint32> m_stringIndex;
    QStringList m_strings;  // shared strings in first-use order
    quint32 m_labelCount = 0; // text cells, counting repeats
    QStringList m_numberFormats; // the workbook's own number formats, in first-use order
    QHash<QString, quint16> m_numberXfs;
};

// Fills row `values` (cleared before each call) with the next record's cells,
// one per title; returns false when there are no more records.
using RowSource = std::function<bool(QVariantList& values)>;

// A one-sheet workbook: a bold header row of `titles`, then every row the
// source gives. Throws zx::Error.
void writeTable(const QString& path, const QStringList& titles, const RowSource& nextRow,
                const QString& sheetName = QStringLiteral("Sheet1"));

} // namespace zx::xls
