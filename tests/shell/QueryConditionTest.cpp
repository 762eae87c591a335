/*
 * Checks how condition rows (join word, negation, field, operator, value list, data type) become
 * SQL fragments and plain words, which rows are refused, and which operators each data type
 * offers. The text functions are compared with fixed strings, while queryclick, the rooms cases
 * and the saved-query fixture run the SQL against a TestDb, so quoting and number handling are
 * proved on real rows. Saved sets are kept per user, form and form type, in a header table
 * _sysquery and a row table _sysquerydetail.
 */
#include "shell/QueryCondition.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zx;
using namespace zx::svc;

namespace {

// The field ids a condition may name; a row naming any other id is refused, as with "price" below,
// while "AMOUNT" is expected to pass, so that check ignores letter case.
const QStringList kFields{"name", "amount", "memo", "docdate"};

// Leaves fieldname unset, so conditionWords is expected to fall back to the field id. The empty
// default type is expected to be treated as text: "12" on it comes out quoted as '12'.
ConditionRow row(const char* join, bool negate, const char* field, const char* op, const char* values,
                 const char* dataType = "")
{
    ConditionRow r;
    r.data_type = QString::fromUtf8(dataType);
    r.joinflag = QString::fromUtf8(join);
    r.notflag = negate;
    r.fieldid = QString::fromUtf8(field);
    r.conflag = QString::fromUtf8(op);
    r.fieldvalue = QString::fromUtf8(values);
    return r;
}

} // namespace

// Each row is one bracketed term led by its join word, and an empty join comes out as "or". Values
// split on spaces or commas, and each gives its own term, joined with "or": ">=" with "100,200"
// gives amount>=100 or amount>=200, wrapped in "not (...)" when negated. "匹配" gives a prefix like
// per value, "为空" ignores the values, and quotes in text are doubled, so an injected "x'or'1'='1"
// stays one literal.
TEST(QueryCondition, RowText)
{
    const struct {
        ConditionRow row;
        const char* text;
    } cases[] = {
        {row("与", false, "name", "匹配", "王 李"), " and (  ( name like '王%' ) or ( name like '李%' ) )"},
        {row("或", true, "amount", ">=", "100,200", "money"), " or (  not (  ( amount>=100 )  or ( amount>=200 )  ) )"},
        {row("与", false, "memo", "为空", "ignored"), " and ( memo is null  )"},
        {row("", false, "amount", "<", "-1.5", "float"), " or (  ( amount<-1.5 )  )"},
        {row("与", false, "amount", "<=", "5", "int"), " and (  ( amount<=5 )  )"},
        {row("与", false, "AMOUNT", ">", "5", "decimal(18,2)"), " and (  ( AMOUNT>5 )  )"},
        // Texts are quoted; one typed as a quoted literal is that text; a quote stays a literal.
        {row("与", false, "name", "=", "王五"), " and (  ( name='王五' )  )"},
        {row("与", false, "name", "=", "'王五'"), " and (  ( name='王五' )  )"},
        {row("与", false, "docdate", "=", "2004-01-05"), " and (  ( docdate='2004-01-05' )  )"},
        {row("与", false, "name", "=", "x'or'1'='1"), " and (  ( name='x''or''1''=''1' )  )"},
        {row("与", false, "name", "=", "'a'b'"), " and (  ( name='''a''b''' )  )"},
        {row("与", false, "name", "匹配", "O'Neil"), " and (  ( name like 'O''Neil%' ) )"},
        // Digits are text on every type but the numeric ones: '0101' is not 101.
        {row("与", false, "name", "=", "0101", "varchar"), " and (  ( name='0101' )  )"},
        {row("与", false, "name", "=", "0101", "VARCHAR"), " and (  ( name='0101' )  )"},
        {row("与", false, "name", "<", "0101", "text"), " and (  ( name<'0101' )  )"},
        {row("与", false, "name", ">", "0101", "nchar"), " and (  ( name>'0101' )  )"},
        {row("与", false, "name", "=", "'0101'", "char"), " and (  ( name='0101' )  )"},
        {row("与", false, "docdate", ">=", "2004", "datetime"), " and (  ( docdate>='2004' )  )"},
        {row("与", false, "name", "=", "12", ""), " and (  ( name='12' )  )"},
        {row("与", false, "amount", "=", "0101", "int"), " and (  ( amount=0101 )  )"},
        {row("与", false, "amount", "=", "'0101'", "INT"), " and (  ( amount=0101 )  )"},
        {row("与", false, "amount", "=", "1", "bit"), " and (  ( amount=1 )  )"},
        {row("与", false, "amount", "<", "1E-6", "real"), " and (  ( amount<1E-6 )  )"},
        {row("与", false, "amount", "=", "7", "Numeric(9)"), " and (  ( amount=7 )  )"},
        {row("与", false, "amount", ">", "-3", "smallint"), " and (  ( amount>-3 )  )"},
        {row("与", false, "amount", ">", "3", "tinyint"), " and (  ( amount>3 )  )"},
        {row("与", false, "amount", ">", "3", "bigint"), " and (  ( amount>3 )  )"},
    };
    // Streaming the expected text names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ(conditionRowText(c.row, kFields), QString::fromUtf8(c.text)) << c.text;
}

