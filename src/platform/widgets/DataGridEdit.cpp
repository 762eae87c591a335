// The grid's own edit actions (cut, copy, paste, delete, select all) and its find
// dialog, served by the keys the grid answers while no cell is being edited.
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/GridFind.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace zx {

namespace {

// Serves the grid's edit keys: editActionKey turns the copy, cut, paste, delete, select-all and
// find shortcuts, and the Ctrl+Insert, Shift+Insert and Shift+Delete alternates, into calls to the
// methods below. These read and write through the grid's data set m_ds and its model. Copying
// builds tab- and newline-separated text from the selection. Pasting splits such text back,
// overwriting rows from the current one and, where appending is allowed, adding rows for any lines
// left over. findNext walks cells in reading order and tests each one with matches, which compares
// the whole cell, its start or any part, with or without case.
bool matches(const QString& cell, const GridFindOptions& o)
{
    const Qt::CaseSensitivity cs = o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (o.match) {
    case GridFindOptions::WholeCell:
        return cell.compare(o.text, cs) == 0;
    case GridFindOptions::CellStart:
        return cell.startsWith(o.text, cs);
    case GridFindOptions::AnyPart:
        break;
    }
    // AnyPart, and any match value not named in the switch, falls through to a substring test.
    return cell.contains(o.text, cs);
}

} // namespace

// Lists, in logical order, the indexes of the visible columns from from onwards; a negative from
// starts at 0.
QList<int> DataGrid::visibleColumnIndexes(int from) const
{
    QList<int> out;
    for (int i = qMax(0, from); i < columnCount(); ++i)
        if (column(i)->visible())
            out << i;
    return out;
}

bool DataGrid::editActionKey(QKeyEvent* e)
{
    const int key = e->key();
    // The keypad modifier is masked off so that Insert and Delete on the numeric keypad pass the
    // exact-modifier tests below like the main keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier))
        copySelection();
    else if (e->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier))
        cutSelection();
    else if (e->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier))
        paste();
    else if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        deleteSelection();
    else if (e->matches(QKeySequence::SelectAll))
        selectAllRows();
    else if (e->matches(QKeySequence::Find))
        showFindDialog();
    else
        return false;
    // Only the keys handled above return true; any other key returns false and is left to the
    // caller.
    return true;
}

QString DataGrid::selectionText() const
{
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty())
        return {};
    const auto cellText = [this](int row, int col) {
        const GridColumn* c = column(col);
        return c && c->fieldIndex() >= 0 ? m_ds->text(row, c->fieldIndex()) : QString();
    };
    // With more than one bookmarked row selected, the text is made of whole rows; otherwise it is
    // the current cell alone.
    const QList<qint64> chosen = selectedBookmarks();
    if (chosen.size() > 1) {
        // Whole rows, top to bottom, their visible columns separated by tabs.
        QList<int> rows;
        for (qint64 bm : chosen)
            rows << m_ds->rowOfBookmark(bm);
        // Sorting by row position puts the text in grid order rather than selection order; a
        // bookmark that maps to no row gives a negative row, which sorts first and is skipped
        // below.
        std::sort(rows.begin(), rows.end());
        QStringList lines;
        for (int row : rows) {
            if (row < 0)
                continue;
            QStringList cells;
            for (int col : visibleColumnIndexes())
                cells << cellText(row, col);
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines.join(QLatin1Char('\n'));
    }
    const int col = selectedIndex();
    // A single selection copies the current row's cell in the selected column; with no column
    // selected the result is an empty string, and copySelection still puts it on the clipboard.
    return col >= 0 ? cellText(m_ds->currentRow(), col) : QString();
}

void DataGrid::copySelection()
{
    QApplication::clipboard()->setText(selectionText());
}

void DataGrid::cutSelection()
{
    // The copy comes first, so the text reaches the clipboard before deleteSelection clears the
    // cell or asks to delete rows; a refused deletion still leaves the copy.
    copySelection();
    deleteSelection();
}

void DataGrid::paste()
{
    paste(QApplication::clipboard()->text());
}

