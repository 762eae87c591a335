#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FileTrouble.h"
#include "platform/db/SqlText.h"
#include "platform/db/WriteLine.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <sqlite3.h>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zx;

// No database at its name: the message says what is there instead, and where.
TEST(Connection, NoDatabaseFileSaysWhatIsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("data2000.db"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.db")).constData(), 0600), 0);
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {QStringLiteral("/nonexistent/dir/data2000.db"), "数据库文件不存在"},
        {dir.filePath("data2000.db"), "数据库文件的位置上是一个文件夹，不是数据库文件"},
        {dir.filePath("pipe.db"), "数据库文件的位置上不是普通文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            Connection::open(QStringLiteral("missing"), c.path);
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.path));
        }
        EXPECT_EQ(Connection::byName(QStringLiteral("missing")), nullptr);
    }
}

TEST(Connection, RollbackUndoesOwnTransactionAndJoinsCallers)
{
    test::TestDb db;
    Connection& c = db.conn();
    c.rawExec(QStringLiteral("create table t (a text)"));
    {
        Transaction tx(c);
        c.rawExec(QStringLiteral("insert into t values ('x')"));
    } // not committed: rolled back
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);

    c.begin();
    {
        Transaction inner(c);
        c.rawExec(QStringLiteral("insert into t values ('y')"));
        inner.commit();
    }
    EXPECT_TRUE(c.inTransaction());
    c.rollback(); // the caller's rollback takes the inner work with it
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
}

// A file that could not be written for lack of room says so in the user's words; any other
// cause in the system's.
TEST(FileTrouble, AFullDiskIsNamedSo)
{
    EXPECT_EQ(fileWriteReason(qt_error_string(ENOSPC)), QStringLiteral("磁盘已满"));
    EXPECT_EQ(fileWriteReason(qt_error_string(EDQUOT)), QStringLiteral("磁盘已满"));
    EXPECT_EQ(fileWriteReason(qt_error_string(EACCES)), qt_error_string(EACCES));
}

// A statement stopped by a full disk says so, and what it stopped: not a save where
// nothing was being saved.
TEST(FileTrouble, AFullDiskSaysWhatItStopped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"insert into t values (1)", "磁盘已满，保存失败"},
        {"commit", "磁盘已满，保存失败"},
        {"delete from t", "磁盘已满，删除失败"},
        {"select * from t order by a", "磁盘已满，读取数据失败"},
        {"create index i on t (a)", "磁盘已满，修改数据库结构失败"},
    };
    for (const auto& [statement, said] : cases)
        EXPECT_EQ(failureSentence(SQLITE_FULL, QString::fromLatin1(statement)), QString::fromUtf8(said)) << statement;
}

// Transactions nest as savepoints: a part rolled back is undone alone while the rest goes
// on. Who wrote in a part hears when it is rolled back (the innermost first), and, once
// its part was kept, how the whole ends.
TEST(Connection, NestedTransactionsTellWhoWroteHowTheirPartEnded)
{
    test::TestDb db;
    Connection& c = db.conn();
    c.rawExec(QStringLiteral("create table t (a text)"));
    QStringList heard;
    const auto write = [&](const char* a) {
        c.rawExec(QStringLiteral("insert into t values (?)"), {QString::fromLatin1(a)});
        c.onEnd([&heard, a](bool committed) { heard << QString::fromLatin1(a) + (committed ? "+" : "-"); });
    };
    const auto rows = [&c] { return c.scalar(QStringLiteral("select group_concat(a, ',') from (select a from t order by a)")).toString(); };
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        heard.clear();
        c.rawExec(QStringLiteral("delete from t"));
        {
            Transaction whole(c);
            write("a");
            {
                Transaction kept(c);
                write("b");
                {
                    Transaction undone(c);
                    write("c");
                    {
                        Transaction inner(c);
                        write("d");
                        inner.commit();
                    }
                    EXPECT_EQ(c.depth(), 3);
                }
                EXPECT_EQ(heard, QStringList({"d-", "c-"}));
                EXPECT_EQ(rows(), QStringLiteral("a,b"));
                kept.commit();
            }
            EXPECT_EQ(heard.size(), 2) << "a part kept hears nothing before the whole ends";
            if (commit)
                whole.commit();
        }
        EXPECT_FALSE(c.inTransaction());
        if (commit) {
            EXPECT_EQ(heard, QStringList({"d-", "c-", "a+", "b+"}));
            EXPECT_EQ(rows(), QStringLiteral("a,b"));
        } else {
            EXPECT_EQ(heard, QStringList({"d-", "c-", "b-", "a-"}));
            EXPECT_EQ(rows(), QString());
        }
    }
}

