// The client dataset on its own: fields, cursor, edit states, change log, events,
// filters, sort, locate, bookmarks, sums, snapshots and in-memory tables.
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zx;

namespace {

// A small field-definition table, in the shape the windows read.
const char* kFields = R"(
create table t_field (formid integer, fieldid varchar(20), fieldname nvarchar(40), headflag integer,
                      visible integer, readonly integer, initvalue text, rowno integer, colno integer);
insert into t_field values (1, 'code',  '编码', 0, 1, 0, '@user', 2, 1);
insert into t_field values (1, 'name',  '名称', 0, 1, 0, '',      1, 2);
insert into t_field values (1, 'qty',   '数量', 1, 1, 0, NULL,    1, 1);
insert into t_field values (1, 'NAME',  '名称', 1, 0, 1, 'x',     2, 2);
insert into t_field values (1, 'price', '单价', 0, 0, 0, '0',     1, 1);
)";

// Opens the five t_field rows through SQL in table order: code, name, qty, NAME, price.
struct Fixture : ::testing::Test {
    test::TestDb db;
    DataSet ds;
    void SetUp() override
    {
        db.run(QString::fromUtf8(kFields));
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_field"));
        ds.open();
    }
    // Reads the shown text of a field down the view rows, so its result follows the filter and the
    // sort in force.
    QStringList column(const QString& name)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, ds.fieldIndex(name));
        return out;
    }
};

using Fields = Fixture;
using Editing = Fixture;
using Events = Fixture;
using FilterSortLocate = Fixture;

} // namespace

// Declared column types map to field types; expression columns take the type of their value, and a
// bare null becomes a String.
TEST_F(Fields, TypesComeFromDeclaredTypesAndFromValuesOfExpressions)
{
    db.run(QStringLiteral(
        "create table t_types (i integer, s varchar(5), r real, m money, d decimal(18,2), dt datetime, dd date, b blob);"
        "insert into t_types values (1, 'abc', 1.5, 2, 3.456, '2024-05-01 00:00:00', '2024-05-02', x'00ff');"));
    DataSet t;
    t.setConnection(&db.conn());
    t.setCommandText(QStringLiteral("select *, 2*3.5 as myvalue, 2+3 as n, 'x' || s as e, null as z from t_types"));
    t.open();
    const struct { const char* name; FieldType type; } cases[] = {
        {"i", FieldType::Integer}, {"s", FieldType::String},   {"r", FieldType::Double},
        {"m", FieldType::Bcd},     {"d", FieldType::Bcd},      {"dt", FieldType::DateTime},
        {"dd", FieldType::Date},   {"b", FieldType::Blob},     {"myvalue", FieldType::Double},
        {"n", FieldType::Integer}, {"e", FieldType::String},   {"z", FieldType::String},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.fieldByName(QString::fromLatin1(c.name))->dataType(), c.type) << c.name;
    // The size comes from varchar(5), and the name lookup ignores case.
    EXPECT_EQ(t.fieldByName(QStringLiteral("S"))->size(), 5);
    // A whole double is shown without decimals, and a datetime whose time is midnight as the date
    // alone.
    EXPECT_EQ(t.fieldByName(QStringLiteral("myvalue"))->asString(), QStringLiteral("7"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("dt"))->asString(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("dd"))->value().toDate(), QDate(2024, 5, 2));
    // A money column is read as Bcd and still gives its value as a double.
    EXPECT_EQ(t.fieldByName(QStringLiteral("m"))->asFloat(), 2.0);
    EXPECT_EQ(t.fieldByName(QStringLiteral("b"))->asBytes(), QByteArray("\x00\xff", 2));
}

