// A dataset read in packets: the first rows at open, the rest as they are asked for,
// from the last key read. Whatever needs every row reads the rest first (cancellably);
// sums and counts ask SQL for the rows not read; edits and saves work on the rows read.
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSet>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

using namespace zx;

namespace {

constexpr int kRows = 1000;

struct Packets : ::testing::Test {
    test::TestDb db;
    DataSet ds;
    void SetUp() override
    {
        db.run(QStringLiteral("create table t_big (rowid text primary key, code text, qty integer, amount real, note text);"));
        fill();
        open(ds, 100);
    }
    // codes with gaps and repeats, so that the order's ties go by the row id
    void fill()
    {
        db.run(QStringLiteral(
            "delete from t_big;"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
            " insert into t_big select printf('R%05d', i), printf('C%04d', (i * 7) % 500), i % 13,"
            " i * 0.5, case when i % 9 = 0 then null else 'n' || i end from n;")
                   .arg(kRows));
    }
    void open(DataSet& d, int packet, const QString& sort = QStringLiteral("code"),
              const QString& from = QStringLiteral("t_big"))
    {
        d.setConnection(&db.conn());
        d.setCommandText(QStringLiteral("select * from %1 where 1=1").arg(from));
        d.setIndexFieldNames(sort);
        d.setPacketRecords(packet);
        d.open();
    }
    QStringList keys(DataSet& d)
    {
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.text(r, d.fieldIndex(QStringLiteral("rowid")));
        return out;
    }
    double sqlSum(const QString& where = QString())
    {
        return db.conn().scalar(QStringLiteral("select total(amount) from t_big") + where).toDouble();
    }
};

// Cancels every fetchAll() from its first report on, while it lives.
struct CancelFetches {
    int asked = 0;
    CancelFetches()
    {
        DataSet::setFetchProgress([this](const DataSet&, qint64, qint64) {
            ++asked;
            return false;
        });
    }
    ~CancelFetches() { DataSet::setFetchProgress(nullptr); }
};

} // namespace

TEST_F(Packets, RowsComeInPacketsInTheOrderOfTheWholeRead)
{
    EXPECT_EQ(ds.rowCount(), 100);
    EXPECT_TRUE(ds.canFetchMore());
    DataSet whole;
    open(whole, -1);
    EXPECT_FALSE(whole.canFetchMore());
    ASSERT_EQ(whole.rowCount(), kRows);

    QSignalSpy appended(&ds, &DataSet::aboutToAppendRows);
    EXPECT_EQ(ds.fetchMore(), 100);
    ASSERT_EQ(appended.count(), 1);
    EXPECT_EQ(appended.at(0).at(0).toInt(), 100);
    EXPECT_EQ(appended.at(0).at(1).toInt(), 199);

    // walking past the rows read reads the next packet
    ds.setRecNo(200);
    ds.next();
    EXPECT_EQ(ds.recNo(), 201);
    EXPECT_FALSE(ds.eof());
    ds.last();
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_EQ(ds.recordCount(), kRows);
    EXPECT_EQ(keys(ds), keys(whole));

    // the same with every row walked by next()
    DataSet walked;
    open(walked, 64, QStringLiteral("qty desc;code"));
    int n = 0;
    for (walked.first(); !walked.eof(); walked.next())
        ++n;
    EXPECT_EQ(n, kRows);
    DataSet wholeDesc;
    open(wholeDesc, -1, QStringLiteral("qty desc;code"));
    EXPECT_EQ(keys(walked), keys(wholeDesc));
}

