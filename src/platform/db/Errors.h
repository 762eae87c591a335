#pragma once
// The errors the data layer throws. Command handlers catch them in one guard
// and show the message; nothing below the window layer shows a box itself.
#include <QString>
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
// The message is what the user reads; the statement, kept apart, goes to the
// diagnostics window.
class DbError : public Error {
public:
    explicit DbError(const QString& message, const QString& statement = {}, int code = 0)
        : Error(message), m_statement(statement), m_code(code) {}

    // A statement SQLite refused with `code` and `reason`: a sentence saying what failed
    // (failureSentence), then SQLite's reason on the next line.
    static DbError refused(int code, const QString& reason, const QString& statement);

    const QString& statement() const { return m_statement; }
    // SQLite's primary result code, 0 when the error is not SQLite's.
    int code() const { return m_code; }
    // The database was busy (locked by another program) and may succeed later.
    bool isBusy() const;

private:
    QString m_statement;
    int m_code = 0;
};

// What failed, in the user's words: by the result code (busy, read-only, full disk) or
// else by the statement's first word (保存, 删除, 读取 …).
QString failureSentence(int code, const QString& statement);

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