TEST(SqlText, QuotingAndBareNumbers)
{
    EXPECT_EQ(sql::quoted(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(sql::quoted(QString()), QStringLiteral("''"));
    EXPECT_EQ(sql::number(QStringLiteral(" 12.5 ")), QStringLiteral("12.5"));
    EXPECT_THROW(sql::number(QStringLiteral("1 or 1=1")), DbError);
    // Exponents, as the float formatter writes values below 1E-5 and from 1E15 on.
    for (const char* n : {"1E-6", "-2.5e+20", "1.5E15", "3e0"})
        EXPECT_EQ(sql::number(QString::fromLatin1(n)), QString::fromLatin1(n)) << n;
    for (const char* bad : {"1E", "E5", "1E-6x", "1e2e3", "1E 5"})
        EXPECT_THROW(sql::number(QString::fromLatin1(bad)), DbError) << bad;
    EXPECT_THROW(sql::identifier(QStringLiteral("t; drop table x")), DbError);
    EXPECT_EQ(sql::identifier(QStringLiteral("202401")), QStringLiteral("202401"));
}

// What counts as a number where a value goes into SQL bare: ASCII digits and blanks only,
// as SQLite reads a number.
TEST(SqlText, NumbersAsTheirTextReads)
{
    for (const char* yes : {"0", "12", " 12.5 ", "\t-3\n", "+.5", "5.", "-0.25e-3", "7E+2", "5.e3", "0012", "\v1\f\r"})
        EXPECT_TRUE(sql::isNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", " ", ".", "-", "+-1", "1.2.3", ".e5", "1,5", "0x1F", "1 2", "12abc", "1e", "1e+", "--1",
                           "\x1c" "5", "infinity", "nan"})
        EXPECT_FALSE(sql::isNumber(QString::fromLatin1(no))) << no;
    for (const char16_t* no : {u"\u00a012", u"12\u3000", u"\u0661\u0662.5", u"１２"}) // other blanks and digits
        EXPECT_FALSE(sql::isNumber(QString::fromUtf16(no))) << QString::fromUtf16(no).toStdString();
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

QString journalMode(Connection& c)
{
    QSqlQuery q = c.rawQuery(QStringLiteral("PRAGMA journal_mode"));
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// What is not a database is refused with a message naming it, and nothing is written:
// SQLite itself would turn an empty file into a database.
TEST(Connection, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty.db", QByteArray()},
        {"text.db", QByteArray("收费数据\n")},
        {"short.db", QByteArray("SQLite format")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            Connection::open(QStringLiteral("bad"), path);
            ADD_FAILURE() << c.name;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("不是数据库文件"))) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path), c.content) << c.name;
        EXPECT_EQ(Connection::byName(QStringLiteral("bad")), nullptr);
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList({"empty.db", "short.db", "text.db"})) << "no journal files";
}

// A file marked read-only opens read-only: rows are listed, every write is refused with
// a plain message, and the file stays as it was.
TEST(Connection, AReadOnlyFileIsReadAndNeverWritten)
{
    QString path;
    QTemporaryDir keep;
    {
        test::TestDb db({}, QStringLiteral("ro_build"));
        db.run("create table t (a text); insert into t values ('甲'), ('乙');");
        Connection::close(QStringLiteral("ro_build"));
        path = keep.filePath(QStringLiteral("ro.db"));
        ASSERT_TRUE(QFile::copy(db.path(), path));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = fileBytes(path);

    Connection* c = Connection::open(QStringLiteral("ro"), path);
    EXPECT_TRUE(c->readOnly());
    EXPECT_EQ(c->scalar(QStringLiteral("select group_concat(a, ',') from t")).toString(), QStringLiteral("甲,乙"));
    try {
        c->begin();
        ADD_FAILURE() << "a transaction began";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库文件是只读的"))) << e.message().toStdString();
    }
    EXPECT_FALSE(c->inTransaction());
    try {
        c->exec(QStringLiteral("insert into t values ('丙')"));
        ADD_FAILURE() << "a row was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("数据库文件是只读的，不能保存修改"));
        EXPECT_FALSE(e.message().contains(QStringLiteral("insert"))) << "the statement goes to the diagnostics";
        EXPECT_EQ(e.statement(), QStringLiteral("insert into t values ('丙')"));
    }
    Connection::close(QStringLiteral("ro"));
    EXPECT_EQ(fileBytes(path), before);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

const char* const kReadOnlyMedia = "ZX_READ_ONLY_MEDIA";

} // namespace

// The database on read-only media: a WAL file marked read-only in a folder marked
// read-only, where SQLite can make neither its shared-memory file nor a journal. It opens
// (as a file nothing changes), every read works, and a save is refused in the user's words.
// A user other than root meets the folder's marks: the test runs the opening again as one.
TEST(Connection, ADatabaseOnReadOnlyMediaOpensForReading)
{
    if (qEnvironmentVariableIsSet(kReadOnlyMedia)) {
        ASSERT_TRUE(test::asNobody());
        const QString path = qEnvironmentVariable(kReadOnlyMedia);
        Connection* c = Connection::open(QStringLiteral("media"), path);
        EXPECT_TRUE(c->readOnly());
        EXPECT_EQ(c->scalar(QStringLiteral("select group_concat(a, ',') from t")).toString(), QStringLiteral("甲,乙"));
        QSqlQuery rows = c->query(QStringLiteral("select a from t where a <> ? order by a"), {QStringLiteral("甲")});
        EXPECT_TRUE(rows.next() && rows.value(0).toString() == QStringLiteral("乙"));
        rows.finish();
        for (const auto& save : {std::function<void()>([c] { c->begin(); }),
                                 std::function<void()>([c] { c->exec(QStringLiteral("insert into t values ('丙')")); })}) {
            try {
                save();
                ADD_FAILURE() << "a save went through";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("数据库文件是只读的，不能保存修改"));
            }
        }
        Connection::close(QStringLiteral("media"));
        return;
    }
    test::TestDb db({}, QStringLiteral("media_build"));
    db.run("create table t (a text); insert into t values ('甲'), ('乙');");
    Connection::close(QStringLiteral("media_build"));
    ASSERT_EQ(fileBytes(db.path()).mid(18, 2), QByteArray("\x02\x02", 2)) << "a WAL database";
    const test::ReadOnlyMedia media(db.path());
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kReadOnlyMedia, media.path(), &output))
        << output.toStdString();
    EXPECT_EQ(filesIn(media.folder()), QStringList({"data2000.db"})) << "nothing was written beside it";
}