TEST_F(Packets, SumsAndCountsAskSqlForTheRowsNotRead)
{
    EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum());
    EXPECT_EQ(ds.totalRecordCount(), kRows);
    EXPECT_TRUE(ds.canFetchMore());

    // edits on the rows read count with the rest from SQL
    ds.setRecNo(3);
    const double was = ds.fieldByName(QStringLiteral("amount"))->asFloat();
    ds.edit();
    ds.fieldByName(QStringLiteral("amount"))->setAsFloat(was + 1000);
    ds.post();
    ds.setRecNo(10);
    const double gone = ds.fieldByName(QStringLiteral("amount"))->asFloat();
    ds.deleteRecord();
    ds.append();
    ds.fieldByName(QStringLiteral("rowid"))->setAsString(QStringLiteral("NEW1"));
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C9999"));
    ds.fieldByName(QStringLiteral("amount"))->setAsFloat(7.25);
    ds.post();
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum() + 1000 - gone + 7.25);
    EXPECT_EQ(ds.totalRecordCount(), kRows);  // one deleted, one new

    // and stay right once every row is read
    ASSERT_TRUE(ds.fetchAll());
    EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum() + 1000 - gone + 7.25);
    EXPECT_EQ(ds.recordCount(), kRows);
}

TEST_F(Packets, LocateAndAnotherSortReadTheRestFirst)
{
    EXPECT_TRUE(ds.locate(QStringLiteral("rowid"), QStringLiteral("R00999")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("rowid"))->asString(), QStringLiteral("R00999"));
    EXPECT_FALSE(ds.canFetchMore());

    // a filter does not (see the filtered tests below); what it shows of every row is the same
    DataSet filtered;
    open(filtered, 100);
    filtered.setFilter(QStringLiteral("qty = 12"));
    filtered.setFiltered(true);
    EXPECT_TRUE(filtered.canFetchMore());
    ASSERT_TRUE(filtered.fetchAll());
    EXPECT_EQ(filtered.recordCount(), db.conn().scalar(QStringLiteral("select count(*) from t_big where qty = 12")).toInt());

    DataSet resorted;
    open(resorted, 100);
    resorted.setIndexFieldNames(QStringLiteral("amount desc"));
    EXPECT_FALSE(resorted.canFetchMore());
    ASSERT_EQ(resorted.rowCount(), kRows);
    EXPECT_EQ(resorted.text(0, resorted.fieldIndex(QStringLiteral("rowid"))), QStringLiteral("R01000"));

    // a sort on the first keys of the order read keeps reading in packets
    DataSet prefix;
    open(prefix, 100, QStringLiteral("code;qty"));
    prefix.setIndexFieldNames(QStringLiteral("code"));
    EXPECT_TRUE(prefix.canFetchMore());
}

TEST_F(Packets, SaveAndANewRowWhileRowsAreNotRead)
{
    ds.setKeyFields({QStringLiteral("rowid")});
    ds.setRecNo(5);
    const QString edited = ds.fieldByName(QStringLiteral("rowid"))->asString();
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("changed"));
    ds.post();
    ds.setRecNo(6);
    const QString deleted = ds.fieldByName(QStringLiteral("rowid"))->asString();
    ds.deleteRecord();
    // a new row whose key sorts among the rows not read yet
    ds.append();
    ds.fieldByName(QStringLiteral("rowid"))->setAsString(QStringLiteral("NEW1"));
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C0450"));
    ds.post();
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_EQ(ds.applyUpdates(0), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select note from t_big where rowid=?"), {edited}).toString(),
              QStringLiteral("changed"));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select count(*) from t_big where rowid=?"), {deleted}).toInt(), 0);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("select code from t_big where rowid='NEW1'")).toString(),
              QStringLiteral("C0450"));

    // reading the rest brings every other row once, the new one in its place by code
    ASSERT_TRUE(ds.fetchAll());
    const QStringList all = keys(ds);
    EXPECT_EQ(all.size(), kRows);
    DataSet again;
    open(again, -1);
    const QStringList fresh = keys(again);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()), QSet<QString>(fresh.begin(), fresh.end()));
    QStringList codes;
    for (int r = 0; r < ds.rowCount(); ++r)
        codes << ds.text(r, ds.fieldIndex(QStringLiteral("code")));
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

