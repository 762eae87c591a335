// Opening through a connection and applying changes back, where-key-only.
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/SelectText.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace zx;

namespace {

// Each test gets a fresh database with three report rows, two for form 2001 and one for 2002, and
// a dataset opened on them. The key is set after open, to the three columns that tell these rows
// apart.
struct Provider : ::testing::Test {
    test::TestDb db;
    DataSet ds;
    void SetUp() override
    {
        // amount is declared money so that a test can see it opened as FieldType::Bcd.
        db.run(QStringLiteral(
            "create table t_report (formid integer, formtype integer, reportname text, note text, amount money);"
            "insert into t_report values (2001, 5, 'A', 'a', 1.5);"
            "insert into t_report values (2001, 5, 'B', 'b', 2.5);"
            "insert into t_report values (2002, 5, 'A', NULL, 3);"));
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_report where formid in (2001,2002)"));
        ds.open();
        ds.setKeyFields({QStringLiteral("formid"), QStringLiteral("formtype"), QStringLiteral("reportname")});
    }
    // Returns the whole table as one string, ordered by formid and reportname, with each row
    // written as formid:reportname:note and a NULL note shown as ~. Comparing this string checks
    // every row at once; for example, the third fixture row reads 2002:A:~.
    QString rows(const QString& sql = QStringLiteral(
                     "select group_concat(formid || ':' || reportname || ':' || ifnull(note,'~'), ' ') "
                     "from (select * from t_report order by formid, reportname)"))
    {
        return db.conn().scalar(sql).toString();
    }
};

} // namespace

// Open reads every row into memory and finishes the statement. That is why the table can be
// dropped while the dataset is open, and the dataset still counts its three rows.
TEST_F(Provider, OpenFetchesEverythingAndFinishesTheStatement)
{
    EXPECT_EQ(ds.recordCount(), 3);
    // The table name comes from the select text, as the TableNameFromSelectText cases show.
    EXPECT_EQ(ds.tableName(), QStringLiteral("t_report"));
    db.conn().exec(QStringLiteral("drop table t_report"));  // not blocked by the open dataset
    EXPECT_EQ(ds.recordCount(), 3);
}

// A condition that is never true returns no rows but still gives the fields in column order, with
// the money column typed as Bcd.
TEST_F(Provider, WhereOneEqualsTwoGivesTheStructure)
{
    DataSet t;
    t.setConnection(&db.conn());
    t.setCommandText(QStringLiteral("select * from t_report where 1=2"));
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.fieldNames(), QStringList({"formid", "formtype", "reportname", "note", "amount"}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("amount"))->dataType(), FieldType::Bcd);
}

// Parameters match by name in any case and with or without a leading colon, so :FormType in the
// text takes the value set as ':formtype'. A failed open throws DbError and leaves the dataset
// inactive.
TEST_F(Provider, CommandTextAndNamedParametersAndReopen)
{
    ds.close();
    ds.setCommandText(QStringLiteral("select * from t_report where formid = :formid and formtype=:FormType"));
    ds.setParam(QStringLiteral("formid"), 2002);
    ds.setParam(QStringLiteral(":formtype"), 5);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("note"))->isNull());
    ds.close();
    ds.setCommandText(QStringLiteral("select * from nosuch"));
    EXPECT_THROW(ds.open(), DbError);
    EXPECT_FALSE(ds.isActive());
}

