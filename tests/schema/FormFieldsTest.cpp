// Reading form and field definitions: the one reader of gform and gfield.
#include "platform/db/FormFields.h"
#include "support/TestDb.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using zx::ControlType;
using zx::FieldOrder;
using zx::test::TestDb;

namespace {

// Reduces read rows to their field ids so that tests compare only which rows came back and in what
// order.
QStringList ids(const QList<zx::GFieldRow>& fields)
{
    QStringList out;
    for (const zx::GFieldRow& f : fields)
        out << f.fieldid;
    return out;
}

// Form 2001 has three head fields (headflag 0) and two detail fields (headflag 1), with statisid,
// row and column set so that each order differs; price has statisid 0.5, an empty caption and a
// null width, cltname a null caption and width 0. Form 2002's one field must never appear.
const char* kFixture =
    "insert into gform(formid, formname, hdtable, dttable, index1, showadd, showdel, showsave, showfind, queryform,"
    " refresh_aftersave, transgroupcode, predocstatus, postdocstatus, dataformid, DealAfterDocSave, checkdocpost)"
    " values(2001, '收费登记', 'chargedoc_h', 'chargedoc_d', 'doccode', 1, 0, 1, 1, 0, 1, '3001', 0, 1, '2002', 'sp_x doccode', 'c');"
    "insert into gfield(formid, fieldid, fieldname, headflag, statisid, RowNo, ColNo, gridlength, ControlType, GridControlType)"
    " values (2001, 'docdate', '日期', 0, 2, 1, 2, 8, 5, 1),"
    "        (2001, 'doccode', '单号', 0, 1, 1, 1, 10, 1, 1),"
    "        (2001, 'cltname', NULL, 0, 3, 2, 1, 0, 3, 7),"
    "        (2001, 'itemcode', '项目', 1, 1, 1, 1, 6, 3, 3),"
    "        (2001, 'price', '', 1, 0.5, 1, 2, NULL, 4, 8),"
    "        (2002, 'other', 'x', 0, 1, 1, 1, 1, 1, 1);";

} // namespace

TEST(FormFields, ReadsTheFormRow)
{
    TestDb db;
    db.run(QString::fromUtf8(kFixture));
    const zx::GFormRow f = zx::readForm(db.conn(), 2001);
    EXPECT_TRUE(f.exists);
    EXPECT_EQ(f.formid, 2001);
    EXPECT_EQ(f.formname, QStringLiteral("收费登记"));
    EXPECT_EQ(f.hdtable, QStringLiteral("chargedoc_h"));
    EXPECT_EQ(f.dttable, QStringLiteral("chargedoc_d"));
    EXPECT_EQ(f.showdel, 0);
    EXPECT_EQ(f.refresh_aftersave, 1);
    EXPECT_EQ(f.transgroupcode, QStringLiteral("3001"));
    EXPECT_EQ(f.postdocstatus, 1);
    // dataformid is read as text, though it holds another form's id.
    EXPECT_EQ(f.dataformid, QStringLiteral("2002"));
    EXPECT_EQ(f.DealAfterDocSave, QStringLiteral("sp_x doccode"));
    EXPECT_EQ(f.checkdocpost, QStringLiteral("c"));
}

TEST(FormFields, MissingFormAndNullsReadAsEmptiesAndZeros)
{
    TestDb db;
    db.run(QStringLiteral("insert into gform(formid, showadd, showdel, showsave, showfind) values(7, null, null, null, null);"
                          "insert into gfield(formid, fieldid, visible, showongrid, ControlType, GridControlType)"
                          " values(7, 'a', null, null, null, null);"));
    // No row for 4242: exists is false and every field keeps its zero or empty default.
    const zx::GFormRow missing = zx::readForm(db.conn(), 4242);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.formid, 0);
    EXPECT_TRUE(missing.formname.isEmpty() && missing.hdtable.isEmpty() && missing.transgroupcode.isEmpty());
    EXPECT_EQ(missing.showadd + missing.showsave + missing.predocstatus + missing.postdocstatus, 0);
    // A form with no fields gives an empty list, not an error.
    EXPECT_TRUE(zx::readFields(db.conn(), {.formid = 4242, .headflag = std::nullopt, .order = FieldOrder::Statisid}).isEmpty());

    const zx::GFormRow nulls = zx::readForm(db.conn(), 7);
    EXPECT_TRUE(nulls.exists);
    EXPECT_EQ(nulls.showadd + nulls.showdel + nulls.showsave + nulls.showfind, 0);
    EXPECT_TRUE(nulls.formname.isNull() || nulls.formname.isEmpty());

    const auto fields = zx::readFields(db.conn(), {.formid = 7, .headflag = 0, .order = FieldOrder::Statisid});
    ASSERT_EQ(fields.size(), 1);
    // Null integer flags read as 0 and null text columns as empty.
    EXPECT_EQ(fields[0].visible + fields[0].showongrid + fields[0].ControlType + fields[0].GridControlType, 0);
    EXPECT_TRUE(fields[0].fieldname.isEmpty() && fields[0].initvalue.isEmpty() && fields[0].ft.isEmpty());
}

