#pragma once
// A field of a client dataset: its definition (name, type, size, display attributes)
// and typed access to the value it holds in the dataset's current record.
//
// Values are kept the way the database gives them (integer, double, text, bytes);
// reading converts by the field's type, writing converts into it, so an unchanged
// value goes back to the database exactly as it came.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zx {

class DataSet;

enum class FieldType {
    String,    // text; size in characters (or GBK bytes, see FieldDef)
    Integer,   // whole numbers
    Double,    // binary floating point (REAL, FLOAT, DOUBLE)
    Bcd,       // fixed point (DECIMAL, NUMERIC, MONEY): kept as a number rounded to its scale
    DateTime,  // stored as "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"
    Date,      // stored as "yyyy-mm-dd"
    Blob,      // bytes
};

QString fieldTypeName(FieldType t);
bool isNumericType(FieldType t);

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;                 // String: longest text kept (0 = no limit)
    int scale = -1;               // Bcd: digits kept after the point (-1 = as given)
    bool sizeInGbkBytes = false;  // String: size counts GBK bytes, cut on a character boundary
    QString declaredType;         // the column's declared type, as the database reports it
};

// The message of a value a field cannot take, naming the field by its caption:
// "'2O.5' 不是有效的数值 (月单价)". `what` is the kind of value ("数值", "日期" …); a
// date's message names the form dates are typed in ("，日期格式为 yyyy-mm-dd").
QString badValueMessage(const QString& text, const QString& what, const QString& caption);

// A typed date ("2026-1-5", "2026-01-05") as stored, "yyyy-mm-dd"; "" for a blank text.
// A text that is no real date throws FieldError with badValueMessage(), naming `caption`:
// the date editors and the date columns of grids say the same.
QString checkedDateText(const QString& typed, const QString& caption);

// Maps a declared column type ("varchar(20)", "INTEGER", "money", "decimal(18,2)",
// "datetime") to a field definition; an empty or unknown type gives String with
// `known` false, so that the caller can take the type of the values instead.
FieldDef fieldDefFromDeclared(const QString& name, const QString& declared, bool* known = nullptr);

class Field {
public:
    const QString& fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    int scale() const { return m_def.scale; }
    bool sizeInGbkBytes() const { return m_def.sizeInGbkBytes; }
    void setSizeInGbkBytes(bool on) { m_def.sizeInGbkBytes = on; }
    const FieldDef& def() const { return m_def; }
    int index() const { return m_index; }
    DataSet* dataSet() const { return m_ds; }

    // Display attributes; views read them, the dataset itself does not enforce read-only
    // (programmatic assignments such as formula results always go through).
    // The dataset's caption of the field (DataSet::setCaption), else its name.
    QString displayLabel() const;
    void setDisplayLabel(const QString& label);  // sets that caption
    const QString& displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& mask) { m_format = mask; }
    // The most digits after the point that the field's numbers are shown and kept to (-1:
    // not fixed; 0: whole numbers). A double keeps 15 significant digits, so a field kept
    // to the fen takes no number of 10^13 or more: past that its last fen, and the fen of
    // every sum it goes into, would be lost.
    int decimals() const { return m_decimals; }
    void setDecimals(int digits) { m_decimals = digits; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // A required field must hold a value when the record is posted.
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    // A code or number: a text assigned to it is kept as fmt::plainCode() gives it.
    bool isCode() const { return m_code; }
    void setCode(bool on) { m_code = on; }

    // Reading the current record.
    bool isNull() const;
    // Typed value: QString, qlonglong, double, QDate, QDateTime or QByteArray; invalid for null.
    QVariant value() const;
    // Null reads "". Date "yyyy-mm-dd"; date-time adds " hh:mm:ss" unless midnight;
    // floats 15 significant digits with "." (fixed from 1E-5 up to below 1E15).
    QString asString() const;
    // asString() through the display format when one is set.
    QString displayText() const;
    int asInteger() const;        // null and empty text read 0; other text must be a number
    qint64 asLargeInt() const;
    double asFloat() const;       // null and empty text read 0
    QDateTime asDateTime() const; // null reads an invalid date-time
    QByteArray asBytes() const;
    // The value before the record's unsaved changes; null for a new record.
    QVariant oldValue() const;
    // Inside a change handler of this field: the value that the assignment being reported
    // replaced (whatever was posted, discarded or changed before it); elsewhere the value.
    QVariant priorValue() const;

    // Writing the current record (the dataset must be in edit or insert state).
    // Every assignment fires the field's change handlers, also when the value is the same.
    void setValue(const QVariant& v);
    void setAsString(const QString& text);  // converted by this field's type; a bad text throws FieldError
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsDateTime(const QDateTime& v);
    void clear();

    // Blob contents from and to a file; failures throw zx::Error naming the file.
    void loadFromFile(const QString& path);
    void saveToFile(const QString& path) const;

    // Value helpers shared with the dataset and its views: the same rules applied to a
    // stored value `raw` of a field defined by `def`.
    static QVariant typedValue(const FieldDef& def, const QVariant& raw);
    static QString text(const FieldDef& def, const QVariant& raw);
    // A text that is no number throws FieldError, named as storable() names it.
    static double toDouble(const FieldDef& def, const QVariant& raw, const Field* field = nullptr);
    // Converts an assigned value into the form stored for the field; throws FieldError
    // naming the field by the caption of `field` (by its name without one).
    static QVariant storable(const FieldDef& def, const QVariant& v, const Field* field = nullptr);
    // Orders two stored values of the field (nulls first).
    static int compare(const FieldDef& def, const QVariant& a, const QVariant& b);
    // -1, 0 or 1 as x is below, equal to or above y (0 also when neither is below the other).
    template <typename T>
    static int order(const T& x, const T& y)
    {
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" as stored: such texts of one length order as their dates.
    static bool isStoredStamp(const QString& s)
    {
        return (s.size() == 10 || s.size() == 19) && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') &&
               (s.size() == 10 || (s[10] == QLatin1Char(' ') && s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':')));
    }
    // True when two stored values are the same value.
    static bool same(const QVariant& a, const QVariant& b);

private:
    friend class DataSet;
    Field(DataSet* ds, const FieldDef& def, int index);
    void reset(const FieldDef& def, int index);
    QVariant raw() const;

    DataSet* m_ds;
    FieldDef m_def;
    QString m_key;  // lower-case name, for handler lookup
    int m_index;
    QString m_format;
    int m_decimals = -1;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_required = false;
    bool m_code = false;
};

} // namespace zx
