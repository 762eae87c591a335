#pragma once
// The one reader of a form's metadata: its gform row and its gfield rows (the field
// definitions every window builds itself from). Every place that reads gfield asks
// fieldsSql() for the text (a dataset the window keeps) or readFields() for the rows,
// naming which rows (a side, a filter) and their order, so the conditions and orders the
// windows rely on live here. Column names are matched without case; a null reads as the
// empty text or 0, and a form id without a gform row reads as empties and zeros.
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
struct GFormRow {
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
struct GFieldRow {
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
    double gridlength = 0;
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

// The orders in which the windows read a form's field definitions.
enum class FieldOrder {
    None,                     // as the database returns them
    Statisid,                 // " order by statisid "
    HeadflagStatisid,         // " order by headflag,statisid ": the header side first
    HeadflagRowColStatisid,   // " order by HeadFlag,rowno,colno,statisid ": as a panel places them
};

// Which of the form's rows, beside the form id and side.
enum class FieldFilter {
    All,
    Conditions,     // StatisFlag=1: offered as query conditions
    OnGrid,         // showongrid=1
    Shown,          // visible=1 or showongrid=1: on a panel or in a grid
};

// One read of gfield: the form, its side (headflag: 0 the header, 1 the detail; nullopt
// both), the filter and the order.
struct FieldSelect {
    int formid = 0;
    std::optional<int> headflag{};
    FieldFilter filter = FieldFilter::All;
    FieldOrder order = FieldOrder::Statisid;
    // The text also selects fieldname2 (the caption, or fieldid when it is empty) and
    // gridlength2 (gridlength * gridFactor, 100 when gridlength is 0); readFields()
    // computes both whatever this says.
    bool computedColumns = false;
    int gridFactor = 10;      // 10 for most windows, 5 for the query list
};

// "select <columns>[, fieldname2, gridlength2] from gfield where formid=<id> ... order by ...",
// for a dataset that keeps the rows.
QString fieldsSql(const FieldSelect& select, const QString& columns = QStringLiteral("*"));

// The rows that select names, every column read.
QList<GFieldRow> readFields(Connection& conn, const FieldSelect& select);

// "select * from gform where formid=<id>".
GFormRow readForm(Connection& conn, int formid);

// Builders from a result row (column names matched without case).
GFormRow formFromRecord(const QSqlRecord& rec);
GFieldRow fieldFromRecord(const QSqlRecord& rec, int gridFactor = 10);

} // namespace zx