// What a print says narrowed it: each row by its caption, in order, joined in words.
TEST(QueryCondition, WordsOfTheRows)
{
    // Values split on ';' as well, and the quoted '现金' comes out bare in the words; the caption
    // 付款方式 replaces the field id.
    ConditionRow payway = row("或", false, "payway", "=", "微信;'现金'");
    payway.fieldname = "付款方式";
    const struct {
        QList<ConditionRow> rows;
        const char* words;
    } cases[] = {
        {{}, ""},
        {{payway}, "付款方式 等于 微信 或 现金"},
        {{row("与", false, "name", "匹配", "王 李"), row("与", true, "amount", ">=", "100", "money")},
         "name 以“王”或“李”开头，并且 不是 amount 不小于 100"},
        {{row("与", false, "memo", "为空", ""), payway}, "memo 为空，或者 付款方式 等于 微信 或 现金"},
    };
    // SCOPED_TRACE tags any failure with the expected words; the first case's words are empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // The first row's join word is dropped; later rows are led by "，并且" for 与 or "，或者" for 或,
        // negation reads "不是", and ">=" reads "不小于".
        EXPECT_EQ(conditionWords(c.rows), QString::fromUtf8(c.words));
    }
}

// Every row here must throw FieldError: an operator outside the offered list, a field id not in
// the form or holding SQL, an empty field, a value list with only separators, or a value on a
// numeric type that is not one number.
TEST(QueryCondition, RefusesWhatIsNotACondition)
{
    const ConditionRow bad[] = {
        row("与", false, "amount", "<>", "1"),
        row("与", false, "amount", "=0 or 1", "1"),
        row("与", false, "price", "=", "1"),         // not a field of the form
        row("与", false, "1=1) or (name", "=", "1"),
        row("与", false, "", "为空", ""),
        row("与", false, "amount", "=", " , ;"),     // no value
        row("与", false, "amount", "=", "abc", "int"),     // not a number on a numeric field
        row("与", false, "amount", "=", "1 or 1=1", "money"),
        row("与", false, "amount", "=", "'1'or'1'", "float"),
    };
    for (const ConditionRow& r : bad)
        EXPECT_THROW(conditionRowText(r, kFields), FieldError) << r.fieldid.toStdString() << r.conflag.toStdString();
}

// No rows give an empty string. Otherwise all rows sit inside one " and ( ... )", and the first
// row loses its join word, so a leading "或" cannot widen the query it is appended to.
TEST(QueryCondition, WholeConditionIsOneTermJoinedWithAnd)
{
    EXPECT_EQ(conditionText({}, kFields), "");
    EXPECT_EQ(conditionText({row("或", false, "name", "匹配", "张"), row("与", false, "amount", ">", "1", "money")}, kFields),
              " and ( (  ( name like '张%' ) ) and (  ( amount>1 )  ) )");
}

