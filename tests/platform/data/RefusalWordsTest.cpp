// A row the database refuses is reported in the user's words: the field by the caption the
// window shows and the value the row gave it; SQLite's own text goes to the diagnostics.
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zx;

namespace {

// Fixture: one table whose columns each carry a different constraint, a trigger that aborts large
// prices, and two datasets over the tables; noted keeps every text the diagnostics sink receives.
struct RefusalWords : ::testing::Test {
    test::TestDb db;
    DataSet clients;
    DataSet items;
    QStringList noted;

    void SetUp() override
    {
        // The seed client K0001 (building 1, unit 101, item F01) is what the unique cases collide
        // with, and its reference to F01 is what makes deleting that item refused.
        db.run(QStringLiteral(
            "create table items (itemcode text primary key);"
            "create table clients (code text unique collate nocase, name text not null,"
            "  price real check (price >= 0), itemcode text references items (itemcode),"
            "  building text, unit text, unique (building, unit));"
            "create trigger clients_cap before insert on clients when new.price > 9999"
            "  begin select raise(abort, '月单价不能超过 9999'); end;"
            "insert into items values ('F01');"
            "insert into clients values ('K0001', '张三', 10, 'F01', '1', '101');"));
        // Both datasets are opened first; key fields and captions are set afterwards.
        for (DataSet* ds : {&clients, &items}) {
            ds->setConnection(&db.conn());
            ds->setCommandText(ds == &clients ? QStringLiteral("select * from clients")
                                              : QStringLiteral("select * from items"));
            ds->open();
        }
        clients.setKeyFields({QStringLiteral("code")});
        items.setKeyFields({QStringLiteral("itemcode")});
        // As the window's grid titles and editor labels give them.
        const char* captions[][2] = {{"code", "客户编码"}, {"name", "客户名称"}, {"price", "月单价"},
                                     {"itemcode", "收费项目"}, {"building", "楼栋"}, {"unit", "单元"}};
        // These captions are the words the shown messages must quote in place of column names.
        for (const auto& [field, caption] : captions)
            clients.setCaption(QString::fromUtf8(field), QString::fromUtf8(caption));
        // Each diagnostic is stored so a case can check that exactly one arrived and that it
        // begins with SQLite's own text.
        setDiagnosticsSink([this](const QString& text) { noted << text; });
    }
    // An empty function replaces the sink, so the lambda holding this fixture is not called once
    // the fixture ends.
    void TearDown() override { setDiagnosticsSink({}); }

    // Appends one client from values in column order; a null string leaves that field unset, which
    // is how the not-null case leaves name empty.
    void add(const QStringList& values)
    {
        clients.append();
        const QStringList fields{"code", "name", "price", "itemcode", "building", "unit"};
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull())
                clients.fieldByName(fields[i])->setAsString(values[i]);
        clients.post();
    }
};

} // namespace

