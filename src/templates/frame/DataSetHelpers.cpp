#include "templates/frame/DataSetHelpers.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"

#include <QHash>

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

void keepShownDecimals(zx::DataSet& ds, const zx::DataSet& defs, int headFlag)
{
    const int id = defs.fieldIndex(QStringLiteral("fieldid"));
    const int flag = defs.fieldIndex(QStringLiteral("headflag"));
    const int format = defs.fieldIndex(QStringLiteral("displayformat"));
    if (!defs.isActive() || id < 0 || format < 0)
        return;
    QHash<QString, int> decimals;
    for (int r = 0; r < defs.rowCount(); ++r) {
        if (flag >= 0 && defs.value(r, flag).toInt() != headFlag)
            continue;
        // A mask of whole numbers ("0", "#,##0") keeps whole numbers: 2.5 shown as 3 is 3.
        if (const QString mask = defs.text(r, format); zx::fmt::showsNumber(mask))
            decimals.insert(defs.text(r, id).trimmed().toLower(), zx::fmt::maskDecimals(mask));
    }
    if (decimals.isEmpty())
        return;
    // A reopened dataset makes its fields anew: they are given their decimals again.
    const auto apply = [decimals](zx::DataSet& d) {
        for (auto it = decimals.cbegin(); it != decimals.cend(); ++it)
            if (zx::Field* f = d.findField(it.key()))
                f->setDecimals(it.value());
    };
    ds.on(zx::DataSetEvent::AfterOpen, apply);
    if (ds.isActive())
        apply(ds);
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
