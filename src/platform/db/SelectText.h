#pragma once
// Reading the outer shape of a SELECT's text: its words outside quotes, comments and
// parentheses, the table it reads, and an order added to it.
#include <QString>
#include <QStringView>

#include <functional>

namespace zx::sql {

// The end of the first word at the outer level of `sql` (outside quotes, comments and
// parentheses) that `match` accepts; -1 when there is none.
int findOuterWord(const QString& sql, const std::function<bool(QStringView)>& match);

// The first table named after FROM at the outer level of a SELECT; "" when there is none
// (a sub-query or a table function there).
QString tableFromSelect(const QString& sql);

// The SELECT with the order appended; "" when it has an order or limit of its own.
QString withOrder(const QString& select, const QString& orderBy);

} // namespace zx::sql