TEST_F(Fields, TextAndNumberReadingRules)
{
    DataSet t;
    t.addFieldDef(QStringLiteral("dt"), FieldType::DateTime);
    t.addFieldDef(QStringLiteral("f"), FieldType::Double);
    t.addFieldDef(QStringLiteral("s"), FieldType::String, 10);
    t.addFieldDef(QStringLiteral("i"), FieldType::Integer);
    t.createDataSet();
    t.append();
    Field* dt = t.fieldByName(QStringLiteral("dt"));
    Field* f = t.fieldByName(QStringLiteral("f"));
    Field* s = t.fieldByName(QStringLiteral("s"));
    Field* i = t.fieldByName(QStringLiteral("i"));

    // A new row starts null; null reads as empty text and as zero for numbers.
    EXPECT_TRUE(dt->isNull());
    EXPECT_EQ(dt->asString(), QString());
    EXPECT_EQ(f->asFloat(), 0.0);
    EXPECT_EQ(i->asInteger(), 0);

    dt->setAsString(QStringLiteral("2024-05-01 00:00:00"));
    EXPECT_EQ(dt->asString(), QStringLiteral("2024-05-01"));
    // A datetime text without leading zeros is taken; a nonzero time is kept and shown
    // zero-padded.
    dt->setAsString(QStringLiteral("2024-5-1 08:09:10"));
    EXPECT_EQ(dt->asString(), QStringLiteral("2024-05-01 08:09:10"));
    EXPECT_EQ(dt->asDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10)));

    // Doubles are shown short: 0.1 + 0.2 shows as 0.3, 1e-5 written out in full, 1e-6 and 1e15
    // with an exponent.
    const struct { double v; const char* text; } floats[] = {
        {0.1 + 0.2, "0.3"}, {1e15, "1E15"}, {1e-6, "1E-6"}, {1e-5, "0.00001"}, {-2.5, "-2.5"}, {7, "7"},
    };
    for (const auto& c : floats) {
        f->setAsFloat(c.v);
        EXPECT_EQ(f->asString(), QString::fromLatin1(c.text)) << c.v;
    }

    // Unlike an integer field, a string field keeps empty text as a value, and that text reads as
    // zero.
    s->setAsString(QString());
    EXPECT_FALSE(s->isNull());  // the empty text is a value, not null
    EXPECT_EQ(s->asInteger(), 0);
    EXPECT_EQ(s->asFloat(), 0.0);
    s->setAsString(QStringLiteral("12"));
    EXPECT_EQ(s->asInteger(), 12);
    // Fourteen characters are cut to the size of 10; the cut text is no number, so reading it as
    // an integer throws.
    s->setAsString(QStringLiteral("abcdefghijklmn"));
    EXPECT_EQ(s->asString(), QStringLiteral("abcdefghij"));  // cut at the field's size
    EXPECT_THROW(s->asInteger(), FieldError);

    // Spaces around an integer are trimmed and the value is stored as a qlonglong; empty text
    // makes the integer field null.
    i->setAsString(QStringLiteral(" 42 "));
    EXPECT_EQ(i->value(), QVariant(qlonglong(42)));
    i->setAsString(QString());
    EXPECT_TRUE(i->isNull());
    // Texts that do not parse throw FieldError; a decimal comma is refused.
    EXPECT_THROW(i->setAsString(QStringLiteral("4x")), FieldError);
    EXPECT_THROW(dt->setAsString(QStringLiteral("not a date")), FieldError);
    EXPECT_THROW(f->setAsString(QStringLiteral("1,5")), FieldError);
    i->clear();
    EXPECT_TRUE(i->isNull());
}

TEST_F(Fields, NamesIgnoreCaseAndUnknownNamesThrowNamingTheField)
{
    // fieldByName and findField give the same Field for any case of the name; for an unknown name
    // findField gives null and fieldByName throws.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("FieldID")), ds.findField(QStringLiteral("fieldid")));
    EXPECT_TRUE(ds.hasField(QStringLiteral("INITVALUE")));
    EXPECT_EQ(ds.findField(QStringLiteral("nosuch")), nullptr);
    try {
        ds.fieldByName(QStringLiteral("nosuch"));
        FAIL();
    } catch (const FieldError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuch")));
    }
}

TEST_F(Fields, AssignmentNeedsEditOrInsertState)
{
    // The dataset is in browse state after open, so assigning a field throws.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("fieldname"))->setAsString(QStringLiteral("x")), DbError);
}

TEST_F(Fields, GbkByteSizeCutsOnCharacterBoundary)
{
    DataSet t;
    // With the fourth argument true, the size of 5 counts GBK bytes: a and b take one each and 物
    // two, making 4, and 业 would make 6, so the cut falls before it.
    t.addFieldDef(QStringLiteral("cap"), FieldType::String, 5, true);
    t.createDataSet();
    t.append();
    t.fieldByName(QStringLiteral("cap"))->setAsString(QStringLiteral("ab物业收费"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("cap"))->asString(), QStringLiteral("ab物"));
}

