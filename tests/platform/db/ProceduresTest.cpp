/*
 * Exercises stored-procedure support against a test database. It covers the built-in procedures
 * that issue ids and document codes, procedures and table functions defined as rows in
 * _sysprocedure and _sysprocedureparam, and the INFORMATION_SCHEMA.PARAMETERS view over those
 * rows. Calls go through a StoredProc (refreshParameters, set inputs, execProc, read outputs),
 * through proc::call or proc::callText, or as exec text given to Connection::exec, query or
 * scalar, and the tests check that these routes reach the same body and counters. Table functions
 * need reloadRoutines after their definitions change. Failures surface as DbError, and the tests
 * check that failed calls leave no writes behind.
 */
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/db/StoredProc.h"
#include "platform/db/TableFunctions.h"
#include "support/TestDb.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace zx;

namespace {

// Reads the counter row that GetXXXX advances, so a test can see how many ids were issued,
// including by calls whose ids it did not keep.
qlonglong counter(Connection& c)
{
    return c.scalar(QStringLiteral("select nodeid from _sysParameters where nodename='rowid'")).toLongLong();
}

// Issues one id through the component path; parameters must be refreshed before execProc so that
// the output @XXXX exists to be read afterwards.
QString newRowId(Connection& c)
{
    StoredProc p(c, QStringLiteral("GetXXXX;1"));
    p.refreshParameters();
    p.execProc();
    return p.param(QStringLiteral("@XXXX")).toString();
}

// A fee table, a procedure that books a fee and reports totals, and a summary function.
const char* kFeeFixture = R"sql(
CREATE TABLE fee (room TEXT, month TEXT, feedate TEXT, amount REAL, flag INTEGER);
INSERT INTO fee VALUES ('A1','2024-01','2024-01-05',100,1), ('A1','2024-02','2024-02-05',50,1),
                       ('B2','2024-01','2024-01-07',30,1), ('B2','2023-12','2023-12-07',999,1),
                       ('B2','2024-02','2024-02-07',7,0);
INSERT INTO _sysprocedure VALUES ('bookfee', 'procedure',
 'insert into fee (room, month, feedate, amount, flag) values (@room, substr(@feedate,1,7), @feedate, @amount, 1);
  select count(*) as cnt from fee where room=@room;
  -- the count of the step above is visible here as @cnt
  select @cnt * 10 as score, sum(amount) as total from fee where room=@room;');
INSERT INTO _sysprocedureparam VALUES
 ('bookfee', 1, '@room', 'varchar', 10, NULL, NULL, 'IN'),
 ('bookfee', 2, '@feedate', 'datetime', NULL, NULL, NULL, 'IN'),
 ('bookfee', 3, '@amount', 'money', NULL, 19, 4, 'IN'),
 ('bookfee', 4, '@cnt', 'int', NULL, 10, 0, 'OUT'),
 ('bookfee', 5, '@total', 'money', NULL, 19, 4, 'OUT'),
 ('bookfee', 6, '@score', 'int', NULL, 10, 0, 'INOUT');
INSERT INTO _sysprocedure VALUES ('feesum', 'function',
 'select room as area, month, amount from fee where feedate >= @begindate and flag = @flag');
INSERT INTO _sysprocedureparam VALUES
 ('feesum', 2, '@flag', 'int', NULL, 10, 0, 'IN'),
 ('feesum', 1, '@begindate', 'datetime', NULL, NULL, NULL, 'IN');
)sql";

} // namespace

TEST(Procedures, GetXXXXIssuesSixCharacterIdsFromTheRowidCounter)
{
    test::TestDb db;
    db.run(QStringLiteral("insert into _sysParameters values ('rowid', 41)"));
    Connection& a = db.conn();
    // A second connection to the same database file shares the counter, so alternating a and b
    // below checks that ids stay distinct across connections.
    Connection* b = Connection::open(QStringLiteral("second"), db.path());

    // The counter holds 41, so the first id is 42, padded to six digits.
    EXPECT_EQ(newRowId(a), QStringLiteral("000042"));
    QSet<QString> ids{QStringLiteral("000042")};
    for (int i = 0; i < 60; ++i) {
        const QString id = newRowId(i % 2 ? a : *b);
        EXPECT_EQ(id.size(), 6) << id.toStdString();
        ids.insert(id);
    }
    // The exec text path reaches the same body and counter.
    const proc::Result r = proc::callText(*b, QStringLiteral("GetXXXX;1"), {});
    ids.insert(r.args.value(QStringLiteral("@XXXX")).toString());
    EXPECT_EQ(r.returnValue().toInt(), 0);
    b->exec(QStringLiteral("GetXXXX;1"));
    // 62 = the first id, the 60 loop ids and the callText id; the plain exec above also advances
    // the counter, but its id is not collected.
    EXPECT_EQ(ids.size(), 62);
    // The counter moved once per call: 1 + 60 + 1 + 1 = 63.
    EXPECT_EQ(counter(a), 41 + 63);
    Connection::close(QStringLiteral("second"));
}

