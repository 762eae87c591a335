/*
 * Converts values between the raw QVariants that a dataset row holds and the typed forms that a
 * field reads and writes, and gives each Field object its accessors over its dataset.
 * fieldDefFromDeclared maps a column's declared SQL type text onto a FieldType. typedValue and
 * text turn a raw value into a typed value or a display text and fall back to the raw value rather
 * than throw. storable normalizes a value before it is stored and throws FieldError on text that
 * is no number or date; compare and same order and equate raw values. A Field object holds no
 * value itself: reads go through the dataset's readValue, and setters pass through storable and
 * then writeValue.
 */
#include "platform/data/Field.h"

#include "platform/data/DataRow.h"
#include "platform/data/DataSet.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace zx {

namespace {

bool isIntegral(const QVariant& v)
{
    return fmt::isIntegerValue(v);
}

bool isFloating(const QVariant& v)
{
    return fmt::isFloatValue(v);
}

bool isNumber(const QVariant& v)
{
    return isIntegral(v) || isFloating(v);
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// "yyyy-mm-dd", plus " hh:mm:ss" unless the time is midnight.
QString dateTimeText(const QDateTime& dt)
{
    const QTime t = dt.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return dateText(dt.date());
    return dateText(dt.date()) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

// A date-time as the database or a user writes it; invalid when the text is no date.
QDateTime parseStamp(const QString& text)
{
    // Tries the fmt date-time form, then a plain date at midnight, then ISO text with and then
    // without milliseconds. Blank text gives an invalid date-time.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    QDateTime dt = fmt::parseDateTime(s);
    if (dt.isValid())
        return dt;
    const QDate d = fmt::parseDate(s);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    return QDateTime::fromString(s, Qt::ISODate);
}

QDateTime stampOf(const QVariant& raw)
{
    // Any type not listed, numbers included, gives an invalid date-time, so callers fall back to
    // plain text.
    switch (raw.typeId()) {
    case QMetaType::QDateTime:
        return raw.toDateTime();
    case QMetaType::QDate:
        return QDateTime(raw.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return parseStamp(raw.toString());
    default:
        return {};
    }
}

QString plainText(const QVariant& raw)
{
    // Null becomes an empty string, and doubles go through floatToStr. Bytes are read as UTF-8,
    // dates use the same text that storable stores, and bools become "1" or "0".
    if (isNullValue(raw))
        return {};
    if (isFloating(raw))
        return fmt::floatToStr(raw.toDouble());
    if (raw.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(raw.toByteArray());
    if (raw.typeId() == QMetaType::QDateTime)
        return dateTimeText(raw.toDateTime());
    if (raw.typeId() == QMetaType::QDate)
        return dateText(raw.toDate());
    if (raw.typeId() == QMetaType::Bool)
        return raw.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return raw.toString();
}

// Names the field by the caption the user reads; a value without its field, by the column.
[[noreturn]] void badValue(const FieldDef& def, const Field* field, const QString& text, const char* what)
{
    throw FieldError(badValueMessage(text, QString::fromUtf8(what), field ? field->displayLabel() : def.name));
}

int sizeOf(const QString& upper)
{
    // Takes the first number in parentheses: VARCHAR(40) gives 40 and DECIMAL(10,2) gives 10.
    // Without parentheses it gives 0, which storable treats as no length limit.
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = re.match(upper);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int scaleOf(const QString& upper)
{
    // Needs both precision and scale: NUMERIC(12,3) gives 3. NUMERIC(12) or a bare NUMERIC gives
    // -1, which storable treats as no rounding.
    static const QRegularExpression re(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(upper);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

QString badValueMessage(const QString& text, const QString& what, const QString& caption)
{
    QString message = QStringLiteral("'%1' 不是有效的%2 (%3)").arg(text, what, caption);
    // A date is typed in one form only: the clerk reads which.
    if (what == QStringLiteral("日期"))
        message += QStringLiteral("，日期格式为 yyyy-mm-dd");
    return message;
}

QString checkedDateText(const QString& typed, const QString& caption)
{
    // Blank input gives an empty string. Any other input is rewritten in fmt::dateText's form, or
    // FieldError is thrown.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    const QDate d = fmt::parseDate(t);
    if (!d.isValid())
        throw FieldError(badValueMessage(t, QStringLiteral("日期"), caption));
    return fmt::dateText(d);
}

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Double: return QStringLiteral("double");
    case FieldType::Bcd: return QStringLiteral("bcd");
    case FieldType::DateTime: return QStringLiteral("datetime");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Blob: return QStringLiteral("blob");
    }
    return {};
}

bool isNumericType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Double || t == FieldType::Bcd;
}

FieldDef fieldDefFromDeclared(const QString& name, const QString& declared, bool* known)
{
    // The order of the tests settles overlaps. A type containing CHAR or TEXT is a String before
    // anything else, DATETIME and TIMESTAMP come before the DATE prefix, and INT is a substring
    // test, so BIGINT is an Integer. MONEY gets scale 4. When a type is not recognized, *known is
    // false and type keeps the FieldDef default.
    FieldDef d;
    d.name = name;
    d.declaredType = declared;
    const QString u = declared.trimmed().toUpper();
    bool ok = true;
    if (u.isEmpty()) {
        ok = false;
    } else if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("TEXT")) ||
               u.contains(QLatin1String("CLOB")) || u.contains(QLatin1String("STRING"))) {
        d.type = FieldType::String;
        d.size = sizeOf(u);
    } else if (u.contains(QLatin1String("DATETIME")) || u.contains(QLatin1String("TIMESTAMP"))) {
        d.type = FieldType::DateTime;
    } else if (u.startsWith(QLatin1String("DATE"))) {
        d.type = FieldType::Date;
    } else if (u.contains(QLatin1String("INT")) || u.startsWith(QLatin1String("BIT")) ||
               u.startsWith(QLatin1String("BOOL"))) {
        d.type = FieldType::Integer;
    } else if (u.contains(QLatin1String("MONEY")) || u.contains(QLatin1String("CURRENCY"))) {
        d.type = FieldType::Bcd;
        d.scale = 4;
    } else if (u.startsWith(QLatin1String("DEC")) || u.startsWith(QLatin1String("NUMERIC")) ||
               u.startsWith(QLatin1String("NUMBER"))) {
        d.type = FieldType::Bcd;
        d.scale = scaleOf(u);
    } else if (u.contains(QLatin1String("REAL")) || u.contains(QLatin1String("FLOA")) ||
               u.contains(QLatin1String("DOUB"))) {
        d.type = FieldType::Double;
    } else if (u.contains(QLatin1String("BLOB")) || u.contains(QLatin1String("BINARY")) ||
               u.contains(QLatin1String("IMAGE")) || u.contains(QLatin1String("BYTEA"))) {
        d.type = FieldType::Blob;
    } else {
        ok = false;
    }
    if (known)
        *known = ok;
    return d;
}

// ---- value rules ----

QVariant Field::typedValue(const FieldDef& def, const QVariant& raw)
{
    // Converts a raw value to its field's type. When it can't, the raw value is returned
    // unchanged, so reading never throws.
    if (isNullValue(raw))
        return {};
    switch (def.type) {
    case FieldType::String:
        return raw.typeId() == QMetaType::QString ? raw : QVariant(plainText(raw));
    case FieldType::Integer:
        if (isIntegral(raw))
            return QVariant(raw.toLongLong());
        if (isFloating(raw)) {
            const double d = raw.toDouble();
            // A whole double below 9.2e18 in magnitude becomes an integer: 3.0 gives 3, while 3.5
            // stays a double. The bound keeps the cast inside the qlonglong range.
            if (d == std::floor(d) && std::fabs(d) < 9.2e18)
                return QVariant(qlonglong(d));
            return raw;
        }
        if (raw.typeId() == QMetaType::QString) {
            bool ok = false;
            const qlonglong n = raw.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(n);
        }
        return raw;
    case FieldType::Double:
    case FieldType::Bcd:
        if (isNumber(raw))
            return QVariant(raw.toDouble());
        if (raw.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = raw.toString().trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        return raw;
    case FieldType::Date: {
        const QDateTime dt = stampOf(raw);
        return dt.isValid() ? QVariant(dt.date()) : raw;
    }
    case FieldType::DateTime: {
        const QDateTime dt = stampOf(raw);
        return dt.isValid() ? QVariant(dt) : raw;
    }
    case FieldType::Blob:
        if (raw.typeId() == QMetaType::QByteArray)
            return raw;
        return QVariant(plainText(raw).toUtf8());
    }
    return raw;
}

QString Field::text(const FieldDef& def, const QVariant& raw)
{
    // Numbers in Double and Bcd fields go through floatToStr. Dates are written in yyyy-MM-dd
    // form, with the time unless it is midnight. A value that doesn't fit the type falls back to
    // plainText.
    if (isNullValue(raw))
        return {};
    switch (def.type) {
    case FieldType::String:
        return raw.typeId() == QMetaType::QString ? raw.toString() : plainText(raw);
    case FieldType::Integer:
        return plainText(raw);
    case FieldType::Double:
    case FieldType::Bcd:
        if (isNumber(raw))
            return fmt::floatToStr(raw.toDouble());
        return plainText(raw);
    case FieldType::Date: {
        const QDateTime dt = stampOf(raw);
        return dt.isValid() ? dateText(dt.date()) : plainText(raw);
    }
    case FieldType::DateTime: {
        const QDateTime dt = stampOf(raw);
        return dt.isValid() ? dateTimeText(dt) : plainText(raw);
    }
    case FieldType::Blob:
        return plainText(raw);
    }
    return plainText(raw);
}

double Field::toDouble(const FieldDef& def, const QVariant& raw, const Field* field)
{
    // Null or blank reads as 0. Text that is no number throws FieldError, naming the field by its
    // caption.
    if (isNullValue(raw))
        return 0;
    if (isNumber(raw))
        return raw.toDouble();
    const QString s = plainText(raw).trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        badValue(def, field, s, "数值");
    return d;
}

QVariant Field::storable(const FieldDef& def, const QVariant& v, const Field* field)
{
    // Null stores null, and so does blank text for every type but String and Blob.
    if (isNullValue(v))
        return {};
    switch (def.type) {
    case FieldType::String: {
        QString s = plainText(v);
        // A code field's text is passed through fmt::plainCode before it is truncated to def.size
        // characters, or to def.size GBK bytes when sizeInGbkBytes is set.
        if (field && field->isCode())
            s = fmt::plainCode(s);
        if (def.size > 0) {
            if (def.sizeInGbkBytes)
                s = fmt::gbkTruncate(s, def.size);
            else if (s.size() > def.size)
                s.truncate(def.size);
        }
        return QVariant(s);
    }
    case FieldType::Integer: {
        if (isIntegral(v))
            return QVariant(v.toLongLong());
        if (isFloating(v)) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                badValue(def, field, plainText(v), "整数");
            // llround rounds halves away from zero: 2.5 stores 3 and -2.5 stores -3.
            return QVariant(qlonglong(std::llround(d)));
        }
        const QString s = plainText(v).trimmed();
        if (s.isEmpty())
            return {};
        bool ok = false;
        // An exact integer is tried first, then any number that rounds into range: "12.6" stores
        // 13.
        const qlonglong n = s.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return QVariant(qlonglong(std::llround(d)));
        badValue(def, field, s, "整数");
    }
    case FieldType::Double:
    case FieldType::Bcd: {
        double d = 0;
        if (isNumber(v)) {
            d = v.toDouble();
        } else {
            const QString s = plainText(v).trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok)
                badValue(def, field, s, "数值");
        }
        // An infinite or undefined number (a product past the largest double) is no
        // amount: it would be stored as Inf, printed as "INF" and sum to nothing. A
        // fixed-point column holds only what its digits after the point leave room for,
        // and a field kept to some decimals only what a double keeps to the last of them.
        if (!std::isfinite(d)
            || (def.type == FieldType::Bcd && def.scale >= 0 && std::fabs(d) >= 9.2e18 / std::pow(10.0, def.scale))
            || (field && field->decimals() >= 0 && std::fabs(d) >= std::pow(10.0, 15 - field->decimals())))
            badValue(def, field, isNumber(v) ? fmt::floatToStr(d) : plainText(v).trimmed(), "数值");
        // What is kept is what the field shows: a price typed as 1.255 and shown as 1.26
        // is 1.26 in every product, sum and print made of it. A fixed-point column and a
        // mask round alike, on the decimal digits, so neither keeps 1.25 where 1.26 shows.
        if (def.type == FieldType::Bcd && def.scale >= 0)
            d = fmt::roundDecimals(d, def.scale);
        // Both roundings can apply, the column's scale first and the field's decimals after it.
        if (field && field->decimals() >= 0)
            d = fmt::roundDecimals(d, field->decimals());
        return QVariant(d);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        // Dates are stored as text: yyyy-MM-dd for a Date field, plus HH:mm:ss for a DateTime
        // field unless the time is midnight.
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            dt = stampOf(v);
        } else {
            const QString s = plainText(v).trimmed();
            if (s.isEmpty())
                return {};
            dt = parseStamp(s);
            if (!dt.isValid())
                badValue(def, field, s, "日期");
        }
        // Reached by a QDate or QDateTime value that is itself invalid.
        if (!dt.isValid())
            badValue(def, field, plainText(v), "日期");
        return QVariant(def.type == FieldType::Date ? dateText(dt.date()) : dateTimeText(dt));
    }
    case FieldType::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        return QVariant(plainText(v).toUtf8());
    }
    return v;
}

int Field::compare(const FieldDef& def, const QVariant& a, const QVariant& b)
{
    // Returns negative, zero or positive. Nulls sort first and equal each other.
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // The common cases read the values in place, without conversions or copies.
    const int ta = a.typeId();
    if (ta == b.typeId()) {
        if (ta == QMetaType::QString) {
            const QString& x = *static_cast<const QString*>(a.constData());
            const QString& y = *static_cast<const QString*>(b.constData());
            const bool stamp = def.type == FieldType::Date || def.type == FieldType::DateTime;
            // Equal-length text in the stored stamp form sorts like the moments it names, since
            // every part is zero-padded and runs from year down. Other text goes through stampOf
            // below.
            if (!stamp || (x.size() == y.size() && isStoredStamp(x) && isStoredStamp(y)))
                return order(QString::compare(x, y, Qt::CaseSensitive), 0);
        } else if (ta == QMetaType::LongLong && isNumericType(def.type)) {
            return order(*static_cast<const qlonglong*>(a.constData()), *static_cast<const qlonglong*>(b.constData()));
        } else if (ta == QMetaType::Double && isNumericType(def.type)) {
            return order(*static_cast<const double*>(a.constData()), *static_cast<const double*>(b.constData()));
        }
    }
    // Values of mixed or unlisted types are compared by their field type: numbers as integers or
    // doubles once the text parses, dates as date-times and blobs by bytes. Anything left falls to
    // case-sensitive plain text.
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Double:
    case FieldType::Bcd:
        if (isIntegral(a) && isIntegral(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return order(x, y);
        }
        if (isNumber(a) || isNumber(b)) {
            bool oka = true, okb = true;
            const double x = isNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&oka);
            const double y = isNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&okb);
            if (oka && okb)
                return order(x, y);
        }
        break;
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDateTime x = stampOf(a), y = stampOf(b);
        if (x.isValid() && y.isValid())
            return order(x, y);
        break;
    }
    case FieldType::Blob:
        if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
            const QByteArray x = a.toByteArray(), y = b.toByteArray();
            return order(x, y);
        }
        break;
    case FieldType::String:
        break;
    }
    return order(QString::compare(plainText(a), plainText(b), Qt::CaseSensitive), 0);
}

