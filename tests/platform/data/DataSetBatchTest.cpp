// The client dataset's batch paths: many rows deleted in one pass, rows inserted at one
// place beyond the room between two orders, and the sums kept by the change through it all.
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace zx;

namespace {

struct Batch : ::testing::Test {
    test::TestDb db;
    DataSet ds;
    void SetUp() override
    {
        // Amounts with two decimals, one with more, and a text that is no number.
        db.run(QStringLiteral(
            "create table t_line (id integer primary key, code text, amount real, qty integer);"
            "insert into t_line values (1, 'a', 0.1, 1), (2, 'b', 0.2, 2), (3, 'c', 12.34, 3), (4, 'd', 0.3, 4),"
            " (5, 'e', 1.23456789, 5), (6, 'f', 7, 6), (7, 'g', 0.7, 7), (8, 'h', 100.05, 8);"));
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_line"));
        ds.setKeyFields({QStringLiteral("id")});
        ds.open();
    }
    QString codes()
    {
        QString out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out += ds.text(r, ds.fieldIndex(QStringLiteral("code")));
        return out;
    }
    qint64 bm(const char* code)
    {
        for (int r = 0; r < ds.rowCount(); ++r)
            if (ds.text(r, ds.fieldIndex(QStringLiteral("code"))) == QLatin1String(code))
                return ds.bookmarkAt(r);
        return -1;
    }
    // The kept sums against the same sum taken afresh over the rows of the view.
    void expectSumsAsCounted(const char* step)
    {
        for (const char* f : {"amount", "qty"}) {
            long double total = 0;
            for (int r = 0; r < ds.rowCount(); ++r)
                total += ds.value(r, ds.fieldIndex(QString::fromLatin1(f))).toDouble();
            EXPECT_NEAR(ds.sum(QString::fromLatin1(f)), double(total), 1e-9) << step << " " << f;
        }
    }
};

} // namespace

TEST_F(Batch, DeletingManyRowsIsOneChangeOfTheViewAndADiscardPutsThemBack)
{
    struct Case {
        const char* name;
        std::vector<const char*> doomed;
        int current;         // the row the cursor is on before
        const char* left;    // the rows left
        const char* cursor;  // the row the cursor is on after
    };
    const std::vector<Case> cases = {
        {"every other row", {"b", "d", "f", "h"}, 1, "aceg", "c"},
        {"the current row and the rows after it", {"f", "g", "h"}, 5, "abcde", "e"},
        {"every row", {"a", "b", "c", "d", "e", "f", "g", "h"}, 3, "", ""},
        {"one row named twice among rows not there", {"c", "c"}, 0, "abdefgh", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.discardPending();
        ASSERT_EQ(codes(), "abcdefgh");
        ds.setRecNo(c.current + 1);
        ds.sum(QStringLiteral("amount"));  // kept from here on
        QList<qint64> bms;
        for (const char* code : c.doomed)
            bms << bm(code);
        bms << 999999;
        QSignalSpy resets(&ds, &DataSet::reset);
        QSignalSpy removed(&ds, &DataSet::rowRemoved);
        int afterDelete = 0;
        const int handler = ds.on(DataSetEvent::AfterDelete, [&](DataSet&) { ++afterDelete; });

        EXPECT_EQ(ds.deleteRows(bms), 8 - int(strlen(c.left)));
        ds.removeHandler(handler);
        EXPECT_EQ(codes(), QString::fromLatin1(c.left));
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(afterDelete, 1);
        EXPECT_EQ(ds.isEmpty() ? QString() : ds.fieldByName(QStringLiteral("code"))->asString(),
                  QString::fromLatin1(c.cursor));
        EXPECT_EQ(ds.changeCount(), 8 - int(strlen(c.left)));
        expectSumsAsCounted(c.name);
        for (const char* code : c.doomed)
            EXPECT_FALSE(ds.bookmarkValid(bm(code)));
    }
    ds.discardPending();
    EXPECT_EQ(codes(), "abcdefgh");
    EXPECT_EQ(ds.changeCount(), 0);
    expectSumsAsCounted("cancelled");
}

TEST_F(Batch, ADeleteOfManyRowsAppliesWithTheOtherChanges)
{
    // A row edited, a new row posted, then both deleted with others: the edit's row is
    // deleted by its old key, the new row never written.
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("B"));
    ds.post();
    ds.append();
    ds.fieldByName(QStringLiteral("id"))->setAsInteger(9);
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("i"));
    ds.post();
    ds.setRecNo(4);
    ds.edit();
    ds.fieldByName(QStringLiteral("qty"))->setAsInteger(40);  // an edit in progress on a row that stays
    EXPECT_EQ(ds.deleteRows({bm("B"), bm("i"), bm("e")}), 3);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(codes(), "acdfgh");
    EXPECT_EQ(ds.changeCount(), 3);  // d edited, B and e deleted
    expectSumsAsCounted("deleted");
    EXPECT_EQ(ds.applyUpdates(0), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(db.stored("select code || qty from t_line order by id"),
              QStringList({"a1", "c3", "d40", "f6", "g7", "h8"}));
}

