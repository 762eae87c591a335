// The writer of a dataset's changes to one table, on its own: which fields pick a record,
// insert, update and delete by the key values a row had (also null ones, over two fields,
// and where the edit changes the key), the integer keys the database issues, a refused
// row in the words of its fields, and rows written while the query's rows are read on
// demand.
#include "platform/data/DataRow.h"
#include "platform/data/Provider.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zx;
using zx::Statement;
using provider::TableWriter;

namespace {

// Text fields of these names, as a dataset over a table would hold them.
std::vector<FieldDef> fieldsOf(const QStringList& names)
{
    std::vector<FieldDef> out;
    for (const QString& n : names) {
        FieldDef d;
        d.name = n;
        out.push_back(d);
    }
    return out;
}

// The field names of `indexes`, space-separated.
std::string namesOf(const std::vector<FieldDef>& fields, const std::vector<int>& indexes)
{
    std::string out;
    for (int i : indexes)
        out += (out.empty() ? "" : " ") + fields[size_t(i)].name.toStdString();
    return out;
}

// Binds `values` in order and runs the statement: the rows changed, or -1.
int runWith(Statement& st, const QVariantList& values, QString* error = nullptr, int* code = nullptr)
{
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    QString e;
    int c = 0;
    const int n = st.run(&e, &c);
    if (error)
        *error = e;
    if (code)
        *code = c;
    return n;
}

const QVariant null;

struct Writing : ::testing::Test {
    test::TestDb db;
    void SetUp() override
    {
        db.run(QStringLiteral(
            "create table pairs (a text, b text, v integer);"
            "create table coded (rowid text, code text, v integer);"
            "create table counted (id integer primary key, name text);"
            "create table twokeys (x integer, y integer, primary key (x, y));"
            "create table textkey (id text primary key, n integer);"
            "create table items (itemcode text primary key);"
            "create table clients (code text unique, name text not null, price real check (price >= 0),"
            "  itemcode text references items (itemcode));"
            "insert into items values ('F01');"
            "insert into clients values ('K1', '张三', 10, 'F01');"));
    }
    // pairs as a/b/v, nulls as "-", in the order written.
    QStringList pairs()
    {
        return db.stored(QStringLiteral(
            "select coalesce(a, '-') || '/' || coalesce(b, '-') || '/' || coalesce(v, '-') from pairs order by _rowid_"));
    }
};

// Which fields pick a record and which is the table's integer key, from the fields, the
// key fields asked for and the table; refused when no field could pick one.
TEST_F(Writing, TheKeysComeFromTheKeyFieldsElseRowidElseEveryColumn)
{
    enum class Refused { No, Db, Field };
    const struct {
        const char* name;
        const char* table;
        QStringList fields;
        QStringList keyFields;
        const char* keys;      // the fields that pick a record
        const char* integer;   // the field of the integer primary key, "" for none
        const char* columns;   // the fields written
        Refused refused;
    } cases[] = {
        {"two key fields", "pairs", {"a", "b", "v"}, {"a", "b"}, "a b", "", "a b v", Refused::No},
        {"key fields in another case", "pairs", {"a", "b", "v"}, {"B"}, "b", "", "a b v", Refused::No},
        {"no key fields: every column", "pairs", {"a", "extra", "b", "v"}, {}, "a b v", "", "a b v", Refused::No},
        {"no key fields: rowid", "coded", {"code", "ROWID", "v"}, {}, "ROWID", "", "code ROWID v", Refused::No},
        {"the integer primary key", "counted", {"name", "ID"}, {"id"}, "ID", "ID", "name ID", Refused::No},
        {"the integer key not among the fields", "counted", {"name"}, {"name"}, "name", "", "name", Refused::No},
        {"two primary key columns", "twokeys", {"x", "y"}, {}, "x y", "", "x y", Refused::No},
        {"a text primary key", "textkey", {"id", "n"}, {"id"}, "id", "", "id n", Refused::No},
        {"no such table", "nosuch", {"a"}, {}, "", "", "", Refused::Db},
        {"a key that is no field", "pairs", {"a", "b"}, {"c"}, "", "", "", Refused::Field},
        {"a key that is no column", "pairs", {"a", "extra"}, {"extra"}, "", "", "", Refused::Db},
        {"no field is a column", "pairs", {"x", "y"}, {}, "", "", "", Refused::Db},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FieldDef> fields = fieldsOf(c.fields);
        const auto make = [&] {
            return std::make_unique<TableWriter>(db.conn(), QString::fromLatin1(c.table), fields, c.keyFields);
        };
        if (c.refused == Refused::Field) {
            EXPECT_THROW(make(), FieldError);
            continue;
        }
        if (c.refused == Refused::Db) {
            EXPECT_THROW(make(), DbError);
            continue;
        }
        const std::unique_ptr<TableWriter> w = make();
        EXPECT_EQ(namesOf(fields, w->keys()), c.keys);
        EXPECT_EQ(w->integerKeyField() < 0 ? std::string() : namesOf(fields, {w->integerKeyField()}), c.integer);
        std::vector<int> written;
        for (int i = 0; i < int(fields.size()); ++i)
            if (w->writes(i))
                written.push_back(i);
        EXPECT_EQ(namesOf(fields, written), c.columns);
    }
}

// Each change by the key values the row had: a null key value picks the row whose value
// is null, both key fields must match, an edit of the key finds the row by its old key,
// and a row no longer there changes nothing.
TEST_F(Writing, ChangesFindTheirRowByTheKeyValuesItHad)
{
    const struct {
        const char* name;
        char kind;                // 'I'nsert, 'U'pdate, 'D'elete
        std::vector<int> fields;  // of a, b, v
        QVariantList values;      // the fields' values, then the key values the row had
        int changed;
        QStringList after;
    } cases[] = {
        {"update where a is null", 'U', {2}, {10, null, "x"}, 1, {"-/x/10", "p/-/2", "p/q/3", "p/x/4"}},
        {"update where b is null", 'U', {2}, {20, "p", null}, 1, {"-/x/1", "p/-/20", "p/q/3", "p/x/4"}},
        {"update where both match", 'U', {2}, {30, "p", "q"}, 1, {"-/x/1", "p/-/2", "p/q/30", "p/x/4"}},
        {"the edit changes the key", 'U', {0, 1}, {"r", "s", "p", "q"}, 1, {"-/x/1", "p/-/2", "r/s/3", "p/x/4"}},
        {"the edit empties the key", 'U', {0, 2}, {null, 40, "p", "x"}, 1, {"-/x/1", "p/-/2", "p/q/3", "-/x/40"}},
        {"delete where a is null", 'D', {}, {null, "x"}, 1, {"p/-/2", "p/q/3", "p/x/4"}},
        {"delete where b is null", 'D', {}, {"p", null}, 1, {"-/x/1", "p/q/3", "p/x/4"}},
        {"delete where both match", 'D', {}, {"p", "x"}, 1, {"-/x/1", "p/-/2", "p/q/3"}},
        {"insert with null keys", 'I', {0, 1, 2}, {null, null, 5}, 1,
         {"-/x/1", "p/-/2", "p/q/3", "p/x/4", "-/-/5"}},
        {"insert of the key fields alone", 'I', {0, 1}, {"n", "m"}, 1, {"-/x/1", "p/-/2", "p/q/3", "p/x/4", "n/m/-"}},
        {"update of a row gone", 'U', {2}, {50, "z", "z"}, 0, {"-/x/1", "p/-/2", "p/q/3", "p/x/4"}},
        {"delete of a row gone", 'D', {}, {"p", "z"}, 0, {"-/x/1", "p/-/2", "p/q/3", "p/x/4"}},
    };
    const std::vector<FieldDef> fields = fieldsOf({"a", "b", "v"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.run(QStringLiteral("delete from pairs;"
                              "insert into pairs values (null, 'x', 1), ('p', null, 2), ('p', 'q', 3), ('p', 'x', 4);"));
        TableWriter w(db.conn(), QStringLiteral("pairs"), fields, {QStringLiteral("a"), QStringLiteral("b")});
        Statement& st = c.kind == 'I' ? w.insert(c.fields) : c.kind == 'U' ? w.update(c.fields) : w.remove();
        EXPECT_EQ(runWith(st, c.values), c.changed);
        w.finalizeStatements();
        EXPECT_EQ(pairs(), c.after);
    }
}

// One statement serves every record of its shape, each with its own values; another
// shape has a statement of its own.
TEST_F(Writing, OneStatementServesEveryRecordOfItsShape)
{
    db.run(QStringLiteral("insert into pairs values ('p', 'q', 1), ('p', 'x', 2), ('r', 'q', 3);"));
    TableWriter w(db.conn(), QStringLiteral("pairs"), fieldsOf({"a", "b", "v"}), {QStringLiteral("a"), QStringLiteral("b")});
    Statement& values = w.update({2});
    EXPECT_EQ(&w.update({2}), &values);
    EXPECT_NE(&w.update({1, 2}), &values);
    EXPECT_NE(&w.insert({2}), &values);
    EXPECT_EQ(runWith(w.update({2}), {10, "p", "q"}), 1);
    EXPECT_EQ(runWith(w.update({2}), {20, "p", "x"}), 1);
    EXPECT_EQ(runWith(w.update({1, 2}), {"y", 30, "r", "q"}), 1);
    EXPECT_EQ(runWith(w.remove(), {"p", "q"}), 1);
    EXPECT_EQ(runWith(w.remove(), {"p", "x"}), 1);
    w.finalizeStatements();
    EXPECT_EQ(pairs(), QStringList{QStringLiteral("r/y/30")});
}

// An insert that leaves the integer primary key out gets the key the database issues,
// the next after the highest; one that gives it keeps it; one that writes no field stores
// a row of defaults.
TEST_F(Writing, TheDatabaseIssuesTheIntegerKeyAnInsertLeavesOut)
{
    db.run(QStringLiteral("insert into counted values (7, 'a');"));
    const std::vector<FieldDef> fields = fieldsOf({"id", "name"});
    TableWriter w(db.conn(), QStringLiteral("counted"), fields, {QStringLiteral("id")});
    ASSERT_EQ(w.integerKeyField(), 0);
    const struct {
        const char* name;
        std::vector<int> fields;
        QVariantList values;
        qint64 key;  // the row's key
    } cases[] = {
        {"the key left out", {1}, {"b"}, 8},
        {"the key given", {0, 1}, {20, "c"}, 20},
        {"the key left out after a higher one", {1}, {"d"}, 21},
        {"no field written", {}, {}, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(runWith(w.insert(c.fields), c.values), 1);
        EXPECT_EQ(db.conn().scalar(QStringLiteral("select last_insert_rowid()")).toLongLong(), c.key);
    }
    w.finalizeStatements();
    EXPECT_EQ(db.stored(QStringLiteral("select id || '/' || coalesce(name, '-') from counted order by id")),
              (QStringList{"7/a", "8/b", "20/c", "21/d", "22/-"}));
}

// A row the database refuses is named by the captions of its fields and the values it
// gave them (the field's name where it has no caption); SQLite's text is not shown.
TEST_F(Writing, ARefusedRowIsNamedByItsFieldsCaptionsAndValues)
{
    const std::vector<FieldDef> clientFields = fieldsOf({"code", "name", "price", "itemcode"});
    const QStringList captions{QStringLiteral("客户编码"), QStringLiteral("客户名称"), QString(), QStringLiteral("收费项目")};
    const struct {
        const char* name;
        const char* table;
        char kind;
        std::vector<int> fields;
        QVariantList values;   // bound; the row's cells are the values of every field
        QVariantList cells;
        const char* words;
    } cases[] = {
        {"unique", "clients", 'I', {0, 1}, {"K1", "李四"}, {"K1", "李四", null, null}, "客户编码“K1”已存在"},
        {"not null", "clients", 'I', {0}, {"K2"}, {"K2", null, null, null}, "客户名称不能为空"},
        {"check, no caption", "clients", 'U', {2}, {-5, "K1"}, {"K1", "张三", -5, "F01"}, "price“-5”不符合要求"},
        {"foreign key", "clients", 'I', {0, 1, 3}, {"K2", "李四", "F09"}, {"K2", "李四", null, "F09"},
         "收费项目“F09”不存在"},
        {"a row others refer to", "items", 'D', {}, {"F01"}, {"F01"}, "该记录已被其他数据引用，不能删除"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool items = QString::fromLatin1(c.table) == QLatin1String("items");
        const std::vector<FieldDef> fields = items ? fieldsOf({"itemcode"}) : clientFields;
        TableWriter w(db.conn(), QString::fromLatin1(c.table), fields,
                      {items ? QStringLiteral("itemcode") : QStringLiteral("code")}, items ? QStringList() : captions);
        Statement& st = c.kind == 'I' ? w.insert(c.fields) : c.kind == 'U' ? w.update(c.fields) : w.remove();
        QString error;
        int code = 0;
        ASSERT_EQ(runWith(st, c.values, &error, &code), -1);
        CellPool pool;
        Cells cells;
        for (const QVariant& v : c.cells)
            cells.push_back(pool.make(v));
        EXPECT_EQ(w.refusal(st, code, error, c.kind == 'I' ? nullptr : &cells, c.kind == 'D' ? nullptr : &cells)
                      .toStdString(),
                  c.words)
            << error.toStdString();
        w.finalizeStatements();
    }
    EXPECT_EQ(db.stored(QStringLiteral("select code || '/' || name || '/' || price from clients")),
              QStringList{QStringLiteral("K1/张三/10.0")});
}

// Cells of these values, from a pool that outlives them.
Cells cellsOf(CellPool& pool, const QVariantList& values)
{
    Cells out;
    for (const QVariant& v : values)
        out.push_back(pool.make(v));
    return out;
}

// A delete whose key values find no row is done only where the row is gone: by the
// table's unique key (its primary key, else a unique index), or by key fields chosen for
// a table without one. A row still there, held with other values than the stored ones,
// is refused, and so is any row where every field is a key and nothing can tell.
TEST_F(Writing, ADeleteThatFindsNoRowIsDoneOnlyWhenTheRowIsGone)
{
    db.run(QStringLiteral("create table keyed (id text primary key, code text, phone text);"
                          "create table uniq (code text unique, phone text);"
                          "create table loose (code text, phone text);"));
    const QStringList every;  // every field picks the record
    const struct {
        const char* name;
        const char* table;
        QStringList fields;
        QStringList keys;
        QVariantList held;  // the values the client holds for the row
        bool refused;
        const char* left;   // the table's rows afterwards
    } cases[] = {
        {"primary key: still there", "keyed", {"id", "code", "phone"}, every, {"r1", "K1", "139"}, true, "r1/K1/-"},
        {"primary key: gone", "keyed", {"id", "code", "phone"}, every, {"r9", "K9", "139"}, false, "r1/K1/-"},
        {"primary key: found", "keyed", {"id", "code", "phone"}, every, {"r1", "K1", null}, false, ""},
        {"unique index: still there", "uniq", {"code", "phone"}, every, {"K1", "139"}, true, "K1/-"},
        {"unique index: gone", "uniq", {"code", "phone"}, every, {"K9", "139"}, false, "K1/-"},
        {"every field, no unique key", "loose", {"code", "phone"}, every, {"K9", "139"}, true, "K1/-"},
        {"a chosen key, no unique key: gone", "loose", {"code", "phone"}, {"code"}, {"K9", "139"}, false, "K1/-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        db.run(QStringLiteral("delete from keyed; delete from uniq; delete from loose;"
                              "insert into keyed values ('r1', 'K1', null);"
                              "insert into uniq values ('K1', null); insert into loose values ('K1', null);"));
        const std::vector<FieldDef> fields = fieldsOf(c.fields);
        TableWriter w(db.conn(), table, fields, c.keys.isEmpty() ? c.fields : c.keys);
        CellPool pool;
        const Cells held = cellsOf(pool, c.held);
        const TableWriter::Outcome done = w.write(TableWriter::Kind::Delete, held, held, {});
        w.finalizeStatements();
        EXPECT_EQ(!done.refusal.isEmpty(), c.refused) << done.refusal.toStdString();
        const QString row = table == QLatin1String("keyed") ? QStringLiteral("id || '/' || code") : QStringLiteral("code");
        EXPECT_EQ(db.stored(QStringLiteral("select coalesce(group_concat(%1 || '/' || coalesce(phone, '-')), '') from %2")
                                .arg(row, table)),
                  QStringList{QString::fromLatin1(c.left)});
    }
}

// An update that finds no row names it as the user knows it: by the fields the window
// names rows by (its code), else by its key fields where they have captions, else by the
// first unique key of the table whose fields all have captions, and only then by the
// first captioned field, which every row of a list may share.
TEST_F(Writing, ARowNotFoundIsNamedByItsCode)
{
    db.run(QStringLiteral("create table std (id text primary key, month text, building text, item text, price real);"
                          "create unique index std_item on std (month, building, item);"
                          "create table loose (month text, item text, price real);"));
    const struct {
        const char* name;
        const char* table;
        QStringList captions;  // of id/month, building, item, price (loose: month, item, price)
        QStringList keys;
        std::vector<int> names;
        const char* words;
    } cases[] = {
        {"the window's code field", "std", {"", "月份", "楼栋", "项目", "单价"}, {"id"}, {3}, "项目 F02"},
        {"a key field with a caption", "std", {"行号", "月份", "楼栋", "项目", "单价"}, {"id"}, {}, "行号 r2"},
        {"the table's unique key", "std", {"", "月份", "楼栋", "项目", "单价"}, {"id"}, {}, "月份 2026-03, 楼栋 A, 项目 F02"},
        {"the first captioned field", "loose", {"", "项目", "单价"}, {"month"}, {}, "项目 F02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool loose = QString::fromLatin1(c.table) == QLatin1String("loose");
        const std::vector<FieldDef> fields =
            loose ? fieldsOf({"month", "item", "price"}) : fieldsOf({"id", "month", "building", "item", "price"});
        TableWriter w(db.conn(), QString::fromLatin1(c.table), fields, c.keys, c.captions);
        w.setNameFields(c.names);
        CellPool pool;
        const QVariantList read = loose ? QVariantList{"2026-03", "F02", 2.0} : QVariantList{"r2", "2026-03", "A", "F02", 2.0};
        QVariantList changed = read;
        changed.last() = 9.0;
        const TableWriter::Outcome done = w.write(TableWriter::Kind::Update, cellsOf(pool, changed), cellsOf(pool, read), {});
        w.finalizeStatements();
        EXPECT_EQ(done.refusal, QStringLiteral("记录已被其他用户修改或删除 (表 %1, %2)")
                                    .arg(QString::fromLatin1(c.table), QString::fromUtf8(c.words)));
    }
}

// A new row comes back as the table stored it: the defaults of the columns the insert
// left out, and a value in the type its column keeps; what equals the values written
// does not come back. A table without row ids gives nothing back.
TEST_F(Writing, ANewRowComesBackAsStored)
{
    db.run(QStringLiteral("create table kept (id text primary key, name text, area real default 0,"
                          " qty numeric(12,2) default 1, n integer, note text default '无');"
                          "create table bare (id text primary key, area real default 0) without rowid;"));
    const std::vector<FieldDef> fields = fieldsOf({"id", "name", "area", "qty", "n", "note", "extra"});
    const struct {
        const char* name;
        const char* table;
        QVariantList values;
        std::vector<bool> assigned;
        QStringList stored;  // field=value of each value given back
    } cases[] = {
        {"the defaults of the columns left out", "kept", {"r2", "乙", null, null, null, null, "x"},
         {true, true, false, false, false, false, false}, {"area=0", "qty=1", "note=无"}},
        {"every value written", "kept", {"r3", "丙", 1.5, 2.5, 4, "有", "x"},
         {true, true, true, true, true, true, false}, {}},
        {"a text in an integer column", "kept", {"r4", "丁", 0.0, 1, "7", "无", "x"},
         {true, true, true, true, true, true, false}, {"n=7"}},
        {"a table without row ids", "bare", {"r5", null, null, null, null, null, null},
         {true, false, false, false, false, false, false}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bare = QString::fromLatin1(c.table) == QLatin1String("bare");
        const std::vector<FieldDef> used = bare ? fieldsOf({"id", "name", "area"}) : fields;
        TableWriter w(db.conn(), QString::fromLatin1(c.table), used, {QStringLiteral("id")});
        CellPool pool;
        const Cells values = cellsOf(pool, bare ? c.values.mid(0, 3) : c.values);
        std::vector<bool> assigned = c.assigned;
        assigned.resize(used.size());
        const TableWriter::Outcome done = w.write(TableWriter::Kind::Insert, values, values, assigned);
        w.finalizeStatements();
        ASSERT_TRUE(done.refusal.isEmpty()) << done.refusal.toStdString();
        QStringList stored;
        for (const auto& [field, value] : done.stored) {
            stored << used[size_t(field)].name + QLatin1Char('=') + value.toString();
            if (used[size_t(field)].name != QLatin1String("note")) {
                EXPECT_NE(value.typeId(), QMetaType::QString) << "a number stays a number";
            }
        }
        EXPECT_EQ(stored, c.stored);
    }
}

// A formula's result and its operands are stored together: an update that writes one of
// them writes only while the others hold what the row was read with, so that a row never
// keeps a result beside an operand another program has changed since.
TEST_F(Writing, AnUpdateOfAFormulaFieldFindsItsOperandsAsRead)
{
    db.run(QStringLiteral("create table std (id text primary key, qty real, price real, amount real, memo text);"));
    const std::vector<FieldDef> fields = fieldsOf({"id", "qty", "price", "amount", "memo"});
    enum { Id, Qty, Price, Amount, Memo };
    const QVariantList read{"r1", 112.3, 1.8, 202.14, null};
    const struct {
        const char* name;
        const char* other;     // what the other program did to the row meanwhile
        QVariantList values;   // what this program writes over `read`
        bool refused;
        const char* stored;    // qty|price|amount|memo afterwards
    } cases[] = {
        {"the price and its amount changed", "update std set price = 3, amount = 336.9",
         {"r1", 100.0, 1.8, 180.0, null}, true, "112.3|3.0|336.9|-"},
        {"the price alone changed", "update std set price = 3", {"r1", 100.0, 1.8, 180.0, null}, true,
         "112.3|3.0|202.14|-"},
        {"the amount alone written, the quantity changed", "update std set qty = 5, amount = 9",
         {"r1", 112.3, 1.8, 300.0, null}, true, "5.0|1.8|9.0|-"},
        {"another field changed", "update std set memo = 'b'", {"r1", 100.0, 1.8, 180.0, null}, false,
         "100.0|1.8|180.0|b"},
        {"no field of the formula written", "update std set price = 3, amount = 336.9",
         {"r1", 112.3, 1.8, 202.14, "a"}, false, "112.3|3.0|336.9|a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.run(QStringLiteral("delete from std; insert into std values ('r1', 112.3, 1.8, 202.14, null);"));
        db.run(QString::fromLatin1(c.other));
        TableWriter w(db.conn(), QStringLiteral("std"), fields, {QStringLiteral("id")});
        w.setWrittenTogether({{Amount, Qty, Price}});
        CellPool pool;
        const TableWriter::Outcome done =
            w.write(TableWriter::Kind::Update, cellsOf(pool, c.values), cellsOf(pool, read), {});
        w.finalizeStatements();
        EXPECT_EQ(!done.refusal.isEmpty(), c.refused) << done.refusal.toStdString();
        EXPECT_EQ(db.stored(QStringLiteral("select qty || '|' || price || '|' || amount || '|' || coalesce(memo, '-') from std")),
                  QStringList{QString::fromLatin1(c.stored)});
    }
}

// While the query's rows are read on demand from a table this connection alone sees (read
// as it stands, not as of one moment), the dataset writes a row it read with its key moved
// past the place read so far, and a new row there too. Told the writer's key fields and the
// rows, the reading brings neither again; untold, both would come.
TEST_F(Writing, RowsWrittenBetweenPacketsDoNotComeAgainByTheWritersKeys)
{
    db.run(QStringLiteral("create temp table counted (id integer primary key, name text);"));
    db.run(QStringLiteral("insert into counted (id, name) values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'),"
                          " (6, 'f'), (7, 'g'), (8, 'h');"));
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "not told");
        db.run(QStringLiteral("delete from counted where id > 8; update counted set name = 'a' where id = 1;"));
        auto reader = std::make_unique<RowReader>(db.conn(), QStringLiteral("select * from counted"), QVariantList(),
                                                  QVariantMap(), std::vector<RowReader::SortTerm>{{QStringLiteral("name")}},
                                                  std::make_shared<CellPool>());
        QList<qint64> ids;
        std::vector<std::unique_ptr<DataRow>> read = reader->next(3);
        ASSERT_TRUE(reader->paged());
        for (const auto& row : read)
            ids << row->cur[0].toVariant().toLongLong();
        ASSERT_EQ(ids, (QList<qint64>{1, 2, 3}));
        const std::vector<FieldDef> defs = reader->defs();
        RowFetcher fetcher({});
        fetcher.attach(std::move(reader));

        // Row 1 renamed past the rows read; a new row, its key issued, among those not read.
        TableWriter w(db.conn(), QStringLiteral("counted"), defs, {QStringLiteral("id")});
        CellPool pool;
        DataRow& renamed = *read[0];
        renamed.cur[1] = pool.make(QStringLiteral("z"));
        ASSERT_EQ(runWith(w.update({1}), {"z", 1}), 1);
        DataRow added;
        ASSERT_EQ(runWith(w.insert({1}), {"m"}), 1);
        added.cur = {pool.integer(db.conn().scalar(QStringLiteral("select last_insert_rowid()")).toLongLong()),
                     pool.make(QStringLiteral("m"))};
        w.finalizeStatements();
        if (told)
            fetcher.noteWritten(w.keys(), defs, {}, {&renamed.cur, &added.cur});

        while (fetcher.more())
            for (const auto& row : fetcher.next(2))
                ids << row->cur[0].toVariant().toLongLong();
        const QSet<qint64> distinct(ids.begin(), ids.end());
        QSet<qint64> expected{1, 2, 3, 4, 5, 6, 7, 8};
        if (!told)
            expected << 9;
        EXPECT_EQ(distinct, expected);
        // Untold, row 1 comes a second time and the new row 9 comes as well.
        EXPECT_EQ(ids.size(), told ? 8 : 10);
    }
}

} // namespace