// Another program deletes the last row read, rows read before it and rows not read yet,
// recodes rows across the place read so far, changes amounts and adds rows, while a list
// of a table and one of a view (as 欠费查询 over varrears) are read in packets: each list
// shows every row of its source once as it stood at its opening, its count and its footer
// sums (read apart, also when a packet halts them) that moment's too. A refresh then shows
// the source as it stands, the list's own save with it.
TEST_F(Packets, AListShowsItsSourceAsOfItsOpeningWhileAnotherProgramChangesIt)
{
    db.run(QStringLiteral("create view v_big as select * from t_big"));
    for (const char* from : {"t_big", "v_big"}) {
        SCOPED_TRACE(from);
        fill();
        DataSet list;
        open(list, 100, QStringLiteral("code"), QLatin1String(from));
        list.setKeyFields({QStringLiteral("rowid")});
        const QString lastRead = list.text(99, list.fieldIndex(QStringLiteral("rowid")));
        DataSet whole;
        open(whole, -1, QStringLiteral("code"), QLatin1String(from));
        const QStringList moment = keys(whole);
        const double total = sqlSum();

        test::runAsAnotherProgram(db.path(), QStringLiteral(
            "delete from t_big where rowid = '%1' or rowid in ('R00010', 'R00020', 'R00990', 'R00991');"
            "update t_big set code = 'C0000' where rowid in ('R00800', 'R00801');"
            "update t_big set code = 'C9999' where rowid = '%2';"
            "update t_big set amount = amount + 1000 where rowid in ('R00500', 'R00700');"
            "insert into t_big (rowid, code, amount) values ('X1', 'C0000', 1), ('X2', 'C0499', 2), ('X3', 'C9999', 3);")
                .arg(lastRead, list.text(50, list.fieldIndex(QStringLiteral("rowid")))));

        EXPECT_EQ(list.totalRecordCount(), kRows);
        QSignalSpy ready(&list, &DataSet::sumsReady);
        EXPECT_FALSE(list.sumIfReady(QStringLiteral("amount")).has_value());
        // a packet read meanwhile halts the sums read apart; they come when asked again
        list.fetchMore();
        std::optional<double> sum;
        for (int i = 0; i < 5 && !sum; ++i) {
            if (!list.sumIfReady(QStringLiteral("amount")).has_value()) {
                ASSERT_TRUE(ready.wait(10000));
            }
            sum = list.sumIfReady(QStringLiteral("amount"));
        }
        EXPECT_DOUBLE_EQ(sum.value_or(-1), total);

        list.setFetchInBackground(true);
        ASSERT_TRUE(QTest::qWaitFor([&list] { return !list.canFetchMore(); }, 10000));
        EXPECT_EQ(keys(list).join(QLatin1Char(' ')), moment.join(QLatin1Char(' ')));
        EXPECT_DOUBLE_EQ(list.sum(QStringLiteral("amount")), total);

        // the list's own save, and a refresh: the source as it stands now
        list.first();
        list.edit();
        list.fieldByName(QStringLiteral("amount"))->setAsFloat(0.25);
        list.post();
        if (QLatin1String(from) == QLatin1String("t_big")) {
            list.setTableName(QStringLiteral("t_big"));
            ASSERT_EQ(list.applyUpdates(0), 0);
        } else {
            list.discardPending();
            db.conn().exec(QStringLiteral("update t_big set amount = 0.25 where rowid = ?"),
                           {list.fieldByName(QStringLiteral("rowid"))->asString()});
        }
        list.refresh();
        ASSERT_TRUE(list.fetchAll());
        whole.refresh();
        EXPECT_EQ(keys(list).join(QLatin1Char(' ')), keys(whole).join(QLatin1Char(' ')));
        EXPECT_DOUBLE_EQ(list.sum(QStringLiteral("amount")), sqlSum());
        EXPECT_EQ(list.totalRecordCount(), kRows - 5 + 3);
    }
}

