/*
 * Tests the summary-query builders, both as plain strings and against a table function in SQLite.
 * summaryCall turns typed arguments into the call text of a table function. crossValuesQuery lists
 * the distinct values of the cross field over that call and the access filter. summaryStatement
 * then writes one select with a total per aggregated column, plus one case column per cross value,
 * together with titled output columns. crossPartsQuery, crossValuesOfParts and crossTabOfParts
 * build the same cross tab from one pass over grouped rows, and the last tests check that every
 * way gives the same columns and figures.
 */
#include "templates/queries/SummaryQuery.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/db/TableFunctions.h"
#include "support/TestDb.h"
#include "templates/queries/QueryRefused.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>

using namespace zx;
using namespace zx::query;
using zx::svc::ConditionRow;

namespace {

// The call text summaryCall must produce for feesum with 2024-01-01 at midnight and flag 1.
const QString kCall = "feesum ('2024-01-01',1)";
// The access filter is spliced after the call unchanged, which is why the expected SQL shows
// double spaces around it.
const QString kAccess = " where 1=1 ";

// The table function the statements run over: feesum(@begindate, @flag) selecting `body`.
void addFeeSum(test::TestDb& db, const QString& body)
{
    // Registers feesum and its two IN parameters, then reloads the routines so the connection can
    // call it. @flag is an int with precision 10 and scale 0.
    db.run(QStringLiteral("INSERT INTO _sysprocedure VALUES ('feesum', 'function', '%1');"
                          "INSERT INTO _sysprocedureparam VALUES"
                          " ('feesum', 1, '@begindate', 'datetime', NULL, NULL, NULL, 'IN'),"
                          " ('feesum', 2, '@flag', 'int', NULL, 10, 0, 'IN');")
               .arg(body));
    reloadRoutines(db.conn());
}

SummaryColumnDef area()
{
    // The members in order are field, statistic type, title, width and the flag that the output
    // columns' footer follows. 分组 makes the column a group-by key.
    return {"area", "分组", "区域", 80, false, {}};
}

SummaryColumnDef amount(const QString& type = "汇总")
{
    return {"amount", type, "金额", 100, true, {}};
}

SummaryRun exampleRun()
{
    SummaryRun run;
    run.call = kCall;
    run.accessFilter = kAccess;
    // These are the fields a condition may name; a condition on any other field throws FieldError,
    // as the secret case below shows.
    run.conditionFields = {"area", "month", "amount"};
    run.crossField = "month";
    run.columns = {area(), amount()};
    return run;
}

ConditionRow cond(const char* join, bool negated, const char* field, const char* op, const char* value,
                  const char* dataType = "")
{
    // Builds one condition-builder row from a join word (与 or 或), a negation, a field, an operator
    // and a value.
    ConditionRow r;
    r.data_type = dataType;
    r.joinflag = join;
    r.notflag = negated;
    r.fieldid = field;
    r.conflag = op;
    r.fieldvalue = value;
    return r;
}

} // namespace