// A field kept to some decimals takes only what a double keeps to the last of them (15
// significant digits); a field without takes any finite number.
TEST_F(Fields, AFieldKeptToDecimalsTakesOnlyWhatADoubleKeepsToThem)
{
    DataSet t;
    t.addFieldDef(QStringLiteral("f"), FieldType::Double);
    t.createDataSet();
    t.append();
    Field* f = t.fieldByName(QStringLiteral("f"));
    f->setDisplayLabel(QStringLiteral("金额"));
    // With decimals d, a value is refused once it has more than 15 − d digits before the point: 13
    // with 2 decimals and 11 with 4 pass, while 1e13 (14) and 1e11 (12) fail.
    const struct {
        int decimals;
        QVariant value;
        bool taken;
    } cases[] = {
        {-1, 1e15, true},
        {0, 1e15, false},
        {0, 999999999999999.0, true},
        {2, QStringLiteral("9999999999999.99"), true},
        {2, -9999999999999.99, true},
        {2, 1e13, false},
        {2, QStringLiteral("-1e13"), false},
        {4, 99999999999.9999, true},
        {4, 1e11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        f->setDecimals(c.decimals);
        // Clearing before each case shows that a refused value leaves the field null, and the
        // error names the display label.
        f->clear();
        try {
            f->setValue(c.value);
            EXPECT_TRUE(c.taken);
            EXPECT_EQ(f->asFloat(), c.value.toDouble());
        } catch (const FieldError& e) {
            EXPECT_FALSE(c.taken);
            EXPECT_TRUE(e.message().contains(QStringLiteral("金额"))) << e.message().toStdString();
            EXPECT_TRUE(f->isNull());
        }
    }
}

// A field kept to some decimals keeps the number it shows: a third decimal typed into an
// amount shown to the fen is rounded as the display rounds it (half away from zero, on
// the decimal digits, not on the binary double: 1.255 is 1.26 on screen, so stored).
TEST_F(Fields, AFieldKeptToDecimalsStoresTheNumberItShows)
{
    DataSet t;
    t.addFieldDef(QStringLiteral("f"), FieldType::Double);
    t.createDataSet();
    t.append();
    Field* f = t.fieldByName(QStringLiteral("f"));
    const struct {
        int decimals;
        QVariant typed;
        double kept;
    } cases[] = {
        {2, QStringLiteral("99.995"), 100.0},
        {2, QStringLiteral("1.255"), 1.26},
        {2, 33.333, 33.33},
        {2, QStringLiteral("0.125"), 0.13},
        {2, QStringLiteral("9.999"), 10.0},
        {2, QStringLiteral("0.005"), 0.01},
        {2, QStringLiteral("0.004"), 0.0},
        {2, QStringLiteral("-100.505"), -100.51},
        {2, 1.26 * 3, 3.78},
        {2, QStringLiteral("12.5"), 12.5},
        {-1, QStringLiteral("1.255"), 1.255},
        {0, QStringLiteral("2.5"), 3.0},
        {4, QStringLiteral("0.12345"), 0.1235},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toString().toStdString());
        f->setDecimals(c.decimals);
        f->setValue(c.typed);
        EXPECT_EQ(f->asFloat(), c.kept);
        // Reading the row storage directly gives the same number, so the rounded value is what is
        // stored, not only what is shown.
        EXPECT_EQ(t.value(0, f->index()).toDouble(), c.kept);
    }
}

TEST_F(Editing, NavigationAndRecordNumbers)
{
    // Right after open, bof is set and recNo is 1, since it counts from 1.
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    int seen = 0;
    // Next past the last row sets eof and leaves recNo at 5; prior on the first row sets bof and
    // stays at 1.
    for (ds.first(); !ds.eof(); ds.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(ds.recNo(), 5);
    ds.prior();
    EXPECT_EQ(ds.recNo(), 4);
    ds.first();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    ds.last();
    // last() itself sets eof while the cursor stays on the last row, price.
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("price"));
}

TEST_F(Editing, AppendInsertPostDiscardAndCounts)
{
    ds.setRecNo(2);
    // Insert puts the new row in place of row 2, but recordCount leaves it out until it is posted.
    ds.insert();  // before row 2
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.recordCount(), 5);  // the unposted row is not counted
    ds.edit();                       // no-op while inserting
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("new"));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(column(QStringLiteral("fieldid")),
              QStringList({"code", "new", "name", "qty", "NAME", "price"}));

    ds.append();
    // An appended row is row 7 in the cursor while recordCount still says 6.
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_EQ(ds.recordCount(), 6);
    ds.discardEdit();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.rowCount(), 6);
    // Discarding the new row returns the cursor to the last real row; only the posted insert is in
    // the change log.
    EXPECT_EQ(ds.recNo(), 6);  // back on the last row
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(Editing, EditDiscardOldValueAndChangeLog)
{
    Field* name = ds.fieldByName(QStringLiteral("fieldname"));
    ds.edit();
    name->setAsString(QStringLiteral("代码"));
    // During an edit, oldValue gives the value before it, and a discard puts that value back
    // without logging a change.
    EXPECT_EQ(name->oldValue().toString(), QStringLiteral("编码"));
    ds.discardEdit();
    EXPECT_EQ(name->asString(), QStringLiteral("编码"));
    EXPECT_EQ(ds.changeCount(), 0);

    ds.edit();
    name->setAsString(QStringLiteral("代码"));
    // Moving the cursor posts the open edit; afterwards oldValue still gives the value read from
    // the database, and the row is marked Modified.
    ds.next();  // moving posts the edit
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ds.first();
    EXPECT_EQ(name->asString(), QStringLiteral("代码"));
    EXPECT_EQ(name->oldValue().toString(), QStringLiteral("编码"));
    EXPECT_EQ(ds.rowStatus(), RowStatus::Modified);

    ds.edit();
    // Posting an edit with nothing assigned adds nothing to the change log, so the count stays 1.
    ds.post();  // nothing assigned: not a change
    ds.next();
    ds.edit();
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);

    ds.append();
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("fieldid"))->oldValue().isNull());
    ds.post();
    ds.setRecNo(3);
    ds.deleteRecord();
    // The count is 3: one edited row, one new row and one deleted row.
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_TRUE(ds.hasPending());

    // Discarding pending changes drops the new row, puts the deleted row back in its place and
    // reverts the edit.
    ds.discardPending();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"code", "name", "qty", "NAME", "price"}));
    EXPECT_EQ(column(QStringLiteral("fieldname"))[0], QStringLiteral("编码"));
}

