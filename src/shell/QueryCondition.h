#pragma once
// Query conditions of the list windows: condition rows (field, operator, values) turned
// into the WHERE text appended to a window's base query, and the named sets of
// condition rows a user saves and loads again.
//
// The text never carries what a user typed as SQL: values go in as numbers or as
// quoted texts, operators come from the fixed list, field names from the form's
// field definitions. The whole user condition is one parenthesised term joined with
// "and", so an "或" row cannot widen the list past the window's own filter.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zx {
class Connection;
class DataSet;
}

namespace zx::svc {

struct ConditionRow {
    QString joinflag;   // "与" joins with and, anything else with or
    bool notflag = false;
    QString fieldid;
    QString fieldname;  // caption, for messages
    QString conflag;    // "=", "<", ">", ">=", "<=", "匹配", "为空"
    QString fieldvalue; // values split at blanks, commas and semicolons
    QString data_type;
};

// The operators a condition may use.
const QStringList& conditionOperators();

// "匹配" (prefix) for "varchar", "nvarchar", "char" and "datetime" (exact spelling), else "=".
QString defaultOperator(const QString& dataType);
// The operators offered for a field of that type: "匹配", "为空" for the four text and
// date types above, else "=", "<", ">", ">=", "<="; an empty type offers none when
// emptyOffersNone (the condition grid's row change), else the five.
QStringList operatorList(const QString& dataType, bool emptyOffersNone = true);

// True for the numeric column types (int, smallint, tinyint, bigint, money, float, real,
// decimal, numeric, bit), in any letter case and with or without a size.
bool isNumericType(const QString& dataType);

// A typed value as SQL for a field of `dataType`. A value written as one quoted literal
// ('0101', '' for a quote) is taken as what it quotes. A numeric type takes the value
// as a bare number and throws zx::FieldError (naming `caption`) for anything else;
// every other type takes it as quoted text, digits included ('0101' stays '0101').
// The one way a condition value becomes SQL, for every condition builder.
QString conditionValue(const QString& typed, const QString& dataType, const QString& caption = {});

// The text of one row as it is appended after the text before it, starting with
// " and ( " or " or ( ". Throws zx::FieldError (with a message for the user) for a field
// not in allowedFields (compared without case), an operator not in the list, or no value.
QString conditionRowText(const ConditionRow& row, const QStringList& allowedFields);

// The WHERE text for a base query ending in a condition ("where 1=1 "): empty for no
// rows, else " and (" + the rows, the first without its join word, + " )".
QString conditionText(const QList<ConditionRow>& rows, const QStringList& allowedFields);

// The rows in words, as a print says what narrowed it: "付款方式 等于 微信 或 现金，并且
// 客户 以“王”开头"; the caption names the field (the id where there is none). "" for no rows.
QString conditionWords(const QList<ConditionRow>& rows);

// The rows of a condition dataset (columns of _sysquerydetail), in its order; posts a
// pending edit first. The cursor stays where it is.
QList<ConditionRow> conditionRows(zx::DataSet& conditions);

// The columns a condition on `list` may name: the list's own when it is open, else those
// of `baseSql`, read without reading its rows.
QStringList queryColumns(zx::Connection& conn, const zx::DataSet& list, const QString& baseSql);

// A field a condition may name: its id, caption and column type.
struct ConditionField {
    QString id;
    QString caption;
    QString dataType;
};

// Condition rows as a clerk leaves them, made ready to build: a row naming no field and
// holding no value (left by Down or Insert) is removed; every other row's field, typed as
// an id or a caption (without case; the typed text first, else the id the chooser wrote),
// is taken as that field, its id and type written into the row. Returns the text of the
// first row that names none of `fields` (nothing when each names one); that row is left
// as it is, for the condition builder to refuse by name. Posts a pending edit first.
std::optional<QString> resolveConditionFields(zx::DataSet& conditions, const QList<ConditionField>& fields);

// Sets the list's query to baseSql + the condition text and reopens it. Nothing is
// changed when the conditions are refused.
void queryclick(zx::DataSet& list, zx::DataSet& conditions, const QString& baseSql, const QStringList& allowedFields);

// ---- saved condition sets (_sysquery, _sysquerydetail) ----

// Opens the user's saved sets of a form: "select * from _sysquery where ...".
void openSavedQueries(zx::DataSet& savedQueries, const QString& userName, int formId, int formType);

// Replaces the rows of `conditions` by the rows saved under the name (any letter case).
void loadSavedQuery(zx::DataSet& conditions, const QString& userName, int formId, int formType,
                    const QString& queryName);

// Saves the condition rows under the name, in one transaction: a header row in
// savedQueries (over _sysquery) when none has that name ignoring case; the rows,
// stamped with form id, form type, the name as typed and the user name, replace
// whatever was saved under that name before. An empty name throws zx::FieldError.
void saveQuery(zx::Connection& conn, zx::DataSet& conditions, zx::DataSet& savedQueries, int formId, int formType,
               const QString& userName, const QString& queryName);

// The field chooser's copying: chosen field definitions into condition rows, the
// first into the current row (a new one when there is none), each further one into a
// row inserted before the current one, with joinflag "与", notflag 0 and the default
// operator. Returns the operator list for the first field.
struct ChosenField {
    QString fieldid;
    QString fieldname;
    QString data_type;
};
QStringList fillConditionRows(zx::DataSet& conditions, const QList<ChosenField>& chosen);

} // namespace zx::svc