namespace {

const char* const kMediaCase = "ZX_READ_ONLY_CASE";

// Two rows stored, and a third that another program (`writer`, left open) has saved and
// that is still in the WAL.
void savedRowStillInTheWal(test::TestDb& db, sqlite3*& writer)
{
    db.run("create table t (a text); insert into t values ('甲'), ('乙');");
    Connection::close(QStringLiteral("media_build"));
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; insert into t values ('丙');", nullptr, nullptr, nullptr),
              SQLITE_OK);
}

} // namespace

// A copy on read-only media of a WAL database whose last saves are still in its journal:
// what was saved is read (with the shared-memory file beside it or without), or the open is
// refused saying why; older data is never shown. Each case is read apart as "nobody".
TEST(Connection, ReadOnlyMediaShowTheLastSaveOrRefuse)
{
    if (qEnvironmentVariableIsSet(kMediaCase)) {
        ASSERT_TRUE(test::asNobody());
        const QStringList v = qEnvironmentVariable(kMediaCase).split(QLatin1Char('|'));
        try {
            Connection* c = Connection::open(QStringLiteral("media"), v.at(0));
            EXPECT_TRUE(c->readOnly());
            std::printf("read|%s|\n", qPrintable(c->scalar(QStringLiteral("select group_concat(a, ',') from t")).toString()));
            Connection::close(QStringLiteral("media"));
        } catch (const DbError& e) {
            std::printf("refused|%s|\n", qPrintable(e.message()));
        }
        std::fflush(stdout);
        return;
    }
    test::TestDb db({}, QStringLiteral("media_build"));
    sqlite3* writer = nullptr;
    const auto closeWriter = qScopeGuard([&writer] { sqlite3_close(writer); });
    ASSERT_NO_FATAL_FAILURE(savedRowStillInTheWal(db, writer));
    ASSERT_GT(QFileInfo(db.path() + QStringLiteral("-wal")).size(), 32);

    QProcessEnvironment noTemp = QProcessEnvironment::systemEnvironment();
    noTemp.insert(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent/zx-temp"));
    const struct {
        const char* what;
        QStringList beside;
        bool saved;  // the WAL brought into the file before the copy
        QProcessEnvironment env;
        const char* seen;  // "read|…|" or the start of "refused|…"
    } cases[] = {
        {"the last save in -wal, no -shm", {"-wal"}, false, QProcessEnvironment::systemEnvironment(), "read|甲,乙,丙|"},
        {"the last save in -wal, with -shm", {"-wal", "-shm"}, false, QProcessEnvironment::systemEnvironment(),
         "read|甲,乙,丙|"},
        {"the last save in -wal, no room for a copy", {"-wal"}, false, noTemp, "refused|数据库 "},
        {"no WAL", {}, true, QProcessEnvironment::systemEnvironment(), "read|甲,乙,丙|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.saved) {
            ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const test::ReadOnlyMedia media(db.path(), k.beside);
        const QStringList before = filesIn(media.folder());
        QByteArray output;
        EXPECT_TRUE(test::runTestApart(kMediaCase, media.path(), &output, k.env)) << output.toStdString();
        QByteArray seen;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("read|") || line.startsWith("refused|"))
                seen = line;
        EXPECT_TRUE(seen.startsWith(k.seen)) << seen.toStdString();
        if (seen.startsWith("refused|")) {
            EXPECT_TRUE(seen.contains("data2000.db-wal")) << "names the journal";
            EXPECT_TRUE(seen.contains("旧的数据")) << "says why";
        }
        EXPECT_EQ(filesIn(media.folder()), before) << "nothing written beside it";
    }
}

namespace {

const char* const kCopyCase = "ZX_STALE_COPY_CASE";

// The private copies in the temporary folder, with the permissions of each folder and file.
QStringList privateCopies()
{
    QStringList found;
    const QFileInfoList dirs =
        QDir(QDir::tempPath()).entryInfoList({QStringLiteral("zorix-copy-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& d : dirs) {
        found << d.fileName() + QStringLiteral(" %1").arg(QFile::permissions(d.absoluteFilePath()), 0, 16);
        for (const QFileInfo& f : QDir(d.absoluteFilePath()).entryInfoList(QDir::Files))
            found << QStringLiteral("  %1 %2").arg(f.fileName()).arg(QFile::permissions(f.absoluteFilePath()), 0, 16);
    }
    return found;
}

} // namespace

// A program reading read-only media through a private copy is killed: its copy (the whole
// database, password hashes and all) is removed at the next start, and while it lives it is
// readable by its user alone.
TEST(Connection, APrivateCopyLeftByAKilledProgramIsRemovedAtTheNextStart)
{
    if (qEnvironmentVariableIsSet(kCopyCase)) {
        ASSERT_TRUE(test::asNobody());
        const QStringList v = qEnvironmentVariable(kCopyCase).split(QLatin1Char('|'));
        Connection* c = Connection::open(QStringLiteral("media"), v.at(1));
        EXPECT_EQ(c->scalar(QStringLiteral("select group_concat(a, ',') from t")).toString(), QStringLiteral("甲,乙,丙"));
        for (const QString& line : privateCopies())
            std::printf("copy|%s|\n", qPrintable(line));
        std::fflush(stdout);
        if (v.at(0) == QLatin1String("kill"))
            ::raise(SIGKILL);
        Connection::close(QStringLiteral("media"));
        return;
    }
    test::TestDb db({}, QStringLiteral("media_build"));
    sqlite3* writer = nullptr;
    const auto closeWriter = qScopeGuard([&writer] { sqlite3_close(writer); });
    ASSERT_NO_FATAL_FAILURE(savedRowStillInTheWal(db, writer));
    const test::ReadOnlyMedia media(db.path(), {"-wal"});
    QTemporaryDir temp; // a temporary folder every user may write, as /tmp
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 01777), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    const auto copiesIn = [](const QByteArray& output) {
        QStringList seen;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("copy|"))
                seen << QString::fromUtf8(line.mid(5).chopped(1));
        return seen;
    };
    QByteArray output;
    test::runTestApart(kCopyCase, QStringLiteral("kill|") + media.path(), &output, env);
    const QStringList killed = copiesIn(output);
    ASSERT_GE(killed.size(), 2) << output.toStdString(); // its folder and the files in it
    EXPECT_TRUE(killed.at(0).endsWith(QStringLiteral(" 7700"))) << "the folder is its user's alone";
    EXPECT_EQ(killed.at(1), QStringLiteral("  data.db 6600"));
    for (const QString& file : killed.mid(1))
        EXPECT_TRUE(file.endsWith(QStringLiteral(" 6600"))) << file.toStdString();
    const QString left = killed.at(0).section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(left))) << "the killed program's copy";

    EXPECT_TRUE(test::runTestApart(kCopyCase, QStringLiteral("open|") + media.path(), &output, env)) << output.toStdString();
    EXPECT_EQ(copiesIn(output).filter(left), QStringList()) << "the stale copy is still there at the next start";
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("zorix-copy-*")}, QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList())
        << "a copy outlived its program";
}

