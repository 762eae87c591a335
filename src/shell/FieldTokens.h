#pragma once
// The value notations of the metadata: &name& field tokens in filters and formulas,
// the "@" default values of new records and the "@" values a link hands on.
#include "platform/db/Errors.h"
#include "shell/Caller.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zx {
class DataSet;
class Field;
class FilterExpr;
}

namespace zx::svc {

// The records a token may name, searched in order (head, detail, sub-detail of the
// calling form); a nullptr slot is skipped.
using RecordSources = QList<const zx::DataSet*>;

// A token that names no field of any record source. The caller shows its own
// message (see the constants below) and abandons its action.
class FieldTokenError : public zx::FieldError {
public:
    explicit FieldTokenError(const QString& token);
    const QString& token() const { return m_token; }

private:
    QString m_token;
};

// The messages of the users of SubstituteFieldTokens.
QString lookupFilterErrorMessage(Structure structure);
QString formulaErrorMessage();                      // "公式设置错误"

// The field of that name in the first source that has it (names compared exactly
// but without regard to case, never trimmed); nullptr when none has it.
zx::Field* findSourceField(const RecordSources& sources, const QString& name);

// A field's value as a token puts it into a text: a double-precision field by
// floatToStr (an empty one gives "0"), any other field its display text.
QString tokenText(const zx::Field& field);

// Every &name& of the text replaced by its field's value, inserted as it is (no quotes,
// no escaping: the metadata writes the quotes a text value needs). Throws
// FieldTokenError with the first name no source has; a single "&" or "&&" fails.
QString SubstituteFieldTokens(const QString& text, const RecordSources& sources);

// The same substitution for SQL that the metadata holds (lookup filters, formulas): the
// metadata's SQL runs as written, and a value from a record stays a value. Where a token
// stands is read by the dialect adapter's scanner: inside a quoted literal the value's
// quotes are doubled, inside a quoted name likewise its name quotes (a bracketed name
// refuses a value holding ']'); in plain code a number field's value goes in as a number
// (a signed one in brackets), any other as a quoted text. An '&' inside a comment opens
// no token.
//
// A token between two '#' signs (#&docdate&#) is a date literal: it takes the date
// bare, so that the '#' signs enclose it; a value that is no date is refused.
struct SqlTokenRules {
    // A token outside quotes takes a number only (an empty value is 0; other text is
    // refused) and "&&" stands for nothing, as the three-table documents' steps read them.
    bool numbersOutsideQuotes = false;
    // A token in plain code whose field holds nothing goes in as null, not as 0.
    bool blankAsNull = false;
};
QString SubstituteFieldTokensSql(const QString& text, const RecordSources& sources, const SqlTokenRules& rules = {});

// ---- default values of new records (gfield.initvalue) ----

enum DefaultToken { TokDay = 1, TokDate = 2, TokDateTime = 4, TokUser = 8, AllDefaultTokens = 15 };

// "@day"/"@datetime": the date and the time, the time left out at midnight.
QString dayText(const QDateTime& now);

struct DefaultValueOptions {
    int tokens = AllDefaultTokens;   // the tokens the handler honours; others are literals
    // Detail handlers that copy header values: an initvalue naming a field of this
    // record gives that field's current text.
    const zx::DataSet* headForCopies = nullptr;
    // ... and then of this record (the sub-detail rows copy the detail row's values).
    const zx::DataSet* detailForCopies = nullptr;
    // Header handlers that skip names: an initvalue naming a field of the target
    // record assigns nothing.
    bool skipOwnFieldNames = false;
    // Parameter records that hold only some of the defined fields: an initvalue of a
    // field the target does not have is passed over (else a field error).
    bool skipMissingFields = false;
};

// The value an initvalue gives for a field of `target`, with the options' rules;
// nullopt when nothing is to be assigned. Tokens are compared exactly (case-sensitive,
// whole text); what is no honoured token and names no field is the literal text.
std::optional<QString> DefaultValueToken(const QString& initvalue, const QString& userName, const QDateTime& now,
                                         const DefaultValueOptions& options, const zx::DataSet* target);

// Gives the new record of `target` the defaults of the field definitions in `fieldDefs`
// (a gfield dataset) whose initvalue is not empty and, when headflag >= 0, whose
// headflag is that. The definitions are read first and assigned afterwards, so change
// handlers that filter fieldDefs again do not disturb the loop; fieldDefs' cursor and
// filter are left as they were. Values are assigned as text, converted by the field.
void applyInitValues(zx::DataSet& target, zx::DataSet& fieldDefs, int headflag, const QString& userName,
                     const DefaultValueOptions& options = {}, const QDateTime& now = QDateTime::currentDateTime());

// The texts of the named columns of every row of a definitions dataset that `where`
// accepts, in the dataset's order, whatever filter the caller has switched on. The
// caller's filter and current row are as they were afterwards.
QList<QStringList> definitionRows(zx::DataSet& defs, const QStringList& columns, const zx::FilterExpr& where);
// The same with `where` as filter text, the answer kept with the dataset while its rows
// and order stand: a field's handlers ask the same of the definitions for every cell, and
// a paste of many rows writes many cells of each field.
QList<QStringList> definitionRows(zx::DataSet& defs, const QStringList& columns, const QString& where);

// ---- link values (_sysfunclink.origfields) ----

// One element of origfields turned into one preset value: "@day", "@user", "@formid",
// else the display text of the first source field of that name, else the element.
QString LinkValueToken(const QString& element, const RecordSources& sources, int formId, const QString& userName,
                       const QDateTime& now = QDateTime::currentDateTime());

} // namespace zx::svc