TEST_F(RefusalWords, ConstraintRefusalsNameTheFieldByCaptionAndValue)
{
    // A default QString is null, not merely empty, so add skips it.
    const QString none; // a field left empty
    // Per case: a label, the dataset changed, the change, the message lastErrors must show, and
    // the start of the diagnostic text.
    const struct {
        const char* what;
        DataSet* ds;
        std::function<void(RefusalWords&)> change;
        const char* shown;
        const char* sqlite;
    } cases[] = {
        {"unique, any case", &clients, [](RefusalWords& t) { t.add({"k0001", "李四", "1", "F01", "2", "201"}); },
         "客户编码“k0001”已存在", "UNIQUE constraint failed: clients.code"},
        {"unique over two columns", &clients, [](RefusalWords& t) { t.add({"K0002", "李四", "1", "F01", "1", "101"}); },
         "楼栋“1”、单元“101”已存在", "UNIQUE constraint failed: clients.building, clients.unit"},
        {"not null", &clients, [&](RefusalWords& t) { t.add({"K0002", none, "1", "F01", "2", "201"}); },
         "客户名称不能为空", "NOT NULL constraint failed: clients.name"},
        {"check", &clients,
         [](RefusalWords& t) {
             // The check case edits the seed row instead of appending, so the refused change is an
             // update.
             t.clients.first();
             t.clients.edit();
             t.clients.fieldByName("price")->setAsString("-5");
             t.clients.post();
         },
         "月单价“-5”不符合要求", "CHECK constraint failed: price >= 0"},
        {"foreign key of the row", &clients, [](RefusalWords& t) { t.add({"K0002", "李四", "1", "F09", "2", "201"}); },
         "收费项目“F09”不存在", "FOREIGN KEY constraint failed"},
        {"a row others refer to", &items,
         [](RefusalWords& t) {
             // Deletes F01, the only item, which the seed client refers to.
             t.items.first();
             t.items.deleteRecord();
         },
         "该记录已被其他数据引用，不能删除", "FOREIGN KEY constraint failed"},
        {"a trigger's own words", &clients, [](RefusalWords& t) { t.add({"K0002", "李四", "10000", "F01", "2", "201"}); },
         "月单价不能超过 9999", "月单价不能超过 9999"},
    };
    // Each case leaves one pending change, applies it and expects one refusal; discardPending then
    // drops it so the next case starts from the seed rows alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        noted.clear();
        c.change(*this);
        // A return of 1 goes with the single entry lastErrors must hold.
        EXPECT_EQ(c.ds->applyUpdates(-1), 1);
        ASSERT_EQ(c.ds->lastErrors().size(), 1u);
        EXPECT_EQ(c.ds->lastErrors().front().message, QString::fromUtf8(c.shown));
        ASSERT_EQ(noted.size(), 1);
        EXPECT_TRUE(noted.front().startsWith(QString::fromUtf8(c.sqlite))) << noted.front().toStdString();
        EXPECT_EQ(c.ds->changeCount(), 1) << "the refused change stays to be corrected";
        c.ds->discardPending();
    }
    // count(*) joined to the one row's price: 1 and 10.0 give "110.0", so only the seed row
    // remains and the refused check left its price unchanged.
    EXPECT_EQ(db.conn().scalar("select count(*) || price from clients").toString(), QStringLiteral("110.0"));
}

// Where no row tells the captions (a statement a command ran), the sentence says what kind
// of refusal it was, in general words; anything else is no constraint and gives none.
TEST(RefusalSentence, WithoutTheRowInGeneralWords)
{
    // The cases show a "sp_post: " prefix dropped before matching, and a reason with no constraint
    // text returned as it stands.
    const struct {
        const char* reason;
        const char* sentence;
    } cases[] = {
        {"UNIQUE constraint failed: fee.code", "已有相同的记录"},
        {"UNIQUE constraint failed: index 'fee_upper'", "已有相同的记录"},
        {"NOT NULL constraint failed: fee.name", "有必须填写的数据没有填写"},
        {"CHECK constraint failed: amount >= 0", "数据不符合要求"},
        {"FOREIGN KEY constraint failed", "引用的数据不存在，或该记录已被其他数据引用"},
        {"constraint failed", "数据不符合要求"},
        {"sp_post: 库存不足", "库存不足"},
        {"injected", "injected"},
        {"sp_post: UNIQUE constraint failed: ledger.doccode", "已有相同的记录"},
        {"no such table: fee", ""},
    };
    for (const auto& c : cases) {
        // 19 is SQLite's constraint result code and 1 its generic error; only the "no such" reason
        // gets 1, checking that a non-constraint error gives an empty sentence.
        const int code = QString::fromUtf8(c.reason).startsWith("no such") ? 1 : 19;
        EXPECT_EQ(refusalSentence(code, QString::fromUtf8(c.reason)), QString::fromUtf8(c.sentence)) << c.reason;
    }
}