TEST(Procedures, GetXXXXFailsWithoutCounterOrBeyondSixDigits)
{
    test::TestDb db;
    Connection& c = db.conn();
    // There is no rowid row in _sysParameters yet, so the call has no counter to advance.
    EXPECT_THROW(newRowId(c), DbError);

    db.run(QStringLiteral("insert into _sysParameters values ('rowid', 999998)"));
    EXPECT_EQ(newRowId(c), QStringLiteral("999999"));
    // The next value, 1000000, would need seven digits.
    EXPECT_THROW(newRowId(c), DbError);
    EXPECT_EQ(counter(c), 999999); // the failed call left the counter alone
}

TEST(Procedures, NewDocCodeThroughTextAndComponent)
{
    test::TestDb db;
    db.run(QStringLiteral("insert into gdoctype (formid, codeflag, curcode) values (2001,'FK',6), (2002,'LONGPFX8',122),"
                          "(2003,NULL,0)"));
    Connection& c = db.conn();

    StoredProc p(c, QStringLiteral("sp_newdoccode;1"));
    p.refreshParameters();
    // Four parameters: the return value at index 0, plus the three that
    // INFORMATION_SCHEMA.PARAMETERS lists for this procedure further down.
    ASSERT_EQ(p.parameterCount(), 4);
    EXPECT_EQ(p.param(0).name, QStringLiteral("@RETURN_VALUE"));
    EXPECT_EQ(p.param(0).direction, StoredProc::ReturnValue);
    EXPECT_EQ(p.param(QStringLiteral("@opid")).size, 20);
    EXPECT_EQ(p.param(QStringLiteral("@doccode")).direction, StoredProc::InputOutput);

    struct Case {
        int formid;
        QString code;
    };
    // FK with curcode 6 gives 7 padded to ten characters. The eight-character prefix with 122
    // gives LONGPFX8123, eleven characters, so the number is not cut to fit. A NULL prefix gives
    // the number alone, padded to ten digits.
    for (const Case& k : {Case{2001, "FK00000007"}, Case{2001, "FK00000008"}, Case{2002, "LONGPFX8123"},
                          Case{2003, "0000000001"}}) {
        p.param(QStringLiteral("@formid")).setValue(k.formid);
        p.execProc();
        EXPECT_EQ(p.param(QStringLiteral("@doccode")).toString(), k.code);
        EXPECT_EQ(p.returnValue().toInt(), 0);
    }
    // Two calls on 2001 moved curcode from 6 to 8.
    EXPECT_EQ(c.scalar(QStringLiteral("select curcode from gdoctype where formid=2001")).toInt(), 8);

    // The exec text reaches the same body and counter.
    c.exec(QStringLiteral("exec sp_newdoccode 2001"));
    const proc::Result r = proc::callText(c, QStringLiteral("sp_newdoccode"), {QStringLiteral("2001")});
    // The exec text above took 9, so callText gets 10.
    EXPECT_EQ(r.args.value(QStringLiteral("@doccode")).toString(), QStringLiteral("FK00000010"));

    // A form id without numbering is an error the caller sees, by either path.
    p.param(QStringLiteral("@formid")).setValue(9999);
    EXPECT_THROW(p.execProc(), DbError);
    // The cases are a form id with no gdoctype row, a missing argument, a non-numeric argument and
    // an unknown procedure.
    for (const char* text : {"exec sp_newdoccode 9999", "exec sp_newdoccode", "exec sp_newdoccode 'x'",
                             "exec nosuchproc 1"})
        EXPECT_THROW(c.exec(QString::fromLatin1(text)), DbError) << text;
    // None of the failing calls moved the counter past the 10 issued above.
    EXPECT_EQ(c.scalar(QStringLiteral("select curcode from gdoctype where formid=2001")).toInt(), 10);
}