// A row added at the end of the rows read, its first value typed (a code that sorts among
// the rows not read yet): the packets that come after it leave it where it was added, the
// cursor on it, while it is being entered and while it waits to be saved.
TEST_F(Packets, ANewRowStaysWhereItWasAddedWhileTheRestIsRead)
{
    const int at = ds.rowCount();
    ds.append();
    ds.fieldByName(QStringLiteral("rowid"))->setAsString(QStringLiteral("NEW1"));
    ds.fieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C0450"));
    const auto stays = [&](const char* when) {
        EXPECT_EQ(ds.currentRow(), at) << when;
        EXPECT_EQ(ds.text(at, ds.fieldIndex(QStringLiteral("rowid"))), QStringLiteral("NEW1")) << when;
    };
    ASSERT_GT(ds.fetchMore(), 0);
    stays("being entered");
    ds.post();
    ASSERT_TRUE(ds.fetchAll());
    stays("posted, not saved");
    EXPECT_EQ(ds.rowCount(), kRows + 1);
}

// Rows read between events are a second actor: while a row is edited or the views are
// disabled they wait; when they come the cursor stays on its record, the edit posted
// before stays pending, and no scroll tells a window to load its details again.
TEST_F(Packets, RowsReadBetweenEventsWaitForAnEditAndLeaveTheCursorAlone)
{
    const auto events = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    ds.setRecNo(3);
    const qint64 at = ds.bookmark();
    int scrolls = 0;
    ds.on(DataSetEvent::AfterScroll, [&](DataSet&) { ++scrolls; });
    ds.edit();
    ds.fieldByName(QStringLiteral("note"))->setAsString(QStringLiteral("编辑中"));
    ds.setFetchInBackground(true);
    const int before = ds.rowCount();
    events(500);
    EXPECT_EQ(ds.rowCount(), before) << "read while a row was edited";
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("note"))->asString(), QStringLiteral("编辑中"));
    ds.post();
    ds.disableControls();
    events(500);
    EXPECT_EQ(ds.rowCount(), before) << "read while the views were disabled";
    ds.enableControls();

    ASSERT_TRUE(QTest::qWaitFor([this] { return !ds.canFetchMore(); }, 10000));
    EXPECT_EQ(ds.rowCount(), kRows);
    EXPECT_EQ(ds.bookmark(), at);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("note"))->asString(), QStringLiteral("编辑中"));
    DataSet whole;
    open(whole, -1);
    EXPECT_EQ(keys(ds), keys(whole));
}

namespace {

// The box a write shows while it waits for another program: serves events, as the
// window layer's does, and notes the rows the list held when the wait ended.
struct EventServingWaiter : Connection::LockWaiter {
    const DataSet& list;
    int rowsAtEnd = -1;
    Connection::LockWaiter* previous = Connection::setLockWaiter(this);
    explicit EventServingWaiter(const DataSet& d) : list(d) {}
    ~EventServingWaiter() override { Connection::setLockWaiter(previous); }
    bool wait(int ms) override
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return true;
    }
    void finished() override { rowsAtEnd = list.rowCount(); }
};

} // namespace

// Rows read between events wait while the list's connection waits for another program's
// lock (the box serving events) and while its transaction is open, then come as before.
TEST_F(Packets, RowsReadBetweenEventsWaitWhileTheConnectionWaitsForALockOrHoldsATransaction)
{
    Connection* c = &db.conn();
    const int before = ds.rowCount();
    ASSERT_LT(before, kRows);

    std::thread holder = test::holdWriteLock(db.path(), 1800);
    const auto join = qScopeGuard([&holder] { holder.join(); });
    EventServingWaiter waiter(ds);
    ds.setFetchInBackground(true);
    EXPECT_NO_THROW(c->begin());
    EXPECT_EQ(waiter.rowsAtEnd, before) << "read while the write waited for the lock";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ds.rowCount(), before) << "read inside the transaction";
    if (c->inTransaction())
        c->rollback();

    EXPECT_TRUE(QTest::qWaitFor([this] { return !ds.canFetchMore(); }, 10000));
    EXPECT_EQ(ds.rowCount(), kRows);
}