namespace {

const char* const kFullDisk = "ZX_FULL_DISK_OPEN";

} // namespace

// A disk too full for the file SQLite keeps beside a WAL database is no reason to read the
// database as one nothing changes (without locks, beside another program that writes): the
// open fails and says so. The test runs the opening again as a program whose files may not
// grow.
TEST(Connection, AFullDiskAtOpeningIsAnErrorNotAReadOnlyDatabase)
{
    if (qEnvironmentVariableIsSet(kFullDisk)) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        try {
            Connection* c = Connection::open(QStringLiteral("full"), qEnvironmentVariable(kFullDisk));
            ADD_FAILURE() << "opened, read-only " << c->readOnly() << ", immutable " << c->immutable();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法打开数据库"))) << e.message().toStdString();
        }
        return;
    }
    test::TestDb db({}, QStringLiteral("full_build"));
    const QString path = db.path();
    Connection::close(QStringLiteral("full_build"));
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kFullDisk, path, &output))
        << output.toStdString();
}

namespace {

const char* const kNoSpace = "ZX_NO_SPACE_OPEN";

} // namespace

// On a full disk (the kernel refusing every write with ENOSPC) the open says that the disk
// is full, naming the file, rather than only that it could not open it.
TEST(Connection, AFullDiskAtOpeningIsNamed)
{
    if (qEnvironmentVariableIsSet(kNoSpace)) {
        ASSERT_TRUE(test::diskFullFromHere());
        try {
            Connection::open(QStringLiteral("full"), qEnvironmentVariable(kNoSpace));
            ADD_FAILURE() << "opened on a full disk";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("无法打开数据库 %1：磁盘已满，请先在磁盘上腾出空间")
                                       .arg(qEnvironmentVariable(kNoSpace)));
            EXPECT_EQ(e.code(), SQLITE_FULL);
        }
        return;
    }
    test::TestDb db({}, QStringLiteral("nospace_build"));
    const QString path = db.path();
    Connection::close(QStringLiteral("nospace_build"));
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    QByteArray output;
    EXPECT_TRUE(test::runTestApart(kNoSpace, path, &output)) << output.toStdString();
}

