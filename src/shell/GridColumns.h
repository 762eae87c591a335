#pragma once
// One grid column from one field definition (a `gfield` row): the rules that both the
// main window's buildColumn and the saved-layout functions follow.
#include <QColor>
#include <QStringList>

namespace zx {
class Connection;
class DataGrid;
class DataSet;
class GridColumn;
} // namespace zx

namespace zx::svc {

// How defined columns look.
struct LayoutStyle {
    QColor readOnlyColor;        // read-only columns
    QColor keyInputColor;        // columns of required fields
    QColor footerColor;          // the grid's footer when a column sums
    bool displayFormat = false;  // columns and footers take the definition's display format
};

// Adds a column at the end of the grid for the definition in row `row` of `fieldDefs`
// (a row of its view; the cursor does not move): field, title button, width, format,
// read-only and key-input colours (key input wins), hidden when not on the grid, a
// `_sysdict` pick list, an ellipsis button, a "1"/"0" check box, a footer sum.
GridColumn* addDefinedColumn(DataGrid& grid, const DataSet& fieldDefs, int row, Connection& conn,
                             const LayoutStyle& style);

// The values of the `_sysdict` dictionary `dictId` (compared as text, so that one
// dictionary serves every template whatever its id looks like), for a pick list.
QStringList dictionary(Connection& conn, const QString& dictId);

} // namespace zx::svc