// On a network folder (rollback journal) a read held from one packet to the next would keep
// every other program's save waiting, and packets read each as of its own moment showed
// rows twice or not at all: there the list reads every row at open, in one statement, and
// holds nothing after it. So does a list opened while its connection holds a transaction
// (a snapshot would miss the changes not committed yet), those changes with it.
TEST_F(Packets, WhereNoMomentCanBeHeldAcrossPacketsEveryRowIsReadAtOpen)
{
    ds.close();
    const auto openOn = [](DataSet& d, Connection* c) {
        d.setConnection(c);
        d.setCommandText(QStringLiteral("select * from t_big where 1=1"));
        d.setIndexFieldNames(QStringLiteral("code"));
        d.setPacketRecords(100);
        d.open();
    };
    // (the fixture's connection is replaced by one of the same name)
    Connection::setNetworkProbe([](const QString&) { return true; });
    Connection* c = Connection::open(QStringLiteral("CN_main"), db.path());
    Connection::setNetworkProbe(nullptr);
    ASSERT_EQ(c->scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("delete"));
    DataSet network;
    openOn(network, c);
    EXPECT_EQ(network.rowCount(), kRows);
    EXPECT_FALSE(network.canFetchMore());
    EXPECT_NO_THROW(test::holdWriteLock(db.path(), 10, test::LockOut::Readers).join()) << "a read held after the open";

    c = Connection::open(QStringLiteral("CN_main"), db.path());
    ASSERT_EQ(c->scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    Transaction tx(*c);
    c->exec(QStringLiteral("update t_big set amount = amount + 1 where rowid = 'R00999'"));
    DataSet inTx;
    openOn(inTx, c);
    EXPECT_EQ(inTx.rowCount(), kRows);
    EXPECT_FALSE(inTx.canFetchMore());
    EXPECT_DOUBLE_EQ(inTx.sum(QStringLiteral("amount")), c->scalar(QStringLiteral("select total(amount) from t_big")).toDouble());
}

TEST_F(Packets, ACancelledFetchKeepsTheRowsReadAndChangesNothing)
{
    ds.setRecNo(50);
    {
        CancelFetches cancel;
        EXPECT_FALSE(ds.fetchAll());
        EXPECT_GE(cancel.asked, 1);
        EXPECT_TRUE(ds.canFetchMore());
        EXPECT_EQ(ds.rowCount(), 100);
        EXPECT_FALSE(ds.locate(QStringLiteral("rowid"), QStringLiteral("R00999")));
        EXPECT_EQ(ds.recNo(), 50);
        EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("amount")), DbError);
        EXPECT_EQ(ds.indexFieldNames(), QStringLiteral("code"));
        // a sum still has its answer from SQL
        EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum());
        // a filter needs no more rows; its sum and count do, and say they were cancelled
        ds.setFilter(QStringLiteral("qty = 1"));
        ds.setFiltered(true);
        EXPECT_TRUE(ds.canFetchMore());
        EXPECT_GT(ds.rowCount(), 0);
        EXPECT_LT(ds.rowCount(), 100);
        EXPECT_THROW(ds.sum(QStringLiteral("amount")), DbError);
        EXPECT_THROW(ds.totalRecordCount(), DbError);
        ds.setFiltered(false);
        EXPECT_EQ(ds.rowCount(), 100);
    }
    // progress is told as the rows come; the last report has every row
    qint64 lastTotal = 0;
    int reports = 0;
    DataSet::setFetchProgress([&](const DataSet&, qint64, qint64 total) {
        lastTotal = total;
        ++reports;
        return true;
    });
    EXPECT_TRUE(ds.fetchAll());
    DataSet::setFetchProgress(nullptr);
    EXPECT_GE(reports, 2);
    EXPECT_EQ(lastTotal, kRows);
    EXPECT_EQ(ds.rowCount(), kRows);
    EXPECT_FALSE(ds.canFetchMore());
}

TEST_F(Packets, AQueryThatCannotBeReadInPacketsIsReadAtOnce)
{
    const char* texts[] = {
        "select code, count(*) as n from t_big group by code",
        "select a.* from t_big a where a.qty > 0",
        "select * from t_big where qty > 0 order by amount",
        "select * from t_big limit 500",
    };
    for (const char* text : texts) {
        DataSet d;
        d.setConnection(&db.conn());
        d.setCommandText(QString::fromUtf8(text));
        d.setPacketRecords(10);
        d.open();
        EXPECT_FALSE(d.canFetchMore()) << text;
        EXPECT_GT(d.rowCount(), 10) << text;
    }
}