TEST_F(Editing, EditOnEmptyDataSetIsRefused)
{
    // The filter leaves no rows, so edit and delete throw and the state stays Browse.
    ds.setFilter(QStringLiteral("formid=99"));
    ds.setFiltered(true);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_THROW(ds.edit(), DbError);
    EXPECT_THROW(ds.deleteRecord(), DbError);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(Editing, DeletingInsideAFilteredViewWalksToTheEnd)
{
    ds.setFilter(QStringLiteral("headflag=0"));
    ds.setFiltered(true);
    ds.first();
    // The three headflag=0 rows are code, name and price: deleting code and name moves the cursor
    // onto the next row, so the loop calls next only on price, the one kept.
    while (!ds.eof()) {
        if (ds.fieldByName(QStringLiteral("visible"))->asInteger() == 1)
            ds.deleteRecord();
        else
            ds.next();
    }
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false);
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"qty", "NAME", "price"}));
}

TEST_F(Editing, BookmarksStayWithTheirRows)
{
    // Row 3 is qty; its bookmark survives a re-sort and becomes invalid once the row is deleted.
    ds.setRecNo(3);
    const qint64 bm = ds.bookmark();
    ds.setIndexFieldNames(QStringLiteral("fieldid"));
    ds.first();
    ASSERT_TRUE(ds.gotoBookmark(bm));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("qty"));
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(bm));
    EXPECT_FALSE(ds.gotoBookmark(bm));
}

TEST_F(Events, OrderOnOpenAppendDiscardDeleteAndPost)
{
    QStringList log;
    const struct { DataSetEvent e; const char* name; } names[] = {
        {DataSetEvent::AfterOpen, "AfterOpen"},       {DataSetEvent::NewRecord, "NewRecord"},
        {DataSetEvent::AfterInsert, "AfterInsert"},   {DataSetEvent::AfterScroll, "AfterScroll"},
        {DataSetEvent::BeforePost, "BeforePost"},     {DataSetEvent::AfterPost, "AfterPost"},
        {DataSetEvent::AfterDiscardEdit, "AfterDiscardEdit"},   {DataSetEvent::BeforeDelete, "BeforeDelete"},
        {DataSetEvent::AfterDelete, "AfterDelete"},   {DataSetEvent::AfterEdit, "AfterEdit"},
    };
    DataSet t;
    for (const auto& n : names)
        t.on(n.e, [&log, n](DataSet&) { log << QString::fromLatin1(n.name); });
    t.setConnection(&db.conn());
    t.setCommandText(QStringLiteral("select * from t_field"));
    t.open();
    // Opening with rows fires AfterOpen and then one AfterScroll for the first row.
    EXPECT_EQ(log, QStringList({"AfterOpen", "AfterScroll"}));

    // Next posts the open edit before scrolling, and a failed locate fires no event.
    const QList<std::pair<std::function<void()>, QStringList>> steps = {
        {[&] { t.append(); }, {"NewRecord", "AfterInsert", "AfterScroll"}},
        {[&] { t.discardEdit(); }, {"AfterDiscardEdit", "AfterScroll"}},
        {[&] { t.edit(); }, {"AfterEdit"}},
        {[&] { t.next(); }, {"BeforePost", "AfterPost", "AfterScroll"}},
        {[&] { t.deleteRecord(); }, {"BeforeDelete", "AfterDelete", "AfterScroll"}},
        {[&] { t.locate(QStringLiteral("fieldid"), QStringLiteral("nosuch")); }, {}},
    };
    for (const auto& [step, expected] : steps) {
        log.clear();
        step();
        EXPECT_EQ(log, expected);
    }

    log.clear();
    t.close();
    t.setCommandText(QStringLiteral("select * from t_field where 1=2"));
    t.open();
    // Opening on an empty result fires AfterOpen alone.
    EXPECT_EQ(log, QStringList({"AfterOpen"}));  // no scroll without rows
}