// The database is built in WAL; a file still in rollback mode is switched on a local disk,
// and on a network filesystem a WAL file is put back into rollback-journal mode.
TEST(Connection, JournalModeFollowsTheFilesystem)
{
    test::TestDb db({}, QStringLiteral("jm"));
    EXPECT_EQ(fileBytes(db.path()).mid(18, 2), QByteArray("\x02\x02", 2)) << "built in WAL";
    EXPECT_EQ(journalMode(db.conn()), "wal");
    EXPECT_FALSE(Connection::onNetworkFilesystem(db.path())) << "a temporary folder is local";

    Connection::setNetworkProbe([](const QString&) { return true; });
    Connection* net = Connection::open(QStringLiteral("jm"), db.path());
    const QString onNetwork = journalMode(*net);
    Connection::setNetworkProbe(nullptr);
    EXPECT_EQ(onNetwork, "delete");
    EXPECT_EQ(fileBytes(db.path()).mid(18, 2), QByteArray("\x01\x01", 2)) << "rollback journal in the file";

    Connection* local = Connection::open(QStringLiteral("jm"), db.path());
    EXPECT_EQ(journalMode(*local), "wal");
}

// Another program holding the write lock longer than SQLite's busy timeout is waited for;
// after the program's own wait the user is told plainly, SQLite's reason kept apart.
TEST(Connection, WriteLockIsWaitedForThenRefusedPlainly)
{
    test::TestDb db;
    db.run("create table t (a int)");
    const auto holdLock = [path = db.path()](int ms) { return test::holdWriteLock(path, ms); };
    Connection& c = db.conn();
    std::thread holder = holdLock(5500);
    EXPECT_NO_THROW(c.begin());
    c.rawExec(QStringLiteral("insert into t values (2)"));
    c.commit();
    holder.join();
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 1);

    const int wait = Connection::writeWaitMs;
    Connection::writeWaitMs = 300;
    holder = holdLock(1500);
    try {
        c.begin();
        ADD_FAILURE() << "began while another program held the lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isBusy());
        EXPECT_EQ(e.message(), QStringLiteral("数据库正忙，请稍后重试"));
        EXPECT_EQ(e.reason(), QStringLiteral("database is locked")) << "SQLite's text is for the diagnostics";
    }
    Connection::writeWaitMs = wait;
    holder.join();
    EXPECT_FALSE(c.inTransaction());
    EXPECT_NO_THROW(c.begin());
    c.rollback();
}

namespace {

// A lock waiter as the window layer's box, answered by the test: gives up at the
// `giveUpAt`-th pause it is asked to let pass (0: never).
struct ScriptedWaiter : Connection::LockWaiter {
    int giveUpAt = 0;
    int asked = 0;
    int finishedCount = 0;
    qint64 firstAskedMs = -1;
    QElapsedTimer since;
    Connection::LockWaiter* previous = Connection::setLockWaiter(this);
    ~ScriptedWaiter() override { Connection::setLockWaiter(previous); }
    bool wait(int ms) override
    {
        if (++asked == 1)
            firstAskedMs = since.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return asked != giveUpAt;
    }
    void finished() override { ++finishedCount; }
};

} // namespace

// While another program holds the lock, a save (a transaction, or one statement outside any,
// as the password change writes) waits; after about a second the waiter is asked at every
// pause, and the wait goes on as long as it lets it, past the plain deadline. Given up, the
// command ends with nothing written.
TEST(Connection, AWaitForAnotherProgramsLockGoesOnWhileTheUserLetsIt)
{
    test::TestDb db;
    db.run("create table t (a int)");
    Connection& c = db.conn();
    const int plainWait = Connection::writeWaitMs;
    Connection::writeWaitMs = 300;
    const auto restore = qScopeGuard([plainWait] { Connection::writeWaitMs = plainWait; });
    const struct {
        const char* what;
        bool inTransaction;
        int giveUpAt;
    } cases[] = {
        {"a save, waited for", true, 0},
        {"a save, given up", true, 3},
        {"a statement outside a transaction, waited for", false, 0},
        {"a statement outside a transaction, given up", false, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        db.run("delete from t");
        ScriptedWaiter waiter;
        waiter.giveUpAt = k.giveUpAt;
        std::thread holder = test::holdWriteLock(db.path(), 1800);
        waiter.since.start();
        try {
            if (k.inTransaction) {
                c.begin();
                c.exec(QStringLiteral("insert into t values (1)"));
                c.commit();
            } else {
                c.exec(QStringLiteral("insert into t values (1)"));
            }
            EXPECT_EQ(k.giveUpAt, 0) << "went on after the user gave up";
        } catch (const DbError& e) {
            EXPECT_NE(k.giveUpAt, 0) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("已取消：其他用户正在保存，本次修改没有写入"));
        }
        holder.join();
        EXPECT_FALSE(c.inTransaction());
        EXPECT_GE(waiter.firstAskedMs, Connection::kWaiterAfterMs) << "asked before about a second";
        EXPECT_EQ(waiter.finishedCount, 1);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t where a = 1")).toInt(), k.giveUpAt ? 0 : 1);
    }
}

