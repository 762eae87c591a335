#include "shell/Counters.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QScopeGuard>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <memory>
#include <sqlite3.h>

using namespace zx;
using namespace zx::svc;

namespace {

class CountersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.run("insert into _sysParameters (nodename, nodeid) values ('rowid', 41), ('treeid', 100000),"
               " ('autoid', 7), ('temp', 0);"
               "insert into gdoctype (formid, codeflag, codelength, curcode) values (2001, 'FK', 10, 6),"
               " (2002, 'ABCDEFGH', 10, 122), (2003, null, 10, 0);");
    }
    qint64 stored(const char* node)
    {
        return db.conn().scalar("select nodeid from _sysParameters where nodename=?", {QString(node)}).toLongLong();
    }

    test::TestDb db;
};

} // namespace

TEST_F(CountersTest, EachCounterIssuesItsNextNumber)
{
    EXPECT_EQ(getrowid(db.conn()), "42");
    EXPECT_EQ(stored("rowid"), 42);
    EXPECT_EQ(getrowid(db.conn()), "43");
    EXPECT_EQ(gettreeid(db.conn()), "100001");
    EXPECT_EQ(getautoid(db.conn()), "8");
    EXPECT_EQ(gettable(db.conn()), "1");
    EXPECT_EQ(gettable(db.conn()), "2");
    // The row-id procedure shares the 'rowid' counter and pads to six characters.
    EXPECT_EQ(rowidFromProc(db.conn()), "000044");
    EXPECT_EQ(getrowid(db.conn()), "45");
}

namespace {

const char* const kFullDisk = "ZX_COUNTER_FULL_DISK";

} // namespace

// A number drawn on a full disk (as 增加 draws one for a new line or record, in every way
// a window draws it): the user reads that the disk is full and that nothing was saved,
// whether the draw or the commit that keeps it met the disk, and the counter stays as it was.
TEST_F(CountersTest, ADrawOnAFullDiskSaysTheDiskIsFullAndNothingWasSaved)
{
    if (qEnvironmentVariableIsSet(kFullDisk)) {
        Connection* c = Connection::open(QStringLiteral("full"), qEnvironmentVariable(kFullDisk));
        ASSERT_TRUE(test::diskFullFromHere());
        const std::pair<const char*, std::function<void()>> draws[] = {
            {"rowid", [c] { nextCounter(*c, QStringLiteral("rowid")); }},
            {"treeid", [c] { nextCounter(*c, QStringLiteral("treeid")); }},
            {"a line's row id", [c] { getrowid(*c, QStringLiteral("lines")); }},
            {"a line's row id from GetXXXX", [c] { rowidFromProc(*c, QStringLiteral("lines"), QStringLiteral("rowid")); }},
            {"GetXXXX", [c] { rowidFromProc(*c); }},
            {"the row ids of a paste", [c] { RowIdBlock(*c, QStringLiteral("lines"), QStringLiteral("rowid"), 3); }},
        };
        for (const auto& [what, draw] : draws) {
            try {
                draw();
                ADD_FAILURE() << what << " drawn on a full disk";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("磁盘已满，没能生成新编号，什么也没有保存")) << what;
            }
            EXPECT_FALSE(c->inTransaction());
        }
        Connection::close(QStringLiteral("full"));
        return;
    }
    db.run("create table lines (rowid text)");
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kFullDisk, db.path(), &output)) << output.toStdString();
    EXPECT_EQ(stored("rowid"), 41);
    EXPECT_EQ(stored("treeid"), 100000);
}

TEST_F(CountersTest, MissingRowsAreErrors)
{
    db.run("delete from _sysParameters where nodename='treeid'");
    EXPECT_THROW(gettreeid(db.conn()), DbError);
    EXPECT_THROW(nextCounter(db.conn(), "nosuch"), DbError);
    EXPECT_THROW(newdoccode(db.conn(), 9999), DbError);
    // The failed call left no transaction behind.
    EXPECT_FALSE(db.conn().inTransaction());
    EXPECT_EQ(getrowid(db.conn()), "42");
}

TEST_F(CountersTest, DocumentCodes)
{
    EXPECT_EQ(newdoccode(db.conn(), 2001), "FK00000007");
    EXPECT_EQ(db.conn().scalar("select curcode from gdoctype where formid=2001").toInt(), 7);
    EXPECT_EQ(newdoccode(db.conn(), 2001), "FK00000008");
    EXPECT_EQ(newdoccode(db.conn(), 2002), "ABCDEFGH123");  // longer than ten: never cut
    EXPECT_EQ(newdoccode(db.conn(), 2003), "0000000001");
}

// A counter that stands behind codes already stored in the form's header table goes on
// past them (else every save would fail on the taken code and roll the counter back).
TEST_F(CountersTest, ACounterBehindTheStoredCodesGoesOnPastThem)
{
    db.run("create table tdoc_h (doccode text not null primary key);"
           "insert into tdoc_h values ('FK00000007'), ('FK00000008'), ('FK00000010');"
           "insert into gform (formid, formname, hdtable) values (2001, '收费', 'tdoc_h'), (2002, '无表', 'nosuch_h');");
    const auto curcode = [this](int formid) {
        return db.conn().scalar("select curcode from gdoctype where formid=?", {formid}).toInt();
    };
    const struct {
        int formid;
        const char* code;
        int curcode;
    } cases[] = {
        {2001, "FK00000009", 9},   // 7 and 8 are taken
        {2001, "FK00000011", 11},  // so is 10
        {2001, "FK00000012", 12},
        {2002, "ABCDEFGH123", 123}, // no header table to look into: numbered as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(newdoccode(db.conn(), c.formid), QString::fromLatin1(c.code));
        EXPECT_EQ(curcode(c.formid), c.curcode);
    }
    // Inside a save's transaction: a save rolled back takes its code back, skip and all.
    db.run("insert into tdoc_h values ('FK00000013')");
    db.conn().begin();
    EXPECT_EQ(newdoccode(db.conn(), 2001), "FK00000014");
    db.conn().rollback();
    EXPECT_EQ(curcode(2001), 12);
}

