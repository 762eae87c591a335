// A list read in packets, saved and read again: the cursor stays on the record it was on,
// also when that record lies beyond the first packet.
#include "platform/data/DataSet.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace zx;

namespace {

struct RefreshInPackets : ::testing::TestWithParam<int> {
    test::TestDb db;
    DataSet ds;
    void SetUp() override
    {
        db.run(QStringLiteral(
            "create table t_clt (rowid text primary key, code text, note text);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000)"
            " insert into t_clt select printf('R%05d', i), printf('K%06d', 1001 - i), null from n;"));
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_clt where 1=1"));
        ds.setIndexFieldNames(QStringLiteral("code"));
        ds.setKeyFields({QStringLiteral("rowid")});
        ds.setPacketRecords(256);
        ds.open();
    }
};

} // namespace

TEST_P(RefreshInPackets, TheCursorStaysOnTheSavedRecord)
{
    const int row = GetParam();
    while (ds.rowCount() < row && ds.canFetchMore())
        ds.fetchMore();
    ds.setRecNo(row);
    ASSERT_EQ(ds.recNo(), row);
    const QString code = ds.fieldByName(QStringLiteral("code"))->asString();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("saved"));
    ds.post();
    ASSERT_EQ(ds.applyUpdates(0), 0);

    ds.refresh();
    EXPECT_EQ(ds.recNo(), row);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("code"))->asString(), code);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("note"))->asString(), QStringLiteral("saved"));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select note from t_clt where code=?"), {code}).toString(),
              QStringLiteral("saved"));
}

// In the first packet, just past it, in the middle, the last record.
INSTANTIATE_TEST_SUITE_P(Rows, RefreshInPackets, ::testing::Values(5, 257, 600, 1000));
