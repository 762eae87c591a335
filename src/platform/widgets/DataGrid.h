#pragma once
// The data grid: a table view of a client dataset. Rows are the dataset's view (read
// straight from it, never copied), columns are built at run time, and the current
// row always follows the dataset's cursor both ways. Edits go through the dataset:
// a typed cell puts the record in edit state and assigns the field's text.
//
// Besides plain cells: pick lists, ellipsis buttons, "1"/"0" check boxes, a footer
// row of sums, multi-line titles with shared bands, frozen columns, multi-row
// selection, allowed operations, Enter moving like Tab, and key hooks for templates.
#include "platform/widgets/KeyHooks.h"
#include "platform/widgets/GridColumn.h"

#include <QElapsedTimer>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

namespace zx {

class DataSet;
class GridModel;
class GridHeader;
class GridDelegate;
class GridFooter;
class FrozenView;
class GridFindDialog;
struct GridFindOptions;

class DataGrid : public QTableView, public KeyHooks {
    Q_OBJECT
public:
    enum Operation { OpInsert = 1, OpUpdate = 2, OpDelete = 4, OpAppend = 8 };
    Q_DECLARE_FLAGS(Operations, Operation)
    static constexpr Operations AllOperations{OpInsert | OpUpdate | OpDelete | OpAppend};

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const;

    // ---- Columns (left to right; hidden ones counted) ----
    // With no columns added, the grid shows every visible field under its label.
    GridColumn* addColumn(const QString& fieldName);
    void clearColumns();
    int columnCount() const { return int(m_columns.size()); }
    GridColumn* column(int index) const;
    QList<GridColumn*> columns() const;
    // Ignoring case; columnByField throws FieldError when no column shows the field.
    GridColumn* columnByField(const QString& fieldName) const;
    GridColumn* findColumn(const QString& fieldName) const;
    // Columns added and changed while a batch lives are laid out once, when it ends
    // (a window building many columns lays the grid out once, not at every property).
    class ColumnBatch {
    public:
        explicit ColumnBatch(DataGrid& grid);
        ~ColumnBatch();
        ColumnBatch(const ColumnBatch&) = delete;
        ColumnBatch& operator=(const ColumnBatch&) = delete;

    private:
        QPointer<DataGrid> m_grid;
    };

    // ---- Current cell (the row is the dataset's current record) ----
    int selectedIndex() const;  // current column, -1 when none
    void setSelectedIndex(int column);
    QString selectedField() const;
    void setSelectedField(const QString& fieldName);  // throws FieldError for an unknown field

    // ---- Footer ----
    void setFooterColor(const QColor& c);
    QColor footerColor() const;
    // The footer sum of a column (0 when it has none), current as of now.
    double footerValue(int column) const;
    double footerValue(const QString& fieldName) const;
    QString footerText(int column) const;
    void refreshFooter();

    // ---- Behaviour ----
    // The first n columns stay in place while the others scroll sideways.
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }
    // Whole rows are selected with ctrl- and shift-click; selectedBookmarks() gives them
    // in the order the user selected them.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    QList<qint64> selectedBookmarks() const;
    // No operations: the grid is read-only.
    void setAllowedOperations(Operations ops);
    Operations allowedOperations() const { return m_ops; }
    bool allows(Operation op) const { return m_ops.testFlag(op); }
    // Enter commits the cell and moves to the next column, wrapping to the next row.
    void setEnterAsTab(bool on) { m_enterAsTab = on; }
    bool enterAsTab() const { return m_enterAsTab; }
    // Tab in the last cell of the last row leaves the grid for the next control instead of
    // appending a row, and so does Tab where no cell follows (shift+Tab in the first
    // cell: the control before). Ctrl+Tab (ctrl+shift+Tab) leaves from anywhere, whatever
    // this says. The row is left as a move to another row leaves it: posted with its
    // checks (refused: the grid keeps the focus), or dropped when it is a blank row the
    // cursor appended.
    void setTabLeavesAtEnd(bool on) { m_tabLeavesAtEnd = on; }
    bool tabLeavesAtEnd() const { return m_tabLeavesAtEnd; }
    // The current row is tinted across all its cells.
    void setRowHighlight(bool on);
    bool rowHighlight() const { return m_rowHighlight; }

