#pragma once
// Reads a form's definition (gform row) and its field definitions (gfield rows)
// into plain structs. Column names are matched without case; a null reads as
// the empty text or 0, and a form id without a gform row reads as empties and zeros.
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace zx {

class Connection;

// Editor kind of a field: ControlType on panels, GridControlType in grids.
enum class ControlType { None, Edit, DictCombo, Lookup, Date, Check, TextPopup };

// 1 Edit, 2 DictCombo, 3 Lookup, 5 Date, 6 Check, 7 TextPopup; 0, 4 and any
// other code give None.
ControlType controlTypeOf(int code);

// One gform row.
struct FormDef {
    bool exists = false;  // false: no row for the form id
    int formid = 0;
    QString formname;
    QString hdtable;
    QString dttable;
    QString index1;
    int showadd = 0;
    int showdel = 0;
    int showsave = 0;
    int showfind = 0;
    int queryform = 0;
    int refresh_aftersave = 0;
    QString transgroupcode;
    int predocstatus = 0;
    int postdocstatus = 0;
    QString dataformid;
    QString DealAfterDocSave;
    QString checkdocpost;
};

// One gfield row, with the computed caption and grid width.
struct FieldDef {
    // identity and order
    int formid = 0;
    QString fieldid;
    QString fieldname;
    int headflag = 0;
    double statisid = 0;
    // panel placement
    int visible = 0;
    int ControlType = 0;
    int RowNo = 0;
    int ColNo = 0;
    int lengthnum = 0;
    int hidelabel = 0;
    int datalink = 0;
    // grid
    int showongrid = 0;
    int GridControlType = 0;
    int gridlength = 0;
    QString displayformat;
    int sumfield = 0;
    // editing rules
    int readonly = 0;
    int keyinput = 0;
    QString initvalue;
    QString emptyrefdata;
    int calcuField = 0;
    QString formula;
    // lookup
    QString ft;
    int FTFormType = 0;
    QString fK;
    QString seekgroupid;
    QString spremissfield;
    QString dpremissfield;
    QString efilter;
    // queries and record access
    int StatisFlag = 0;
    QString data_type;
    int blcheckauth = 0;
    // computed: the caption, or fieldid when it is empty; the grid width scaled
    // (gridlength * factor), 100 when gridlength is 0
    QString fieldname2;
    int gridlength2 = 100;

    zx::ControlType panelControl() const { return controlTypeOf(ControlType); }
    zx::ControlType gridControl() const { return controlTypeOf(GridControlType); }
};

// The orders in which the templates read a form's field definitions.
enum class FieldOrder {
    Statisid,                 // " order by statisid "
    HeadflagStatisid,         // " order by headflag,statisid "
    HeadflagRowColStatisid,   // " order by HeadFlag,rowno,colno,statisid "
};
QString orderText(FieldOrder order);

// The two computed select-list columns as the templates' queries write them
// (a leading comma included); gridFactor is 10 for most queries, 5 for the
// query list and the category form.
QString computedColumnsSql(int gridFactor = 10);

// "select * from gform where formid=<id>".
FormDef readForm(Connection& conn, int formid);

// The gfield rows of a form id, of one headflag or (nullopt) all, in `order`
// (an order-by text such as orderText() gives). gridFactor scales gridlength2.
QList<FieldDef> readFields(Connection& conn, int formid, std::optional<int> headflag, const QString& order,
                           int gridFactor = 10);
QList<FieldDef> readFields(Connection& conn, int formid, std::optional<int> headflag, FieldOrder order,
                           int gridFactor = 10);

// Builders from a result row (column names matched without case).
FormDef formFromRecord(const QSqlRecord& rec);
FieldDef fieldFromRecord(const QSqlRecord& rec, int gridFactor = 10);

} // namespace zx