namespace {

const char* const kBusyWriter = "ZX_BUSY_WRITER";

} // namespace

// Another copy of the program saves again and again, taking the lock back the moment it
// lets it go. A save here that waits for it gets the next turn: at most the other's save
// under way and one it began before this one asked run first, however often this is tried.
TEST(Connection, AWaitingWriterGetsTheNextTurn)
{
    if (qEnvironmentVariableIsSet(kBusyWriter)) {
        Connection* c = Connection::open(QStringLiteral("other"), qEnvironmentVariable(kBusyWriter));
        QElapsedTimer running; // however the test goes, the other program ends
        running.start();
        for (bool stop = false; !stop && !running.hasExpired(40000);) {
            c->begin();
            c->exec(QStringLiteral("update t set n = n + 1"));
            stop = c->scalar(QStringLiteral("select stop from t")).toInt() != 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c->commit();
        }
        Connection::close(QStringLiteral("other"));
        return;
    }
    test::TestDb db;
    db.run("create table t (n int, stop int); insert into t values (0, 0);");
    Connection& c = db.conn();
    const int plainWait = Connection::writeWaitMs;
    Connection::writeWaitMs = 5000;
    const auto restore = qScopeGuard([plainWait] { Connection::writeWaitMs = plainWait; });
    QByteArray output;
    bool otherPassed = false;
    std::thread other([&] { otherPassed = test::runTestApart(kBusyWriter, db.path(), &output); });
    const auto saves = [&c] { return c.scalar(QStringLiteral("select n from t")).toInt(); };
    // Each round asks while the other is at its pace again.
    const auto othersGoOn = [&saves](int more) {
        const int from = saves();
        EXPECT_TRUE(QTest::qWaitFor([&] { return saves() >= from + more; }, 20000)) << "the other program saves on";
    };
    QList<int> passedBy;
    for (int round = 0; round < 5; ++round) {
        othersGoOn(3);
        const int asked = saves();
        try {
            c.begin();
        } catch (const DbError& e) {
            ADD_FAILURE() << "no turn within " << Connection::writeWaitMs << " ms: " << e.message().toStdString();
            continue;
        }
        passedBy << saves() - asked;
        c.rollback();
    }
    c.exec(QStringLiteral("update t set stop = 1"));
    other.join();
    EXPECT_TRUE(otherPassed) << output.toStdString();
    for (int n : std::as_const(passedBy))
        EXPECT_LE(n, 2) << "saves of the other program before this one's turn";
}

// A place ahead in the writers' line whose holder does not go on (a program stopped while it
// waited, or someone who may only read the line's file locking an old place) does not keep
// a save from a database that is free: the save begins before the wait box would show.
TEST(Connection, APlaceAheadThatDoesNotMoveKeepsNoSaveFromAFreeDatabase)
{
    const struct {
        const char* what;
        bool readLock; // else a place taken by another writer that is stopped
    } cases[] = {
        {"a stopped writer's place", false},
        {"an old place locked for reading", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        test::TestDb db;
        db.run("create table t (a int)");
        WriteLine stopped(db.path());
        int reader = -1;
        const auto closeReader = qScopeGuard([&reader] {
            if (reader >= 0)
                ::close(reader);
        });
        ASSERT_TRUE(stopped.join());
        if (k.readLock) {
            stopped.leave();
            reader = ::open(QFile::encodeName(WriteLine::fileFor(db.path())).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            struct flock l {};
            l.l_type = F_RDLCK;
            l.l_whence = SEEK_SET;
            l.l_start = 4096; // the first place
            l.l_len = 1;
            ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &l), 0);
        }
        ScriptedWaiter waiter;
        waiter.giveUpAt = 1;
        waiter.since.start();
        Connection& c = db.conn();
        try {
            c.begin();
            c.exec(QStringLiteral("insert into t values (1)"));
            c.commit();
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        EXPECT_EQ(waiter.asked, 0) << "the wait box showed for a free database";
        EXPECT_EQ(db.stored(QStringLiteral("select a from t")), QStringList({"1"}));
    }
}

// Why a database cannot be saved to or opened is told as it is: a writable file in a folder
// that may not be written is the folder's doing (SQLite writes its journal beside the file),
// and a file another program holds for itself is named so, with what to do.
TEST(Connection, AnUnwritableFolderAndAFileHeldByAnotherProgramAreNamed)
{
    test::TestDb db({}, QStringLiteral("causes"));
    db.run("create table t (a text)");
    Connection::close(QStringLiteral("causes"));
    const QString folder = QFileInfo(db.path()).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        const auto writable = qScopeGuard([&folder] {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        Connection* c = Connection::open(QStringLiteral("causes"), db.path());
        EXPECT_TRUE(c->readOnly());
        for (const auto& save : {std::function<void()>([c] { c->begin(); }),
                                 std::function<void()>([c] { c->exec(QStringLiteral("insert into t values ('甲')")); })}) {
            try {
                save();
                ADD_FAILURE() << "a save went through";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("文件夹 ") + folder)) << e.message().toStdString();
                EXPECT_FALSE(e.message().startsWith(QStringLiteral("数据库文件是只读的"))) << "the file may be written";
            }
        }
        Connection::close(QStringLiteral("causes"));
    }

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &holder), SQLITE_OK);
    const auto closeHolder = qScopeGuard([&holder] { sqlite3_close(holder); });
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; insert into t values ('乙');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    try {
        Connection::open(QStringLiteral("causes"), db.path());
        ADD_FAILURE() << "opened a file another program holds for itself";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(db.path())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("另一个程序正独占使用"))) << e.message().toStdString();
    }
}

