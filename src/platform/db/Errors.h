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

// A field asked for by a name the record set does not have, or a value its field cannot take.
class FieldError : public Error {
public:
    using Error::Error;
};

} // namespace zx
