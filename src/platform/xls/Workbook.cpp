#include "platform/xls/Workbook.h"

#include "platform/db/Errors.h"
#include "platform/db/FileTrouble.h"
#include "platform/xls/CompoundFile.h"

#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace zx::xls {

namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;

constexpr int kMaxRecordData = 8224; // longer record data goes on in CONTINUE records
constexpr int kRowsPerSheet = 65536;

// Cell formats (XF indices): 0-14 are the style XFs every workbook carries.
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kXfBold = 18;
constexpr quint16 kXfFirstNumber = 19; // then one per number format of the workbook's own
constexpr quint16 kFmtDate = 164; // first number format index free for the workbook's own
constexpr quint16 kFmtDateTime = 165;
constexpr quint16 kFmtFirstNumber = 166;
constexpr quint16 kFontBold = 5;  // font index 4 does not exist, so the fifth FONT is 5

// Appends little-endian fields and whole records to a buffer.
class Out {
public:
    explicit Out(QByteArray& buf) : m_buf(buf) {}

    void u8(quint8 v) { m_buf.append(char(v)); }
    void u16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_buf.append(b, 2); }
    void u32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_buf.append(b, 4); }

    void openRecord(quint16 type) { m_start = m_buf.size(); u16(type); u16(0); }
    void closeRecord() { qToLittleEndian(quint16(m_buf.size() - m_start - 4), m_buf.data() + m_start + 2); }
    qsizetype written() const { return m_buf.size(); }

    // Characters after their count: one byte each when every one fits a byte, else UTF-16.
    void chars(QStringView s, bool wide)
    {
        if (wide) {
            const qsizetype at = m_buf.size();
            m_buf.resize(at + 2 * s.size());
            qToLittleEndian<quint16>(s.utf16(), s.size(), m_buf.data() + at);
        } else {
            for (QChar c : s)
                m_buf.append(char(c.unicode()));
        }
    }
    void shortString(const QString& s) // 8-bit count
    {
        const bool w = wide(s);
        u8(quint8(s.size()));
        u8(w ? 1 : 0);
        chars(s, w);
    }
    void longString(const QString& s) // 16-bit count
    {
        const bool w = wide(s);
        u16(quint16(s.size()));
        u8(w ? 1 : 0);
        chars(s, w);
    }
    static bool wide(QStringView s)
    {
        for (QChar c : s)
            if (c.unicode() > 0xFF)
                return true;
        return false;
    }

    void bof(quint16 kind)
    {
        openRecord(kBof);
        u16(0x0600); // BIFF8
        u16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
        u16(0x0DBB); // build
        u16(0x07CC); // year
        u32(0);      // file history
        u32(0x0006); // lowest version that can read the file
        closeRecord();
    }
    void eof() { openRecord(kEof); closeRecord(); }

private:
    QByteArray& m_buf;
    qsizetype m_start = 0;
};

void writeFont(Out& o, bool bold)
{
    o.openRecord(kFont);
    o.u16(240);        // 12 pt, in twips
    o.u16(0);          // not italic, not struck out
    o.u16(0x7FFF);     // automatic colour
    o.u16(bold ? 700 : 400);
    o.u16(0);          // no super/subscript
    o.u8(0);           // no underline
    o.u8(0);           // family
    o.u8(0x86);        // GB2312 character set
    o.u8(0);
    o.shortString(QStringLiteral("宋体"));
    o.closeRecord();
}

void writeFormat(Out& o, quint16 index, const QString& code)
{
    o.openRecord(kFormat);
    o.u16(index);
    o.longString(code);
    o.closeRecord();
}

// `used` marks which attributes a cell XF sets itself instead of taking them
// from its style (for style XFs: which ones the style leaves alone).
void writeXf(Out& o, quint16 font, quint16 fmt, bool style, quint8 used)
{
    o.openRecord(kXf);
    o.u16(font);
    o.u16(fmt);
    o.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell XF has style 0
    o.u8(0x20);                     // general alignment, bottom
    o.u8(0);                        // no rotation
    o.u8(0);                        // no indent
    o.u8(used);
    o.u32(0);                       // no borders
    o.u32(0);                       // no fill pattern
    o.u16(0x20C0);                  // system foreground and background colours
    o.closeRecord();
}