bool Field::same(const QVariant& a, const QVariant& b)
{
    // Ignores the field type. Integers compare as integers, and other numbers as doubles, so 2 and
    // 2.0 are the same. Non-numeric values of different types are never the same: "2" and 2
    // differ.
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na == nb;
    if (isIntegral(a) && isIntegral(b))
        return a.toLongLong() == b.toLongLong();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == b.typeId())
        return a == b;
    return false;
}

// ---- the field object ----

Field::Field(DataSet* ds, const FieldDef& def, int index) : m_ds(ds)
{
    reset(def, index);
}

void Field::reset(const FieldDef& def, int index)
{
    // Display settings go back to their defaults: no format, decimals -1 (no rounding), editable,
    // visible, not required and not a code field. m_key is the lower-cased name.
    m_def = def;
    m_key = def.name.toLower();
    m_index = index;
    m_format.clear();
    m_decimals = -1;
    m_readOnly = false;
    m_visible = true;
    m_required = false;
    m_code = false;
}

void Field::setDisplayLabel(const QString& label)
{
    m_ds->setCaption(m_def.name, label);
}

QString Field::displayLabel() const
{
    // The caption is held by the dataset; the column name is used when none is set.
    const QString c = m_ds->caption(m_def.name);
    return c.isEmpty() ? m_def.name : c;
}