TEST_F(Batch, InsertsAtOnePlaceOutlastTheRoomBetweenTwoRowsAndADiscardPutsBackTheOrder)
{
    // More inserts at one place than halving the room between two orders allows, beside a
    // deleted row that must come back in its place.
    ds.setRecNo(3);
    ds.deleteRecord();  // c
    ds.setRecNo(3);     // d
    QString expected;
    for (int i = 0; i < 120; ++i) {
        ds.insert();  // before the current row: the last one inserted
        ds.fieldByName(QStringLiteral("code"))->setAsString(QString::number(i % 10));
        ds.fieldByName(QStringLiteral("qty"))->setAsInteger(i);
        ds.post();
        expected.prepend(QString::number(i % 10));
    }
    EXPECT_EQ(codes(), "ab" + expected + "defgh");
    EXPECT_EQ(ds.changeCount(), 121);
    expectSumsAsCounted("inserted");
    // Appended after deleted rows (a new one among them): after every row still.
    ds.append();
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("z"));
    ds.post();
    ds.deleteRecord();
    ds.append();
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("y"));
    ds.post();
    EXPECT_TRUE(codes().endsWith(QStringLiteral("defghy")));
    ds.discardPending();
    EXPECT_EQ(codes(), "abcdefgh");
    expectSumsAsCounted("cancelled");
}

TEST_F(Batch, SumsKeptByTheChangeMatchTheRows)
{
    ds.sum(QStringLiteral("amount"));
    ds.sum(QStringLiteral("qty"));
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"edit", [&] { ds.setRecNo(2); ds.edit(); ds.fieldByName(QStringLiteral("amount"))->setAsString(QStringLiteral("0.15")); }},
        {"post", [&] { ds.post(); }},
        {"edit cancelled", [&] { ds.edit(); ds.fieldByName(QStringLiteral("amount"))->setAsFloat(1e-7); ds.discardEdit(); }},
        {"append", [&] { ds.append(); ds.fieldByName(QStringLiteral("amount"))->setAsFloat(2.5); ds.fieldByName(QStringLiteral("qty"))->setAsInteger(9); }},
        {"new row cancelled", [&] { ds.discardEdit(); }},
        {"append posted", [&] { ds.append(); ds.fieldByName(QStringLiteral("amount"))->setAsFloat(0.01); ds.post(); }},
        {"delete", [&] { ds.setRecNo(5); ds.deleteRecord(); }},
        {"edit then delete", [&] { ds.edit(); ds.fieldByName(QStringLiteral("qty"))->setAsInteger(1000); ds.deleteRecord(); }},
        {"null", [&] { ds.first(); ds.edit(); ds.fieldByName(QStringLiteral("amount"))->clear(); ds.post(); }},
        {"filtered", [&] { ds.setFilter(QStringLiteral("qty > 2")); ds.setFiltered(true); }},
        {"edited out of the filter", [&] { ds.first(); ds.edit(); ds.fieldByName(QStringLiteral("qty"))->setAsInteger(0); ds.post(); }},
        {"unfiltered", [&] { ds.setFiltered(false); }},
        {"many deleted", [&] { ds.sum(QStringLiteral("amount")); ds.deleteRows({ds.bookmarkAt(0), ds.bookmarkAt(2)}); }},
        {"cancelled", [&] { ds.discardPending(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        expectSumsAsCounted(name);
    }
    // A value taken out as it was put in leaves the sum as it was, to the last bit.
    const double before = ds.sum(QStringLiteral("amount"));
    for (int row : {1, 4}) {
        ds.setRecNo(row + 1);
        const double was = ds.fieldByName(QStringLiteral("amount"))->asFloat();
        for (double v : {3.3, 0.1234567, was}) {
            ds.edit();
            ds.fieldByName(QStringLiteral("amount"))->setAsFloat(v);
            ds.post();
        }
    }
    EXPECT_EQ(ds.sum(QStringLiteral("amount")), before);
}

TEST_F(Batch, ManyInsertsAtOnePlaceOfALongListKeepOrderBookmarksAndDeletedRows)
{
    // Enough rows that the orders are spread again about the place alone, with deleted
    // rows about it that must keep their places.
    db.run(QStringLiteral("with recursive n(i) as (select 9 union all select i + 1 from n where i < 600)"
                          " insert into t_line select i, 'r' || i, 1, i from n;"));
    ds.close();
    ds.open();
    const auto all = [this] {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, ds.fieldIndex(QStringLiteral("code")));
        return out;
    };
    const QStringList before = all();
    QStringList expected = before;
    for (const int at : {301, 299, 297}) {  // 0-based rows of the view, from the bottom
        ds.setRecNo(at + 1);
        ds.deleteRecord();
        expected.removeAt(at);
    }
    ds.setRecNo(298);
    const int place = 297;
    for (int i = 0; i < 700; ++i) {
        ds.insert();
        ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("n%1").arg(i));
        ds.post();
        expected.insert(place, QStringLiteral("n%1").arg(i));
    }
    // And at the top, before the first row.
    ds.first();
    for (int i = 0; i < 100; ++i) {
        ds.insert();
        ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("t%1").arg(i));
        ds.post();
        expected.prepend(QStringLiteral("t%1").arg(i));
    }
    EXPECT_EQ(all(), expected);
    for (int r = 0; r < ds.rowCount(); ++r)
        ASSERT_EQ(ds.rowOfBookmark(ds.bookmarkAt(r)), r) << r;
    // The view sorted and back: the source order holds.
    ds.setIndexFieldNames(QStringLiteral("qty"));
    ds.setIndexFieldNames(QString());
    EXPECT_EQ(all(), expected);
    ds.discardPending();
    EXPECT_EQ(all(), before) << "the deleted rows back in their places, the new ones gone";
}