TEST(FormFields, RowsByHeadflagInTheReadersOrders)
{
    TestDb db;
    db.run(QString::fromUtf8(kFixture));
    auto& c = db.conn();
    EXPECT_EQ(ids(zx::readFields(c, {.formid = 2001, .headflag = 0, .order = FieldOrder::Statisid})),
              (QStringList{"doccode", "docdate", "cltname"}));
    // All rows by statisid alone: price's 0.5 sorts ahead of the 1s, so statisid is compared as a
    // number with its fraction.
    EXPECT_EQ(ids(zx::readFields(c, {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::Statisid})),
              (QStringList{"price", "doccode", "itemcode", "docdate", "cltname"}));
    // Head rows first, then detail rows, each group by statisid.
    EXPECT_EQ(ids(zx::readFields(c, {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::HeadflagStatisid})),
              (QStringList{"doccode", "docdate", "cltname", "price", "itemcode"}));
    // Within each headflag, row and column decide before statisid: price (row 1, column 2) follows
    // itemcode (row 1, column 1) despite its lower statisid.
    EXPECT_EQ(ids(zx::readFields(c, {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::HeadflagRowColStatisid})),
              (QStringList{"doccode", "docdate", "cltname", "itemcode", "price"}));
    EXPECT_EQ(ids(zx::readFields(c, {.formid = 2001, .headflag = 1, .order = FieldOrder::Statisid})),
              (QStringList{"price", "itemcode"}));
}

TEST(FormFields, FiltersOfTheWindows)
{
    TestDb db;
    db.run("insert into gfield(formid, fieldid, headflag, statisid, visible, showongrid, StatisFlag) values"
           " (3001, 'both', 0, 1, 1, 1, 1),"
           " (3001, 'panel', 0, 2, 1, 0, 0),"
           " (3001, 'grid', 0, 3, 0, 1, 1),"
           " (3001, 'hidden', 0, 4, 0, 0, 1),"
           " (3001, 'nullflags', 0, 5, null, null, null),"
           " (3001, 'detail', 1, 1, 1, 1, 1),"
           " (3002, 'other', 0, 1, 1, 1, 1);");
    // Conditions keeps StatisFlag 1, OnGrid keeps showongrid 1, Shown keeps visible or showongrid
    // 1; a null flag counts as unset, so nullflags appears only under All, and form 3002's row
    // never does.
    struct Case {
        zx::FieldFilter filter;
        std::optional<int> headflag;
        QStringList ids;
    } cases[] = {
        {zx::FieldFilter::All, 0, {"both", "panel", "grid", "hidden", "nullflags"}},
        {zx::FieldFilter::All, std::nullopt, {"both", "detail", "panel", "grid", "hidden", "nullflags"}},
        {zx::FieldFilter::Conditions, 0, {"both", "grid", "hidden"}},
        {zx::FieldFilter::OnGrid, 0, {"both", "grid"}},
        {zx::FieldFilter::Shown, 0, {"both", "panel", "grid"}},
        {zx::FieldFilter::Shown, 1, {"detail"}},
    };
    for (const Case& k : cases) {
        const zx::FieldSelect sel{.formid = 3001, .headflag = k.headflag, .filter = k.filter};
        EXPECT_EQ(ids(zx::readFields(db.conn(), sel)), k.ids) << int(k.filter);
        // A dataset reading the text sees the same rows in the same order.
        QSqlQuery q = db.conn().query(zx::fieldsSql(sel, QStringLiteral("fieldid")));
        QStringList seen;
        while (q.next())
            seen << q.value(0).toString();
        EXPECT_EQ(seen, k.ids) << int(k.filter);
    }
}

TEST(FormFields, ComputedCaptionAndWidth)
{
    TestDb db;
    db.run(QString::fromUtf8(kFixture));
    // Without gridFactor the multiplier is 10, as doccode's width 10 giving 100 shows; five uses
    // 5, giving 50.
    const auto ten = zx::readFields(db.conn(), {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::HeadflagStatisid});
    const auto five = zx::readFields(db.conn(), {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::HeadflagStatisid, .gridFactor = 5});
    ASSERT_EQ(ten.size(), 5);
    // doccode: caption and 10 x width; cltname: null caption and width 0; price: empty caption, null width.
    EXPECT_EQ(ten[0].fieldname2, QStringLiteral("单号"));
    EXPECT_EQ(ten[0].gridlength2, 100);
    EXPECT_EQ(five[0].gridlength2, 50);
    // docdate's width 8 gives 8 x 10 = 80 and 8 x 5 = 40.
    EXPECT_EQ(ten[1].gridlength2, 80);
    EXPECT_EQ(five[1].gridlength2, 40);
    EXPECT_EQ(ten[2].fieldname2, QStringLiteral("cltname"));
    // A stored width of 0 gives 100 rather than 0, and price's null width gives 100 even at factor
    // 5, so this fallback ignores the factor.
    EXPECT_EQ(ten[2].gridlength2, 100);
    EXPECT_EQ(ten[3].fieldname2, QStringLiteral("price"));
    EXPECT_EQ(five[3].gridlength2, 100);
    EXPECT_EQ(ten[3].gridlength, 0);  // as stored (null reads 0)

    // The same columns computed by the database from the query text the templates use.
    for (int factor : {10, 5}) {
        // With computedColumns the database works out the caption and width as columns 1 and 2,
        // and each row must match the C++ reader's row at the same position.
        QSqlQuery q = db.conn().query(zx::fieldsSql({.formid = 2001,
                                                     .order = FieldOrder::HeadflagStatisid,
                                                     .computedColumns = true,
                                                     .gridFactor = factor},
                                                    QStringLiteral("fieldid")));
        const auto& expected = factor == 10 ? ten : five;
        for (const zx::GFieldRow& f : expected) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(1).toString(), f.fieldname2) << factor;
            EXPECT_EQ(q.value(2).toInt(), f.gridlength2) << factor;
        }
    }
}

