/*
 * Turns a dataset into a Qt table model. DataSetRowModel repeats the dataset's row signals as the
 * model's begin/end insert, remove and reset calls. DataSetModel maps each column to a field index
 * and serves texts, values and edits. follow() connects a dataset, and it and every reset run
 * columnsChanged() inside one model reset. While m_resetting is set, rowCount and columnCount
 * report zero, so views see an empty table until the dataset's reset signal arrives.
 */
#include "platform/data/DataSetModel.h"

#include "platform/db/Errors.h"

namespace zx {

DataSetRowModel::DataSetRowModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetRowModel::follow(DataSet* ds)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    // A reset the old dataset began (its views disabled) ends with the switch.
    if (!m_resetting)
        beginResetModel();
    m_resetting = false;
    m_ds = ds;
    columnsChanged();
    endResetModel();
    if (!ds)
        return;
    // The flag stops a second aboutToReset from opening a nested reset, and it keeps rowCount at
    // zero until reset ends it.
    connect(ds, &DataSet::aboutToReset, this, [this] {
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    });
    // A reset with no aboutToReset before it opens its own begin here, so that each endResetModel
    // has a matching begin.
    connect(ds, &DataSet::reset, this, [this] {
        if (!m_resetting)
            beginResetModel();
        // The columns are rebuilt inside the reset, so no view pairs old columns with new fields.
        columnsChanged();
        m_resetting = false;
        endResetModel();
    });
    connect(ds, &DataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &DataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &DataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &DataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    // The dataset gives the whole packet's span at once; with 50 rows shown and 3 appended, rows
    // 50 to 52 are announced.
    connect(ds, &DataSet::aboutToAppendRows, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(ds, &DataSet::rowsAppended, this, [this] { endInsertRows(); });
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        const int columns = columnCount();
        // Rows outside the model's current count are ignored, and so are changes while there are
        // no columns.
        if (row >= 0 && row < rowCount() && columns > 0)
            emit dataChanged(index(row, 0), index(row, columns - 1));
    });
    // By now the QPointer reads null, so the reset leaves an empty table with no columns.
    connect(ds, &QObject::destroyed, this, [this] {
        if (!m_resetting)
            beginResetModel();
        m_resetting = false;
        columnsChanged();
        endResetModel();
    });
}

int DataSetRowModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds || m_resetting)
        return 0;
    return m_ds->rowCount();
}

bool DataSetRowModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_ds && !m_resetting && m_ds->canFetchMore();
}

void DataSetRowModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        m_ds->fetchMore();
}

bool DataSetRowModel::writeCell(int row, Field& f, const QVariant& value)
{
    if (!m_ds || changingRows())
        return false;
    // setRecNo counts from 1, so model row 0 is record 1.
    if (m_ds->currentRow() != row)
        m_ds->setRecNo(row + 1);
    m_ds->edit();
    // Text goes through setAsString so the field parses it; any other variant is stored as it is.
    if (value.typeId() == QMetaType::QString)
        f.setAsString(value.toString());
    else
        f.setValue(value);
    return true;
}

DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : DataSetRowModel(parent)
{
    follow(ds);
    if (ds)
        connect(ds, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged);
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    DataSet* ds = dataSet();
    if (!ds)
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        // m_columns holds field indexes; with visibility [yes, no, yes] and visible-only on, the
        // columns are {0, 2}.
        if (!m_visibleOnly || ds->field(i)->visible())
            m_columns.push_back(i);
    }
}

void DataSetModel::setVisibleFieldsOnly(bool on)
{
    m_visibleOnly = on;
    refreshColumns();
}

void DataSetModel::refreshColumns()
{
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

Field* DataSetModel::fieldAt(int column) const
{
    if (!dataSet() || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    return dataSet()->field(m_columns[size_t(column)]);
}

int DataSetModel::columnOfField(const QString& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // Names match without regard to case, and the first matching column is returned.
        if (dataSet() && dataSet()->field(m_columns[c])->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || resetting())
        return 0;
    return int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!dataSet() || !index.isValid() || resetting() || index.column() >= int(m_columns.size()) ||
        index.row() >= dataSet()->rowCount())
        return {};
    const int fi = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return dataSet()->displayText(index.row(), fi);
    case Qt::EditRole:
        return dataSet()->text(index.row(), fi);
    case Qt::UserRole:
        return dataSet()->value(index.row(), fi);
    case Qt::TextAlignmentRole:
        // Numeric fields are right-aligned; other fields leave alignment to the view.
        if (isNumericType(dataSet()->field(fi)->dataType()))
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!dataSet() || !index.isValid() || role != Qt::EditRole || index.column() >= int(m_columns.size()))
        return false;
    Field* f = dataSet()->field(m_columns[size_t(index.column())]);
    if (f->readOnly())
        return false;
    try {
        // A refusal from the dataset or field becomes editFailed and false, and no exception
        // reaches the view.
        return writeCell(index.row(), *f, value);
    } catch (const Error& e) {
        emit editFailed(e.message());
        return false;
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Field* f = fieldAt(index.column()); f && !f->readOnly())
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (Field* f = fieldAt(section))
        return f->displayLabel();
    return {};
}

int DataSetModel::currentRow() const
{
    return dataSet() ? dataSet()->currentRow() : -1;
}

void DataSetModel::setCurrentRow(int row)
{
    // Moves are ignored during a row change, for the same row, or when the row is out of range. A
    // failed move is reported through editFailed.
    if (!dataSet() || !dataSet()->isActive() || changingRows() || row == dataSet()->currentRow() || row < 0 ||
        row >= dataSet()->rowCount())
        return;
    try {
        dataSet()->setRecNo(row + 1);
    } catch (const Error& e) {
        emit editFailed(e.message());
    }
}

} // namespace zx