// The base filter keeps 张四 (150), 李五 (300) and O'Neil (500). An "or" row on 张 leaves only 张四,
// since the whole condition is joined with "and"; adding name='O''Neil' as a second "or" term
// gives 2.
TEST(QueryCondition, QueryClickReopensTheListWithinTheBaseFilter)
{
    test::TestDb db;
    db.run("create table people (name text, amount real, memo text, docdate text);"
           "insert into people values ('张三', 50, null, '2004-01-05'), ('张四', 150, 'x', '2004-01-06'),"
           " ('李五', 300, null, '2004-01-06'), ('O''Neil', 500, null, null);");
    DataSet list;
    list.setConnection(&db.conn());
    DataSet cond;
    // The condition set is built in memory, all fields as strings, so notflag is stored as the
    // text "0".
    for (const char* f : {"joinflag", "notflag", "fieldid", "fieldname", "conflag", "fieldvalue", "data_type"})
        cond.addFieldDef(f, FieldType::String);
    cond.createDataSet();
    // Appends without posting; queryclick is expected to post the open row itself, as the Browse
    // check after the next call shows.
    const auto add = [&cond](const char* join, const char* field, const char* op, const char* value) {
        cond.append();
        cond.fieldByName("joinflag")->setAsString(QString::fromUtf8(join));
        cond.fieldByName("notflag")->setAsString("0");
        cond.fieldByName("fieldid")->setAsString(QString::fromUtf8(field));
        cond.fieldByName("conflag")->setAsString(QString::fromUtf8(op));
        cond.fieldByName("fieldvalue")->setAsString(QString::fromUtf8(value));
    };
    const QString base = "select * from people where 1=1 and amount>100 ";

    queryclick(list, cond, base, kFields);
    EXPECT_EQ(list.recordCount(), 3);

    // An "or" row cannot bring back rows the base query leaves out.
    add("或", "name", "匹配", "张");
    queryclick(list, cond, base, kFields);
    EXPECT_EQ(cond.state(), DataSetState::Browse);
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName("name")->asString(), "张四");

    add("或", "name", "=", "O'Neil");
    queryclick(list, cond, base, kFields);
    EXPECT_EQ(list.recordCount(), 2);

    // A refused condition leaves the list as it was.
    add("与", "amount", "=0) or (1", "1");
    // A refused row must throw before the list is closed, so the list stays open on its last 2
    // rows.
    EXPECT_THROW(queryclick(list, cond, base, kFields), FieldError);
    EXPECT_TRUE(list.isActive());
    EXPECT_EQ(list.recordCount(), 2);
}

// Text fields compare digits as text and numeric fields as numbers.
TEST(QueryCondition, DigitsFindTheirOwnRowsOnTextAndIntFields)
{
    // Room numbers kept as text: 0101 and 101 are different rooms. Counts kept as integers:
    // 0101 and 101 are the same number.
    test::TestDb db;
    db.run("create table rooms (roomno varchar(10), floorno int);"
           "insert into rooms values ('0101', 101), ('101', 101), ('0102', 102), ('1010', 1010);");
    DataSet list;
    list.setConnection(&db.conn());
    const QString base = "select * from rooms where 1=1 ";
    const QStringList fields{"roomno", "floorno"};
    // Closes and reopens the list on one condition row, sorted by roomno, and returns the room
    // numbers joined with commas.
    const auto rooms = [&](const char* field, const char* type, const char* op, const char* value) {
        ConditionRow r = row("与", false, field, op, value, type);
        list.close();
        list.setCommandText(base + conditionText({r}, fields) + " order by roomno");
        list.open();
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.text(i, list.fieldIndex("roomno"));
        return out.join(',');
    };
    EXPECT_EQ(rooms("roomno", "varchar", "=", "0101"), "0101");
    EXPECT_EQ(rooms("roomno", "varchar", "=", "101"), "101");
    EXPECT_EQ(rooms("roomno", "text", "=", "'0101'"), "0101");
    // Text order: '0102', '101' and '1010' all sort after '0101'.
    EXPECT_EQ(rooms("roomno", "VARCHAR", ">", "0101"), "0102,101,1010");
    // '0101' and '0102' sort before '1', while '101' and '1010' do not.
    EXPECT_EQ(rooms("roomno", "nchar", "<", "1"), "0101,0102");
    // 0101 on an int is the number 101, so both rooms on floor 101 match.
    EXPECT_EQ(rooms("floorno", "int", "=", "0101"), "0101,101");
    EXPECT_EQ(rooms("floorno", "int", "=", "'101'"), "0101,101");
    EXPECT_EQ(rooms("floorno", "int", ">", "0101"), "0102,1010");
    // 1E3 is 1000, so floors 101, 101 and 102 pass and floor 1010 does not.
    EXPECT_EQ(rooms("floorno", "int", "<", "1E3"), "0101,0102,101");
}