TEST_F(Events, BeforePostThatThrowsKeepsTheEditOpen)
{
    // A BeforePost handler that throws stops the post: the exception reaches the caller, the row
    // stays in Insert, and a later post succeeds once the field is filled.
    ds.on(DataSetEvent::BeforePost, [](DataSet& d) {
        if (d.fieldByName(QStringLiteral("fieldid"))->asString().isEmpty())
            throw FieldError(QStringLiteral("fieldid 是必录数据，没有录入"));
    });
    ds.append();
    EXPECT_THROW(ds.post(), FieldError);
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("ok"));
    ds.post();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(Events, NewRecordHandlerFillsDefaultsAndAFailureDropsTheRow)
{
    bool fail = false;
    // The NewRecord handler fills defaults; when it throws, append rethrows, the new row is
    // dropped, and the cursor stays on row 6 (five rows plus the one posted).
    ds.on(DataSetEvent::NewRecord, [&](DataSet& d) {
        if (fail)
            throw DbError(QStringLiteral("no id"));
        d.fieldByName(QStringLiteral("initvalue"))->setAsString(QStringLiteral("@day"));
    });
    ds.append();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("initvalue"))->asString(), QStringLiteral("@day"));
    ds.post();
    fail = true;
    EXPECT_THROW(ds.append(), DbError);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.rowCount(), 6);
    EXPECT_EQ(ds.recNo(), 6);
}

TEST_F(Events, FieldChangeHandlersCascadeAcrossDataSetsAndSurviveReopen)
{
    // sub-detail quantity -> detail amount -> header total, each handler assigning and
    // posting from inside the previous one.
    DataSet header, detail, sub;
    // The handlers are registered before createDataSet, and the registration name QTY ignores
    // case.
    header.addFieldDef(QStringLiteral("total"), FieldType::Double);
    detail.addFieldDef(QStringLiteral("qty"), FieldType::Double);
    detail.addFieldDef(QStringLiteral("amount"), FieldType::Double);
    sub.addFieldDef(QStringLiteral("qty"), FieldType::Double);

    int fired = 0;
    sub.onFieldChange(QStringLiteral("QTY"), [&](Field& f) {
        ++fired;
        detail.edit();
        detail.fieldByName(QStringLiteral("qty"))->setAsFloat(f.dataSet()->sum(QStringLiteral("qty")));
    });
    detail.onFieldChange(QStringLiteral("qty"), [&](Field& f) {
        f.dataSet()->fieldByName(QStringLiteral("amount"))->setAsFloat(f.asFloat() * 2);
    });
    detail.onFieldChange(QStringLiteral("amount"), [&](Field& f) {
        f.dataSet()->post();
        header.edit();
        header.fieldByName(QStringLiteral("total"))->setAsFloat(f.dataSet()->sum(QStringLiteral("amount")));
        header.post();
    });
    for (DataSet* d : {&header, &detail, &sub}) {
        d->createDataSet();
        d->append();
        d->post();
    }
    // Trace: qty 3 gives detail qty 3, amount 6, total 6; the appended 4 counts in the sum before
    // it is posted, giving 7, 14 and 14; clearing it leaves 3, 6 and 6.
    sub.edit();
    sub.fieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("3"));
    sub.post();
    sub.append();
    sub.fieldByName(QStringLiteral("qty"))->setValue(4);
    EXPECT_EQ(detail.fieldByName(QStringLiteral("amount"))->asFloat(), 14.0);
    EXPECT_EQ(header.fieldByName(QStringLiteral("total"))->asFloat(), 14.0);
    // The amount handler posts the detail from inside the cascade, so the detail is back in
    // Browse.
    EXPECT_EQ(detail.state(), DataSetState::Browse);
    sub.fieldByName(QStringLiteral("qty"))->clear();
    EXPECT_EQ(header.fieldByName(QStringLiteral("total"))->asFloat(), 6.0);
    EXPECT_EQ(fired, 3);

    // The handler is kept by name: it still fires after a close and a new open.
    sub.close();
    sub.createDataSet();
    sub.append();
    sub.fieldByName(QStringLiteral("qty"))->setAsFloat(5);
    // After close and a new table, qty 5 fires the handler once more: sum 5, amount 10, total 10.
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(header.fieldByName(QStringLiteral("total"))->asFloat(), 10.0);
}

TEST_F(Events, SameValueStillFiresAndRemovedHandlersStop)
{
    int n = 0;
    // The handle from onFieldChange is what removeHandler takes; assigning the value a field
    // already has still fires.
    const int id = ds.onFieldChange(QStringLiteral("fieldid"), [&](Field&) { ++n; });
    ds.edit();
    ds.fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("code"));
    ds.fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("code"));
    EXPECT_EQ(n, 2);
    ds.removeHandler(id);
    ds.fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("x"));
    EXPECT_EQ(n, 2);
}