TEST(SummaryQuery, TheCrossTabExampleCharacterForCharacter)
{
    const SummaryRun run = exampleRun();
    // A datetime at midnight is written as a date alone, and an int is written bare.
    EXPECT_EQ(summaryCall("feesum", {{"begindate", "datetime", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
                                     {"flag", "int", "1"}}),
              kCall);
    // ifnull folds NULL and '' into one cross value, ordered as text.
    EXPECT_EQ(crossValuesQuery(run),
              "select distinct ifnull(month,'') from feesum ('2024-01-01',1) where 1=1  order by ifnull(month,'')");

    const SummaryStatement s = summaryStatement(run, {"2024-01", "2024-02"});
    // Each cross value adds a sum over a case expression, named by the field plus the value's
    // index from 0. Its title is 金额|value, and the total is titled 金额|汇总 because a cross field is
    // set.
    EXPECT_EQ(s.sql, "select  area,sum(amount ) as amount, sum(case month when '2024-01' then amount else 0 end ) "
                     "as amount0, sum(case month when '2024-02' then amount else 0 end ) as amount1 from  "
                     "feesum ('2024-01-01',1) where 1=1  group by  area");
    const QList<SummaryColumn> columns{{"area", "区域", 80, false, {}},
                                       {"amount", "金额|汇总", 100, true, {}},
                                       {"amount0", "金额|2024-01", 100, true, {}},
                                       {"amount1", "金额|2024-02", 100, true, {}}};
    EXPECT_EQ(s.columns, columns);
}

TEST(SummaryQuery, StatementCases)
{
    struct Case {
        const char* name;
        QString crossField;
        QList<SummaryColumnDef> columns;
        QList<ConditionRow> conditions;
        QStringList crossValues;
        QString sql;
        QStringList columnTitles; // fieldName=title
    };
    // In the condition case, 匹配 becomes like 'A%', the money value 1,2 becomes amount=1 or
    // amount=2 under not, and 为空 becomes is null. The rows join with their words into one
    // parenthesised group appended with and, and the first row's 或 is not written. With no cross
    // values the titles lose the |汇总 suffix only when no cross field is set.
    const Case cases[] = {
        {"a plain run",
         "",
         {area(), amount()},
         {},
         {},
         "select  area,sum(amount ) as amount from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "amount=金额"}},
        {"与, 或, not and 为空 conditions from the condition builder, as one group",
         "",
         {area(), amount()},
         {cond("或", false, "area", "匹配", "A"), cond("与", true, "amount", "=", "1,2", "money"),
          cond("或", false, "month", "为空", "")},
         {},
         "select  area,sum(amount ) as amount from  feesum ('2024-01-01',1) where 1=1  and ( (  ( area like 'A%' ) )"
         " and (  not (  ( amount=1 )  or ( amount=2 )  ) ) or ( month is null  ) ) group by  area",
         {"area=区域", "amount=金额"}},
        {"a cross field with no value gives only the total columns",
         "month",
         {area(), amount()},
         {},
         {},
         "select  area,sum(amount ) as amount from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "amount=金额|汇总"}},
        {"two aggregated columns number their values from 0 each",
         "month",
         {area(), amount(), {"qty", "最大", "数量", 60, false, {}}},
         {},
         {"01", "02"},
         "select  area,sum(amount ) as amount, sum(case month when '01' then amount else 0 end ) as amount0,"
         " sum(case month when '02' then amount else 0 end ) as amount1,max(qty ) as qty,"
         " max(case month when '01' then qty else 0 end ) as qty0, max(case month when '02' then qty else 0 end )"
         " as qty1 from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "amount=金额|汇总", "amount0=金额|01", "amount1=金额|02", "qty=数量|汇总", "qty0=数量|01",
          "qty1=数量|02"}},
        {"an unknown type adds columns but no item",
         "month",
         {area(), amount("合计")},
         {},
         {"01"},
         "select  area from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "amount=金额|汇总", "amount0=金额|01"}},
        {"the empty value takes the NULLs in and is named; a quote stays inside its literal",
         "area",
         {amount()},
         {},
         {QString(), "O'Neil"},
         "select  sum(amount ) as amount, sum(case ifnull(area,'') when '' then amount else 0 end ) as amount0,"
         " sum(case area when 'O''Neil' then amount else 0 end ) as amount1 from  feesum ('2024-01-01',1) where 1=1 ",
         {"amount=金额|汇总", "amount0=金额|（空）", "amount1=金额|O'Neil"}},
        {"minimum and average count other values' rows as 0; the count counts only the value's rows",
         "month",
         {area(), amount("最小"), {"qty", "平均", "均量", 60, false, {}}, {"room", "个数", "户数", 50, true, {}}},
         {},
         {"01"},
         "select  area,min(amount ) as amount, min(case month when '01' then amount else 0 end ) as amount0,"
         "avg(qty ) as qty, avg(case month when '01' then qty else 0 end ) as qty0,count(room ) as room,"
         " count(case month when '01' then room end ) as room0 from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "amount=金额|汇总", "amount0=金额|01", "qty=均量|汇总", "qty0=均量|01", "room=户数|汇总",
          "room0=户数|01"}},
        {"a distinct count counts each value once, per cross value too",
         "month",
         {area(), {"doccode", "去重计数", "笔数", 60, true, {}}},
         {},
         {"01"},
         "select  area,count(distinct doccode ) as doccode, count(distinct case month when '01' then doccode end )"
         " as doccode0 from  feesum ('2024-01-01',1) where 1=1  group by  area",
         {"area=区域", "doccode=笔数|汇总", "doccode0=笔数|01"}},
        {"without a 分组 column: totals only, no group by",
         "",
         {amount(), {"qty", "个数", "笔数", 60, false, {}}},
         {},
         {},
         "select  sum(amount ) as amount,count(qty ) as qty from  feesum ('2024-01-01',1) where 1=1 ",
         {"amount=金额", "qty=笔数"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryRun run = exampleRun();
        run.crossField = c.crossField;
        run.columns = c.columns;
        run.conditions = c.conditions;
        // Adds qty and room to the run's fields, for the cases whose columns use them.
        run.conditionFields << "qty" << "room";
        const SummaryStatement s = summaryStatement(run, c.crossValues);
        EXPECT_EQ(s.sql, c.sql);
        QStringList titles;
        for (const SummaryColumn& col : s.columns)
            titles << col.fieldName + "=" + col.title;
        EXPECT_EQ(titles, c.columnTitles);
    }
}

TEST(SummaryQuery, FootersFollowTheResultFieldOfEachOutputColumn)
{
    SummaryRun run = exampleRun();
    // Here area has the flag set and amount does not. Each output column keeps the flag of the
    // field it comes from, so amount0 follows amount.
    run.columns = {{"area", "分组", "区域", 80, true, {}}, {"amount", "汇总", "金额", 100, false, {}}};
    const SummaryStatement s = summaryStatement(run, {"2024-01"});
    ASSERT_EQ(s.columns.size(), 3);
    EXPECT_TRUE(s.columns[0].footer) << "a 分组 column with sumfield 1 sums too";
    EXPECT_FALSE(s.columns[1].footer);
    EXPECT_FALSE(s.columns[2].footer);
}

TEST(SummaryQuery, TheCallQuotesFourTypesAndTakesEveryOtherOnlyAsANumber)
{
    struct Case {
        const char* type;
        QVariant value;
        const char* argument; // nullptr: refused
    } cases[] = {
        {"varchar", "A'1", "'A''1'"},
        {"char", "", "''"},
        {"nvarchar", "区", "'区'"},
        {"datetime", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), "'2024-01-01'"},
        {"datetime", QDateTime(QDate(2024, 1, 1), QTime(8, 30, 5)), "'2024-01-01 08:30:05'"},
        {"datetime", QVariant(), "''"},
        {"int", "12", "12"},
        {"money", "-3.5", "-3.5"},
        {"int", "", nullptr},
        {"int", "1) union select 1 --", nullptr},
        {"smalldatetime", "2024-01-01", nullptr},
        {"smalldatetime", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), nullptr},
        {"nchar", "a", nullptr},
        {"VARCHAR", "a", nullptr},
    };
    // varchar, char, nvarchar and datetime are quoted with inner quotes doubled, and a null
    // datetime becomes ''. Every other type, including smalldatetime, nchar and an upper-case
    // VARCHAR, must read as a number. So an empty string or trailing SQL is refused with a message
    // that begins with the parameter's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.toString().toStdString());
        // A second int argument checks the separator, and only the first argument varies.
        const QList<SummaryArgument> args{{"p", c.type, c.value}, {"flag", "int", "1"}};
        if (c.argument) {
            EXPECT_EQ(summaryCall("fn", args), QString("fn (") + c.argument + ",1)");
        } else {
            try {
                summaryCall("fn", args);
                ADD_FAILURE() << "sent";
            } catch (const QueryRefused& e) {
                EXPECT_TRUE(e.message().startsWith("p 须为数字")) << e.message().toStdString();
            }
        }
    }
    // No arguments give empty parentheses. A function name carrying extra SQL throws DbError
    // instead of QueryRefused.
    EXPECT_EQ(summaryCall("fn", {}), "fn ()");
    EXPECT_THROW(summaryCall("fn;drop table x", {}), DbError);
}

TEST(SummaryQuery, ARunThatCannotBuildItsStatementSendsNothing)
{
    // A definition that would select nothing is refused by its name, plain and cross-tab.
    struct Definition {
        const char* name;
        QList<SummaryColumnDef> columns;
        const char* message;
    } definitions[] = {
        {"空定义", {}, "汇总格式“空定义”没有定义输出列"},
        {"坏定义", {{"area", "分组 ", "区域", 80, false, {}}, amount("合计")},
         "汇总格式“坏定义”没有一列的统计方式是分组、汇总、最大、最小、平均、个数或去重计数"},
    };
    // The first definition has no columns. The second pairs a 分组 with a trailing space, which
    // matches no type, with the unknown 合计, so no column has a known type. The values query and
    // the statement both refuse, with and without a cross field, before any SQL exists.
    for (const Definition& d : definitions) {
        SCOPED_TRACE(d.name);
        for (const char* cross : {"", "month"}) {
            SummaryRun run = exampleRun();
            run.definition = QString::fromUtf8(d.name);
            run.crossField = QString::fromUtf8(cross);
            run.columns = d.columns;
            for (const auto& build : {std::function<void()>([&] { crossValuesQuery(run); }),
                                      std::function<void()>([&] { summaryStatement(run, {"2024-01"}); })}) {
                try {
                    build();
                    ADD_FAILURE() << "built";
                } catch (const QueryRefused& e) {
                    EXPECT_EQ(e.message(), QString::fromUtf8(d.message));
                }
            }
        }
    }
    // One known type among unknown ones is enough.
    SummaryRun oneKnown = exampleRun();
    oneKnown.crossField.clear();
    oneKnown.columns = {amount("合计"), amount("最大")};
    // 合计 is skipped and 最大 gives max. With no cross field and no group column there is no group
    // by.
    EXPECT_EQ(summaryStatement(oneKnown).sql, "select  max(amount ) as amount from  " + kCall + kAccess);

    SummaryRun unknownField = exampleRun();
    unknownField.conditions = {cond("与", false, "secret", "=", "1")};
    // A condition on a field outside conditionFields already throws FieldError while the values
    // query is built.
    EXPECT_THROW(crossValuesQuery(unknownField), FieldError);
    SummaryRun noValue = exampleRun();
    noValue.conditions = {cond("与", false, "area", "=", "")};
    // An = condition with an empty value is rejected the same way.
    EXPECT_THROW(summaryStatement(noValue, {}), FieldError);
    SummaryRun badCross = exampleRun();
    badCross.crossField = "month) --";
    // A cross field that is not a plain name throws DbError.
    EXPECT_THROW(crossValuesQuery(badCross), DbError);
}

TEST(SummaryQuery, TheStatementsRunOverATableFunction)
{
    test::TestDb db;
    db.run(R"sql(
CREATE TABLE fee (room TEXT, month TEXT, feedate TEXT, amount REAL, flag INTEGER);
INSERT INTO fee VALUES ('A1','2024-01','2024-01-05',100,1), ('A1','2024-02','2024-02-05',50,1),
                       ('O''Neil','2024-01','2024-01-07',30,1), ('B2','2023-12','2023-12-07',999,1),
                       ('B2','2024-02','2024-02-07',7,1), ('B2','2024-02','2024-02-09',3,0);
)sql");
    // feesum keeps rows from the begin date on that carry the given flag, renaming room to area.
    addFeeSum(db, "select room as area, month, amount from fee where feedate >= @begindate and flag = @flag");
    // The function's parameters as the window reads them, and its parameter record.
    DataSet parameters;
    parameters.setConnection(&db.conn());
    // Parameter names come back without the @ and in ordinal order, ready to be matched against
    // the record's fields.
    parameters.setCommandText("select replace(parameter_name,'@','') as parameter_name,data_type,"
                              "character_maximum_length,numeric_precision,numeric_scale,parameter_mode from "
                              "INFORMATION_SCHEMA.PARAMETERS where specific_name='feesum'  order by ordinal_position ");
    parameters.open();
    DataSet record;
    // The field is declared as FLAG but set below through fieldByName("flag"), so the lookup here
    // does not depend on case.
    record.addFieldDef("FLAG", FieldType::String, 1000);
    record.addFieldDef("begindate", FieldType::DateTime);
    record.createDataSet();
    record.append();
    record.fieldByName("begindate")->setValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    record.fieldByName("flag")->setAsString("1");

    SummaryRun run = exampleRun();
    // summaryArguments pairs each parameter with the record's field of that name, giving the same
    // text as kCall.
    run.call = summaryCall("feesum", summaryArguments(parameters, record));
    EXPECT_EQ(run.call, kCall);
    run.conditions = {cond("或", false, "area", "匹配", "A O'")}; // an "或" row stays inside the filter
    run.accessFilter = " where 1=1  and area like 'A%' ";

    QStringList values;
    QSqlQuery q = db.conn().query(crossValuesQuery(run));
    while (q.next())
        values << q.value(0).toString();
    // Only A1's rows pass the access filter, and 2023-12 lies before the begin date, so A1's two
    // months remain.
    EXPECT_EQ(values, (QStringList{"2024-01", "2024-02"}));

    QStringList rows;
    QSqlQuery r = db.conn().query(summaryStatement(run, values).sql);
    while (r.next()) {
        QStringList cells;
        for (int i = 0; i < r.record().count(); ++i)
            cells << r.value(i).toString();
        rows << cells.join('|');
    }
    // A1 totals 100+50=150, split into 100 for 2024-01 and 50 for 2024-02.
    EXPECT_EQ(rows, QStringList{"A1|150|100|50"});

    DataSet withoutFlag;
    withoutFlag.addFieldDef("begindate", FieldType::DateTime);
    withoutFlag.createDataSet();
    withoutFlag.append();
    // A parameter with no field in the record throws FieldError.
    EXPECT_THROW(summaryArguments(parameters, withoutFlag), FieldError);
}

// A cross tab made of one pass over the rows has the columns, values and figures of the
// statement over every row: a month inside the range without rows has no column, an area
// with no row in the range no line, an area without a month's rows 0 there, amounts that
// are all empty stay empty; each kind of total, with "分组" columns and without, and a run
// whose conditions leave no row.
TEST(SummaryQuery, ACrossTabFromOnePassHasTheFiguresOfTheStatementOverEveryRow)
{
    test::TestDb db;
    db.run(R"sql(
CREATE TABLE fee (room TEXT, month TEXT, feedate TEXT, amount REAL, qty INTEGER, flag INTEGER);
INSERT INTO fee VALUES ('A1','2024-01','2024-01-05',100.5,2,1), ('A1','2024-03','2024-03-05',50,NULL,1),
                       ('A1','2024-03','2024-03-09',-20.25,4,1),
                       ('B2','2024-01','2024-01-07',30.25,1,1), ('B2','2024-01','2024-01-08',NULL,3,1),
                       ('C3','2023-12','2023-12-07',999,9,1), ('D4','2024-03','2024-03-02',NULL,NULL,1),
                       ('E5','2024-04','2024-04-01',7,7,0);
)sql");
    addFeeSum(db, "select room as area, month, amount, qty from fee where feedate >= @begindate and flag = @flag");

    // Each cell is shown with its variant type name, or as NULL, so the one-pass figures must
    // match in type and nullness as well as in text.
    const auto typedRows = [&db](const QString& sql) {
        QStringList out;
        QSqlQuery q = db.conn().query(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                cells << (v.isNull() ? QString("NULL") : QString(v.typeName()) + ":" + v.toString());
            }
            out << cells.join('|');
        }
        return out.join('\n').toStdString();
    };
    const auto column = [](const char* field, const char* type) {
        return SummaryColumnDef{field, QString::fromUtf8(type), field, 60, false, {}};
    };
    struct Case {
        const char* name;
        QList<SummaryColumnDef> columns;
        QList<ConditionRow> conditions;
        QStringList values;
    } cases[] = {
        {"sums per area", {area(), amount()}, {}, {"2024-01", "2024-03"}},
        {"every other kind of total",
         {area(), column("amount", "最大"), column("qty", "最小"), column("amount", "平均"), column("qty", "个数"),
          column("qty", "平均"), column("amount", "不知道")},
         {},
         {"2024-01", "2024-03"}},
        {"no 分组 column", {amount(), column("qty", "平均"), column("qty", "个数")}, {}, {"2024-01", "2024-03"}},
        {"no row", {area(), amount(), column("qty", "个数")}, {cond("与", false, "area", "匹配", "Z")}, {}},
        {"no row and no 分组 column",
         {amount(), column("qty", "个数"), column("amount", "平均")},
         {cond("与", false, "area", "匹配", "Z")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryRun run = exampleRun();
        run.conditionFields << "qty";
        run.columns = c.columns;
        run.conditions = c.conditions;

        QList<QVariantList> parts;
        // The parts query runs once, and its rows are handed to the part builders as variants.
        QSqlQuery q = db.conn().query(crossPartsQuery(run));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            parts << row;
        }
        QStringList values;
        QSqlQuery v = db.conn().query(crossValuesQuery(run));
        while (v.next())
            values << v.value(0).toString();
        // C3's 2023-12 lies before the begin date and E5 has flag 0, so January and March remain;
        // 2024-02 has no rows and gets no column.
        ASSERT_EQ(values, c.values);
        EXPECT_EQ(crossValuesOfParts(run, parts), values);

        const SummaryStatement overEveryRow = summaryStatement(run, values);
        const SummaryStatement ofParts = crossTabOfParts(run, parts);
        EXPECT_EQ(ofParts.columns, overEveryRow.columns);
        // The one-pass statement must not call feesum again; its figures come from the parts
        // alone.
        EXPECT_FALSE(ofParts.sql.contains("feesum")) << ofParts.sql.toStdString();
        EXPECT_EQ(typedRows(ofParts.sql), typedRows(overEveryRow.sql)) << ofParts.sql.toStdString();
    }
    // A distinct count across the months cannot be made of the months' rows.
    SummaryRun distinct = exampleRun();
    distinct.columns = {area(), amount("去重计数")};
    // A distinct count yields an empty parts query, so no one-pass form exists for it.
    EXPECT_TRUE(crossPartsQuery(distinct).isEmpty());
}

// A cross value empty as NULL and as '' is one value in every way a cross tab is made: the
// one pass, the statement over every row with the values read by SQL (a distinct count)
// or taken from the pass (too many parts to write out). Each gives the same columns and
// figures, the empty value's column is named, and the cells add up to the total.
TEST(SummaryQuery, AnEmptyCrossValueIsOneValueInEveryWayACrossTabIsMade)
{
    test::TestDb db;
    db.run(R"sql(
CREATE TABLE fee (room TEXT, month TEXT, doc TEXT, amount REAL, flag INTEGER);
INSERT INTO fee VALUES ('1栋',NULL,'D1',150,1), ('1栋','','D2',200.1,1), ('1栋','2026-12','D3',163,1),
                       ('1栋','2026-12','D3',10,1), ('2栋','','D4',5,1), ('2栋',NULL,'D5',1,1);
)sql");
    addFeeSum(db, "select room as area, month, doc as doccode, amount from fee where flag = @flag");

    // Rows are kept in query order, so the statement's area order is part of the comparison.
    const auto rowsOf = [&db](const QString& sql) {
        QStringList out;
        QSqlQuery q = db.conn().query(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join('|');
        }
        return out;
    };
    const auto titlesOf = [](const SummaryStatement& s) {
        QStringList titles;
        for (const SummaryColumn& c : s.columns)
            titles << c.title;
        return titles;
    };
    const SummaryColumnDef documents{"doccode", "去重计数", "笔数", 60, true, {}};
    for (const bool distinctCount : {false, true}) {
        SCOPED_TRACE(distinctCount ? "with a distinct count" : "sums alone");
        SummaryRun run = exampleRun();
        run.conditionFields << "doccode";
        run.columns = {area(), amount()};
        if (distinctCount)
            run.columns << documents;

        QStringList values;
        for (const QString& v : rowsOf(crossValuesQuery(run)))
            values << v;
        // NULL and '' give the one value '', which sorts first as text.
        ASSERT_EQ(values, (QStringList{"", "2026-12"}));
        QList<SummaryStatement> ways{summaryStatement(run, values)};
        // With the distinct count the parts query is empty, leaving the statement over every row
        // as the only way. Otherwise the one pass and the statement with values taken from the
        // parts are added.
        if (const QString parts = crossPartsQuery(run); !parts.isEmpty()) {
            QList<QVariantList> rows;
            QSqlQuery q = db.conn().query(parts);
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                rows << row;
            }
            EXPECT_EQ(crossValuesOfParts(run, rows), values);
            ways << crossTabOfParts(run, rows) << summaryStatement(run, crossValuesOfParts(run, rows));
        }
        ASSERT_EQ(ways.size(), distinctCount ? 1 : 3);

        QStringList titles{"区域", "金额|汇总", "金额|（空）", "金额|2026-12"};
        // 1栋 totals 150+200.1+163+10=523.1, with NULL and '' months together at 350.1 and 2026-12
        // at 173. Both of 2栋's rows, 5 and 1, have an empty month. With the distinct count, 1栋 has
        // D1, D2 and D3 in all (D3 counted once), and D1 and D2 in the empty month.
        QStringList figures{"1栋|523.1|350.1|173", "2栋|6|6|0"};
        if (distinctCount) {
            titles << "笔数|汇总" << "笔数|（空）" << "笔数|2026-12";
            figures = QStringList{"1栋|523.1|350.1|173|3|2|1", "2栋|6|6|0|2|2|0"};
        }
        for (const SummaryStatement& s : ways) {
            EXPECT_EQ(titlesOf(s), titles);
            EXPECT_EQ(rowsOf(s.sql), figures) << s.sql.toStdString();
        }
    }
}