QVariant Field::raw() const
{
    return m_ds->readValue(m_index);
}

bool Field::isNull() const
{
    return isNullValue(raw());
}

QVariant Field::value() const
{
    return typedValue(m_def, raw());
}

QString Field::asString() const
{
    return text(m_def, raw());
}

QString Field::displayText() const
{
    // The format applies only to values that are not null.
    if (m_format.isEmpty() || isNull())
        return asString();
    return fmt::formatValue(value(), m_format);
}

qint64 Field::asLargeInt() const
{
    // Doubles round to the nearest integer, and date fields throw rather than convert. Blank text
    // reads 0, and other text tries an integer first, then a number: "7.5" gives 8.
    const QVariant& r = raw();
    if (isNullValue(r))
        return 0;
    if (isIntegral(r))
        return r.toLongLong();
    if (isFloating(r))
        return std::llround(r.toDouble());
    if (m_def.type == FieldType::Date || m_def.type == FieldType::DateTime)
        badValue(m_def, this, plainText(r), "整数");
    const QString s = plainText(r).trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (ok)
        return n;
    const double d = s.toDouble(&ok);
    if (ok && std::isfinite(d))
        return std::llround(d);
    badValue(m_def, this, s, "整数");
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

double Field::asFloat() const
{
    return toDouble(m_def, raw(), this);
}

QDateTime Field::asDateTime() const
{
    const QVariant& r = raw();
    if (isNullValue(r))
        return {};
    const QDateTime dt = stampOf(r);
    // Text that is no date, or a number, throws; blank text gives an invalid date-time.
    if (!dt.isValid() && !plainText(r).trimmed().isEmpty())
        badValue(m_def, this, plainText(r), "日期");
    return dt;
}

QByteArray Field::asBytes() const
{
    const QVariant& r = raw();
    if (isNullValue(r))
        return {};
    if (r.typeId() == QMetaType::QByteArray)
        return r.toByteArray();
    return plainText(r).toUtf8();
}

QVariant Field::oldValue() const
{
    // Reads the row that a filter predicate is testing, else the current row. Unposted and
    // inserted rows have no old value, and a modified row keeps it in old. The current row being
    // edited keeps it in the dataset's backup; any other row's current value is its old one.
    const DataRow* r = m_ds->m_evalRow ? m_ds->m_evalRow : m_ds->curRow();
    if (!r || r->unposted || r->status == RowStatus::Inserted)
        return {};
    if (r->status == RowStatus::Modified)
        return typedValue(m_def, r->old[size_t(m_index)].toVariant());
    if (r == m_ds->curRow() && m_ds->m_state == DataSetState::Edit && !m_ds->m_backup.empty())
        return typedValue(m_def, m_ds->m_backup[size_t(m_index)].toVariant());
    return typedValue(m_def, r->cur[size_t(m_index)].toVariant());
}

QVariant Field::priorValue() const
{
    // The value held in the dataset's change log for this field, or the current value when the log
    // holds none.
    if (const QVariant* prior = m_ds->m_log.priorOf(this))
        return typedValue(m_def, *prior);
    return value();
}

void Field::setValue(const QVariant& v)
{
    m_ds->writeValue(*this, storable(m_def, v, this));
}

void Field::setAsString(const QString& text)
{
    m_ds->writeValue(*this, storable(m_def, QVariant(text), this));
}

void Field::setAsInteger(qint64 v)
{
    m_ds->writeValue(*this, storable(m_def, QVariant(qlonglong(v)), this));
}

void Field::setAsFloat(double v)
{
    m_ds->writeValue(*this, storable(m_def, QVariant(v), this));
}

void Field::setAsDateTime(const QDateTime& v)
{
    // An invalid date-time clears the field instead of throwing.
    m_ds->writeValue(*this, v.isValid() ? storable(m_def, QVariant(v), this) : QVariant());
}

void Field::clear()
{
    m_ds->writeValue(*this, QVariant());
}

void Field::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件 %1: %2").arg(path, f.errorString()));
    // The whole file is read and stored through setValue, so a String field receives the bytes as
    // UTF-8 text and is truncated to its size.
    setValue(QVariant(f.readAll()));
}

void Field::saveToFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("无法写入文件 %1: %2").arg(path, f.errorString()));
    // Blob bytes are written as they are and other values as UTF-8 text. A short write throws.
    const QByteArray data = asBytes();
    if (f.write(data) != data.size())
        throw Error(QStringLiteral("无法写入文件 %1: %2").arg(path, f.errorString()));
}

} // namespace zx