TEST(Procedures, DefinedProcedureBindsInputsAndFillsOutputs)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kFeeFixture));
    Connection& c = db.conn();

    // The procedure name is matched without regard to case, and the param lookup below accepts a
    // name with or without the leading @.
    StoredProc p(c, QStringLiteral("BOOKFEE"));
    p.refreshParameters();
    p.param(QStringLiteral("room")).setValue(QStringLiteral("A1"));
    p.param(QStringLiteral("@feedate")).setValue(QStringLiteral("2024-03-01"));
    p.param(QStringLiteral("@amount")).setValue(QStringLiteral("12.5"));
    p.execProc();
    // A1 had two rows, so the insert makes three. @score is @cnt * 10 from the body's last select,
    // and @total is 100 + 50 + 12.5.
    EXPECT_EQ(p.param(QStringLiteral("@cnt")).toInt(), 3);
    EXPECT_EQ(p.param(QStringLiteral("@score")).toInt(), 30);
    EXPECT_DOUBLE_EQ(p.param(QStringLiteral("@total")).value.toDouble(), 162.5);
    // The body derives month from the first seven characters of @feedate.
    EXPECT_EQ(c.scalar(QStringLiteral("select month from fee where feedate='2024-03-01'")).toString(),
              QStringLiteral("2024-03"));

    // The text form: arguments in order to the inputs; the last result set comes back as rows.
    QSqlQuery q = c.query(QStringLiteral("exec bookfee 'B2' , '2024-03-02' , 1"));
    // B2 already has 30, 999 and 7, because the body's sum does not filter on flag or month, so
    // adding 1 gives 1037 over four rows and a score of 40. Field 1 is total because the last
    // select lists score first.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().fieldName(1), QStringLiteral("total"));
    EXPECT_EQ(q.value(QStringLiteral("score")).toInt(), 40);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1037.0);
    EXPECT_FALSE(q.next());

    // exec returns the number of rows the body wrote, here the one insert.
    EXPECT_EQ(c.exec(QStringLiteral("exec bookfee 'C3','2024-03-03',2.5")), 1); // rows written
    // scalar takes the first column of the last result set. C3's second row makes the count 2, so
    // the score is 20.
    EXPECT_EQ(c.scalar(QStringLiteral("exec bookfee 'C3','2024-03-04',1")).toInt(), 20);
    for (const char* text : {"exec bookfee 'B2','2024-03-02'",          // @amount missing
                             "exec bookfee 'B2','2024-03-02',1,2,3",    // one too many
                             "exec bookfee 'B2','2024-03-02','abc'"})   // not money
        EXPECT_THROW(c.exec(QString::fromLatin1(text)), DbError) << text;
}

TEST(Procedures, FailingBodyLeavesNothingBehind)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kFeeFixture));
    db.run(QStringLiteral("insert into _sysprocedure values ('badfee','procedure',"
                          "'insert into fee (room) values (@room); insert into nosuchtable values (1)');"
                          "insert into _sysprocedureparam values ('badfee',1,'@room','varchar',10,null,null,'IN')"));
    Connection& c = db.conn();
    // Counts the fee rows for one room, passing the room as a bound value.
    const auto rooms = [&c](const char* room) {
        return c.scalar(QStringLiteral("select count(*) from fee where room=?"), {QString::fromLatin1(room)}).toInt();
    };

    // The insert runs before the failing statement, yet no X9 row remains and no transaction is
    // left open.
    EXPECT_THROW(c.exec(QStringLiteral("exec badfee 'X9'")), DbError);
    EXPECT_EQ(rooms("X9"), 0);
    EXPECT_FALSE(c.inTransaction());

    // Inside the caller's transaction: only the call's own work is undone.
    c.begin();
    c.rawExec(QStringLiteral("insert into fee (room) values ('Y1')"));
    // The failure rolls back only badfee's insert. The caller's Y1 row and its open transaction
    // survive, so the next call and the commit still work.
    EXPECT_THROW(proc::callText(c, QStringLiteral("badfee"), {"X9"}), DbError);
    proc::callText(c, QStringLiteral("bookfee"), {"Y1", "2024-05-01", "3"});
    c.commit();
    EXPECT_EQ(rooms("X9"), 0);
    // Y1 counts the raw insert plus bookfee's row.
    EXPECT_EQ(rooms("Y1"), 2);
}