TEST_F(Packets, ACancelInTheMiddleOfTheReadGoesOnAfterTheLastRowRead)
{
    // enough rows for the reading to ask whether to go on while its statement runs;
    // few codes, so that the order's ties go by the row id across the stop
    db.run(QStringLiteral("create table t_long (rowid text primary key, code text, amount real);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000)"
                          " insert into t_long select printf('L%06d', i), printf('K%02d', i % 37), i from n;"));
    const auto openLong = [&](DataSet& d, int packet) {
        d.setConnection(&db.conn());
        d.setCommandText(QStringLiteral("select * from t_long"));
        d.setIndexFieldNames(QStringLiteral("code"));
        d.setPacketRecords(packet);
        d.open();
    };
    DataSet whole, d;
    openLong(whole, -1);
    openLong(d, 100);
    int reports = 0;
    qint64 lastRead = 0;
    DataSet::setFetchProgress([&](const DataSet&, qint64 read, qint64 total) {
        EXPECT_TRUE(total == -1 || total == 40000) << total;  // counted only when the reading takes a while
        lastRead = read;
        return ++reports < 3;  // the box's cancel, pressed while rows are coming
    });
    EXPECT_FALSE(d.fetchAll());
    DataSet::setFetchProgress(nullptr);
    EXPECT_EQ(reports, 3);
    EXPECT_GT(d.rowCount(), 100);
    EXPECT_LT(d.rowCount(), 40000);
    EXPECT_EQ(d.rowCount(), lastRead) << "the rows read before the cancel stay";
    EXPECT_TRUE(d.canFetchMore());
    EXPECT_TRUE(d.fetchAll());
    EXPECT_EQ(keys(d), keys(whole)) << "no row twice, none left out";
}

TEST_F(Packets, FooterSumsOfTheRowsNotReadComeWithoutWaiting)
{
    // asked without waiting: the rows not read are summed apart and the sum comes later
    QSignalSpy ready(&ds, &DataSet::sumsReady);
    EXPECT_FALSE(ds.sumIfReady(QStringLiteral("amount")).has_value());
    EXPECT_FALSE(ds.sumIfReady(QStringLiteral("qty")).has_value()) << "one request for every numeric field";
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_DOUBLE_EQ(ds.sumIfReady(QStringLiteral("amount")).value_or(-1), sqlSum());
    EXPECT_DOUBLE_EQ(ds.sumIfReady(QStringLiteral("qty")).value_or(-1),
                     db.conn().scalar(QStringLiteral("select total(qty) from t_big")).toDouble());

    // an edit while the sums are on their way: the late answer is dropped and asked again
    ds.refresh();
    ready.clear();
    EXPECT_FALSE(ds.sumIfReady(QStringLiteral("amount")).has_value());
    ds.setRecNo(5);
    const double was = ds.fieldByName(QStringLiteral("amount"))->asFloat();
    ds.edit();
    ds.fieldByName(QStringLiteral("amount"))->setAsFloat(was + 500);
    ds.post();
    std::optional<double> got;
    for (int i = 0; i < 5 && !got; ++i) {
        if (!ds.sumIfReady(QStringLiteral("amount")).has_value()) {
            ASSERT_TRUE(ready.wait(10000));
        }
        got = ds.sumIfReady(QStringLiteral("amount"));
    }
    EXPECT_DOUBLE_EQ(got.value_or(-1), sqlSum() + 500);
    ds.discardPending();

    // the same answer where another connection cannot see the rows: a table of this
    // connection only
    db.run(QStringLiteral("create temp table t_mine as select * from t_big"));
    DataSet mine;
    open(mine, 100, QStringLiteral("code"), QStringLiteral("t_mine"));
    QSignalSpy mineReady(&mine, &DataSet::sumsReady);
    if (!mine.sumIfReady(QStringLiteral("amount")).has_value()) {
        ASSERT_TRUE(mineReady.wait(10000));
    }
    EXPECT_DOUBLE_EQ(mine.sumIfReady(QStringLiteral("amount")).value_or(-1), sqlSum());

    // a change this connection makes after the list opened, not committed yet, is not the
    // list's: its sums are those of the rows it reads
    DataSet inTx;
    open(inTx, 100);
    const double before = sqlSum();
    Transaction tx(db.conn());
    db.conn().exec(QStringLiteral("update t_big set amount = amount + 1 where rowid = 'R00999'"));
    QSignalSpy inTxReady(&inTx, &DataSet::sumsReady);
    if (!inTx.sumIfReady(QStringLiteral("amount")).has_value()) {
        ASSERT_TRUE(inTxReady.wait(10000));
    }
    EXPECT_DOUBLE_EQ(inTx.sumIfReady(QStringLiteral("amount")).value_or(-1), before);
}