// A number as a 4-byte RK value, when that is exact.
bool toRk(double v, quint32& rk)
{
    if (v >= -536870912.0 && v <= 536870911.0 && v == std::floor(v) && !(v == 0 && std::signbit(v))) {
        rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) { // the top 30 bits carry the whole double
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

// Days since 1899-12-30, the spreadsheet's day 0. Before 1900-03-01 spreadsheets
// count a 29 February 1900 that never was, so those dates are not given a serial.
bool dateSerial(const QDate& d, const QTime& t, double& serial)
{
    static const QDate epoch(1899, 12, 30);
    static const QDate first(1900, 3, 1);
    if (d < first || d.year() > 9999)
        return false;
    serial = double(epoch.daysTo(d));
    if (t.isValid())
        serial += t.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

QString cutAt(const QString& s, int n)
{
    if (s.size() <= n)
        return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n; // never leave half a character
    return s.left(n);
}

QString validSheetName(const QString& name)
{
    QString n = cutAt(name, 31);
    for (QChar& c : n)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    if (n.startsWith(u'\''))
        n[0] = u'_';
    if (n.endsWith(u'\''))
        n[n.size() - 1] = u'_';
    if (n.isEmpty())
        n = QStringLiteral("Sheet");
    return n;
}

// The shared string table, split into SST and CONTINUE records, and its index
// (EXTSST) of where every `bucket`-th string starts.
class SstWriter {
public:
    // `buf` is the globals, which open the stream, so buffer positions are stream positions.
    SstWriter(QByteArray& buf, int unique)
        : m_buf(buf), m_out(buf)
        , m_bucket(std::max(8, (unique + 127) / 128))
    {
    }

    void write(const QStringList& strings, quint32 total)
    {
        startRecord(kSst);
        m_out.u32(total);
        m_out.u32(quint32(strings.size()));
        for (int i = 0; i < strings.size(); ++i)
            writeString(strings.at(i), i % m_bucket == 0);
        m_out.closeRecord();
    }

    void writeIndex()
    {
        m_out.openRecord(kExtSst);
        m_out.u16(quint16(m_bucket));
        for (const auto& [streamPos, recordOffset] : m_index) {
            m_out.u32(quint32(streamPos));
            m_out.u16(quint16(recordOffset));
            m_out.u16(0);
        }
        m_out.closeRecord();
    }

private:
    void startRecord(quint16 type)
    {
        m_recordStart = m_buf.size();
        m_out.openRecord(type);
    }
    int room() const { return int(kMaxRecordData - (m_buf.size() - m_recordStart - 4)); }
    void nextRecord()
    {
        m_out.closeRecord();
        startRecord(kContinue);
    }

    void writeString(const QString& s, bool indexed)
    {
        const bool wide = Out::wide(s);
        const int width = wide ? 2 : 1;
        // The count and flags stay in one record with at least the first character.
        if (room() < 3 + (s.isEmpty() ? 0 : width))
            nextRecord();
        if (indexed)
            m_index.push_back({m_buf.size(), m_buf.size() - m_recordStart});
        m_out.u16(quint16(s.size()));
        m_out.u8(wide ? 1 : 0);
        int done = 0;
        while (done < s.size()) {
            int fit = room() / width;
            int take = std::min<int>(fit, s.size() - done);
            if (take < s.size() - done && take > 0 && s.at(done + take - 1).isHighSurrogate())
                --take; // a surrogate pair stays in one record
            if (take <= 0) {
                // The rest goes on in a CONTINUE record, which starts by
                // repeating the string's flags.
                nextRecord();
                m_out.u8(wide ? 1 : 0);
                continue;
            }
            m_out.chars(QStringView(s).mid(done, take), wide);
            done += take;
        }
    }

    QByteArray& m_buf;
    Out m_out;
    int m_bucket;
    qsizetype m_recordStart = 0;
    std::vector<std::pair<qsizetype, qsizetype>> m_index;
};

} // namespace

// ---------------------------------------------------------------- Sheet

Sheet::Sheet(Workbook& book, const QString& name) : m_book(book), m_name(name) {}

void Sheet::setHeader(const QStringList& titles, bool bold)
{
    if (!m_parts.empty() || m_lastRow >= 0)
        throw Error(QStringLiteral("The header row must be set before any cell is written"));
    if (titles.size() > kMaxColumns)
        throw Error(QStringLiteral("A sheet holds at most %1 columns, not %2").arg(kMaxColumns).arg(titles.size()));
    m_header = titles;
    m_boldHeader = bold;
    newPart();
}

void Sheet::setColumnWidth(int col, double chars)
{
    if (col < 0 || col >= kMaxColumns)
        throw Error(QStringLiteral("Column %1 is outside a sheet's %2 columns").arg(col).arg(kMaxColumns));
    m_widths[col] = quint16(std::clamp(chars, 0.0, 255.0) * 256);
}

Sheet::Part& Sheet::newPart()
{
    m_parts.emplace_back();
    Part& part = m_parts.back();
    const quint16 xf = m_boldHeader ? kXfBold : kXfGeneral;
    for (int c = 0; c < m_header.size(); ++c)
        if (!m_header.at(c).isEmpty())
            putLabel(part, 0, c, xf, m_header.at(c));
    return part;
}

Sheet::Part& Sheet::cellAt(int row, int col, int& partRow)
{
    if (row < 0 || col < 0 || col >= kMaxColumns)
        throw Error(QStringLiteral("Cell (%1, %2) is outside a sheet").arg(row).arg(col));
    if (row < m_lastRow || (row == m_lastRow && col <= m_lastCol))
        throw Error(QStringLiteral("Cell (%1, %2) comes after (%3, %4): cells go row by row, left to right")
                        .arg(row).arg(col).arg(m_lastRow).arg(m_lastCol));
    m_lastRow = row;
    m_lastCol = col;
    const int headerRows = m_header.isEmpty() ? 0 : 1;
    const int perPart = kRowsPerSheet - headerRows;
    const size_t index = size_t(row / perPart);
    while (m_parts.size() <= index)
        newPart();
    partRow = row % perPart + headerRows;
    return m_parts[index];
}

void Sheet::note(Part& part, int partRow, int col)
{
    if (part.firstRow < 0)
        part.firstRow = partRow;
    part.rows = partRow + 1;
    part.firstCol = std::min(part.firstCol, col);
    part.cols = std::max(part.cols, col + 1);
}

void Sheet::putLabel(Part& part, int partRow, int col, quint16 xf, const QString& text)
{
    const quint32 index = m_book.sharedString(cutAt(text, kMaxTextLength));
    char rec[14];
    qToLittleEndian(kLabelSst, rec);
    qToLittleEndian(quint16(10), rec + 2);
    qToLittleEndian(quint16(partRow), rec + 4);
    qToLittleEndian(quint16(col), rec + 6);
    qToLittleEndian(xf, rec + 8);
    qToLittleEndian(index, rec + 10);
    part.cells.append(rec, 14);
    note(part, partRow, col);
}

void Sheet::putNumber(Part& part, int partRow, int col, quint16 xf, double value)
{
    char rec[18];
    qToLittleEndian(quint16(partRow), rec + 4);
    qToLittleEndian(quint16(col), rec + 6);
    qToLittleEndian(xf, rec + 8);
    quint32 rk;
    if (toRk(value, rk)) {
        qToLittleEndian(kRk, rec);
        qToLittleEndian(quint16(10), rec + 2);
        qToLittleEndian(rk, rec + 10);
        part.cells.append(rec, 14);
    } else {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        qToLittleEndian(kNumber, rec);
        qToLittleEndian(quint16(14), rec + 2);
        qToLittleEndian(bits, rec + 10);
        part.cells.append(rec, 18);
    }
    note(part, partRow, col);
}

void Sheet::writeText(int row, int col, const QString& text)
{
    if (text.isEmpty())
        return;
    int partRow;
    Part& part = cellAt(row, col, partRow);
    putLabel(part, partRow, col, kXfGeneral, text);
}

void Sheet::writeNumber(int row, int col, double value)
{
    if (!std::isfinite(value)) { // a spreadsheet number cannot be NaN or infinite
        writeText(row, col, QString::number(value));
        return;
    }
    int partRow;
    Part& part = cellAt(row, col, partRow);
    putNumber(part, partRow, col, kXfGeneral, value);
}

void Sheet::writeNumber(int row, int col, double value, const QString& numberFormat)
{
    if (numberFormat.isEmpty() || !std::isfinite(value)) {
        writeNumber(row, col, value);
        return;
    }
    const quint16 xf = m_book.numberXf(numberFormat);
    int partRow;
    Part& part = cellAt(row, col, partRow);
    putNumber(part, partRow, col, xf, value);
}

void Sheet::writeDate(int row, int col, const QDateTime& value, bool withTime)
{
    if (value.isValid())
        putDate(row, col, value.date(), withTime ? value.time() : QTime());
}

void Sheet::writeDate(int row, int col, const QDate& value)
{
    if (value.isValid())
        putDate(row, col, value, QTime());
}

void Sheet::putDate(int row, int col, const QDate& date, const QTime& time)
{
    double serial;
    if (!dateSerial(date, time, serial)) {
        QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (time.isValid())
            text += time.toString(QStringLiteral(" HH:mm:ss"));
        writeText(row, col, text);
        return;
    }
    int partRow;
    Part& part = cellAt(row, col, partRow);
    putNumber(part, partRow, col, time.isValid() ? kXfDateTime : kXfDate, serial);
}

void Sheet::write(int row, int col, const QVariant& value)
{
    if (value.isNull())
        return;
    constexpr double kExact = 9007199254740992.0; // 2^53
    switch (value.typeId()) {
    case QMetaType::QDate:
        writeDate(row, col, value.toDate());
        return;
    case QMetaType::QDateTime:
        writeDate(row, col, value.toDateTime(), true);
        return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        writeNumber(row, col, value.toDouble());
        return;
    case QMetaType::Long: case QMetaType::LongLong: {
        const qint64 v = value.toLongLong();
        if (double(v) >= -kExact && double(v) <= kExact)
            writeNumber(row, col, double(v));
        else
            writeText(row, col, value.toString());
        return;
    }
    case QMetaType::ULong: case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        if (double(v) <= kExact)
            writeNumber(row, col, double(v));
        else
            writeText(row, col, value.toString());
        return;
    }
    default:
        writeText(row, col, value.toString());
    }
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

Sheet& Workbook::addSheet(const QString& name)
{
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, name)));
    return *m_sheets.back();
}

