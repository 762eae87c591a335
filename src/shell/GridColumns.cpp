/*
 * Builds grid columns from field-definition rows. Definition reads named columns of one row as
 * text or as whole-number flags, dictionary fills pick lists from `_sysdict`, and addDefinedColumn
 * applies the row's settings to a new column in a fixed order, so that later settings, such as the
 * key-input colour, win.
 */
#include "shell/GridColumns.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QSqlQuery>

namespace zx::svc {

namespace {

// A column of the definition row; one the dataset lacks reads as empty.
struct Definition {
    const DataSet& ds;
    int row;
    QString text(const char* name) const
    {
        const int i = ds.fieldIndex(QString::fromLatin1(name));
        return i < 0 ? QString() : ds.text(row, i);
    }
    // The text is trimmed, read as a number, then cut toward zero: "1.9" gives 1, and empty,
    // missing or non-numeric text gives 0.
    int flag(const char* name) const { return int(text(name).trimmed().toDouble()); }
};

} // namespace

QStringList dictionary(Connection& conn, const QString& dictId)
{
    QStringList values;
    QSqlQuery q = conn.query(QStringLiteral("select * from _sysdict where dictid=?"), {dictId});
    while (q.next())
        values << q.value(QStringLiteral("dictvalue")).toString();
    return values;
}

GridColumn* addDefinedColumn(DataGrid& grid, const DataSet& fieldDefs, int row, Connection& conn,
                             const LayoutStyle& style)
{
    const Definition def{fieldDefs, row};
    // Read once and left empty unless the style uses display formats, so the footer sum below gets
    // no format either.
    const QString format = style.displayFormat ? def.text("displayformat") : QString();

    GridColumn* c = grid.addColumn(def.text("fieldid"));
    c->setTitle(def.text("fieldname"));
    c->setTitleButton(true);
    c->setWidth(def.flag("gridlength"));
    if (style.displayFormat)
        c->setDisplayFormat(format);
    if (def.flag("readonly") == 1) {
        c->setReadOnly(true);
        c->setColor(style.readOnlyColor);
    }
    // After read-only: a required read-only field shows as required.
    if (def.flag("keyinput") == 1)
        c->setColor(style.keyInputColor);
    // A definition set without a showongrid column reads 0 here, so all its columns are hidden.
    if (def.flag("showongrid") == 0)
        c->setVisible(false);

    // Codes not listed leave a plain column.
    switch (def.flag("GridControlType")) {
    case 2:
        c->setPickList(dictionary(conn, def.text("ft")));
        break;
    case 3:
    case 7:
        c->setEditButton(true);
        break;
    case 5:
        c->setDateInput(true);
        break;
    case 6:
        c->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));
        break;
    default:
        break;
    }

    if (def.flag("sumfield") == 1) {
        c->setFooterSum(true, format);
        grid.setFooterColor(style.footerColor);
    }
    return c;
}

} // namespace zx::svc