// The name is the first table after from. An alias, quotes, a schema prefix and a with hint are
// dropped, and a from inside a string literal is skipped. When the first source is a subquery or a
// function call, the result is empty.
TEST_F(Provider, TableNameFromSelectText)
{
    const struct { const char* sql; const char* table; } cases[] = {
        {"select * from gform where formid=1", "gform"},
        {"select *, case when isnull(fieldname,'')='' then fieldid else fieldname end as fieldname2 from  gfield a", "gfield"},
        {"SELECT a.x FROM \"2024\" a inner join (select y from z) b on a.x=b.y", "2024"},
        {"select x from (select x from t) where 1=1", ""},
        {"select * from feesum ('2024-01-01',1) where 1=1", ""},
        {"select 'from t' as x from main.t_real with (nolock)", "t_real"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::tableFromSelect(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

// A renamed key, values with quotes, a delete and an insert are all saved together. The update
// finds its row by the old key value, and it writes only the changed columns, so the amount of 9
// set by the other writer survives.
TEST_F(Provider, InsertUpdateDeleteByKeyWithOldKeyValues)
{
    // Another user changes a column this client does not touch; only changed fields are written.
    db.conn().exec(QStringLiteral("update t_report set amount = 9 where reportname = 'A' and formid = 2001"));

    // The field names are joined by semicolons and matched in order against the list of values.
    ASSERT_TRUE(ds.locate(QStringLiteral("formid;reportname"), {2001, QStringLiteral("A")}));
    ds.edit();
    ds.fieldByName(QStringLiteral("reportname"))->setAsString(QStringLiteral("A'2"));  // a key renamed
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("it's"));
    ds.post();
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("B")));
    ds.deleteRecord();
    ds.append();
    ds.fieldByName(QStringLiteral("formid"))->setAsInteger(2003);
    ds.fieldByName(QStringLiteral("formtype"))->setAsInteger(5);
    ds.fieldByName(QStringLiteral("reportname"))->setAsString(QStringLiteral("C"));
    ds.post();

    // The argument is how many rejected records the save tolerates, and the result is how many
    // were rejected. With -1, a save that has rejections still keeps its other changes, as the
    // next test shows.
    EXPECT_EQ(ds.applyUpdates(-1), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(rows(), QStringLiteral("2001:A'2:it's 2002:A:~ 2003:C:~"));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select amount from t_report where reportname = 'A''2'")).toDouble(), 9.0);

    // Applied changes are merged: the renamed key is now the original one.
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("A'2")));
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("again"));
    ds.post();
    EXPECT_EQ(ds.applyUpdates(), 0);
    EXPECT_EQ(rows(), QStringLiteral("2001:A'2:again 2002:A:~ 2003:C:~"));
}

// Another writer removed this row, so its update affects zero rows, and that counts as a
// rejection. The error carries the record's bookmark and a message naming the table. The record
// stays Modified and pending, while the other edit in the same save is written.
TEST_F(Provider, ZeroRowsAffectedIsAnErrorAndTheRecordStaysPending)
{
    db.conn().exec(QStringLiteral("delete from t_report where reportname = 'B'"));  // removed meanwhile
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("B")));
    // The bookmark is taken before the edit so that the error entry can be matched to this record.
    const qint64 bm = ds.bookmark();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("lost"));
    ds.post();
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("kept"));
    ds.post();

    EXPECT_EQ(ds.applyUpdates(-1), 1);
    ASSERT_EQ(ds.lastErrors().size(), 1u);
    EXPECT_EQ(ds.lastErrors()[0].bookmark, bm);
    EXPECT_TRUE(ds.lastErrors()[0].message.contains(QStringLiteral("t_report")));
    EXPECT_EQ(ds.changeCount(), 1);  // the rejected record only
    ASSERT_TRUE(ds.gotoBookmark(bm));
    EXPECT_EQ(ds.rowStatus(), RowStatus::Modified);
    EXPECT_EQ(rows(), QStringLiteral("2001:A:kept 2002:A:~"));
}

// A row another program deleted: the user's delete of it too is done, an edit of it is
// refused naming the row, and once the user deletes that row as well the save goes on.
TEST_F(Provider, ARowDeletedElsewhereIsDeletedAlreadyAndAnEditOfItNamesIt)
{
    db.conn().exec(QStringLiteral("delete from t_report where reportname in ('A', 'B') and formid=2001"));
    ds.fieldByName(QStringLiteral("reportname"))->setDisplayLabel(QStringLiteral("报表名称"));
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("B")));
    ds.deleteRecord();
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname;formid"), QVariantList{QStringLiteral("A"), 2001}));
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("lost"));
    ds.post();
    ASSERT_TRUE(ds.locate(QStringLiteral("formid"), 2002));
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("kept"));
    ds.post();

    EXPECT_EQ(ds.applyUpdates(-1), 1);
    ASSERT_EQ(ds.lastErrors().size(), 1u);
    EXPECT_TRUE(ds.lastErrors()[0].message.contains(QStringLiteral("报表名称 A"))) << ds.lastErrors()[0].message.toStdString();
    EXPECT_EQ(ds.changeCount(), 1); // the edit of the row that is gone

    ASSERT_TRUE(ds.locate(QStringLiteral("reportname;formid"), QVariantList{QStringLiteral("A"), 2001}));
    ds.deleteRecord();
    EXPECT_EQ(ds.applyUpdates(-1), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(rows(), QStringLiteral("2002:A:kept"));
}

