#pragma once
// The list splitters of the metadata cells: ';'-lists of fields, keys and values,
// and the blank/comma/semicolon lists that users type into query conditions.
// Parts keep their characters exactly: nothing is trimmed or changed in case.
#include <QString>
#include <QStringList>

namespace zx::svc {

// The parts of S between occurrences of Sep (matched as a whole), left to right.
// Empty parts inside stay, so two lists split alike pair up by position; the rest
// after the last separator is kept only when it is not empty ("" gives no part).
QStringList StrSplit(const QString& S, const QString& Sep);

// As StrSplit, but the rest after the last separator is always kept ("" gives one
// empty part), so an empty last value still pairs with the last field name.
QStringList StrSplit3(const QString& S, const QString& Sep);

// The non-empty parts of S between blanks, commas and semicolons; runs of
// separators of any mix count as one.
QStringList StrSplit2(const QString& S);

} // namespace zx::svc
