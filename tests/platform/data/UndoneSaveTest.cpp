// A save undone after its apply wrote: the datasets that wrote hear of the rollback. A
// row shows the key it is stored under (none, until it is saved again), and a row another
// program stores under a key the undone save had used is that program's: it shows in the
// list read again and no later edit or delete of ours reaches it.
#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace zx;

namespace {

constexpr int kRows = 20;

// Answers 取消 at the first pause it is asked to let pass.
struct GiveUp : Connection::LockWaiter {
    Connection::LockWaiter* previous = Connection::setLockWaiter(this);
    ~GiveUp() override { Connection::setLockWaiter(previous); }
    bool wait(int) override { return false; }
    void finished() override {}
};

// Another program on the same file, through a handle of its own.
struct Other {
    sqlite3* h = nullptr;
    explicit Other(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &h); }
    ~Other() { sqlite3_close(h); }
    bool run(const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

struct UndoneSave : ::testing::Test {
    test::TestDb db;
    Connection* c = nullptr;
    DataSet ds;

    void SetUp() override
    {
        db.run(QStringLiteral("create table files (id integer primary key, name text check (name <> 'bad'));"
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                              " insert into files (name) select 'r' || i from n;")
                   .arg(kRows));
        // As in a network folder (a rollback journal), where a commit waits for readers
        // and the wait box can be answered 取消 after the apply has written.
        Connection::setNetworkProbe([](const QString&) { return true; });
        c = Connection::open(QStringLiteral("CN_main"), db.path());
        Connection::setNetworkProbe(nullptr);
    }
    void openList(DataSet& d)
    {
        d.setConnection(c);
        d.setCommandText(QStringLiteral("select * from files"));
        d.setIndexFieldNames(QStringLiteral("id"));
        d.setKeyFields({QStringLiteral("id")});
        d.setPacketRecords(5);
        d.open();
    }
    // A list window's save: the apply in a transaction, merged once the commit holds.
    bool save(DataSet& d)
    {
        Transaction tx(*c);
        if (d.applyUpdates(-1, DataSet::Merge::Later) > 0)
            return false;
        tx.commit();
        d.mergeApplied();
        return true;
    }
    void append(DataSet& d, const QVariant& name)
    {
        d.append();
        d.fieldByName(QStringLiteral("name"))->setValue(name);
        d.post();
    }
    // Among the rows read (a locate would read the rest first).
    bool gotoName(DataSet& d, const QString& name)
    {
        for (int r = 0; r < d.rowCount(); ++r)
            if (d.text(r, d.fieldIndex(QStringLiteral("name"))) == name)
                return d.gotoBookmark(d.bookmarkAt(r));
        return false;
    }
    QVariant idOf(DataSet& d, const QString& name)
    {
        return gotoName(d, name) ? d.fieldByName(QStringLiteral("id"))->value() : QVariant(QStringLiteral("absent"));
    }
    // The rows as "id|name", one a line, in order.
    std::string shown(DataSet& d)
    {
        QStringList rows;
        for (int r = 0; r < d.rowCount(); ++r)
            rows << d.text(r, d.fieldIndex(QStringLiteral("id"))) + QLatin1Char('|') + d.text(r, d.fieldIndex(QStringLiteral("name")));
        std::sort(rows.begin(), rows.end());
        return rows.join(QLatin1Char('\n')).toStdString();
    }
    std::string stored()
    {
        QStringList rows;
        QSqlQuery q = c->query(QStringLiteral("select id, name from files"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        std::sort(rows.begin(), rows.end());
        return rows.join(QLatin1Char('\n')).toStdString();
    }
};

} // namespace

TEST_F(UndoneSave, TheRowsShowWhatIsStoredAndAnotherProgramsRowStaysItsOwn)
{
    enum class Then { Edit, Delete, Cancel, Nothing };
    const char* const thenNames[] = {"then edited", "then deleted", "then 取消", ""};
    const struct {
        const char* undone;
        Then then;
    } cases[] = {
        {"rolled back after the apply", Then::Edit},
        {"rolled back after the apply", Then::Delete},
        {"rolled back after the apply", Then::Cancel},
        {"a sibling row refused", Then::Edit},
        {"a sibling row refused", Then::Delete},
        {"a sibling row refused", Then::Cancel},
        {"取消 while the commit waits", Then::Edit},
        {"取消 while the commit waits", Then::Delete},
        {"取消 while the commit waits", Then::Cancel},
        {"saved, then deleted and saved", Then::Nothing},
    };
    const QString mine = QStringLiteral("mine");
    for (const auto& k : cases) {
        const QString undone = QString::fromUtf8(k.undone);
        SCOPED_TRACE(k.undone + std::string(", ") + thenNames[int(k.then)]);
        c->exec(QStringLiteral("delete from files where id > %1").arg(kRows));
        DataSet list;
        openList(list);
        // A new row, its key issued by the database: it sorts beyond the rows read.
        append(list, mine);

        if (undone == QStringLiteral("rolled back after the apply")) {
            Transaction tx(*c);
            ASSERT_EQ(list.applyUpdates(-1, DataSet::Merge::Later), 0);
            ASSERT_EQ(idOf(list, mine).toInt(), kRows + 1) << "the key issued shows while the save goes on";
            // a later step of the save fails: the transaction rolls back
        } else if (undone == QStringLiteral("a sibling row refused")) {
            append(list, QStringLiteral("bad"));
            EXPECT_FALSE(save(list));
            ASSERT_EQ(list.lastErrors().size(), 1u);
            ASSERT_TRUE(gotoName(list, QStringLiteral("bad")));
            list.deleteRecord();  // the clerk drops the refused row
        } else if (undone == QStringLiteral("取消 while the commit waits")) {
            Other reader(db.path());
            GiveUp box;
            Transaction tx(*c);
            ASSERT_EQ(list.applyUpdates(-1, DataSet::Merge::Later), 0);
            ASSERT_TRUE(reader.run("begin; select count(*) from files;"));
            EXPECT_THROW(tx.commit(), DbError);
        } else {
            ASSERT_TRUE(save(list));
            ASSERT_TRUE(gotoName(list, mine));
            list.deleteRecord();
            ASSERT_TRUE(save(list));
        }
        EXPECT_FALSE(c->inTransaction());
        if (k.then != Then::Nothing) {
            EXPECT_TRUE(idOf(list, mine).isNull()) << "a row that is not stored shows no key";
            EXPECT_EQ(list.changeCount(), 1) << "the new row stays to be saved again";
        }

        // Another program stores a row: SQLite gives it the key the undone save had used.
        {
            Other other(db.path());
            ASSERT_TRUE(other.run("insert into files (name) values ('other')"));
        }
        ASSERT_EQ(c->scalar(QStringLiteral("select id from files where name='other'")).toInt(), kRows + 1);

        switch (k.then) {
        case Then::Edit:
            ASSERT_TRUE(save(list));
            EXPECT_EQ(idOf(list, mine).toString().toStdString(),
                      c->scalar(QStringLiteral("select id from files where name=?"), {mine}).toString().toStdString());
            list.edit();
            list.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("mine, edited"));
            list.post();
            ASSERT_TRUE(save(list));
            break;
        case Then::Delete:
            ASSERT_TRUE(save(list));
            ASSERT_TRUE(gotoName(list, mine));
            list.deleteRecord();
            ASSERT_TRUE(save(list));
            break;
        case Then::Cancel:
            list.discardPending();
            break;
        case Then::Nothing:
            break;
        }
        EXPECT_EQ(c->scalar(QStringLiteral("select name from files where id=%1").arg(kRows + 1)).toString().toStdString(),
                  "other")
            << "another program's row was changed";

        // The list read again shows every stored row once, as stored.
        list.refresh();
        ASSERT_TRUE(list.fetchAll());
        EXPECT_EQ(shown(list), stored());
    }
}

// The datasets that wrote inside a transaction hear how their part of it ends: the part
// rolled back inside it alone (a savepoint), the whole rolled back, or the whole committed.
TEST_F(UndoneSave, TheDatasetsThatWroteHearTheCommitAndTheRollback)
{
    DataSet kept, undone;
    openList(kept);
    openList(undone);
    append(kept, QStringLiteral("kept"));
    append(undone, QStringLiteral("undone"));
    {
        Transaction whole(*c);
        ASSERT_EQ(kept.applyUpdates(-1, DataSet::Merge::Later), 0);
        {
            Transaction part(*c);
            ASSERT_EQ(undone.applyUpdates(-1, DataSet::Merge::Later), 0);
            EXPECT_FALSE(idOf(undone, QStringLiteral("undone")).isNull());
        }
        EXPECT_TRUE(idOf(undone, QStringLiteral("undone")).isNull()) << "its part was rolled back";
        EXPECT_FALSE(idOf(kept, QStringLiteral("kept")).isNull()) << "the rest goes on";
        whole.commit();
    }
    kept.mergeApplied();
    EXPECT_EQ(idOf(kept, QStringLiteral("kept")).toString().toStdString(),
              c->scalar(QStringLiteral("select id from files where name='kept'")).toString().toStdString());
    EXPECT_EQ(kept.changeCount(), 0);
    EXPECT_EQ(undone.changeCount(), 1);
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from files where name='undone'")).toInt(), 0);

    // Written in a part that was kept, and the whole rolled back: heard all the same.
    {
        Transaction whole(*c);
        {
            Transaction part(*c);
            ASSERT_EQ(undone.applyUpdates(-1, DataSet::Merge::Later), 0);
            part.commit();
        }
        EXPECT_FALSE(idOf(undone, QStringLiteral("undone")).isNull());
    }
    EXPECT_TRUE(idOf(undone, QStringLiteral("undone")).isNull());
    EXPECT_EQ(undone.changeCount(), 1);
    ASSERT_TRUE(save(undone));
    EXPECT_EQ(idOf(undone, QStringLiteral("undone")).toString().toStdString(),
              c->scalar(QStringLiteral("select id from files where name='undone'")).toString().toStdString());
}

// A row just saved holds what the table stored (a column's default), so that it is found
// by those values again, even where every field picks it; a save undone after its apply
// wrote leaves the row as it was before, still to be saved.
TEST_F(UndoneSave, ASavedRowHoldsWhatTheTableStoredUntilTheSaveIsUndone)
{
    db.run(QStringLiteral("create table kept (id text primary key, name text, area real default 0);"));
    DataSet d;
    d.setConnection(c);
    d.setCommandText(QStringLiteral("select * from kept"));
    d.open();
    d.setKeyFields(d.fieldNames());
    d.append();
    d.fieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("r1"));
    d.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("甲"));
    d.post();
    Field* area = d.fieldByName(QStringLiteral("area"));
    {
        Transaction tx(*c);
        ASSERT_EQ(d.applyUpdates(-1, DataSet::Merge::Later), 0);
        EXPECT_EQ(area->value(), QVariant(0.0));
        tx.rollback();
    }
    EXPECT_TRUE(area->isNull());
    EXPECT_EQ(d.rowStatus(), RowStatus::Inserted);

    ASSERT_TRUE(save(d));
    EXPECT_EQ(area->value(), QVariant(0.0));
    d.edit();
    d.fieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("乙"));
    d.post();
    ASSERT_TRUE(save(d)) << d.lastErrors().front().message.toStdString();
    d.deleteRecord();
    ASSERT_TRUE(save(d)) << d.lastErrors().front().message.toStdString();
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from kept")).toInt(), 0);
}
