#pragma once
// A code typed into a lookup field must name a row of the list the lookup picks from: a
// customer's fee item that is no fee item would be saved without its name and price,
// and every fee worked out of it would be 0.
#include <QString>

namespace zx {
class Connection;
class DataSet;
} // namespace zx

namespace zx::tpl {

// The rows of `data` about to be saved (new or changed) are looked at through the lookup
// fields of form `formId` on side `headFlag` (gfield, ControlType or GridControlType 3):
// a value that no row of the picker's table holds in the column it returns into that
// field is refused. The message names the field by its caption ("收费项目“78”不存在"),
// and the cursor goes to the first such row; empty when every code is found (or the
// picker's rows are no table this can read, a function report's).
QString unmatchedCode(zx::Connection& conn, zx::DataSet& data, int formId, int headFlag);

} // namespace zx::tpl
