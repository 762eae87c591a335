#pragma once
// Data pipelines: the named record sets a report reads ("hdtable", "DTtable",
// the data-link queries).
//
// How rows are read: the detail band iterates its pipeline; every other band
// reads each pipeline at its current record. A pipeline in AllRows mode (the
// default) gives the detail band all its rows, as a list report prints them;
// in CurrentRecord mode only its current record, as a document print or one job
// of a batch print needs when its detail band iterates the header pipeline.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class QSqlQuery;

namespace zx {
class Connection;
}

namespace zx::report {

// How a report made for the user shows a field: its title and display format.
struct FieldPresentation {
    QString field;
    QString label;
    QString displayFormat;
    double width = 0; // share of a table's width, relative to the others; 0: an even share
};

class Pipeline {
public:
    enum class Mode { AllRows, CurrentRecord };

    explicit Pipeline(QString name) : m_name(std::move(name)) {}
    virtual ~Pipeline() = default;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of `field` (any case) in `row` (0-based); invalid when either is unknown.
    virtual QVariant value(int row, const QString& field) const = 0;
    // The record a band other than the iterating detail band reads (0-based; -1 with no rows).
    virtual int currentRow() const { return rowCount() > 0 ? 0 : -1; }
    // The title the default report gives a field.
    virtual QString displayLabel(const QString& field) const { return field; }
    // The display format the default report gives a field.
    virtual QString displayFormat(const QString& field) const { return QString(); }

    // The fields a default report shows, in order: those given to setPresentation(),
    // else every field under its display label and format.
    QList<FieldPresentation> presentation() const;
    void setPresentation(QList<FieldPresentation> fields) { m_presentation = std::move(fields); }

    bool hasField(const QString& field) const;
    // The rows the detail band prints, as row numbers, honouring the mode.
    QList<int> iterationRows() const;

private:
    QString m_name;
    Mode m_mode = Mode::AllRows;
    QList<FieldPresentation> m_presentation;
};

// A table held in memory.
class MemoryPipeline : public Pipeline {
public:
    MemoryPipeline(QString name, QStringList fields, QList<QVariantList> rows = {});

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;
    int currentRow() const override;

    void appendRow(const QVariantList& row) { m_rows << row; }
    void setCurrentRow(int row) { m_current = row; }

protected:
    int fieldIndex(const QString& field) const;

    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_current = 0;
};

// The rows of a SELECT, fetched in full when made, so that the statement is
// finished before the report runs.
class SqlPipeline : public MemoryPipeline {
public:
    // Runs `sql` through the connection (dialect adapter included); throws zx::DbError.
    SqlPipeline(QString name, Connection& connection, const QString& sql);
    // Takes the rows of an executed query.
    SqlPipeline(QString name, QSqlQuery& query);

private:
    void fetch(QSqlQuery& query);
};

// The pipelines bound to one report, found by name without regard to case.
class PipelineSet {
public:
    // Adds `pipeline`, replacing a pipeline of the same name.
    void add(std::shared_ptr<Pipeline> pipeline);
    void remove(const QString& name);
    void clear() { m_pipelines.clear(); }
    Pipeline* find(const QString& name) const;
    QStringList names() const;
    int size() const { return int(m_pipelines.size()); }

private:
    std::vector<std::shared_ptr<Pipeline>> m_pipelines;
};

} // namespace zx::report
