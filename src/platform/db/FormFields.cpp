/*
 * Turns gform and gfield rows into GFormRow and GFieldRow structs, and builds the select text for
 * gfield. fieldsSql() joins the form id, the optional side, the filter's condition and the order
 * into one statement. readFields() runs that statement without the computed columns and builds
 * each row with fieldFromRecord(), which computes fieldname2 and gridlength2 itself. Both builders
 * read through Columns, so a column is found whatever its case and a null reads as empty text or
 * 0.
 */
#include "platform/db/FormFields.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QSqlQuery>

namespace zx {

namespace {

// Column access by name without case: the metadata spells the same column as
// "HDtable", "hdtable" or "Hdtable".
class Columns {
public:
    explicit Columns(const QSqlRecord& rec) : m_rec(rec)
    {
        // Walking backwards inserts lower indexes last, so they overwrite. With "FormID" at 0 and
        // "formid" at 3, index 3 goes in first and then 0 replaces it.
        for (int i = rec.count() - 1; i >= 0; --i)  // the first of equal names wins
            m_index.insert(rec.fieldName(i).toLower(), i);
    }

    QVariant value(const char* name) const
    {
        // A name the record lacks maps to -1 and gives a null QVariant, so a missing column reads
        // exactly like a null one.
        const int i = m_index.value(QString::fromLatin1(name).toLower(), -1);
        return i < 0 ? QVariant() : m_rec.value(i);
    }

    QString text(const char* name) const
    {
        const QVariant v = value(name);
        return v.isNull() ? QString() : v.toString();
    }

    // Converts through text, so " 12.5 " reads as 12.5, while empty or non-numeric text reads as 0
    // rather than failing.
    double number(const char* name) const
    {
        const QVariant v = value(name);
        if (v.isNull())
            return 0;
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }

