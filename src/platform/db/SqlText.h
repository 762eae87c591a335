#pragma once
// The one place where values are pasted into SQL text. A value that a user typed
// or a record holds goes between quotes through quoted(), or bare only as a number.
#include <QString>
#include <QVariant>

namespace zx::sql {

// 'text' with every single quote doubled: the value can never end the literal.
QString quoted(const QString& value);

// A value read from SQL written back as a literal of its own type: a real stays a real
// (17 digits, NaN as NULL), an integer an integer, bytes a blob, anything else quoted().
QString literal(const QVariant& value);

// True when the text is a plain decimal number (optional sign, digits, one point),
// with or without an exponent ("1E-6", as the float formatter writes small values).
bool isNumber(const QString& text);

// The text itself when it is a plain number; otherwise throws zx::DbError naming it,
// so that a bare value can never become SQL.
QString number(const QString& text);

// A table or column name from metadata: letters, digits, '_' only (a leading digit is
// allowed, such tables exist); anything else throws zx::DbError.
QString identifier(const QString& name);

// A name from metadata (as identifier() accepts it) between double quotes.
QString quotedName(const QString& name);

} // namespace zx::sql
