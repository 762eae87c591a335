#include "templates/frame/DataSetHelpers.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace zx::tpl {

namespace {

const zx::Field* currentField(const zx::DataSet& ds, const char* column)
{
    if (!ds.isActive() || ds.isEmpty())
        return nullptr;
    return ds.findField(QString::fromLatin1(column));
}

} // namespace

zx::DataSet* newDataSet(QObject* parent, const char* name)
{
    auto* ds = new zx::DataSet(parent);
    ds->setObjectName(QString::fromLatin1(name));
    return ds;
}

void openWith(zx::DataSet& ds, zx::Connection& conn, const QString& sql)
{
    openWith(ds, conn, sql, {});
}

void openWith(zx::DataSet& ds, zx::Connection& conn, const QString& sql, const QVariantList& binds)
{
    ds.close();
    ds.setConnection(&conn);
    ds.setParams(binds);
    ds.setCommandText(sql);
    ds.open();
}

QString textOf(const zx::DataSet& ds, const char* column)
{
    const zx::Field* f = currentField(ds, column);
    return f ? f->asString() : QString();
}

int intOf(const zx::DataSet& ds, const char* column)
{
    const zx::Field* f = currentField(ds, column);
    return f ? f->asInteger() : 0;
}

} // namespace zx::tpl