TEST_F(Packets, FooterSumsOverAViewReadInTheBackgroundWaitForItsRows)
{
    // A view's rows not read yet would be computed once more to be summed apart: with rows
    // read between events the sums wait for them, and the views hear sumsReady then.
    db.run(QStringLiteral("create view v_big as select * from t_big"));
    DataSet v;
    open(v, 100, QStringLiteral("code"), QStringLiteral("v_big"));
    ASSERT_TRUE(v.canFetchMore());
    QSignalSpy ready(&v, &DataSet::sumsReady);
    // an edit holds the packets back a while: sums read apart would come meanwhile
    v.edit();
    v.setFetchInBackground(true);
    EXPECT_FALSE(v.sumIfReady(QStringLiteral("amount")).has_value());
    v.discardEdit();
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_FALSE(v.canFetchMore()) << "summed apart before the rows came";
    EXPECT_DOUBLE_EQ(v.sumIfReady(QStringLiteral("amount")).value_or(-1), sqlSum());
    EXPECT_EQ(v.rowCount(), kRows);
    DataSet whole;
    open(whole, -1);
    EXPECT_EQ(keys(v), keys(whole));
}

// ---- a filter in force while rows are still to be read ----

TEST_F(Packets, AFilterPassesEachPacketAsItComes)
{
    struct Case {
        const char* filter;
        const char* where;  // the same in SQL
    };
    const Case cases[] = {
        {"qty = 12", "qty = 12"},                // rows in every packet
        {"code >= 'C0490'", "code >= 'C0490'"},  // only in the last packets
        {"code < 'C0020'", "code < 'C0020'"},    // only in the first packet
        {"qty = 99", "qty = 99"},                // in none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromUtf8(c.filter);
        DataSet whole;
        open(whole, -1);
        whole.setFilter(filter);
        whole.setFiltered(true);
        const QStringList expected = keys(whole);
        ASSERT_EQ(expected.size(),
                  db.conn().scalar(QStringLiteral("select count(*) from t_big where ") + QString::fromUtf8(c.where)).toInt());

        DataSet d;
        open(d, 100);
        std::vector<bool> moreWhenTold;
        QObject::connect(&d, &DataSet::rowsRead, [&] { moreWhenTold.push_back(d.canFetchMore()); });
        d.setFilter(filter);
        d.setFiltered(true);
        // packets are read until one shows a row, and no further
        const QStringList first = keys(d);
        EXPECT_EQ(first, expected.mid(0, first.size()));
        EXPECT_EQ(first.isEmpty(), expected.isEmpty());
        if (expected.isEmpty()) {
            EXPECT_FALSE(d.canFetchMore());
        } else if (expected.size() > 20) {
            EXPECT_TRUE(d.canFetchMore());
        }
        // each fetchMore shows a row, or reads to the end
        while (d.canFetchMore()) {
            const int before = d.rowCount();
            d.fetchMore();
            EXPECT_TRUE(d.rowCount() > before || !d.canFetchMore());
        }
        EXPECT_EQ(keys(d), expected);
        if (!moreWhenTold.empty()) {
            EXPECT_FALSE(moreWhenTold.back()) << "the views hear when no more rows follow, also when none is shown";
        }

        // walking with next() meets the same rows
        DataSet walked;
        open(walked, 100);
        walked.setFilter(filter);
        walked.setFiltered(true);
        QStringList met;
        for (walked.first(); !walked.eof(); walked.next())
            met << walked.fieldByName(QStringLiteral("rowid"))->asString();
        EXPECT_EQ(met, expected);
    }
}

