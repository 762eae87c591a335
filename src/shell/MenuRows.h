#pragma once
// The rows of `_sysmenu` as the menu window and the menu-id box read them.
#include <QList>
#include <QString>
#include <QVariant>

namespace zx {

class Connection;

struct MenuRow {
    QString menuid;
    QString menuname;
    QVariant formid;   // null for a folder without a form id
    QVariant formtype;
    QString parentmenu;
    QString rowid;
    QString treecontrol;

    int formIdValue() const { return formid.toInt(); }
    int formTypeValue() const { return formtype.toInt(); }
};

// Runs `sql` on `conn` and reads the menu columns of every row, in the query's order.
QList<MenuRow> readMenuRows(Connection& conn, const QString& sql);

} // namespace zx