// What may sit at the name of the writers' line file beside the database. The line writes
// its number into the file it opens: it uses only a plain file of its own, never one reached
// through a link or a second name of another file (a link planted by another user would
// have the save overwrite the database, or any file the user may write). Where it finds
// something else the save still lands, waiting as SQLite does, and nothing there is written.
TEST(Connection, TheWritersLineUsesOnlyAPlainFileOfItsOwn)
{
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precious.txt"));
    const QString nowhere = elsewhere.filePath(QStringLiteral("nowhere"));
    const QByteArray preciousBytes("住户的数据，不可改动");
    const struct {
        const char* what;
        std::function<bool(const QString& line, const QString& database)> plant;
        bool joins;
    } cases[] = {
        {"nothing", [](const QString&, const QString&) { return true; }, true},
        {"a plain file", [](const QString& line, const QString&) {
             QFile f(line);
             return f.open(QIODevice::WriteOnly);
         }, true},
        {"a link to the database", [](const QString& line, const QString& database) {
             return ::symlink(QFile::encodeName(database).constData(), QFile::encodeName(line).constData()) == 0;
         }, false},
        {"a link elsewhere", [&](const QString& line, const QString&) {
             return ::symlink(QFile::encodeName(precious).constData(), QFile::encodeName(line).constData()) == 0;
         }, false},
        {"a link to where nothing is", [&](const QString& line, const QString&) {
             return ::symlink(QFile::encodeName(nowhere).constData(), QFile::encodeName(line).constData()) == 0;
         }, false},
        {"a hard link to the database", [](const QString& line, const QString& database) {
             return ::link(QFile::encodeName(database).constData(), QFile::encodeName(line).constData()) == 0;
         }, false},
        {"a folder", [](const QString& line, const QString&) { return QDir().mkdir(line); }, false},
        {"a file not writable", [](const QString& line, const QString&) {
             QFile f(line);
             return f.open(QIODevice::WriteOnly) && f.setPermissions(QFileDevice::ReadOwner);
         }, ::geteuid() == 0}, // the system lets root write it
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        {
            QFile f(precious);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(preciousBytes);
        }
        test::TestDb db({}, QStringLiteral("line"));
        db.run("create table t (a text)");
        const QString line = WriteLine::fileFor(db.path());
        ASSERT_TRUE(k.plant(line, db.path()));
        {
            WriteLine probe(db.path());
            EXPECT_EQ(probe.join(), k.joins);
        }
        Connection& c = db.conn();
        c.begin();
        c.exec(QStringLiteral("insert into t values ('甲')"));
        c.commit();
        EXPECT_EQ(c.exec(QStringLiteral("insert into t values ('乙')")), 1);
        EXPECT_TRUE(fileBytes(db.path()).startsWith(QByteArray("SQLite format 3\0", 16))) << "the database overwritten";
        Connection::close(QStringLiteral("line"));
        Connection* again = Connection::open(QStringLiteral("line"), db.path());
        EXPECT_EQ(again->scalar(QStringLiteral("select group_concat(a, ',') from t")).toString(), QStringLiteral("甲,乙"));
        EXPECT_EQ(fileBytes(precious), preciousBytes);
        EXPECT_FALSE(QFileInfo::exists(nowhere)) << "a file made through a link";
    }
}