TEST_F(Packets, SumsAndCountsUnderAFilterCoverTheRowsNotReadYet)
{
    const QString where = QStringLiteral(" where qty = 3");
    const int inAll = db.conn().scalar(QStringLiteral("select count(*) from t_big") + where).toInt();
    const auto filtered = [&](DataSet& d) {
        open(d, 100);
        d.setFilter(QStringLiteral("qty = 3"));
        d.setFiltered(true);
        ASSERT_TRUE(d.canFetchMore());
        ASSERT_LT(d.recordCount(), inAll);  // the counter: the rows shown so far, and more follow
    };

    // asked outright: the rest is read, not summed or counted by SQL without the filter
    filtered(ds);
    EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum(where));
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_EQ(ds.recordCount(), inAll);
    DataSet counted;
    filtered(counted);
    EXPECT_EQ(counted.totalRecordCount(), inAll);
    EXPECT_FALSE(counted.canFetchMore());

    // a footer without reading in the background gets its answer at once
    DataSet footer;
    filtered(footer);
    EXPECT_DOUBLE_EQ(footer.sumIfReady(QStringLiteral("amount")).value_or(-1), sqlSum(where));

    // with reading in the background the footer waits for the rows, then hears sumsReady
    DataSet later;
    filtered(later);
    later.setFetchInBackground(true);
    QSignalSpy ready(&later, &DataSet::sumsReady);
    EXPECT_FALSE(later.sumIfReady(QStringLiteral("amount")).has_value());
    EXPECT_TRUE(later.canFetchMore()) << "asking reads nothing";
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_FALSE(later.canFetchMore());
    EXPECT_DOUBLE_EQ(later.sumIfReady(QStringLiteral("amount")).value_or(-1), sqlSum(where));
    EXPECT_EQ(later.recordCount(), inAll);
}

TEST_F(Packets, SwitchingTheFilterWhileRowsAreNotReadReadsNothingMore)
{
    const auto expectedFor = [&](const QString& filter) {
        DataSet whole;
        open(whole, -1);
        whole.setFilter(filter);
        whole.setFiltered(true);
        return keys(whole);
    };
    ds.setFilter(QStringLiteral("qty = 1"));
    ds.setFiltered(true);
    ds.fetchMore();
    ASSERT_TRUE(ds.canFetchMore());

    // another filter shows its rows of those read; the packets after them pass it too
    ds.setFilter(QStringLiteral("qty = 2"));
    const QStringList two = expectedFor(QStringLiteral("qty = 2"));
    QStringList shown = keys(ds);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, two.mid(0, shown.size()));
    EXPECT_TRUE(ds.canFetchMore());
    ds.fetchMore();
    shown = keys(ds);
    EXPECT_EQ(shown, two.mid(0, shown.size()));

    // no filter: the rows read so far, still without reading the rest
    ds.setFiltered(false);
    EXPECT_TRUE(ds.canFetchMore());
    const int read = ds.rowCount();
    EXPECT_EQ(keys(ds), expectedFor(QString()).mid(0, read));
    ds.setFiltered(true);
    EXPECT_EQ(keys(ds), shown);

    // a cancelled reading keeps the rows read, filtered; the next one goes on after them
    {
        CancelFetches cancel;
        EXPECT_FALSE(ds.fetchAll());
        EXPECT_TRUE(ds.canFetchMore());
        EXPECT_EQ(keys(ds), shown);
        EXPECT_THROW(ds.sum(QStringLiteral("amount")), DbError);
        EXPECT_EQ(keys(ds), shown);
    }
    ASSERT_TRUE(ds.fetchAll());
    EXPECT_EQ(keys(ds), two);
    EXPECT_DOUBLE_EQ(ds.sum(QStringLiteral("amount")), sqlSum(QStringLiteral(" where qty = 2")));
}
