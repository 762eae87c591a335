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
class DbError : public Error {
public:
    using Error::Error;
};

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