// A change handler reads the value its assignment replaced: the value posted before it,
// whatever was cancelled in between, and each nested assignment its own.
TEST_F(Events, AChangeHandlerReadsTheValueItsAssignmentReplaced)
{
    QStringList seen;
    // Records the replaced value then the current one; when 9 is set, a nested assignment of 8
    // runs inside the handler.
    ds.onFieldChange(QStringLiteral("rowno"), [&](Field& f) {
        seen << f.priorValue().toString() + QStringLiteral(">") + f.asString();
        if (f.asInteger() == 9)
            f.dataSet()->fieldByName(QStringLiteral("rowno"))->setAsInteger(8);
        seen << QStringLiteral("after:") + f.priorValue().toString();
    });
    Field* rowno = ds.fieldByName(QStringLiteral("rowno"));
    ds.first(); // rowno 2
    ds.edit();
    rowno->setAsInteger(5);
    ds.post();
    ds.edit();
    ds.fieldByName(QStringLiteral("fieldname"))->setAsString(QStringLiteral("x"));
    ds.discardEdit();
    ds.append();
    ds.discardEdit();
    ds.first();
    ds.edit();
    rowno->setAsInteger(9);
    // The cancelled edit of another field and the discarded append leave the prior value at 5; the
    // nested assignment sees 9, and the outer handler still reads its own 5 after it.
    EXPECT_EQ(seen, QStringList({"2>5", "after:2", "5>9", "9>8", "after:9", "after:5"}));
    // Outside a handler: the value itself.
    EXPECT_EQ(rowno->priorValue().toInt(), 8);
}

TEST_F(FilterSortLocate, FilterTextIsKeptApartFromItsFlag)
{
    // Setting the text alone does not filter; filtering drops the null and the empty initvalue,
    // leaving code and price.
    ds.setFilter(QStringLiteral("(initvalue<>'') and (headflag=0)"));
    EXPECT_EQ(ds.recordCount(), 5);  // not in force yet
    ds.setFiltered(true);
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"code", "price"}));  // null and '' excluded
    ds.setFiltered(false);
    EXPECT_EQ(ds.filter(), QStringLiteral("(initvalue<>'') and (headflag=0)"));
    EXPECT_EQ(ds.recordCount(), 5);

    ds.setFiltered(true);
    // While filtered, a new filter text applies at once and spaces are ignored; an unparsable text
    // or an unknown field throws and leaves the old text and view.
    ds.setFilter(QStringLiteral(" ( visible = 0 ) or (  readonly = 1)"));
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"NAME", "price"}));
    EXPECT_THROW(ds.setFilter(QStringLiteral("(visible = ")), Error);
    EXPECT_EQ(ds.filter(), QStringLiteral(" ( visible = 0 ) or (  readonly = 1)"));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_THROW(ds.setFilter(QStringLiteral("nosuch=1")), FieldError);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(FilterSortLocate, PredicateFilterAndRowsLeavingTheViewOnPost)
{
    // The predicate reads the fields of the current row; an edited row stays in the view until it
    // is posted, then leaves, and the cursor moves to NAME.
    ds.setFilterPredicate([this] { return ds.fieldByName(QStringLiteral("headflag"))->asInteger() == 1; });
    ds.setFiltered(true);
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"qty", "NAME"}));
    ds.edit();
    ds.fieldByName(QStringLiteral("headflag"))->setAsInteger(0);
    EXPECT_EQ(ds.recordCount(), 2);  // the edited row stays until posted
    ds.post();
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"NAME"}));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("NAME"));
}

