/*
 * Helpers the templates use on datasets: reopening with a query, reading the current row's column
 * with fallbacks, and rules that attach to a dataset's AfterOpen event so reopened fields keep
 * their decimals and their code flag. Both rule helpers read the field definitions that match one
 * headflag and apply once at once if the dataset is already open. decimalSum strips floating noise
 * from a total.
 */
#include "templates/frame/DataSetHelpers.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace zx::tpl {

namespace {

// A closed or empty dataset yields null, which makes textOf return an empty string and intOf
// return 0.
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
    // The dataset is closed first, so a new connection, binds and query text are all set before
    // the open.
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
    // Without an active definitions set or its fieldid and displayformat columns, nothing is
    // registered.
    if (!defs.isActive() || id < 0 || format < 0)
        return;
    QHash<QString, int> decimals;
    for (int r = 0; r < defs.rowCount(); ++r) {
        // With no headflag column in the definitions, every row counts.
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

namespace {

bool namedAsCode(const QString& name)
{
    const QString n = name.trimmed().toLower();
    // The name must be longer than the ending: "billno" and "userid" count, while "no" and "id"
    // alone do not.
    for (const char* end : {"code", "no", "id"})
        if (n.size() > int(qstrlen(end)) && n.endsWith(QLatin1String(end)))
            return true;
    return false;
}

bool captionedAsCode(const QString& caption)
{
    const QString c = caption.trimmed();
    return c.endsWith(QChar(0x7801)) || c.endsWith(QChar(0x53F7)); // 码, 号
}

// The columns that identify a row of the table, lower case: its _systablekey entry, its
// primary key and the columns of its unique indexes.
QSet<QString> keyColumns(zx::Connection& conn, const QString& table)
{
    QSet<QString> out;
    if (table.trimmed().isEmpty())
        return out;
    const auto add = [&out](const QString& name) {
        if (!name.trimmed().isEmpty())
            out.insert(name.trimmed().toLower());
    };
    // Field names in keyfields are separated by ';' and matched against the table name without
    // regard to case.
    QSqlQuery keys = conn.query(QStringLiteral("select keyfields from _systablekey where tablename=? collate nocase"),
                                {table.trimmed()});
    while (keys.next())
        for (const QString& k : keys.value(0).toString().split(QLatin1Char(';')))
            add(k);
    QSqlQuery pk = conn.query(QStringLiteral("select name from pragma_table_info(?) where pk>0"), {table.trimmed()});
    while (pk.next())
        add(pk.value(0).toString());
    QSqlQuery unique = conn.query(QStringLiteral("select i.name from pragma_index_list(?) l, pragma_index_info(l.name) i "
                                                 "where l.\"unique\"=1"),
                                  {table.trimmed()});
    while (unique.next())
        add(unique.value(0).toString());
    return out;
}

} // namespace

void keepCodesPlain(zx::DataSet& ds, const zx::DataSet& defs, int headFlag, zx::Connection& conn, const QString& table)
{
    QSet<QString> codes = keyColumns(conn, table);
    const int id = defs.fieldIndex(QStringLiteral("fieldid"));
    const int flag = defs.fieldIndex(QStringLiteral("headflag"));
    const int caption = defs.fieldIndex(QStringLiteral("fieldname"));
    const int control = defs.fieldIndex(QStringLiteral("ControlType"));
    const int gridControl = defs.fieldIndex(QStringLiteral("GridControlType"));
    if (defs.isActive() && id >= 0) {
        for (int r = 0; r < defs.rowCount(); ++r) {
            if (flag >= 0 && defs.value(r, flag).toInt() != headFlag)
                continue;
            // A field counts as a code when its panel or grid control type is 3, the lookup, or
            // when its caption ends in 码 or 号.
            const bool lookup = (control >= 0 && defs.value(r, control).toInt() == 3)
                || (gridControl >= 0 && defs.value(r, gridControl).toInt() == 3);
            if (lookup || (caption >= 0 && captionedAsCode(defs.text(r, caption))))
                codes.insert(defs.text(r, id).trimmed().toLower());
        }
    }
    const auto apply = [codes](zx::DataSet& d) {
        for (int i = 0; i < d.fieldCount(); ++i) {
            zx::Field* f = d.field(i);
            // Only string fields are marked; a key or code-like name on a numeric field leaves it
            // unchanged.
            if (f->dataType() == zx::FieldType::String
                && (codes.contains(f->fieldName().trimmed().toLower()) || namedAsCode(f->fieldName())))
                f->setCode(true);
        }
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
    // The fewest decimals within noise wins: 0.1 + 0.2 is 0.30000000000000004, and one decimal
    // gives 0.3, about 4e-17 off, under the 1e-12 bound, so 0.3 is returned. Infinite and NaN
    // totals, and totals that fit no count up to ten, come back unchanged.
    for (int d = 0; d <= 10; ++d) {
        const double p = std::pow(10.0, d);
        const double r = std::round(total * p) / p;
        if (std::fabs(r - total) <= noise)
            return r;
    }
    return total;
}

} // namespace zx::tpl