quint32 Workbook::sharedString(const QString& text)
{
    ++m_labelCount;
    auto it = m_stringIndex.constFind(text);
    if (it != m_stringIndex.constEnd())
        return *it;
    const quint32 index = quint32(m_strings.size());
    m_stringIndex.insert(text, index);
    m_strings.append(text);
    return index;
}

quint16 Workbook::numberXf(const QString& numberFormat)
{
    if (const auto it = m_numberXfs.constFind(numberFormat); it != m_numberXfs.constEnd())
        return *it;
    if (m_numberFormats.size() >= kMaxNumberFormats)
        return kXfGeneral;
    // A FORMAT record holds its code in one record.
    const QString code = cutAt(numberFormat, 255);
    const quint16 xf = quint16(kXfFirstNumber + m_numberFormats.size());
    m_numberFormats << code;
    m_numberXfs.insert(numberFormat, xf);
    return xf;
}

QList<QByteArray> Workbook::buildStream() const
{
    // Every BIFF8 sheet to write, with a unique valid name.
    struct Target {
        const Sheet* sheet;
        const Sheet::Part* part;
        QString name;
    };
    static const Sheet::Part emptyPart;
    std::vector<Target> targets;
    QSet<QString> taken;
    auto claim = [&taken](const QString& base, int n) {
        for (;; ++n) {
            const QString suffix = n < 2 ? QString() : QStringLiteral("_%1").arg(n);
            const QString name = cutAt(base, 31 - int(suffix.size())) + suffix;
            if (!taken.contains(name.toCaseFolded())) {
                taken.insert(name.toCaseFolded());
                return name;
            }
        }
    };
    for (const auto& sheet : m_sheets) {
        const QString base = validSheetName(sheet->m_name);
        if (sheet->m_parts.empty())
            targets.push_back({sheet.get(), &emptyPart, claim(base, 1)});
        for (size_t i = 0; i < sheet->m_parts.size(); ++i)
            targets.push_back({sheet.get(), &sheet->m_parts[i], claim(base, int(i) + 1)});
    }
    if (targets.empty())
        throw Error(QStringLiteral("A workbook needs at least one sheet"));

    QByteArray globals;
    Out g(globals);
    g.bof(0x0005);
    g.openRecord(kCodepage);
    g.u16(1200); // UTF-16
    g.closeRecord();
    g.openRecord(kWindow1);
    g.u16(0); g.u16(0);          // position
    g.u16(0x4000); g.u16(0x2000); // size
    g.u16(0x0038);               // scroll bars and sheet tabs shown
    g.u16(0); g.u16(0);          // first sheet active and first tab shown
    g.u16(1);                    // one sheet selected
    g.u16(600);                  // tab bar width ratio
    g.closeRecord();
    g.openRecord(kDateMode);
    g.u16(0); // days counted from 1899-12-30
    g.closeRecord();
    for (int i = 0; i < 4; ++i)
        writeFont(g, false);
    writeFont(g, true);
    writeFormat(g, kFmtDate, QStringLiteral("yyyy-mm-dd"));
    writeFormat(g, kFmtDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    for (int i = 0; i < m_numberFormats.size(); ++i)
        writeFormat(g, quint16(kFmtFirstNumber + i), m_numberFormats.at(i));
    writeXf(g, 0, 0, true, 0x00);
    for (int i = 1; i < 15; ++i)
        writeXf(g, i < 5 ? quint16((i + 1) / 2) : 0, 0, true, 0xF4);
    writeXf(g, 0, 0, false, 0x00);                   // kXfGeneral
    writeXf(g, 0, kFmtDate, false, 0x04);            // kXfDate: own number format
    writeXf(g, 0, kFmtDateTime, false, 0x04);        // kXfDateTime
    writeXf(g, kFontBold, 0, false, 0x08);           // kXfBold: own font
    for (int i = 0; i < m_numberFormats.size(); ++i)
        writeXf(g, 0, quint16(kFmtFirstNumber + i), false, 0x04); // kXfFirstNumber on
    g.openRecord(kStyle);
    g.u16(0x8000); // built-in style on XF 0
    g.u8(0);       // "Normal"
    g.u8(0xFF);
    g.closeRecord();
    std::vector<qsizetype> sheetOffsetAt;
    for (const Target& t : targets) {
        g.openRecord(kBoundSheet);
        sheetOffsetAt.push_back(g.written());
        g.u32(0); // the sheet's BOF position, filled in below
        g.u8(0);  // visible
        g.u8(0);  // worksheet
        g.shortString(t.name);
        g.closeRecord();
    }
    SstWriter sst(globals, int(m_strings.size()));
    sst.write(m_strings, m_labelCount);
    sst.writeIndex();
    g.eof();

    QList<QByteArray> chunks{QByteArray()}; // the globals go first, once the sheets' offsets are known
    qsizetype offset = globals.size();
    for (size_t i = 0; i < targets.size(); ++i) {
        const Sheet::Part& part = *targets[i].part;
        qToLittleEndian(quint32(offset), globals.data() + sheetOffsetAt[i]);

        QByteArray head;
        Out h(head);
        h.bof(0x0010);
        for (auto it = targets[i].sheet->m_widths.cbegin(); it != targets[i].sheet->m_widths.cend(); ++it) {
            h.openRecord(kColInfo);
            h.u16(quint16(it.key()));
            h.u16(quint16(it.key()));
            h.u16(it.value());
            h.u16(kXfGeneral);
            h.u16(0);
            h.u16(0);
            h.closeRecord();
        }
        h.openRecord(kDimensions);
        const bool used = part.firstRow >= 0;
        h.u32(used ? quint32(part.firstRow) : 0);
        h.u32(quint32(part.rows));
        h.u16(used ? quint16(part.firstCol) : 0);
        h.u16(quint16(part.cols));
        h.u16(0);
        h.closeRecord();

        QByteArray tail;
        Out t(tail);
        t.openRecord(kWindow2);
        t.u16(i == 0 ? 0x06B6 : 0x00B6); // grid, headings, zeros shown; the first sheet selected
        t.u16(0);
        t.u16(0);
        t.u16(0x40); // default heading colour
        t.u16(0);
        t.u16(0);
        t.u16(0);
        t.u32(0);
        t.closeRecord();
        t.eof();

        chunks << head << part.cells << tail;
        offset += head.size() + part.cells.size() + tail.size();
    }
    if (offset > qsizetype(0x7FFFFFFF))
        throw Error(QStringLiteral("The workbook is too large for an .xls file"));
    chunks[0] = globals;
    return chunks;
}

void Workbook::save(const QString& path) const
{
    const QList<QByteArray> stream = buildStream();
    // Written beside the name and put in its place whole: a failed write (a full disk)
    // leaves no file, nor part of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, fileWriteReason(file.errorString())));
    // The flush is checked here: a failed write of the last buffered bytes is not one that
    // commit() itself would refuse.
    if (!writeCompoundFile(file, QStringLiteral("Workbook"), stream) || !file.flush() || !file.commit())
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, fileWriteReason(file.errorString())));
}

void writeTable(const QString& path, const QStringList& titles, const RowSource& nextRow, const QString& sheetName)
{
    Workbook book;
    Sheet& sheet = book.addSheet(sheetName);
    sheet.setHeader(titles, true);
    QVariantList values;
    for (int row = 0; (values.clear(), nextRow(values)); ++row)
        for (int col = 0; col < values.size(); ++col)
            sheet.write(row, col, values.at(col));
    book.save(path);
}

} // namespace zx::xls
