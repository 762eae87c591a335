#pragma once
// A table model over a client dataset's filtered, sorted view, for grids: one column
// per field (all fields, or the visible ones), texts as the fields give them, edits
// written through the dataset, and the current row kept in step with its cursor.
#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

namespace zx {

// The rows of a dataset's view as a table model's rows, kept in step with the dataset's
// signals (the model's begin/end calls wrap the dataset's about-to and done signals).
// Subclasses give the columns; columnsChanged() runs inside every reset.
class DataSetRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DataSet* dataSet() const { return m_ds; }
    int rowCount(const QModelIndex& parent = {}) const override;
    // The rows of a dataset read in packets come as the view scrolls to its end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // True while the dataset is changing its rows. A view moves its current index off a
    // row that is going before the row goes; that move is the view's, not the user's,
    // and must not move the dataset (which tells the view where its cursor ends up).
    bool changingRows() const { return m_ds && m_ds->changingView(); }

    // The one write of a cell, for every model over a dataset and the grid that shows one:
    // the cursor moves to the row, the record goes into edit state and the field takes the
    // value (a text through setAsString, so that its change handlers run). False, with
    // nothing written, while the dataset is changing its rows (an editor closing on a row
    // being taken out of the view). What refuses the value is thrown, for the caller to
    // show as it shows every refusal.
    bool writeCell(int row, Field& f, const QVariant& value);

protected:
    explicit DataSetRowModel(QObject* parent);
    // Follows another dataset (or none), in one reset.
    void follow(DataSet* ds);
    bool resetting() const { return m_resetting; }
    virtual void columnsChanged() {}

private:
    QPointer<DataSet> m_ds;
    bool m_resetting = false;
};

class DataSetModel : public DataSetRowModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* ds, QObject* parent = nullptr);

    // Only fields with visible() set become columns (default: every field).
    void setVisibleFieldsOnly(bool on);
    Field* fieldAt(int column) const;
    int columnOfField(const QString& name) const;  // -1 when no column shows it

    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the field's display text (its display format applied); EditRole: asString;
    // UserRole: the typed value.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // writeCell() on a field the model shows and that is not read-only; the row is posted
    // when the cursor leaves it (or by the caller). A refused value returns false and is
    // reported by editFailed().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int currentRow() const;

public slots:
    // Moves the dataset's cursor (which posts a pending edit first).
    void setCurrentRow(int row);
    // Re-reads the columns after field attributes (visible, labels) changed.
    void refreshColumns();

signals:
    void currentRowChanged(int row);
    void editFailed(const QString& message);

protected:
    void columnsChanged() override { rebuildColumns(); }

private:
    void rebuildColumns();

    bool m_visibleOnly = false;
    std::vector<int> m_columns;  // field index per column
};

} // namespace zx
