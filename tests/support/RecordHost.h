#pragma once
// A calling window that only holds records: the one record a picker or a link returns
// into, or the tables a shell service reads and changes. Its datasets are its children,
// so they go with it.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/FormTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zx::test {

class RecordHost : public FormTemplate {
public:
    using Fields = std::vector<std::pair<QString, FieldType>>;

    RecordHost() = default;
    // With `record`: one blank row of `fields`, stored as if read from the database.
    explicit RecordHost(const Fields& fields) : record(table(fields, {QStringList()})) {}

    void Init() override {}

    // An in-memory dataset of `fields` with one row per row of `rows` (a null text leaves
    // the field null), stored as if read from the database, on its first row.
    DataSet* table(const Fields& fields, const QList<QStringList>& rows)
    {
        auto* ds = new DataSet(this);
        for (const auto& [name, type] : fields)
            ds->addFieldDef(name, type);
        ds->createDataSet();
        for (const QStringList& row : rows) {
            ds->append();
            for (int i = 0; i < row.size(); ++i)
                if (!row[i].isNull())
                    ds->field(i)->setAsString(row[i]);
            ds->post();
        }
        ds->mergeChangeLog();
        ds->first();
        return ds;
    }

    DataSet* record = nullptr;
};

} // namespace zx::test
