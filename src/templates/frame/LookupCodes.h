#pragma once
// A code typed into a lookup field must name a row that its lookup offers: a customer's
// fee item that is no fee item, or one the lookup leaves out (retired), would be saved
// without its name and price, and every fee worked out of it would be 0.
#include "shell/FieldTokens.h"

#include <QString>

namespace zx {
class Connection;
class DataSet;
} // namespace zx

namespace zx::tpl {

// The rows of `data` about to be saved (new or changed) are looked at through the lookup
// fields of form `formId` on side `headFlag` (gfield, ControlType or GridControlType 3):
// a value that no row of the picker's table holds in the column it returns into that
// field is refused ("收费项目“78”不存在"), and so is one that the lookup would not offer,
// its extra filter (efilter) and its premises (spremissfield = dpremissfield) included
// ("收费项目“F06”不在可选范围内"). The field is named by its caption, and the cursor goes to
// the first such row; empty when every code is offered (or the picker's rows are no table
// this can read, a function report's). `sources` are the caller's records the filter's
// &field& tokens and the premises read, in order (the header before the lines); `data`
// among them reads the row being looked at. Empty sources: `data` alone.
QString unmatchedCode(zx::Connection& conn, zx::DataSet& data, int formId, int headFlag,
                      const zx::svc::RecordSources& sources = {});

// Whether the definition of `field` among `defs` (gfield rows of `headFlag`) looks its
// code up: grid control type (`inGrid`) or control type 3.
bool looksUpCode(zx::DataSet* defs, int headFlag, const QString& field, bool inGrid);

} // namespace zx::tpl