// A body's statements are prepared once and kept: each call starts at the first row, a
// table built anew is followed, and a changed body counts at the next call.
TEST(Procedures, ABodyRunAgainStartsAfreshFollowsItsTablesAndItsDefinition)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kFeeFixture));
    db.run(QStringLiteral("insert into _sysprocedure values ('firstfee','procedure',"
                          "'select amount as first from fee where room=@room order by feedate');"
                          "insert into _sysprocedureparam values ('firstfee',1,'@room','varchar',10,null,null,'IN'),"
                          "('firstfee',2,'@first','money',null,19,4,'OUT')"));
    Connection& c = db.conn();
    // Calls firstfee and returns its @first output, which the body fills from the first row of its
    // select.
    const auto first = [&c](const char* room) {
        return proc::callText(c, QStringLiteral("firstfee"), {QString::fromLatin1(room)})
            .args.value(QStringLiteral("@first"))
            .toDouble();
    };
    // The call stops after the first row; the next begins at the first row again.
    EXPECT_DOUBLE_EQ(first("A1"), 100);
    // A repeat call gives the same first row, so the kept statement starts over instead of
    // continuing from where it stopped.
    EXPECT_DOUBLE_EQ(first("A1"), 100);
    // B2's earliest feedate is 2023-12-07, with amount 999.
    EXPECT_DOUBLE_EQ(first("B2"), 999);
    c.rawExec(QStringLiteral("delete from fee where room='A1' and month='2024-01'"));
    // With A1's January row gone, its February 50 comes first.
    EXPECT_DOUBLE_EQ(first("A1"), 50);

    c.rawExec(QStringLiteral("alter table fee rename to oldfee"));
    // The new table orders its columns differently. bookfee's insert names its columns, so the
    // values still land correctly, and amount 8 is stored as real, which reads as 8.0.
    c.rawExec(QStringLiteral("create table fee (amount real, flag integer, room text, feedate text, month text)"));
    proc::callText(c, QStringLiteral("bookfee"), {"Z1", "2024-06-01", "8"});
    EXPECT_EQ(c.scalar(QStringLiteral("select month || '/' || amount || '/' || flag from fee where room='Z1'")).toString(),
              QStringLiteral("2024-06/8.0/1"));
    EXPECT_DOUBLE_EQ(first("Z1"), 8);

    c.rawExec(QStringLiteral("update _sysprocedure set body='select 2*amount as first from fee where room=@room' "
                             "where name='firstfee'"));
    // The body row changed with no reload, and the next call already doubles 8 to 16.
    EXPECT_DOUBLE_EQ(first("Z1"), 16);
}

// Procedures calling procedures: a caller's parameter passes its value, a quoted text
// stays one argument whatever it holds, arguments go by name or in order, and an output
// given as the caller's parameter comes back to it.
const char* kCallsFixture = R"sql(
CREATE TABLE seen (who TEXT, v TEXT);
INSERT INTO _sysprocedure VALUES ('inner_p', 'procedure',
 'insert into seen values (''inner'', @name || ''|'' || ifnull(@n, ''-'')); select upper(@name) as r');
INSERT INTO _sysprocedureparam VALUES
 ('inner_p', 1, '@name', 'varchar', 40, NULL, NULL, 'IN'),
 ('inner_p', 2, '@n', 'int', NULL, 10, 0, 'IN'),
 ('inner_p', 3, '@r', 'varchar', 40, NULL, NULL, 'OUT');
INSERT INTO _sysprocedure VALUES ('outer_p', 'procedure', 'exec inner_p @name, @n');
INSERT INTO _sysprocedure VALUES ('named_p', 'procedure', 'exec inner_p @n=@n, @name=@name');
INSERT INTO _sysprocedure VALUES ('text_p', 'procedure', 'exec inner_p ''@name'', 1');
INSERT INTO _sysprocedure VALUES ('back_p', 'procedure', 'exec inner_p @name, 0, @r=@r output');
INSERT INTO _sysprocedureparam
 SELECT p, 1, '@name', 'varchar', 40, NULL, NULL, 'IN' FROM (SELECT 'outer_p' p UNION SELECT 'named_p'
   UNION SELECT 'text_p' UNION SELECT 'back_p');
INSERT INTO _sysprocedureparam
 SELECT p, 2, '@n', 'int', NULL, 10, 0, 'IN' FROM (SELECT 'outer_p' p UNION SELECT 'named_p');