    // The cast truncates toward zero: 2.9 gives 2 and -1.5 gives -1.
    int integer(const char* name) const { return static_cast<int>(number(name)); }

private:
    QSqlRecord m_rec;
    QHash<QString, int> m_index;
};

// Each text carries its own leading space, so it can be appended directly after the where clause;
// None adds no order at all.
QString orderText(FieldOrder order)
{
    switch (order) {
    case FieldOrder::None: return QString();
    case FieldOrder::Statisid: return QStringLiteral(" order by statisid ");
    case FieldOrder::HeadflagStatisid: return QStringLiteral(" order by headflag,statisid ");
    case FieldOrder::HeadflagRowColStatisid: return QStringLiteral(" order by HeadFlag,rowno,colno,statisid ");
    }
    return QString();
}

// Each condition starts with " and ", since it always follows the formid (and optional headflag)
// condition that fieldsSql() writes first.
QString filterText(FieldFilter filter)
{
    switch (filter) {
    case FieldFilter::All: return QString();
    case FieldFilter::Conditions: return QStringLiteral(" and StatisFlag=1");
    case FieldFilter::OnGrid: return QStringLiteral(" and showongrid=1");
    case FieldFilter::Shown: return QStringLiteral(" and (visible=1 or showongrid=1)");
    }
    return QString();
}

} // namespace

ControlType controlTypeOf(int code)
{
    switch (code) {
    case 1: return ControlType::Edit;
    case 2: return ControlType::DictCombo;
    case 3: return ControlType::Lookup;
    case 5: return ControlType::Date;
    case 6: return ControlType::Check;
    case 7: return ControlType::TextPopup;
    default: return ControlType::None;  // 0, 4 and unknown codes: no editor
    }
}

GFormRow formFromRecord(const QSqlRecord& rec)
{
    const Columns c(rec);
    GFormRow f;
    // A record only reaches this builder when a row was found; readForm() returns the default
    // GFormRow, with exists false, when none was.
    f.exists = true;
    f.formid = c.integer("formid");
    f.formname = c.text("formname");
    f.hdtable = c.text("hdtable");
    f.dttable = c.text("dttable");
    f.index1 = c.text("index1");
    f.showadd = c.integer("showadd");
    f.showdel = c.integer("showdel");
    f.showsave = c.integer("showsave");
    f.showfind = c.integer("showfind");
    f.queryform = c.integer("queryform");
    f.refresh_aftersave = c.integer("refresh_aftersave");
    f.transgroupcode = c.text("transgroupcode");
    f.predocstatus = c.integer("predocstatus");
    f.postdocstatus = c.integer("postdocstatus");
    f.dataformid = c.text("dataformid");
    f.DealAfterDocSave = c.text("DealAfterDocSave");
    f.checkdocpost = c.text("checkdocpost");
    return f;
}

GFieldRow fieldFromRecord(const QSqlRecord& rec, int gridFactor)
{
    const Columns c(rec);
    GFieldRow f;
    f.formid = c.integer("formid");
    f.fieldid = c.text("fieldid");
    f.fieldname = c.text("fieldname");
    f.headflag = c.integer("headflag");
    f.statisid = c.number("statisid");
    f.visible = c.integer("visible");
    f.ControlType = c.integer("ControlType");
    f.RowNo = c.integer("RowNo");
    f.ColNo = c.integer("ColNo");
    f.lengthnum = c.integer("lengthnum");
    f.hidelabel = c.integer("hidelabel");
    f.datalink = c.integer("datalink");
    f.showongrid = c.integer("showongrid");
    f.GridControlType = c.integer("GridControlType");
    f.gridlength = c.number("gridlength");
    f.displayformat = c.text("displayformat");
    f.sumfield = c.integer("sumfield");
    f.readonly = c.integer("readonly");
    f.keyinput = c.integer("keyinput");
    f.initvalue = c.text("initvalue");
    f.emptyrefdata = c.text("emptyrefdata");
    f.calcuField = c.integer("calcuField");
    f.formula = c.text("formula");
    f.ft = c.text("ft");
    f.FTFormType = c.integer("FTFormType");
    f.fK = c.text("fK");
    f.seekgroupid = c.text("seekgroupid");
    f.spremissfield = c.text("spremissfield");
    f.dpremissfield = c.text("dpremissfield");
    f.efilter = c.text("efilter");
    f.StatisFlag = c.integer("StatisFlag");
    f.data_type = c.text("data_type");
    f.blcheckauth = c.integer("blcheckauth");
    // An empty caption falls back to fieldid, matching the case expression fieldsSql() writes for
    // fieldname2.
    f.fieldname2 = f.fieldname.isEmpty() ? f.fieldid : f.fieldname;
    // For example, gridlength 12 gives 120 with factor 10 and 60 with factor 5, and 0 gives 100.
    // int() truncates, so 7.5 with factor 5 gives 37.
    f.gridlength2 = f.gridlength == 0 ? 100 : int(f.gridlength * gridFactor);
    return f;
}

GFormRow readForm(Connection& conn, int formid)
{
    // Only the first row is read; a second row for the same formid is ignored.
    QSqlQuery q = conn.query(QStringLiteral("select * from gform where formid=") + QString::number(formid));
    if (!q.next())
        return GFormRow{};
    return formFromRecord(q.record());
}

QString fieldsSql(const FieldSelect& select, const QString& columns)
{
    QString sql = QStringLiteral("select ") + columns;
    // isnull() sends null captions and lengths to the fallbacks, just as Columns reads nulls as
    // empty or 0.
    if (select.computedColumns)
        sql += QStringLiteral(",case when isnull(fieldname,'')='' then fieldid else fieldname end as fieldname2"
                              ",case when isnull(gridlength,0)=0 then 100 else gridlength*%1 end as gridlength2")
                   .arg(select.gridFactor);
    sql += QStringLiteral(" from gfield where formid=") + QString::number(select.formid);
    // With no headflag, rows from both sides are returned.
    if (select.headflag)
        sql += QStringLiteral(" and headflag=") + QString::number(*select.headflag);
    return sql + filterText(select.filter) + orderText(select.order);
}

QList<GFieldRow> readFields(Connection& conn, const FieldSelect& select)
{
    FieldSelect plain = select;
    plain.computedColumns = false;  // computed below, so a table without gridlength reads too
    QSqlQuery q = conn.query(fieldsSql(plain));
    QList<GFieldRow> out;
    // Each row is built with the caller's gridFactor, so gridlength2 comes out as the SQL text
    // would have computed it.
    while (q.next())
        out.append(fieldFromRecord(q.record(), select.gridFactor));
    return out;
}

} // namespace zx
