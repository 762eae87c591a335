// A long list on read-only media (a WAL database marked read-only in a folder marked
// read-only): its first rows, the rest in packets and the footer sums of the rows not read
// yet all come as on a writable disk. A user other than root meets the marks: the test runs
// the reading again as one.
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace zx;

namespace {

const char* const kMedia = "ZX_READ_ONLY_LIST";
constexpr int kRows = 1000;

} // namespace

TEST(ReadOnlyMedia, AListReadsInPacketsAndSumsTheRowsNotReadYet)
{
    if (qEnvironmentVariableIsSet(kMedia)) {
        if (::geteuid() == 0)
            ASSERT_TRUE(::setgid(65534) == 0 && ::setuid(65534) == 0);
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
            if (!list.sumIfReady(QStringLiteral("amount")).has_value())
                EXPECT_TRUE(ready.wait(10000));
            EXPECT_DOUBLE_EQ(list.sumIfReady(QStringLiteral("amount")).value_or(-1), kRows * (kRows + 1) / 4.0);
            EXPECT_LT(list.rowCount(), kRows) << "summed without reading every row here";
            EXPECT_TRUE(list.fetchAll());
            EXPECT_EQ(list.rowCount(), kRows);
        }
        Connection::close(QStringLiteral("media"));
        return;
    }
    QTemporaryDir keep;
    ASSERT_TRUE(QFile::setPermissions(keep.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString media = keep.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(media));
    const QString path = media + QStringLiteral("/data2000.db");
    {
        test::TestDb db({}, QStringLiteral("media_build"));
        db.run(QStringLiteral("create table t_big (rowid text primary key, code text, amount real);"
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                              " insert into t_big select printf('R%05d', i), printf('C%04d', (i * 7) % 500), i * 0.5 from n;")
                   .arg(kRows));
        Connection::close(QStringLiteral("media_build"));
        ASSERT_TRUE(QFile::copy(db.path(), path));
    }
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto enter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    ASSERT_TRUE(QFile::setPermissions(media, readOnly | enter));
    const auto writable = qScopeGuard([&] { QFile::setPermissions(media, readOnly | enter | QFileDevice::WriteOwner); });

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMedia), path);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=ReadOnlyMedia.AListReadsInPacketsAndSumsTheRowsNotReadYet")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}
