#pragma once
// The references between records that the database declares (the view _sysreference: a
// row of one table names a row of another by its code, and triggers hold it), read to
// name what a refused change concerns: the rows that use a row that was to go or change
// its code, or the row that a refused row names and the table lacks. A database that
// declares none names nothing more.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace zx {

class Connection;

// A row's value of a column, by the column's name; an invalid QVariant: the row has no
// such column.
using RowValue = std::function<QVariant(const QString& column)>;

// The words of a row of the refused row's own dataset whose `columns` hold `values`, as
// its `wanted` columns give them ("0102 2单元"); empty when the dataset holds none.
using OwnRowWords = std::function<QString(const QStringList& columns, const QVariantList& values,
                                          const QStringList& wanted)>;

// The rows that use the row of `table` that was `before`, by each reference into `table`
// that the database refuses with `reason` ("收费登记 SF00000001、客户资料 K0001"; "等"
// after the third). `after` (an update: the row as it was to be): a reference whose
// columns the update left as they were is passed over. Empty when none is known.
QString rowsUsing(Connection& c, const QString& table, const RowValue& before, const RowValue& after,
                  const QString& reason);

// What the row `row` of `table` names and the table it names lacks, by a reference the
// database refuses with `reason`: the code the row gives, or, for a reference into its own
// table, the words `own` gives for the row it names. Empty when none is known.
QString missingNamed(Connection& c, const QString& table, const RowValue& row, const QString& reason,
                     const OwnRowWords& own = {});

// The refusal `reason` of a code that names nothing, naming it: "客户编码“K9999”不存在"
// where the words end in "不存在", else the words and then `what`.
QString missingSentence(const QString& reason, const QString& what);

} // namespace zx