INSERT INTO _sysprocedureparam VALUES ('back_p', 2, '@r', 'varchar', 40, NULL, NULL, 'OUT');
INSERT INTO _sysprocedure VALUES ('loop_p', 'procedure', 'insert into seen values (''loop'', @n); exec loop_p @n');
INSERT INTO _sysprocedureparam VALUES ('loop_p', 1, '@n', 'int', NULL, 10, 0, 'IN');
INSERT INTO _sysprocedure VALUES ('ping_p', 'procedure', 'insert into seen values (''ping'', 1); exec pong_p');
INSERT INTO _sysprocedure VALUES ('pong_p', 'procedure', 'insert into seen values (''pong'', 1); exec ping_p');
)sql";

TEST(Procedures, ANestedCallPassesTheCallersValuesAndQuotedTextsWhole)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kCallsFixture));
    Connection& c = db.conn();
    // Returns v from the most recently inserted row of seen, which inner_p writes as name|n, with
    // - for a null n.
    const auto lastSeen = [&c] {
        return c.scalar(QStringLiteral("select v from seen where rowid=(select max(rowid) from seen)")).toString();
    };
    struct Case {
        const char* call;
        const char* seen;
    };
    // text_p passes the quoted text '@name' itself, not its parameter. 'x y' 8 has no comma yet
    // still yields two arguments. A named argument may be followed by a positional one, which then
    // goes to @n.
    const Case cases[] = {
        {"exec outer_p 'Zhang', 3", "Zhang|3"},
        {"exec outer_p @name='Zhang', @n=4", "Zhang|4"},
        {"exec named_p 'Li Si', 5", "Li Si|5"},
        {"exec text_p 'Zhang'", "@name|1"},
        {"exec inner_p @name='hello world', 2", "hello world|2"},
        {"exec inner_p @n=7, @name='a, b'", "a, b|7"},
        {"exec inner_p 'x y' 8", "x y|8"},
    };
    for (const Case& k : cases) {
        c.exec(QString::fromUtf8(k.call));
        EXPECT_EQ(lastSeen(), QString::fromUtf8(k.seen)) << k.call;
    }
    // back_p hands its @r to inner_p as an output, so inner_p's upper(@name) comes back as
    // back_p's @r.
    const proc::Result r = proc::call(c, QStringLiteral("back_p"), {{QStringLiteral("@name"), QStringLiteral("wang")}});
    EXPECT_EQ(r.args.value(QStringLiteral("@r")).toString(), QStringLiteral("WANG"));

    // A parameter no caller has, a name the procedure lacks, one given twice: refused.
    for (const char* text : {"exec inner_p @name", "exec inner_p @nosuch='x'", "exec inner_p 'a', @name='b'"})
        EXPECT_THROW(c.exec(QString::fromLatin1(text)), DbError) << text;
}

TEST(Procedures, ACallThatNeverEndsIsRefusedByNameAndWritesNothing)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kCallsFixture));
    Connection& c = db.conn();
    // loop_p calls itself, and ping_p and pong_p call each other, so both must reach the nesting
    // limit.
    for (const char* text : {"exec loop_p 1", "exec ping_p"}) {
        try {
            c.exec(QString::fromLatin1(text));
            ADD_FAILURE() << text << " ran";
        } catch (const DbError& e) {
            // The message must contain the fixed text checked here and a procedure name ending in
            // _p.
            EXPECT_TRUE(e.message().contains(QStringLiteral("嵌套调用")) && e.message().contains(QStringLiteral("_p")))
                << e.message().toStdString();
        }
        // The inserts made at every level before the limit are all undone.
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from seen")).toInt(), 0) << text;
        EXPECT_FALSE(c.inTransaction());
    }
    // A call well inside the limit still runs.
    c.exec(QStringLiteral("exec outer_p 'ok', 1"));
    // outer_p's one nested call writes a single row through inner_p.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from seen")).toInt(), 1);
}

