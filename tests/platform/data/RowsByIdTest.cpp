// The rows of a dataset by bookmark: found after bookmarks come in any order (rows put
// back after a clear come in the order of their rows, not of their bookmarks), and gone
// once removed; and, through a dataset, every bookmark still finding its row after rows
// added at the top were kept and the changes after them cancelled.
#include "platform/data/DataSet.h"
#include "platform/data/RowsById.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace zx;

namespace {

struct Row {
    qint64 id;
};

TEST(RowsById, FindsEveryRowWhateverTheOrderTheirBookmarksCameIn)
{
    const struct {
        const char* name;
        std::vector<qint64> ids;
    } cases[] = {
        {"rising", {1, 2, 3, 4, 5}},
        {"falling one by one", {50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 3, 2, 1}},
        {"the top ones first", {101, 102, 1, 2, 3, 103}},
        {"with gaps", {7, 700, 70, 7000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<qint64, Row> rows;
        for (qint64 id : c.ids)
            rows[id] = Row{id};
        RowsById<Row> index;
        for (int round = 0; round < 2; ++round) {  // and again after a clear
            for (qint64 id : c.ids)
                index.insert(id, &rows[id]);
            for (qint64 id : c.ids)
                EXPECT_EQ(index.value(id), &rows[id]) << id;
            for (qint64 id : {qint64(0), qint64(-1), qint64(6), qint64(8), qint64(99), qint64(100000)})
                if (!rows.count(id)) {
                    EXPECT_EQ(index.value(id), nullptr) << id;
                }
            index.clear();
            for (qint64 id : c.ids)
                EXPECT_EQ(index.value(id), nullptr) << id;
        }
    }
}

TEST(RowsById, ARemovedRowIsGoneAndTheOthersStay)
{
    Row rows[6] = {{1}, {2}, {3}, {4}, {5}, {6}};
    RowsById<Row> index;
    for (Row& r : rows)
        index.insert(r.id, &r);
    for (qint64 gone : {6, 5, 2})  // the last ones, then one between
        index.remove(gone);
    for (const Row& r : rows)
        EXPECT_EQ(index.value(r.id), (r.id == 6 || r.id == 5 || r.id == 2) ? nullptr : &r) << r.id;
    index.insert(6, &rows[5]);
    EXPECT_EQ(index.value(6), &rows[5]);
    EXPECT_EQ(index.value(5), nullptr);
}

TEST(RowsById, RowsKeptAtTheTopStillFoundByBookmarkAfterADiscard)
{
    test::TestDb db;
    db.run(QStringLiteral("create table t (id integer primary key, code text);"
                          "insert into t values (1, 'a'), (2, 'b'), (3, 'c');"));
    DataSet ds;
    ds.setConnection(&db.conn());
    ds.setCommandText(QStringLiteral("select * from t"));
    ds.setKeyFields({QStringLiteral("id")});
    ds.open();
    // Rows inserted above the first, kept: their bookmarks are the highest and come first.
    for (const char* code : {"x", "y", "z"}) {
        ds.first();
        ds.insert();
        ds.fieldByName(QStringLiteral("code"))->setAsString(QString::fromLatin1(code));
        ds.post();
    }
    ds.mergeChangeLog();
    ds.last();
    ds.deleteRecord();
    ds.append();
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("new"));
    ds.post();
    ds.discardPending();

    QStringList codes;
    for (int row = 0; row < ds.rowCount(); ++row) {
        const qint64 bm = ds.bookmarkAt(row);
        EXPECT_EQ(ds.rowOfBookmark(bm), row);
        ASSERT_TRUE(ds.gotoBookmark(bm));
        codes << ds.fieldByName(QStringLiteral("code"))->asString();
    }
    EXPECT_EQ(codes, (QStringList{"z", "y", "x", "a", "b", "c"}));
}

} // namespace