// With a limit of zero, the one rejected edit of B also undoes the accepted edit of the first row.
// The note stays a, both changes stay pending, and the save's own transaction is closed.
TEST_F(Provider, MoreErrorsThanAllowedRollsEverythingBack)
{
    db.conn().exec(QStringLiteral("delete from t_report where reportname = 'B'"));
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("first"));
    ds.post();
    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("B")));
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("lost"));
    ds.post();
    EXPECT_EQ(ds.applyUpdates(0), 1);
    EXPECT_EQ(ds.changeCount(), 2);
    EXPECT_EQ(rows(), QStringLiteral("2001:A:a 2002:A:~"));
    EXPECT_FALSE(db.conn().inTransaction());
}

// With Merge::Later inside the caller's transaction, the rows are written but the change log is
// kept until mergeApplied. So the caller's rollback leaves the one change pending, and the same
// save can run again and be merged after the commit.
TEST_F(Provider, CallersRollbackKeepsTheChangesPending)
{
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("x"));
    ds.post();

    db.conn().begin();
    EXPECT_EQ(ds.applyUpdates(-1, DataSet::Merge::Later), 0);
    EXPECT_EQ(rows(), QStringLiteral("2001:A:x 2001:B:b 2002:A:~"));
    db.conn().rollback();
    EXPECT_EQ(rows(), QStringLiteral("2001:A:a 2001:B:b 2002:A:~"));
    EXPECT_EQ(ds.changeCount(), 1);

    db.conn().begin();
    EXPECT_EQ(ds.applyUpdates(-1, DataSet::Merge::Later), 0);
    db.conn().commit();
    ds.mergeApplied();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(rows(), QStringLiteral("2001:A:x 2001:B:b 2002:A:~"));
}

// With no key fields, every column is compared, and NULL matches NULL, so the edit of a row with a
// NULL note still finds it. The twin matches as well, so both rows take the new note; rows were
// affected, so no error is reported. Deleting B afterwards leaves 4 - 1 = 3 rows.
TEST_F(Provider, EveryFieldKeyComparesNullsSafely)
{
    ds.setKeyFields({});
    db.run(QStringLiteral("insert into t_report values (2002, 5, 'A', NULL, 3)"));  // an identical twin
    ds.close();
    ds.open();
    ASSERT_TRUE(ds.locate(QStringLiteral("formid"), 2002));
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("n"));
    ds.post();
    // Both twins match every field: the update reaches them, which is what a table
    // without a key can do; the count is not zero, so it is no error.
    EXPECT_EQ(ds.applyUpdates(), 0);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_report where note = 'n'")).toInt(), 2);

    ASSERT_TRUE(ds.locate(QStringLiteral("reportname"), QStringLiteral("B")));
    ds.deleteRecord();
    EXPECT_EQ(ds.applyUpdates(), 0);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_report")).toInt(), 3);
}

// A key listed in _systablekey is found whatever the case of the table name, and its trailing
// semicolon is dropped. With no entry, a table that has a rowid column uses that column. Two
// entries for one table give no key, and every field name is returned.
TEST_F(Provider, ResolveKeyFieldsRule)
{
    db.run(QStringLiteral("create table t_rowid (rowid text, name text);"
                          "insert into _systablekey (tablename, keyfields) values ('T_REPORT', 'formid;reportname;');"));
    EXPECT_EQ(resolveKeyFields(db.conn(), QStringLiteral("t_report"), ds.fieldNames()), QStringList({"formid", "reportname"}));

    DataSet r;
    r.setConnection(&db.conn());
    r.setCommandText(QStringLiteral("select * from t_rowid"));
    r.open();
    EXPECT_EQ(resolveKeyFields(db.conn(), QStringLiteral("t_rowid"), r.fieldNames()), QStringList({"rowid"}));

    db.run(QStringLiteral("insert into _systablekey (tablename, keyfields) values ('t_report', 'formid')"));
    EXPECT_EQ(resolveKeyFields(db.conn(), QStringLiteral("t_report"), ds.fieldNames()), ds.fieldNames());  // two rows: none
}

