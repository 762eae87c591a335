/*
 * Holds the row sources that report fields read from. MemoryPipeline keeps field names and rows in
 * lists, and SqlPipeline fills those lists once by copying a whole query result at construction.
 * PipelineSet holds pipelines with case-insensitive names, where a later add of the same name
 * replaces the earlier one.
 */
#include "platform/report/Pipeline.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zx::report {

bool Pipeline::hasField(const QString& field) const
{
    return fieldNames().contains(field, Qt::CaseInsensitive);
}

QList<FieldPresentation> Pipeline::presentation() const
{
    // A presentation set explicitly wins; otherwise one entry is built per field from displayLabel
    // and displayFormat.
    if (!m_presentation.isEmpty())
        return m_presentation;
    QList<FieldPresentation> out;
    for (const QString& f : fieldNames())
        out.append({f, displayLabel(f), displayFormat(f)});
    return out;
}

QList<int> Pipeline::iterationRows() const
{
    QList<int> rows;
    // In CurrentRecord mode only the current row is iterated, and none when it is out of range
    // (for example with no rows); otherwise every row from 0 to rowCount() - 1.
    if (m_mode == Mode::CurrentRecord) {
        const int r = currentRow();
        if (r >= 0 && r < rowCount())
            rows << r;
        return rows;
    }
    const int n = rowCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows << i;
    return rows;
}

MemoryPipeline::MemoryPipeline(QString name, QStringList fields, QList<QVariantList> rows)
    : Pipeline(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int MemoryPipeline::fieldIndex(const QString& field) const
{
    // Returns the first field whose name matches in any case, or -1.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryPipeline::value(int row, const QString& field) const
{
    const int c = fieldIndex(field);
    // An unknown field, a row out of range, or a row shorter than the field list all give an
    // invalid QVariant.
    if (c < 0 || row < 0 || row >= m_rows.size() || c >= m_rows[row].size())
        return {};
    return m_rows[row][c];
}

int MemoryPipeline::currentRow() const
{
    if (m_rows.isEmpty())
        return -1;
    // m_current is clamped into the rows: with 3 rows a value of 10 gives 2 and -1 gives 0; no
    // rows give -1.
    return qBound(0, m_current, int(m_rows.size()) - 1);
}

SqlPipeline::SqlPipeline(QString name, Connection& connection, const QString& sql)
    : MemoryPipeline(std::move(name), {})
{
    QSqlQuery q = connection.query(sql);
    fetch(q);
}

SqlPipeline::SqlPipeline(QString name, QSqlQuery& query)
    : MemoryPipeline(std::move(name), {})
{
    fetch(query);
}

void SqlPipeline::fetch(QSqlQuery& q)
{
    const QSqlRecord rec = q.record();
    // Field names come from the query's record, in column order.
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        m_rows << row;
    }
    // An error is checked only after all rows have been read, and it throws DbError carrying the
    // driver's message.
    if (q.lastError().isValid())
        throw DbError(q.lastError().text());
    q.finish();
}

void PipelineSet::add(std::shared_ptr<Pipeline> pipeline)
{
    if (!pipeline)
        return;
    // Any pipeline of the same name in any case is removed first, so the new one replaces it and
    // goes to the end.
    remove(pipeline->name());
    m_pipelines.push_back(std::move(pipeline));
}

void PipelineSet::remove(const QString& name)
{
    std::erase_if(m_pipelines, [&](const auto& p) { return p->name().compare(name, Qt::CaseInsensitive) == 0; });
}

Pipeline* PipelineSet::find(const QString& name) const
{
    // Returns the first pipeline whose name matches in any case, or nullptr.
    for (const auto& p : m_pipelines)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

QStringList PipelineSet::names() const
{
    QStringList out;
    for (const auto& p : m_pipelines)
        out << p->name();
    return out;
}

} // namespace zx::report