namespace {

// Another copy of the program asks for a number at the worst moment: just as this
// copy starts reading back the number it has just incremented.
struct Intruder {
    Connection* other = nullptr;
    const char* when = nullptr;  // start of the statement to step in before
    std::function<QString(Connection&)> ask;
    bool stepped = false;
    bool keptOut = false;
    QString got{};

    static int onStatement(unsigned, void* ctx, void*, void* sql)
    {
        auto* self = static_cast<Intruder*>(ctx);
        if (!self->stepped && qstrncmp(static_cast<const char*>(sql), self->when, qstrlen(self->when)) == 0) {
            self->stepped = true;
            try {
                self->got = self->ask(*self->other);
            } catch (const DbError&) {
                self->keptOut = true;  // it waited for the write lock and gave up
            }
        }
        return 0;
    }
};

} // namespace

TEST_F(CountersTest, TwoCopiesNeverReceiveTheSameNumber)
{
    Connection* other = Connection::open("CN_other", db.path());
    other->rawExec("PRAGMA busy_timeout=50");
    const int wait = std::exchange(Connection::writeWaitMs, 50); // the other copy gives up soon
    const auto restore = qScopeGuard([wait] { Connection::writeWaitMs = wait; });
    const struct {
        const char* when;
        std::function<QString(Connection&)> ask;
    } cases[] = {
        {"select nodeid", [](Connection& c) { return getrowid(c); }},
        {"select codeflag", [](Connection& c) { return newdoccode(c, 2001); }},
    };
    for (const auto& c : cases) {
        Intruder in{other, c.when, c.ask};
        sqlite3_trace_v2(db.conn().handle(), SQLITE_TRACE_STMT, &Intruder::onStatement, &in);
        const QString mine = c.ask(db.conn());
        sqlite3_trace_v2(db.conn().handle(), 0, nullptr, nullptr);
        EXPECT_TRUE(in.stepped) << c.when;
        EXPECT_TRUE(in.keptOut || in.got != mine) << c.when << " both got " << mine.toStdString();
        // Afterwards the other copy gets the next number.
        const QString next = c.ask(*other);
        EXPECT_NE(next, mine);
    }
    Connection::close("CN_other");
    EXPECT_EQ(stored("rowid"), 43);
}

TEST_F(CountersTest, RowIdsForAWholeDataSet)
{
    DataSet data;
    data.addFieldDef("rowid", FieldType::String);
    data.addFieldDef("doccode", FieldType::String);
    data.createDataSet();
    for (const char* id : std::initializer_list<const char*>{nullptr, "", "keep", nullptr}) {
        data.append();
        if (id)
            data.fieldByName("rowid")->setAsString(id);
        data.post();
    }
    buildrowid(db.conn(), data);
    QStringList got;
    for (int r = 0; r < data.rowCount(); ++r)
        got << data.text(r, 0);
    // Null ones first, then the empty one.
    EXPECT_EQ(got, QStringList({"000042", "000044", "keep", "000043"}));

    DataSet defs;
    defs.addFieldDef("fieldid", FieldType::String);
    defs.createDataSet();
    defs.append();
    defs.fieldByName("fieldid")->setAsString("amount");
    defs.post();
    buildrowid_doc(db.conn(), defs, data, "FK00000001");
    EXPECT_TRUE(data.fieldByName("doccode")->isNull());  // no rowid definition: nothing stamped

    defs.append();
    defs.fieldByName("fieldid")->setAsString("RowId");
    defs.post();
    data.first();
    data.edit();
    data.fieldByName("rowid")->setAsString("");
    data.post();
    buildrowid_doc(db.conn(), defs, data, "FK00000001");
    for (int r = 0; r < data.rowCount(); ++r)
        EXPECT_EQ(data.text(r, 1), "FK00000001");
    EXPECT_EQ(data.text(0, 0), "000045");
}

TEST_F(CountersTest, ABlockOfRowIdsIsDrawnInOneTransactionPastTheStoredIds)
{
    db.run("create table t_paste (rowid text, code text); insert into t_paste values ('43', 'a'), ('45', 'b');");
    int commits = 0;
    sqlite3_commit_hook(
        db.conn().handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    const auto unhook = qScopeGuard([this] { sqlite3_commit_hook(db.conn().handle(), nullptr, nullptr); });
    {
        RowIdBlock block(db.conn(), "T_Paste", "ROWID", 4);
        EXPECT_EQ(commits, 1) << "one transaction for the whole block";
        EXPECT_EQ(stored("rowid"), 47) << "42 to 45 drawn, 43 and 45 stored already, 46 and 47 drawn after";
        QStringList handed;
        for (int i = 0; i < 4; ++i)
            handed << getrowid(db.conn(), "t_paste", "rowid");
        EXPECT_EQ(handed, QStringList({"42", "44", "46", "47"}));
        EXPECT_EQ(commits, 1) << "the ids of the block are handed out without the database";
        // Another table's ids are drawn as before.
        EXPECT_EQ(getrowid(db.conn(), "t_other", "rowid"), "48");
        // Past the block: drawn again.
        EXPECT_EQ(getrowid(db.conn(), "t_paste", "rowid"), "49");
    }
    RowIdBlock unused(db.conn(), "t_paste", "rowid", 2);
    EXPECT_EQ(stored("rowid"), 51);
}