TEST(FormFields, ControlTypeCodes)
{
    // 4 and 8, between and past the named codes, and -1 map to None, as 0 does.
    const std::pair<int, ControlType> cases[] = {
        {0, ControlType::None},     {1, ControlType::Edit},  {2, ControlType::DictCombo},
        {3, ControlType::Lookup},   {4, ControlType::None},  {5, ControlType::Date},
        {6, ControlType::Check},    {7, ControlType::TextPopup}, {8, ControlType::None},
        {-1, ControlType::None},
    };
    for (const auto& [code, type] : cases)
        EXPECT_EQ(zx::controlTypeOf(code), type) << code;

    TestDb db;
    db.run(QString::fromUtf8(kFixture));
    const auto f = zx::readFields(db.conn(), {.formid = 2001, .headflag = std::nullopt, .order = FieldOrder::HeadflagStatisid});
    // In HeadflagStatisid order f[1] is docdate (ControlType 5), f[2] cltname (GridControlType 7),
    // f[3] price (4 and 8).
    EXPECT_EQ(f[1].panelControl(), ControlType::Date);
    EXPECT_EQ(f[2].gridControl(), ControlType::TextPopup);
    EXPECT_EQ(f[3].panelControl(), ControlType::None);  // 4
    EXPECT_EQ(f[3].gridControl(), ControlType::None);   // 8
}

TEST(FormFields, ColumnNamesInAnyCase)
{
    TestDb db;
    // Recreates both tables with column names in mixed case and only some of the columns; readForm
    // and readFields must still find each value by its name whatever its case.
    db.run(QStringLiteral(
        "drop table gform; drop table gfield;"
        "create table gform (FORMID integer, FormName text, HDtable text, DTTABLE text, ShowAdd integer,"
        " TransGroupCode text, PREDOCSTATUS integer, dealafterdocsave text);"
        "insert into gform values (5, 'f', 'h', 'd', 1, 'T', 3, 'p');"
        "create table gfield (FormID integer, FIELDID text, fieldName text, HeadFlag integer, StatisID integer,"
        " controltype integer, GRIDControlType integer, initValue text, FTFORMTYPE integer, FK text,"
        " calcufield integer, dataLink integer, rowno integer, colno integer, Data_Type text, statisflag integer);"
        "insert into gfield values (5, 'a', 'A', 1, 1, 3, 7, '@user', 2, 'x;y', 1, 1, 4, 5, 'int', 1);"));
    const zx::GFormRow f = zx::readForm(db.conn(), 5);
    EXPECT_EQ(f.formname, QStringLiteral("f"));
    EXPECT_EQ(f.hdtable, QStringLiteral("h"));
    EXPECT_EQ(f.dttable, QStringLiteral("d"));
    EXPECT_EQ(f.showadd, 1);
    EXPECT_EQ(f.transgroupcode, QStringLiteral("T"));
    EXPECT_EQ(f.predocstatus, 3);
    EXPECT_EQ(f.DealAfterDocSave, QStringLiteral("p"));

    const auto fields = zx::readFields(db.conn(), {.formid = 5, .headflag = 1, .order = FieldOrder::HeadflagRowColStatisid});
    ASSERT_EQ(fields.size(), 1);
    const zx::GFieldRow& d = fields[0];
    EXPECT_EQ(d.fieldid, QStringLiteral("a"));
    EXPECT_EQ(d.fieldname, QStringLiteral("A"));
    EXPECT_EQ(d.ControlType, 3);
    EXPECT_EQ(d.GridControlType, 7);
    EXPECT_EQ(d.initvalue, QStringLiteral("@user"));
    EXPECT_EQ(d.FTFormType, 2);
    EXPECT_EQ(d.fK, QStringLiteral("x;y"));
    EXPECT_EQ(d.calcuField, 1);
    EXPECT_EQ(d.datalink, 1);
    EXPECT_EQ(d.RowNo, 4);
    EXPECT_EQ(d.ColNo, 5);
    EXPECT_EQ(d.data_type, QStringLiteral("int"));
    EXPECT_EQ(d.StatisFlag, 1);
}