// The key condition (a sub-table following its master row) answers from rows kept by
// key, which must follow every change of the rows in between.
TEST_F(FilterSortLocate, KeyFilterFollowsEditsNewRowsDeletesAndUndo)
{
    db.run(QStringLiteral("create table t_sub (n integer, parent text);"
                          "insert into t_sub values (1, 'A'), (2, 'B'), (3, 'A'), (4, 'C'), (5, 'B'), (6, null);"));
    DataSet sub;
    sub.setConnection(&db.conn());
    sub.setCommandText(QStringLiteral("select * from t_sub"));
    sub.open();
    const auto shown = [&sub] {
        QStringList out;
        for (int r = 0; r < sub.rowCount(); ++r)
            out << sub.text(r, sub.fieldIndex(QStringLiteral("n")));
        return out.join(',').toStdString();
    };
    // Setting a key alone does not filter; once filtered, each new key changes the view at once.
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("A"));
    EXPECT_EQ(shown(), "1,2,3,4,5,6");  // not in force yet
    sub.setFiltered(true);
    EXPECT_EQ(shown(), "1,3");
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("B"));
    EXPECT_EQ(shown(), "2,5");

    // An edit moves a row to another key; a new row and a deleted one count at once.
    sub.first();
    sub.edit();
    sub.fieldByName(QStringLiteral("parent"))->setAsString(QStringLiteral("A"));
    sub.post();
    EXPECT_EQ(shown(), "5");
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("A"));
    EXPECT_EQ(shown(), "1,2,3");
    sub.append();
    sub.fieldByName(QStringLiteral("n"))->setAsInteger(7);
    sub.fieldByName(QStringLiteral("parent"))->setAsString(QStringLiteral("A"));
    sub.post();
    ASSERT_TRUE(sub.locate(QStringLiteral("n"), 3));
    sub.deleteRecord();
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("A"));
    EXPECT_EQ(shown(), "1,2,7");
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("B"));
    EXPECT_EQ(shown(), "5");

    // Undoing every change brings the rows back under their old keys.
    sub.discardPending();
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("A"));
    EXPECT_EQ(shown(), "1,3");
    sub.setFilterKey(QStringLiteral("parent"), QStringLiteral("B"));
    EXPECT_EQ(shown(), "2,5");

    // Other values compare as their fields show them; a null as an empty text.
    sub.setFilterKey(QStringLiteral("n"), QStringLiteral("4"));
    EXPECT_EQ(shown(), "4");
    sub.setFilterKey(QStringLiteral("parent"), QString());
    EXPECT_EQ(shown(), "6");
    EXPECT_THROW(sub.setFilterKey(QStringLiteral("nosuch"), QStringLiteral("A")), FieldError);
    EXPECT_EQ(shown(), "6");
    sub.setFilterKey(QString(), QString());
    EXPECT_EQ(shown(), "1,2,3,4,5,6");
}

TEST_F(FilterSortLocate, SortByIndexFieldNamesAndSortText)
{
    ds.setIndexFieldNames(QStringLiteral("headflag;rowno"));
    // Ties keep table order: with headflag 0, name and price share rowno 1 and come before code;
    // texts compare case-sensitively, so NAME comes before code.
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"name", "price", "code", "qty", "NAME"}));
    ds.setSort(QStringLiteral("rowno ,colno "));
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"qty", "price", "name", "code", "NAME"}));
    ds.setSort(QStringLiteral("rowno desc, fieldid"));
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"NAME", "code", "name", "price", "qty"}));
    ds.setIndexFieldNames(QString());
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"code", "name", "qty", "NAME", "price"}));
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("nosuch")), FieldError);

    // The sort holds after edits: a posted row moves to its place and the cursor follows.
    ds.setIndexFieldNames(QStringLiteral("rowno;colno"));
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("rowno"))->setAsInteger(9);
    ds.post();
    // Under rowno;colno the first row is qty; posting rowno 9 moves it last and the cursor follows
    // to row 5.
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"price", "name", "code", "NAME", "qty"}));
    EXPECT_EQ(ds.recNo(), 5);
    // A new row stays where it was entered, until the view is sorted again.
    ds.setRecNo(3);
    ds.append();
    ds.fieldByName(QStringLiteral("rowno"))->setAsInteger(0);
    ds.post();
    EXPECT_EQ(ds.recNo(), 6);
    ds.setIndexFieldNames(QStringLiteral("rowno;colno"));
    // The appended rowno 0 stays last at row 6; setting the order again moves it first, and the
    // cursor follows it to row 1.
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(FilterSortLocate, LocateOnSeveralFieldsHonoursCaseAndPartialOptions)
{
    // The first match wins: NAME matches name (row 2) ignoring case, and the text "1" matches
    // headflag 1 on NAME (row 4).
    EXPECT_TRUE(ds.locate(QStringLiteral("fieldid;headflag"), {QStringLiteral("NAME"), 0}, CaseInsensitive));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate(QStringLiteral("fieldid;headflag"), {QStringLiteral("name"), QStringLiteral("1")}, CaseInsensitive));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.locate(QStringLiteral("fieldid;headflag"), {QStringLiteral("Name"), 1}));
    EXPECT_EQ(ds.recNo(), 4);  // not found: the cursor stays
    // PartialKey matches a prefix; without CaseInsensitive, pr does not match price.
    EXPECT_TRUE(ds.locate(QStringLiteral("FIELDID"), QStringLiteral("PR"), CaseInsensitive | PartialKey));
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_FALSE(ds.locate(QStringLiteral("fieldid"), QStringLiteral("pr")));
    // A null value matches the null initvalue of qty.
    EXPECT_TRUE(ds.locate(QStringLiteral("initvalue"), QVariant()));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("qty"));

    // Locate searches only the filtered view; a value count that differs from the field count
    // throws DbError, and an unknown field throws FieldError.
    ds.setFilter(QStringLiteral("headflag=1"));
    ds.setFiltered(true);
    EXPECT_FALSE(ds.locate(QStringLiteral("fieldid"), QStringLiteral("code")));
    EXPECT_THROW(ds.locate(QStringLiteral("fieldid;headflag"), QVariantList{QStringLiteral("code")}), DbError);
    EXPECT_THROW(ds.locate(QStringLiteral("nosuch"), 1), FieldError);
}