// Lower-case "varchar" and "datetime" default to 匹配, but "VARCHAR" and "text" default to "=", so
// type names are matched case-sensitively here, unlike in RowText. An empty type offers nothing
// unless the second argument is false, which gives 5 operators.
TEST(QueryCondition, OperatorsOfferedByDataType)
{
    EXPECT_EQ(defaultOperator("varchar"), "匹配");
    EXPECT_EQ(defaultOperator("datetime"), "匹配");
    EXPECT_EQ(defaultOperator("VARCHAR"), "=");
    EXPECT_EQ(defaultOperator("text"), "=");
    EXPECT_EQ(operatorList("nvarchar"), QStringList({"匹配", "为空"}));
    EXPECT_EQ(operatorList("int"), QStringList({"=", "<", ">", ">=", "<="}));
    EXPECT_EQ(operatorList(""), QStringList());
    EXPECT_EQ(operatorList("", false).size(), 5);
}

namespace {

// saved holds the header rows of user 王 for form 101, type 1. cond is opened on _sysquerydetail
// with "where 1=2", so it starts empty but has that table's columns. add posts each row at once.
class SavedQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved.setConnection(&db.conn());
        cond.setConnection(&db.conn());
        openSavedQueries(saved, "王", 101, 1);
        cond.setCommandText("SELECT username, formid, formtype, queryname, queryid, joinflag, notflag, fieldid, "
                            "fieldname, conflag, fieldvalue, sequence, data_type FROM _sysquerydetail where 1=2");
        cond.open();
    }
    void add(const char* field, const char* value)
    {
        cond.append();
        cond.fieldByName("joinflag")->setAsString("与");
        cond.fieldByName("fieldid")->setAsString(QString::fromUtf8(field));
        cond.fieldByName("conflag")->setAsString("=");
        cond.fieldByName("fieldvalue")->setAsString(QString::fromUtf8(value));
        cond.post();
    }
    // Reads the single value of a count query.
    int count(const QString& sql) { return db.conn().scalar(sql).toInt(); }

    test::TestDb db;
    DataSet saved;
    DataSet cond;
};

} // namespace

// Names match regardless of case: saving as "MINE" replaces the rows of "Mine" (2 − 1 deleted + 1
// added = 2) and stores the new spelling, which the binary collation pins down, since the plain
// comparison further on matches it as 'mine'. After saving, cond holds no pending changes.
TEST_F(SavedQueryTest, SavingUnderAnExistingNameReplacesItsRows)
{
    add("name", "a");
    add("amount", "1");
    saveQuery(db.conn(), cond, saved, 101, 1, "王", "Mine");
    EXPECT_EQ(count("select count(*) from _sysquery"), 1);
    EXPECT_EQ(count("select count(*) from _sysquerydetail where queryname='Mine' and username='王' and formid=101"), 2);
    EXPECT_EQ(saved.recordCount(), 1);

    // Load, change and save again under the name in other letter case.
    loadSavedQuery(cond, "王", 101, 1, "MINE");
    ASSERT_EQ(cond.recordCount(), 2);
    cond.first();
    cond.deleteRecord();
    add("memo", "z");
    saveQuery(db.conn(), cond, saved, 101, 1, "王", "MINE");
    EXPECT_EQ(count("select count(*) from _sysquery"), 1);
    EXPECT_EQ(count("select count(*) from _sysquerydetail"), 2);
    EXPECT_EQ(count("select count(*) from _sysquerydetail where queryname='MINE' collate binary"), 2);
    EXPECT_EQ(cond.changeCount(), 0);

    // Saving the loaded rows under a new name keeps the old set whole.
    saveQuery(db.conn(), cond, saved, 101, 1, "王", "copy");
    EXPECT_EQ(count("select count(*) from _sysquery"), 2);
    EXPECT_EQ(count("select count(*) from _sysquerydetail where queryname='mine'"), 2);
    EXPECT_EQ(count("select count(*) from _sysquerydetail where queryname='copy'"), 2);

    // Another user's set of the same name is not loaded.
    loadSavedQuery(cond, "李", 101, 1, "mine");
    EXPECT_EQ(cond.recordCount(), 0);
}

