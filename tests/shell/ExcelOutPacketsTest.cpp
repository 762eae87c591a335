// The grid export of a dataset read in packets: every row of the query is written, also
// the rows not read when the export began; a cancelled read writes and logs nothing.
#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "support/XlsReadBack.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace zx;

namespace {

// Fixture: 600 stored rows read 50 at a time, so after open() the grid's dataset holds only the
// first packet, sorted by code.
class ExcelOutPackets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row i gets rowid L000i, code C(601 - i) and amount i, so sorting by code reverses insert
        // order: the last code, C0600, comes from i = 1 and carries amount 1.
        db.run(QStringLiteral("create table t_lines (rowid text primary key, code text, amount real);"
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)"
                              " insert into t_lines select printf('L%04d', i), printf('C%04d', 601 - i), i from n;"));
        main = std::make_unique<Tmainform>();
        main->CN_main = &db.conn();
        main->UserCode = QStringLiteral("admin");
        main->UserName = QStringLiteral("系统管理员");
        // The save dialog is replaced by a hook that returns whatever path the test puts in
        // `chosen`.
        Tmainform::setSaveFileDialog([this](QWidget*, const QString&, const QString&) { return chosen; });
        ds.setConnection(&db.conn());
        ds.setCommandText(QStringLiteral("select * from t_lines where 1=1"));
        ds.setIndexFieldNames(QStringLiteral("code"));
        ds.setPacketRecords(50);
        ds.open();
        grid.setDataSet(&ds);
        grid.addColumn(QStringLiteral("code"))->setTitle(QStringLiteral("编码"));
        grid.addColumn(QStringLiteral("amount"))->setTitle(QStringLiteral("金额"));
    }
    void TearDown() override
    {
        // Both hooks are static, so they are cleared for the tests that run after this one.
        Tmainform::setSaveFileDialog(nullptr);
        DataSet::setFetchProgress(nullptr);
    }
    int logRows() { return db.conn().scalar(QStringLiteral("select count(*) from log_excelout")).toInt(); }

    test::TestDb db;
    ScriptedMessages messages;
    QTemporaryDir dir;
    std::unique_ptr<Tmainform> main;
    DataSet ds;
    DataGrid grid;
    QString chosen;
};

} // namespace

TEST_F(ExcelOutPackets, WritesTheRowsNotReadYetToo)
{
    ASSERT_TRUE(ds.canFetchMore());
    // Only the first packet is loaded, yet the sheet must hold the title row plus all 600 rows,
    // 601 in all.
    ASSERT_EQ(ds.rowCount(), 50);
    chosen = dir.filePath(QStringLiteral("all.xls"));
    main->excleOUT(&grid, "3001", "收费明细");
    EXPECT_TRUE(messages.shown().isEmpty());
    const QJsonArray rows = test::readXls(chosen).sheet(0).value("rows").toArray();
    ASSERT_EQ(rows.size(), 601);
    EXPECT_EQ(rows.at(1).toArray().at(0), (QJsonArray{"text", "C0001"}));
    EXPECT_EQ(rows.at(600).toArray().at(0), (QJsonArray{"text", "C0600"}));
    EXPECT_EQ(rows.at(600).toArray().at(1), (QJsonArray{"number", 1.0}));
    EXPECT_EQ(logRows(), 1);
}

TEST_F(ExcelOutPackets, ACancelledReadWritesNothing)
{
    // A progress hook that returns false cancels the fetch of the remaining rows.
    DataSet::setFetchProgress([](const DataSet&, qint64, qint64) { return false; });
    chosen = dir.filePath(QStringLiteral("cancelled.xls"));
    main->excleOUT(&grid, "3001", "收费明细");
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(logRows(), 0);
    // The cancelled read leaves the dataset as it was: 50 rows loaded and more still to fetch.
    EXPECT_EQ(ds.rowCount(), 50);
    EXPECT_TRUE(ds.canFetchMore());
}