    // Writes the open cell editor's text into the current record now (e.g. before a save).
    // False when the field refused it: the error has been shown, the text stays in the
    // editor and the record in edit, and a save stops there.
    bool commitEdit();
    // Before a save or a query: commits the cell editor, then drops the current row when
    // this grid appended it because the cursor moved past the end and nothing was typed
    // into it. A row added otherwise (a button, the Insert key) stays. False when the cell
    // editor's text was refused, as commitEdit().
    bool dropBlankRow();
    // After a button added a row: the current cell goes to the new row's first editable
    // column and the keyboard to the grid.
    void editNewRow();

    // ---- Edit actions and find (keys while no cell is edited: ctrl+C / ctrl+Ins copy,
    // ctrl+X / shift+Del cut, ctrl+V / shift+Ins paste, Del delete, ctrl+A, ctrl+F) ----
    // More than one selected row: those rows, top to bottom, their visible columns
    // tab-separated; else the current cell's text.
    QString selectionText() const;
    void copySelection();
    void cutSelection();
    // Text into the cells from the current one: tabs move right, lines down, appending
    // rows where allowed; read-only cells keep their values.
    void paste();
    void paste(const QString& text);
    // More than one selected row: deleted after a question; else the current cell cleared.
    void deleteSelection();
    void selectAllRows();
    // The grid's find dialog, modeless; the same one while it is open.
    GridFindDialog* showFindDialog();
    // Moves to the next cell (in reading order, round once) that shows the text.
    bool findNext(const GridFindOptions& options);

    using QTableView::edit;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Typing edits a cell; it never moves the current row to a row whose text matches,
    // where the next keys would change another record.
    void keyboardSearch(const QString&) override {}