void DataGrid::paste(const QString& text)
{
    if (text.isEmpty() || !m_ds || !m_ds->isActive() || columnCount() == 0)
        return;
    // Lines are split on '\n' and a trailing '\r' is chopped, so CRLF text pastes the same; a
    // final empty line left by a trailing newline is then dropped, e.g. "a\tb\n" gives one line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // Cells fill the visible columns from the selected one, or from the first column when none is
    // selected, so cells beyond the last column to the right are lost.
    const QList<int> cols = visibleColumnIndexes(qMax(0, selectedIndex()));
    const int startRow = qMax(0, m_ds->currentRow());
    // self is checked before every write, because a write can run code that closes the grid; each
    // loop stops once self is null or the data set is gone.
    QPointer<DataGrid> self(this);
    const auto writeLine = [&](int row, const QString& line, bool batch = false) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && j < cols.size(); ++j) {
            if (!self || !m_ds)
                return;
            // read-only cells stay
            if (batch)
                writeCellAt(row, cols.at(j), cells.at(j), true);  // the model is being reset
            else
                writeCell(m_model->index(row, cols.at(j)), cells.at(j), true);
        }
    };
    int i = 0;
    // First phase: existing rows are overwritten, one line per row from startRow, until either the
    // lines or the model's rows run out.
    for (; i < lines.size() && startRow + i < m_model->rowCount(); ++i) {
        if (!self || !m_ds)
            return;
        writeLine(startRow + i, lines.at(i));
    }
    // Lines left over past the last row are dropped when appending is not allowed.
    if (i == lines.size() || !allows(OpAppend) || !self || !m_ds)
        return;
    const int rest = int(lines.size()) - i;
    // With addRecord set, each line gets a row from newRecord inside guard, and the paste stops as
    // soon as the guard fails or the data set is not left in Insert state.
    if (addRecord) {
        // A window that makes its own rows makes them one by one.
        for (; i < lines.size(); ++i) {
            if (!self || !m_ds || !guard(this, [&] { newRecord(true); }) || !m_ds ||
                m_ds->state() != DataSetState::Insert)
                return;
            writeLine(m_ds->currentRow(), lines.at(i));
        }
        return;
    }
    // Further lines become new rows, made in one pass (the views hear of them once), their
    // keys drawn together where the window can.
    std::shared_ptr<void> keys;
    // keys holds whatever addingRows returns for the count of rows still to add; it is released
    // only after appendRows has finished.
    if (addingRows && !guard(this, [&] { keys = addingRows(rest); }))
        return;
    bool wroteLast = false;
    guard(this, [&] {
        // The callback writes line i+k into the data set's current row; throwing DbError when the
        // grid is gone ends the pass inside guard.
        m_ds->appendRows(rest, [&](int k) {
            if (!self || !m_ds)
                throw DbError(QStringLiteral("表格已关闭"));
            const bool last = k == rest - 1;
            writeLine(m_ds->currentRow(), lines.at(i + k), true);
            if (last)
                wroteLast = true;
        });
    });
    keys.reset();
    if (self && m_ds && m_ds->state() == DataSetState::Insert) {
        // The last new row holds what was pasted: no blank row left to drop.
        m_newRowArmed = false;
        // m_newRowClean is false only when the last line was actually written, so a pass cut short
        // leaves the final new row marked clean.
        m_newRowClean = !wroteLast;
        m_newRowByMove = false;
        m_wasInserting = true;
    }
}

void DataGrid::deleteSelection()
{
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty())
        return;
    const QList<qint64> chosen = selectedBookmarks();
    // Several selected rows are deleted only when OpDelete is allowed and the user answers yes; a
    // single selection instead clears the current cell when it can be edited.
    if (chosen.size() > 1) {
        if (!allows(OpDelete) ||
            !askYesNo(QStringLiteral("删除选定的%1条记录吗?").arg(chosen.size()), QStringLiteral("确认"), this))
            return;
        guard(this, [&] { deleteChosen(chosen); });
        return;
    }
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && canEditCell(cur))
        writeCell(cur, QString(), true);
}

void DataGrid::selectAllRows()
{
    // Select all does nothing unless multi-select is on.
    if (m_multiSelect)
        selectAll();
}

GridFindDialog* DataGrid::showFindDialog()
{
    // The find dialog is made once as the grid's child and reused, so repeated Find keys raise the
    // same dialog.
    GridFindDialog* d = findChild<GridFindDialog*>();
    if (!d)
        d = new GridFindDialog(this);
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}

bool DataGrid::findNext(const GridFindOptions& options)
{
    if (!m_ds || !m_ds->isActive() || options.text.isEmpty())
        return false;
    const int rows = m_model->rowCount();
    const int here = selectedIndex();
    // CurrentColumn scope searches only the selected column, or nothing at all when none is
    // selected.
    const QList<int> cols = options.scope == GridFindOptions::CurrentColumn
                                ? (here >= 0 ? QList<int>{here} : QList<int>{})
                                : visibleColumnIndexes();
    const int n = int(cols.size());
    if (rows == 0 || n == 0)
        return false;
    // The cells in reading order, from the one after the current cell, round once to it.
    const int row0 = qMax(0, m_ds->currentRow());
    const int at = cols.indexOf(here);
    const qint64 total = qint64(rows) * n;
    // Cells are numbered row*n+position. When the current column is not in cols, the start is set
    // just before the row's first cell (-1) going down or just past its last (n) going up, so that
    // row is searched first. Example: rows=3, n=2, row0=1, at=0, downward: start=2, and the steps
    // visit k=3,4,5,0,1 and finally 2, the current cell.
    const qint64 start = qint64(row0) * n + (at >= 0 ? at : (options.upwards ? n : -1));
    for (qint64 step = 1; step <= total; ++step) {
        // Adding total before the second modulo keeps k non-negative when stepping upward past
        // cell 0.
        const qint64 k = ((options.upwards ? start - step : start + step) % total + total) % total;
        const int row = int(k / n);
        const int col = cols.at(int(k % n));
        // Matching uses the displayed text, so formatted values are searched as they are shown.
        if (matches(m_model->index(row, col).data(Qt::DisplayRole).toString(), options)) {
            setCurrentIndex(m_model->index(row, col));
            return true;
        }
    }
    return false;
}

} // namespace zx