TEST_F(FilterSortLocate, SumsFollowTheViewAndEveryPost)
{
    // rowno sums 2+1+1+2+1 = 7; headflag 0 leaves 2+1+1 = 4; code set to 10 gives 12; deleting it
    // leaves 2.
    EXPECT_EQ(ds.sum(QStringLiteral("rowno")), 7.0);
    ds.setFilter(QStringLiteral("headflag=0"));
    ds.setFiltered(true);
    EXPECT_EQ(ds.sum(QStringLiteral("rowno")), 4.0);
    ds.edit();
    ds.fieldByName(QStringLiteral("rowno"))->setAsInteger(10);
    ds.post();
    EXPECT_EQ(ds.sum(QStringLiteral("rowno")), 12.0);
    ds.deleteRecord();
    EXPECT_EQ(ds.sum(QStringLiteral("rowno")), 2.0);
}

TEST_F(FilterSortLocate, SnapshotCopiesTheFilteredRowsIntoAnIndependentDataSet)
{
    // The filter leaves code and name, and the sort puts name first, so the copy holds two rows
    // with the cursor on name.
    ds.setFilter(QStringLiteral("headflag=0 and visible=1 and readonly=0"));
    ds.setFiltered(true);
    ds.setSort(QStringLiteral("rowno ,colno "));
    std::unique_ptr<DataSet> copy(ds.snapshot());
    EXPECT_EQ(copy->recordCount(), 2);
    EXPECT_EQ(copy->fieldByName(QStringLiteral("fieldid"))->asString(), QStringLiteral("name"));
    EXPECT_EQ(copy->fieldByName(QStringLiteral("rowno"))->dataType(), FieldType::Integer);
    // Edits and a new row in the copy leave the source rows and its change log unchanged.
    copy->edit();
    copy->fieldByName(QStringLiteral("fieldid"))->setAsString(QStringLiteral("changed"));
    copy->post();
    copy->append();
    copy->post();
    EXPECT_EQ(column(QStringLiteral("fieldid")), QStringList({"name", "code"}));
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(FilterSortLocate, DisabledControlsSendOneResetOnEnable)
{
    QSignalSpy resets(&ds, &DataSet::reset);
    QSignalSpy changes(&ds, &DataSet::rowChanged);
    QSignalSpy current(&ds, &DataSet::currentChanged);
    QSignalSpy aboutReset(&ds, &DataSet::aboutToReset);
    int scrolls = 0;
    ds.on(DataSetEvent::AfterScroll, [&](DataSet&) { ++scrolls; });
    // Disabling is counted: the first enable sends nothing, the second sends one aboutToReset and
    // reset and one currentChanged, with no rowChanged.
    ds.disableControls();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.fieldByName(QStringLiteral("colno"))->setAsInteger(0);
    }
    ds.enableControls();
    EXPECT_EQ(resets.count(), 0);
    ds.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(aboutReset.count(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(current.count(), 1);
    EXPECT_GE(scrolls, 5);  // events still run while controls are disabled
    EXPECT_FALSE(ds.controlsDisabled());
}

// Defines fields by hand, then creates an empty table that takes appended rows.
TEST(InMemory, FieldDefsCreateAnEmptyEditableTable)
{
    DataSet t;
    t.addFieldDef(QStringLiteral("errno"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("rowno"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("msg"), FieldType::String, 400);
    t.addFieldDef(QStringLiteral("when"), FieldType::DateTime);
    // A duplicate name is refused whatever its case, and moving before createDataSet throws.
    EXPECT_THROW(t.addFieldDef(QStringLiteral("MSG"), FieldType::String), FieldError);
    EXPECT_THROW(t.first(), DbError);  // not open yet
    t.createDataSet();
    EXPECT_TRUE(t.isEmpty());
    // An empty table has recNo 0.
    EXPECT_EQ(t.recNo(), 0);
    for (int i = 1; i <= 3; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("errno"))->setAsInteger(i);
        t.fieldByName(QStringLiteral("msg"))->setAsString(QString(500, QLatin1Char('x')));
        t.fieldByName(QStringLiteral("when"))->setAsString(QStringLiteral("2024-05-01"));
        t.post();
    }
    EXPECT_EQ(t.recordCount(), 3);
    // The 500-character text is cut to the 400 of the field's size.
    EXPECT_EQ(t.fieldByName(QStringLiteral("msg"))->asString().size(), 400);
    EXPECT_EQ(t.fieldByName(QStringLiteral("when"))->asString(), QStringLiteral("2024-05-01"));
    t.first();
    EXPECT_EQ(t.fieldByName(QStringLiteral("errno"))->asInteger(), 1);
    // Each appended row counts as a change.
    EXPECT_EQ(t.changeCount(), 3);
}
