/*
 * Reads menu rows from any query that returns some of the menu columns. Each column is looked up
 * by name once, so a query lacking one leaves that field empty (or a null QVariant) instead of
 * failing.
 */
#include "shell/MenuRows.h"

#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zx {

QList<MenuRow> readMenuRows(Connection& conn, const QString& sql)
{
    QSqlQuery q = conn.query(sql);
    const QSqlRecord rec = q.record();
    auto col = [&rec](const char* name) { return rec.indexOf(QLatin1String(name)); };
    const int cMenuid = col("menuid"), cName = col("menuname"), cFormid = col("formid"), cType = col("formtype"),
              cParent = col("parentmenu"), cRowid = col("rowid"), cTree = col("treecontrol");
    auto text = [&q](int c) { return c < 0 ? QString() : q.value(c).toString(); };
    QList<MenuRow> rows;
    while (q.next()) {
        MenuRow r;
        r.menuid = text(cMenuid);
        r.menuname = text(cName);
        // Kept as QVariant so that a database null stays apart from 0, though formIdValue still
        // reads null as 0.
        r.formid = cFormid < 0 ? QVariant() : q.value(cFormid);
        r.formtype = cType < 0 ? QVariant() : q.value(cType);
        r.parentmenu = text(cParent);
        r.rowid = text(cRowid);
        r.treecontrol = text(cTree);
        rows.append(r);
    }
    return rows;
}

} // namespace zx