namespace {

const char* const kPeekDb = "ZX_PEEK_DB";

// Another program on the same file: counts the rows of t and closes, as the command-line
// shell or another copy of this program does. -1 when the file cannot be read.
int peekRows(const QString& path)
{
    sqlite3* h = nullptr;
    int rows = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "select count(*) from t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return rows;
}

int rowsSeenByAnotherProgram(const QString& path)
{
    QByteArray output;
    if (!test::runTestApart(kPeekDb, path, &output))
        return -3;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("rows|"))
            return line.split('|').value(1).toInt();
    return -2;
}

} // namespace

// The sign-in's connection and the main window's are open on one file at once. Another
// program that reads and closes must still find the file in use: when it took it for
// unused, it deleted the journal this program kept writing into, and the rows saved
// afterwards were seen by no other program.
TEST(Connection, TheSameFileOpenedTwiceStaysInUseForOtherPrograms)
{
    if (qEnvironmentVariableIsSet(kPeekDb)) {
        std::printf("rows|%d|\n", peekRows(qEnvironmentVariable(kPeekDb)));
        std::fflush(stdout);
        return;
    }
    test::TestDb db({}, QStringLiteral("signin"));
    db.run("create table t (a text); insert into t values ('甲');");
    Connection& first = db.conn();
    EXPECT_EQ(first.scalar(QStringLiteral("select count(*) from t")).toInt(), 1);
    Connection* second = Connection::open(QStringLiteral("CN_main"), db.path());
    const auto closeSecond = qScopeGuard([] { Connection::close(QStringLiteral("CN_main")); });
    EXPECT_EQ(second->scalar(QStringLiteral("select count(*) from t")).toInt(), 1);

    ASSERT_EQ(rowsSeenByAnotherProgram(db.path()), 1);
    EXPECT_TRUE(QFile::exists(db.path() + QStringLiteral("-wal"))) << "the journal in use was deleted";
    second->exec(QStringLiteral("insert into t values ('乙')"));
    first.exec(QStringLiteral("insert into t values ('丙')"));
    EXPECT_EQ(rowsSeenByAnotherProgram(db.path()), 3);
}

// Statements run without binds are kept prepared on the connection: each use starts at the
// first row, follows a changed table, is refused as the query driver refuses it, and a
// closed connection still lets go of the file.
TEST(Connection, KeptStatementsStartAfreshFollowTheSchemaAndLetTheFileGo)
{
    test::TestDb db;
    Connection& c = db.conn();
    c.rawExec(QStringLiteral("create table t (a integer primary key, b text)"));
    const QString add = QStringLiteral("insert into t (b) values ('x')");
    EXPECT_EQ(c.rawExec(add), 1);
    EXPECT_EQ(c.rawExec(add), 1);
    EXPECT_EQ(c.rawExec(QStringLiteral("update t set b='y'")), 2);

    c.rawExec(QStringLiteral("drop table t"));
    c.rawExec(QStringLiteral("create table t (b text, a integer primary key, c text default 'c')"));
    EXPECT_EQ(c.rawExec(add), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("select b || c from t where a=1")).toString(), QStringLiteral("xc"));

    struct Refused {
        const char* sql;
        const char* reason;
    };
    const Refused refused[] = {
        {"insert into t (b) values ('1'); insert into t (b) values ('2')", "multiple statements"},
        {"-- nothing to run", "No query"},
        {"insert into t (a, b) values (1, 'again')", "UNIQUE constraint failed"},
        {"insert into gone values (1)", "no such table"},
    };
    for (const Refused& r : refused) {
        try {
            c.rawExec(QString::fromUtf8(r.sql));
            ADD_FAILURE() << "ran: " << r.sql;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.reason().contains(QLatin1String(r.reason))) << e.reason().toStdString();
        }
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toInt(), 1) << r.sql;
    }
    // The same text runs once what it lacked is there.
    c.rawExec(QStringLiteral("delete from t"));
    EXPECT_EQ(c.rawExec(QStringLiteral("insert into t (a, b) values (1, 'again')")), 1);
    c.rawExec(QStringLiteral("create table gone (a)"));
    EXPECT_EQ(c.rawExec(QStringLiteral("insert into gone values (1)")), 1);

    // A text in use (a nested call) gets a statement of its own; a lease starts at the first row.
    c.rawExec(QStringLiteral("insert into t (a, b) values (2, 'two')"));
    const QString rows = QStringLiteral("select b from t order by a");
    {
        const Connection::Kept outer = c.keep(rows);
        ASSERT_EQ(sqlite3_step(outer.get()), SQLITE_ROW);
        const Connection::Kept inner = c.keep(rows);
        ASSERT_NE(inner.get(), outer.get());
        ASSERT_EQ(sqlite3_step(inner.get()), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(inner.get(), 0)), "again");
        ASSERT_EQ(sqlite3_step(outer.get()), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(outer.get(), 0)), "two");
    }
    {
        const Connection::Kept again = c.keep(rows);
        ASSERT_EQ(sqlite3_step(again.get()), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(again.get(), 0)), "again");
    }

    // SQLite closes no handle that still has statements: the journal would stay behind.
    Connection::close(c.name());
    EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral("-wal")));
}
