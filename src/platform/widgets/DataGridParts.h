#pragma once
// The parts a DataGrid is made of: its table model over the dataset, the header that
// draws multi-line titles, the delegate for check boxes, buttons and cell editors, the
// footer row, and the overlay view of the frozen columns. Only DataGrid uses them.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

namespace zx {

class DataGrid;
class GridColumn;

// The "…" of an ellipsis button, in the widget's text colour (grid cells and editors).
QIcon ellipsisIcon(const QWidget* w);

// Rows are the dataset's view, columns the grid's columns; cell texts are read from
// the dataset on demand.
class GridModel : public DataSetRowModel {
    Q_OBJECT
public:
    enum Role { CheckRole = Qt::UserRole + 1 };

    explicit GridModel(DataGrid* grid);

    void setDataSet(DataSet* ds) { follow(ds); }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column list changes, told by the grid.
    void beginColumnReset() { beginResetModel(); }
    void endColumnReset() { endResetModel(); }
    void beginAddColumn(int at) { beginInsertColumns({}, at, at); }
    void endAddColumn() { endInsertColumns(); }
    void columnUpdated(int column);
    void rowMarkerChanged(int oldRow, int newRow);

protected:
    void columnsChanged() override;

private:
    DataGrid* m_grid;
};

// Titles split at "|": lower parts under the band of the parts above them, bands merged
// across neighbouring columns that share them. Sort markers on the lowest part.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(DataGrid* grid, QWidget* parent = nullptr);
    int levels() const;
    int lineHeight() const;
    // True when the last press fell on a shared band rather than on the column's own title.
    bool pressedOnBand(int logical) const;
    Qt::KeyboardModifiers pressModifiers() const { return m_pressModifiers; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void paintCell(QPainter* painter, const QRect& rect, const QString& text, int sortMarker) const;
    // Where a cell's sort arrow goes: above its text, clear of the title.
    QRect sortArrowRect(const QRect& cell) const;
    DataGrid* m_grid;
    int m_pressY = -1;
    Qt::KeyboardModifiers m_pressModifiers;
};

// The row titles (the record marker): of a fixed width, so the view's layouts need not
// measure every row's title for their size.
class GridRowHeader : public QHeaderView {
public:
    explicit GridRowHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    static QString editorText(const QWidget* editor);
    // The editor holds text other than it was given.
    static bool changed(const QWidget* editor);
    // Hands a changed editor's text to `write`, the text then taken for the editor's own;
    // when `write` returns false or throws, the text stays a change, so that a post asked
    // for later tries it again.
    static void writeChange(QWidget* editor, const std::function<bool(const QString&)>& write);
    // Hands the editor's text to the grid through the view (commitData); false when the
    // grid refused it (its error shown) and the editor keeps it as a change.
    bool commit(QWidget* editor);
    static QRect buttonRect(const QRect& cell);
    static QRect checkRect(const QRect& cell, const QWidget* widget);
    QWidget* openEditor() const { return m_editor; }
    QModelIndex openEditorIndex() const { return m_editorIndex; }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataGrid* m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
};

// A row under the table: one cell per column, aligned with the columns and following
// the horizontal scroll (frozen columns stay). A column is never narrower than its
// footer's figure: one that would cut it is widened once it is drawn.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(DataGrid* grid);
    // The text the column's footer shows in its width.
    QString shownText(int column) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static QRect textRect(const QRect& cell);
    // The column width that shows the footer's figure whole.
    int wholeWidth(int column) const;
    void widenCutColumns();
    DataGrid* m_grid;
    bool m_widening = false; // a widening is queued
};

// The frozen columns, drawn over the left of the grid by a second view that shares
// its model, selection and delegate and scrolls only vertically.
class FrozenView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenView(DataGrid* grid);
    using QTableView::edit;
    bool startEdit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
    {
        return QTableView::edit(index, trigger, event);
    }
    void relayout() { updateGeometries(); }

protected:
    void focusInEvent(QFocusEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    DataGrid* m_grid;
};

} // namespace zx
