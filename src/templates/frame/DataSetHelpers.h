#pragma once
// What the templates do with their datasets again and again, written once: make one named
// for its part of the window, read one anew by a statement, and read a column of the
// current record.
#include <QString>
#include <QVariantList>

class QObject;

namespace zx {
class Connection;
class DataSet;
} // namespace zx

namespace zx::tpl {

// A dataset owned by `parent`, with `name` as its object name.
zx::DataSet* newDataSet(QObject* parent, const char* name);

// Closes `ds` and opens it again on `conn` with `sql` and no parameters, or with `binds`
// for its '?' in order.
void openWith(zx::DataSet& ds, zx::Connection& conn, const QString& sql);
void openWith(zx::DataSet& ds, zx::Connection& conn, const QString& sql, const QVariantList& binds);

// Gives each field of `ds` the decimals its definition's display format shows (the rows
// of `defs`, gfield, with `headFlag`), now and after every open of `ds`: a field shown to
// the fen then refuses an amount a double cannot keep to the fen.
void keepShownDecimals(zx::DataSet& ds, const zx::DataSet& defs, int headFlag);

// Marks the text fields of `ds` that hold codes and numbers (Field::setCode), now and after
// every open of `ds`, so that what is typed, pasted or returned into them is kept without
// blanks around it and in half-width characters. A field counts as one when
//  - its definition among `defs` (gfield, with `headFlag`) looks it up (control type or
//    grid control type 3),
//  - it is a key of `table`: named in _systablekey, or a column of its primary key or of a
//    unique index, or
//  - it is named as one: its name ends in "code", "no" or "id", or its caption in "码" or
//    "号" (编码, 号码, 房号, 单据号).
void keepCodesPlain(zx::DataSet& ds, const zx::DataSet& defs, int headFlag, zx::Connection& conn,
                    const QString& table);

// The current record's value of `column` as text or as a number: "" and 0 without a
// current record or without that column.
QString textOf(const zx::DataSet& ds, const char* column);
int intOf(const zx::DataSet& ds, const char* column);

// A sum of decimal parts as the decimal it is: adding binary fractions may leave noise in
// the last digits (0.06 three times is 0.18000000000000002), which is not to be stored
// as a fraction of a fen. The sum goes to the fewest decimals that lie within that noise.
double decimalSum(double total);

} // namespace zx::tpl