TEST(TableFunctions, DefinedFunctionRunsInFromThroughQSqlQuery)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kFeeFixture));
    reloadRoutines(db.conn()); // defined after the connection opened
    Connection& c = db.conn();

    // feesum keeps the rows from 2024-01-01 on with flag 1: A1's 100 and 50, and B2's 30. B2's
    // December row fails the date test and its February row fails the flag test.
    QSqlQuery q = c.query(QStringLiteral(
        "select  area,sum(amount ) as amount, sum(case month when '2024-01' then amount else 0 end ) as amount0, "
        "sum(case month when '2024-02' then amount else 0 end ) as amount1 from  feesum ('2024-01-01',1) "
        "where 1=1  group by  area order by area"));
    QList<QVariantList> rows;
    while (q.next())
        rows << QVariantList{q.value(0), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
    const QList<QVariantList> expected{{QStringLiteral("A1"), 150.0, 100.0, 50.0}, {QStringLiteral("B2"), 30.0, 30.0, 0.0}};
    EXPECT_EQ(rows, expected);

    // Arguments are converted to the parameter types; a value the type cannot take is an error.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from feesum('2024-01-01','0')")).toInt(), 1);
    // '0' converts to int 0 and matches only B2's February row, while 'x' cannot become an int.
    // Below, a row-by-row argument yields 1 row for 2024-02-01 (A1's 50) and 3 rows for
    // 2024-01-01.
    EXPECT_THROW(c.query(QStringLiteral("select * from feesum('2024-01-01','x')")), DbError);
    // Arguments may come from another table, row by row.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from (select '2024-02-01' as d union all select '2024-01-01') "
                                      "p, feesum(p.d, 1) f"))
                  .toInt(),
              1 + 3);

    // A function without parameters is called with empty parentheses.
    db.run(QStringLiteral("insert into _sysprocedure values ('feeall','function','select * from fee')"));
    // feeall was inserted after the last reload, so it is unknown until this call.
    reloadRoutines(c);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from feeall ( )")).toInt(), 5);

    // A changed body counts after a reload; a removed function goes.
    db.run(QStringLiteral("update _sysprocedure set body='select room as area, amount * 2 as amount from fee "
                          "where flag=@flag' where name='feesum'"));
    reloadRoutines(c);
    // The new body ignores @begindate and keeps the flag-0 rows, leaving B2's 7, doubled to 14.
    EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("select sum(amount) from feesum(null, 0)")).toDouble(), 14.0);
    db.run(QStringLiteral("delete from _sysprocedure where name='feesum'"));
    reloadRoutines(c);
    // After this reload feesum is gone, so using it is an error.
    EXPECT_THROW(c.query(QStringLiteral("select * from feesum(null, 0)")), DbError);
}

TEST(TableFunctions, InformationSchemaParametersAnswersFromTheDefinitions)
{
    test::TestDb db;
    db.run(QString::fromUtf8(kFeeFixture));
    // Each expected row below is the selected columns joined with |, with - standing in for a null
    // length, precision or scale.
    const QString params = QStringLiteral(
        "select replace(parameter_name,'@','') as parameter_name,data_type,ifnull(character_maximum_length,'-'),"
        "ifnull(numeric_precision,'-'),ifnull(numeric_scale,'-'),parameter_mode from INFORMATION_SCHEMA.PARAMETERS "
        "where specific_name='%1'");
    // The view lists three parameters and no @RETURN_VALUE row, although StoredProc showed four.
    EXPECT_EQ(db.stored(params.arg(QStringLiteral("sp_newdoccode"))),
              (QStringList{"formid|int|-|10|0|IN", "opid|varchar|20|-|-|IN", "doccode|varchar|16|-|-|INOUT"}));
    // The specific name matches GetXXXX regardless of case.
    EXPECT_EQ(db.stored(params.arg(QStringLiteral("GETXXXX"))), (QStringList{"XXXX|varchar|6|-|-|INOUT"}));
    // Ordering by ordinal_position puts begindate first, though its row was inserted second.
    EXPECT_EQ(db.stored(params.arg(QStringLiteral("feesum")) + QStringLiteral("  order by ordinal_position ")),
              (QStringList{"begindate|datetime|-|-|-|IN", "flag|int|-|10|0|IN"}));
    // bookfee's varchar and datetime parameters give 0; its money and int parameters give 1.
    EXPECT_EQ(db.stored(QStringLiteral("select case when data_type in ('int','money','float','numeric','decimal') then 1 "
                                       "else 0 end as mytype from INFORMATION_SCHEMA.PARAMETERS where specific_name='bookfee' "
                                       "order by ordinal_position ")),
              (QStringList{"0", "0", "1", "1", "1", "1"}));

    // A definition added later answers at once.
    db.run(QStringLiteral("insert into _sysprocedureparam values ('later',1,'x','char',1,null,null,'OUT')"));
    // No reload is needed, and 'later' has no _sysprocedure row at all. Its parameter stored as x
    // is reported as @x.
    EXPECT_EQ(db.stored(QStringLiteral("select specific_name,parameter_name,parameter_mode,ordinal_position from "
                                       "INFORMATION_SCHEMA.PARAMETERS where specific_name='later'")),
              (QStringList{"later|@x|OUT|1"}));
}