// With no key fields set, t_rowid is saved through its rowid column. For t_auto, the key issued on
// insert is read back into the field, here 1, and that is what lets the later edit find the row.
// Blob bytes, a zero byte included, pass through unchanged.
TEST_F(Provider, RowidKeyAndIssuedIntegerKeys)
{
    db.run(QStringLiteral("create table t_rowid (rowid text, name text);"
                          "insert into t_rowid values ('000001', 'x');"
                          "create table t_auto (autoid integer primary key autoincrement, filename text, data blob);"));
    DataSet r;
    r.setConnection(&db.conn());
    r.setCommandText(QStringLiteral("select * from t_rowid"));
    r.open();
    r.edit();
    r.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("y"));
    r.post();
    EXPECT_EQ(r.applyUpdates(), 0);  // no key fields set: "rowid"
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select name from t_rowid")).toString(), QStringLiteral("y"));

    DataSet a;
    a.setConnection(&db.conn());
    a.setCommandText(QStringLiteral("select * from t_auto where 1=2"));
    a.open();
    a.setKeyFields({QStringLiteral("autoid")});
    a.append();
    a.fieldByName(QStringLiteral("filename"))->setAsString(QStringLiteral("f.txt"));
    a.fieldByName(QStringLiteral("data"))->setValue(QByteArray("\x01\x00\x02", 3));
    a.post();
    EXPECT_EQ(a.applyUpdates(), 0);
    EXPECT_EQ(a.fieldByName(QStringLiteral("autoid"))->asInteger(), 1);
    a.edit();
    a.fieldByName(QStringLiteral("data"))->setValue(QByteArray("\x03", 1));
    a.post();
    EXPECT_EQ(a.applyUpdates(), 0);  // the issued key finds the row
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select data from t_auto where autoid = 1")).toByteArray(), QByteArray("\x03"));

    // Blob contents to and from files.
    const QString out = db.path() + QStringLiteral(".bin");
    // The blob is written to a file and then loaded into a new record. Loading a file that does
    // not exist throws Error.
    a.fieldByName(QStringLiteral("data"))->saveToFile(out);
    a.append();
    a.fieldByName(QStringLiteral("data"))->loadFromFile(out);
    EXPECT_EQ(a.fieldByName(QStringLiteral("data"))->asBytes(), QByteArray("\x03"));
    EXPECT_THROW(a.fieldByName(QStringLiteral("data"))->loadFromFile(out + QStringLiteral(".missing")), Error);
}

// A table name that holds a statement separator is refused with DbError, and so is a name of no
// table; an unknown key field is refused with FieldError. In each case the pending change stays
// and the table still has its three rows.
TEST_F(Provider, NamesAreCheckedBeforeUse)
{
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("x"));
    ds.post();
    ds.setTableName(QStringLiteral("t_report; drop table t_report"));
    EXPECT_THROW(ds.applyUpdates(), DbError);
    ds.setTableName(QStringLiteral("nosuch"));
    EXPECT_THROW(ds.applyUpdates(), DbError);
    EXPECT_THROW(ds.setKeyFields({QStringLiteral("nosuch")}), FieldError);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_report")).toInt(), 3);
}

// Refresh reads the rows again and puts the cursor back on the same record, formid 2002, even with
// a new row and an index on reportname, and the new note shows. While changes are pending it
// throws DbError, and after discardPending it runs.
TEST_F(Provider, RefreshKeepsTheCursorAndRefusesPendingChanges)
{
    ASSERT_TRUE(ds.locate(QStringLiteral("formid;reportname"), {2002, QStringLiteral("A")}));
    db.run(QStringLiteral("insert into t_report values (2001, 5, '0', 'first', 0);"
                          "update t_report set note = 'fresh' where formid = 2002;"));
    ds.setIndexFieldNames(QStringLiteral("reportname"));
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("formid"))->asInteger(), 2002);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("note"))->asString(), QStringLiteral("fresh"));

    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("mine"));
    ds.post();
    EXPECT_THROW(ds.refresh(), DbError);
    ds.discardPending();
    ds.refresh();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("note"))->asString(), QStringLiteral("fresh"));
}
