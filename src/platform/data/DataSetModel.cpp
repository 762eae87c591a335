#include "platform/data/DataSetModel.h"

#include "platform/db/Errors.h"

namespace zx {

DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent), m_ds(ds)
{
    rebuildColumns();
    if (!ds)
        return;
    connect(ds, &DataSet::aboutToReset, this, [this] {
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    });
    connect(ds, &DataSet::reset, this, [this] {
        if (!m_resetting)
            beginResetModel();
        rebuildColumns();
        m_resetting = false;
        endResetModel();
    });
    connect(ds, &DataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &DataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &DataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &DataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(ds, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged);
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_ds)
        return;
    for (int i = 0; i < m_ds->fieldCount(); ++i) {
        if (!m_visibleOnly || m_ds->field(i)->visible())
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
    if (!m_ds || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    return m_ds->field(m_columns[size_t(column)]);
}

int DataSetModel::columnOfField(const QString& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_ds && m_ds->field(m_columns[c])->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds || m_resetting)
        return 0;
    return m_ds->rowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_resetting)
        return 0;
    return int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid() || m_resetting || index.column() >= int(m_columns.size()) ||
        index.row() >= m_ds->rowCount())
        return {};
    const int fi = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return m_ds->displayText(index.row(), fi);
    case Qt::EditRole:
        return m_ds->text(index.row(), fi);
    case Qt::UserRole:
        return m_ds->value(index.row(), fi);
    case Qt::TextAlignmentRole:
        if (isNumericType(m_ds->field(fi)->dataType()))
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_ds || !index.isValid() || role != Qt::EditRole || index.column() >= int(m_columns.size()))
        return false;
    Field* f = m_ds->field(m_columns[size_t(index.column())]);
    if (f->readOnly())
        return false;
    try {
        if (m_ds->currentRow() != index.row())
            m_ds->setRecNo(index.row() + 1);
        m_ds->edit();
        if (value.typeId() == QMetaType::QString)
            f->setAsString(value.toString());
        else
            f->setValue(value);
        return true;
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
    return m_ds ? m_ds->currentRow() : -1;
}

void DataSetModel::setCurrentRow(int row)
{
    if (!m_ds || !m_ds->isActive() || row == m_ds->currentRow() || row < 0 || row >= m_ds->rowCount())
        return;
    try {
        m_ds->setRecNo(row + 1);
    } catch (const Error& e) {
        emit editFailed(e.message());
    }
}

} // namespace zx