    // ---- Hooks ---- (onKeyDown and onKeyPress: KeyHooks)
    // Asked before the grid's own delete (Ctrl+Del); no hook deletes without asking.
    std::function<bool()> confirmDelete;
    // The grid's own new row (Insert, Down or Tab past the last row, a pasted line past
    // the end; `atEnd` false for Insert) and its own delete of the current record (after
    // confirmDelete; each row of a deleted selection): by default the dataset's insert,
    // append and delete. A window whose rows hang together (a tree's paths) adds and
    // deletes its own way; what its new row is given counts as its defaults, not as typing.
    std::function<void(bool atEnd)> addRecord;
    std::function<void()> deleteRecord;
    // The grid's own delete of several selected rows (after one question), by bookmark:
    // by default the dataset's deleteRows(); a window with its own deleteRecord and none
    // of this deletes them one by one through deleteRecord.
    std::function<void(const QList<qint64>& bookmarks)> deleteRecords;
    // Told that `count` new rows are about to be added together (a paste of many lines past
    // the end), before the first is made: a window may draw their keys at once. What it
    // returns is kept until the rows are in, then dropped.
    std::function<std::shared_ptr<void>(int count)> addingRows;

signals:
    // The ellipsis button of a cell; what was typed in the cell is in the field by then.
    void editButtonClicked(zx::GridColumn* column);
    // Enter in a cell, after onKeyDown (a double click is QAbstractItemView::doubleClicked).
    void enterPressed();
    // A text typed into a cell of the column has gone into its field (when the cell was
    // left, by any key or click, or when the row was posted from elsewhere). It may come
    // while the row is being posted: a receiver notes it and acts later.
    void cellTyped(zx::GridColumn* column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;

private:
    friend class GridColumn;
    friend class GridModel;
    friend class GridHeader;
    friend class GridDelegate;
    friend class GridFooter;
    // The footer's text without waiting: "…" while the sum of rows not read yet is read apart.
    QString footerTextAtHand(int column) const;
    friend class FrozenView;

    // columns
    void datasetFieldsChanged();
    void columnChanged(GridColumn* c, bool layout);
    void applyColumnLayout();
    bool canEditCell(const QModelIndex& index) const;
    bool canEditCellAt(int row, int col) const;
    bool canEditRow(int row) const;

    // writing
    // How a write of a cell ended: written, left alone (a cell that takes no typing, a text
    // the column's hook declined, a row on its way out), or refused, its error shown.
    enum class CellWrite { Written, Left, Refused };
    // The grid's checks of a cell and of a typed text around the model's writeCell().
    CellWrite writeCell(const QModelIndex& index, const QString& text, bool typed);
    // The same by the dataset's row and the grid's column, also while the model is being
    // reset (the rows of a paste made in one pass).
    CellWrite writeCellAt(int row, int col, const QString& text, bool typed);
    // A typed text as the column takes it: a date column's only as a real date (throws
    // FieldError), then through the column's updateData hook (false: refused, no message).
    static bool acceptTyped(GridColumn& c, QString& text);
    void beginCellEdit(const QModelIndex& index);
    void toggleCheck(const QModelIndex& index);
    void pressEditButton(const QModelIndex& index);

    // edit actions
    bool editActionKey(QKeyEvent* e);
    QList<int> visibleColumnIndexes(int from = 0) const;

    // keys and moves
    bool editorKey(QWidget* editor, QKeyEvent* e);
    // A click on the current cell opens its editor once no double click can follow; a key
    // typed meanwhile opens it at once and goes into it. Both views route their clicks here.
    bool armClickEdit(const QModelIndex& index);
    void noteEditTrigger(EditTrigger trigger);
    void openClickedEditor();
    bool runKeyHooks(QKeyEvent* e, QWidget* target);  // the hooks, with this grid's skip flag
    void handleKey(QKeyEvent* e);
    // Writes the editor's text; false when the field refused it (said once, text kept).
    bool writeEditor(QWidget* editor);
    bool finishEditor(QWidget* editor);
    bool moveToNextCell(bool forward);  // false: no cell to go to
    void tabKey(bool forward);
    bool atLastCell() const;
    // Whether Tab and Enter stop on the column: a visible one that takes typing, or, in a
    // grid where no visible column does, any visible one.
    bool tabStop(int col) const;
    // Leaves the row as a move would and gives the focus to the next (previous) control;
    // false when the row was refused and the grid keeps the focus.
    bool leaveGrid(bool forward);
    void appendRow();
    void insertRow();
    void toFirstEditableCell();
    void newRecord(bool atEnd);
    void deleteRow();
    void deleteCurrent();
    void deleteChosen(const QList<qint64>& bookmarks);
    void moveDataSetTo(int row);
    void syncFromDataSet();
    void onStateChanged();
    void onDataSetAfterScroll();
    void onBeforePost();

    // sorting
    void titlePressed(GridHeader* header, int logical);
    void sortByColumn(int column, bool add);
    int sortMarker(int column) const;  // 0 none, 1 ascending, 2 descending

    // geometry
    bool hasFooter() const;
    int footerHeight() const;
    int frozenWidth() const;
    void placeFooter();
    void placeFrozenView();
    void fixVerticalRange();

    QPointer<DataSet> m_ds;
    GridModel* m_model = nullptr;
    GridHeader* m_header = nullptr;
    GridDelegate* m_delegate = nullptr;
    GridFooter* m_footer = nullptr;
    FrozenView* m_frozenView = nullptr;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::vector<int> m_handlerIds;

    Operations m_ops = AllOperations;
    bool m_enterAsTab = false;
    bool m_tabLeavesAtEnd = false;
    bool m_multiSelect = false;
    bool m_rowHighlight = false;
    int m_frozen = 0;
    QColor m_footerColor;

    struct SortKey {
        QString field;
        bool desc;
    };
    std::vector<SortKey> m_sort;
    QString m_sortText;  // what the grid gave the dataset, to tell when someone else re-sorted

    std::vector<qint64> m_selectionOrder;  // the selected rows, in the order selected
    QSet<qint64> m_selectedSet;            // the same rows, to look them up
    int m_lastColumn = 0;           // the current column, kept while the view has no current cell
    int m_markerRow = -1;           // the row showing the record marker
    bool m_syncing = false;         // the view follows a dataset move: no move back
    bool m_inGeometry = false;
    bool m_applyingLayout = false;
    int m_columnBatches = 0;        // ColumnBatch objects alive
    bool m_layoutPending = false;   // a column layout waits for the last batch to end
    bool m_wasInserting = false;
    bool m_newRowClean = false;     // the new row holds nothing the user entered
    bool m_newRowArmed = false;     // a new row is being set up by its handlers
    bool m_makingRow = false;       // addRecord is making a new row
    bool m_newRowByMove = false;    // the new row came from moving past the last row or Insert
    bool m_appendingByMove = false;
    bool m_skipHooks = false;       // a key whose hooks have run already
    const QKeyEvent* m_lastEditorKey = nullptr;  // the last key seen in the cell editor
    QTimer m_clickEdit;                          // a click on the current cell, waiting out a double click
    QPersistentModelIndex m_clickEditIndex;
    QElapsedTimer m_doubleClickAt;               // the last double click, whose release opens nothing more
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataGrid::Operations)

} // namespace zx
