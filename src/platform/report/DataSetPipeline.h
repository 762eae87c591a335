#pragma once
// A pipeline over a client dataset ("hdtable" and "DTtable" of a window): its
// rows as the dataset's view shows them (filter and sort applied), its current
// record as the dataset's cursor, its titles as the fields' display labels.
// The window owns the dataset; a dataset that is gone reads as empty.
#include "platform/report/Pipeline.h"

#include <QPointer>

namespace zx {
class DataSet;
}

namespace zx::report {

class DataSetPipeline : public Pipeline {
public:
    DataSetPipeline(QString name, zx::DataSet* dataSet);

    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;
    int currentRow() const override;
    QString displayLabel(const QString& field) const override;
    QString displayFormat(const QString& field) const override;

    zx::DataSet* dataSet() const { return m_dataSet; }

private:
    QPointer<zx::DataSet> m_dataSet;
};

} // namespace zx::report
