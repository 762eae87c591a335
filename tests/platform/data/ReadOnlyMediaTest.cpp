// A long list on read-only media (a WAL database marked read-only in a folder marked
// read-only): its first rows, the rest in packets and the footer sums of the rows not read
// yet all come as on a writable disk. A user other than root meets the marks: the test runs
// the reading again as one.
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zx;

namespace {

const char* const kMedia = "ZX_READ_ONLY_LIST";
constexpr int kRows = 1000;

} // namespace

TEST(ReadOnlyMedia, AListReadsInPacketsAndSumsTheRowsNotReadYet)
{
    if (qEnvironmentVariableIsSet(kMedia)) {
        ASSERT_TRUE(test::asNobody());
        Connection* c = Connection::open(QStringLiteral("media"), qEnvironmentVariable(kMedia));
        ASSERT_TRUE(c->immutable());
        {
            DataSet list;
            list.setConnection(c);
            list.setCommandText(QStringLiteral("select * from t_big"));
            list.setIndexFieldNames(QStringLiteral("code"));
            list.setPacketRecords(100);
            list.open();
            EXPECT_LT(list.rowCount(), kRows);
            QSignalSpy ready(&list, &DataSet::sumsReady);
            if (!list.sumIfReady(QStringLiteral("amount")).has_value()) {
                EXPECT_TRUE(ready.wait(10000));
            }
            EXPECT_DOUBLE_EQ(list.sumIfReady(QStringLiteral("amount")).value_or(-1), kRows * (kRows + 1) / 4.0);
            EXPECT_LT(list.rowCount(), kRows) << "summed without reading every row here";
            EXPECT_TRUE(list.fetchAll());
            EXPECT_EQ(list.rowCount(), kRows);
        }
        Connection::close(QStringLiteral("media"));
        return;
    }
    test::TestDb db({}, QStringLiteral("media_build"));
    db.run(QStringLiteral("create table t_big (rowid text primary key, code text, amount real);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                          " insert into t_big select printf('R%05d', i), printf('C%04d', (i * 7) % 500), i * 0.5 from n;")
               .arg(kRows));
    Connection::close(QStringLiteral("media_build"));
    const test::ReadOnlyMedia media(db.path());
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kMedia, media.path(), &output))
        << output.toStdString();
}
