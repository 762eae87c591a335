/*
 * Answers the report pipeline from a dataset held through a guarded pointer. rowCount fetches
 * every remaining row before counting, and value and currentRow both go through it, so the first
 * call of any of them forces the full read. Titles and formats fall back to the field name and an
 * empty format when no field matches.
 */
#include "platform/report/DataSetPipeline.h"

#include "platform/data/DataSet.h"

namespace zx::report {

DataSetPipeline::DataSetPipeline(QString name, zx::DataSet* dataSet)
    : Pipeline(std::move(name)), m_dataSet(dataSet)
{
}

QStringList DataSetPipeline::fieldNames() const
{
    return m_dataSet ? m_dataSet->fieldNames() : QStringList();
}

int DataSetPipeline::rowCount() const
{
    if (!m_dataSet || !m_dataSet->isActive())
        return 0;
    m_dataSet->fetchAll();  // a report covers every row (cancelled: the rows read)
    return m_dataSet->rowCount();
}

QVariant DataSetPipeline::value(int row, const QString& field) const
{
    // rowCount is 0 for a missing or inactive dataset, so every row is out of range and an invalid
    // value comes back, as it does for an unknown field.
    if (!m_dataSet || row < 0 || row >= rowCount())
        return {};
    const int index = m_dataSet->fieldIndex(field);
    return index < 0 ? QVariant() : m_dataSet->value(row, index);
}

int DataSetPipeline::currentRow() const
{
    // A count of zero also covers a null pointer, so the dereference only runs when the dataset
    // exists.
    return rowCount() > 0 ? m_dataSet->currentRow() : -1;
}

QString DataSetPipeline::displayLabel(const QString& field) const
{
    const Field* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    return f ? f->displayLabel() : field;
}

QString DataSetPipeline::displayFormat(const QString& field) const
{
    const Field* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    return f ? f->displayFormat() : QString();
}

} // namespace zx::report