// A trigger aborts every insert, first into the row table, after the header went in, then into the
// header table. Each failed save must leave both tables and the saved list empty, so a save either
// stores the whole set or nothing.
TEST_F(SavedQueryTest, AFailedSaveLeavesNothingAndARetrySavesTheWholeSet)
{
    add("name", "a");
    // The rows are refused after the header row went in, then the header itself.
    for (const char* table : {"_sysquerydetail", "_sysquery"}) {
        db.run(QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, '磁盘已满'); end;")
                   .arg(table));
        EXPECT_ANY_THROW(saveQuery(db.conn(), cond, saved, 101, 1, "王", "Mine")) << table;
        EXPECT_EQ(count("select count(*) from _sysquery"), 0) << table;
        EXPECT_EQ(count("select count(*) from _sysquerydetail"), 0) << table;
        EXPECT_EQ(saved.recordCount(), 0) << table;
        db.run("drop trigger refuse;");
    }

    saveQuery(db.conn(), cond, saved, 101, 1, "王", "Mine");
    openSavedQueries(saved, "王", 101, 1);
    ASSERT_EQ(saved.recordCount(), 1);
    EXPECT_EQ(saved.fieldByName("queryname")->asString(), "Mine");
    loadSavedQuery(cond, "王", 101, 1, "Mine");
    EXPECT_EQ(cond.recordCount(), 1);
}

// Names that are empty or only spaces throw FieldError before anything is written.
TEST_F(SavedQueryTest, EmptyNameIsRefused)
{
    add("name", "a");
    EXPECT_THROW(saveQuery(db.conn(), cond, saved, 101, 1, "王", ""), FieldError);
    EXPECT_THROW(saveQuery(db.conn(), cond, saved, 101, 1, "王", "  "), FieldError);
    EXPECT_EQ(count("select count(*) from _sysquery"), 0);
    EXPECT_EQ(count("select count(*) from _sysquerydetail"), 0);
}

// The current row (the "old" one) is overwritten by the first chosen field, and each later field
// is inserted before the current row: name, then amount before it, then memo before that. Each row
// takes its type's default operator, and the returned list is the operators of the first field,
// varchar.
TEST_F(SavedQueryTest, ChosenFieldsFillTheCurrentRowAndInsertMore)
{
    add("old", "x");
    const QStringList ops = fillConditionRows(cond, {{"name", "名称", "varchar"}, {"amount", "金额", "money"},
                                                     {"memo", "备注", "char"}});
    cond.post();
    EXPECT_EQ(ops, QStringList({"匹配", "为空"}));
    ASSERT_EQ(cond.recordCount(), 3);
    QStringList ids, conflags;
    for (int r = 0; r < cond.rowCount(); ++r) {
        ids << cond.text(r, cond.fieldIndex("fieldid"));
        conflags << cond.text(r, cond.fieldIndex("conflag"));
        EXPECT_EQ(cond.text(r, cond.fieldIndex("joinflag")), "与");
        EXPECT_EQ(cond.text(r, cond.fieldIndex("notflag")), "0");
    }
    // Each further row is inserted before the current one.
    EXPECT_EQ(ids, QStringList({"memo", "amount", "name"}));
    EXPECT_EQ(conflags, QStringList({"匹配", "=", "匹配"}));
}
