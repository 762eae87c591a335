#pragma once
// The errors the data layer throws. Command handlers catch them in one guard
// and show the message; nothing below the window layer shows a box itself.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zx {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A statement the database refused, a missing database file, a failed connection.
// The message is what the user reads, in the user's words; the statement and SQLite's own
// text, kept apart, go to the diagnostics window.
class DbError : public Error {
public:
    explicit DbError(const QString& message, const QString& statement = {}, int code = 0, const QString& reason = {})
        : Error(message), m_statement(statement), m_reason(reason), m_code(code) {}

    // A statement SQLite refused with `code` and `reason`: a sentence saying what failed
    // (failureSentence), then why in the user's words (refusalSentence) when SQLite says.
    static DbError refused(int code, const QString& reason, const QString& statement);
    // The same error with `failed` saying what failed in place of the sentence that names
    // the refused statement ("保存失败" for an insert); what the message said below that
    // sentence stays below it. A first sentence naming a cause of its own (busy, full
    // disk, …) stays as well.
    DbError renamed(const QString& failed) const;

    const QString& statement() const { return m_statement; }
    // SQLite's own text, for the diagnostics window only.
    const QString& reason() const { return m_reason; }
    // SQLite's primary result code, 0 when the error is not SQLite's.
    int code() const { return m_code & 0xff; }
    // The database was busy (locked by another program) and may succeed later.
    bool isBusy() const;

private:
    QString m_statement;
    QString m_reason;
    int m_code = 0;
};

// What failed, in the user's words: by the result code (busy, read-only, full disk) or
// else by the statement's first word (保存, 删除, 读取 …).
QString failureSentence(int code, const QString& statement);

// A refused row's column as the user knows it: the caption of its field and the value the
// row gave it. An empty caption: the column is not known.
struct ColumnWords {
    QString caption;
    QString value;
};

// The row a constraint refused, as its dataset knows it.
class RefusedRow {
public:
    virtual ~RefusedRow() = default;
    virtual ColumnWords column(const QString& table, const QString& column) const = 0;
    // The columns of the foreign key the row breaks (SQLite does not say which); none
    // when not known.
    virtual QStringList brokenForeignKey() const { return {}; }
    // The statement deleted the row: a foreign key then refuses because others refer to it.
    virtual bool deleted() const { return false; }
    // A trigger's refusal `reason` naming what it concerns: the rows that use this one
    // ("…：收费登记 SF00000001"), or the code this one names and the database lacks
    // ("客户编码“K9999”不存在"); empty when not known.
    virtual QString named(const QString& /*reason*/) const { return {}; }
};

// SQLite's refusal of a constraint (unique, not null, check, foreign key) in the user's
// words, naming the field by its caption and the value ("客户编码“K0001”已存在") when
// `row` knows the column, in general words when not; a trigger's own message as it is,
// or as `row` names what it concerns.
// Empty for anything that is no constraint.
QString refusalSentence(int code, const QString& reason, const RefusedRow* row = nullptr);

// The diagnostics window: where the statements and SQLite's own texts of failed commands
// are written (the window sets itself up as the sink); an empty function: nowhere.
void setDiagnosticsSink(std::function<void(const QString&)> sink);
void noteDiagnostic(const QString& text);
// The statement of a failed database command with SQLite's reason, as the sink shows it.
QString diagnosticText(const QString& reason, const QString& statement);

// How deep the parsers (filters, report expressions, the SQL adapter) let brackets,
// calls and signs nest: far beyond what anyone writes, far below what the stack holds.
constexpr int MaxNesting = 256;

// The message for a text that nests deeper, naming the text (its start, when long).
inline QString nestingMessage(const QString& what, const QString& text)
{
    const QString shown = text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
    return QStringLiteral("%1嵌套太深(超过 %2 层): %3").arg(what).arg(MaxNesting).arg(shown);
}

// A field asked for by a name the record set does not have, or a value its field cannot take.
class FieldError : public Error {
public:
    using Error::Error;
};

} // namespace zx
