#include "templates/frame/DataSetHelpers.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <algorithm>
#include <cmath>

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

double decimalSum(double total)
{
    if (!std::isfinite(total))
        return total;
    const double noise = 1e-12 * std::max(1.0, std::fabs(total));
    for (int d = 0; d <= 10; ++d) {
        const double p = std::pow(10.0, d);
        const double r = std::round(total * p) / p;
        if (std::fabs(r - total) <= noise)
            return r;
    }
    return total;
}

} // namespace zx::tpl
