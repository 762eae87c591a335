// Building a database from scripts never replaces one that is there: it may hold a
// user's work. Only the explicit rebuild does, and not while the file is open.
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace zx;

namespace {

struct Scripts {
    QTemporaryDir dir;
    QString db = dir.filePath(QStringLiteral("db/data2000.db"));
    QString good = write(QStringLiteral("good.sql"), "create table t (x text); insert into t values ('demo');");
    QString bad = write(QStringLiteral("bad.sql"), "create table u (y text); insert into nowhere values (1);");

    QString write(const QString& name, const char* sql)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql);
        return path;
    }
};

// Runs SQL on the file with a connection of its own and returns the first column of the
// last row, as text ("" when there is none).
QString sql(const QString& path, const char* text)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString out;
    sqlite3_exec(
        db, text,
        [](void* o, int, char** v, char**) {
            *static_cast<QString*>(o) = QString::fromUtf8(v[0] ? v[0] : "");
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(SchemaLoader, BuildRefusesAnExistingDatabaseAndLeavesItAsItIs)
{
    Scripts s;
    buildDatabase(s.db, {s.good});
    sql(s.db, "update t set x='edited by the user'");
    try {
        buildDatabase(s.db, {s.good});
        FAIL() << "an existing database was built over";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(s.db)) << qPrintable(e.message());
    }
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("edited by the user"));
    EXPECT_EQ(filesIn(QFileInfo(s.db).path()), QStringList{QStringLiteral("data2000.db")});
}

// A program that ended without closing its database leaves its journal; the database
// deleted since, a new one built beside it would take that journal's pages for its own.
TEST(SchemaLoader, ALeftoverJournalOfAGoneDatabaseIsNotBuiltOver)
{
    for (const char* suffix : {"-wal", "-journal"}) {
        Scripts s;
        buildDatabase(s.db, {s.good});
        sqlite3* killed = nullptr; // written to, and never closed
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(s.db).constData(), &killed, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QString journal = s.db + QLatin1String(suffix);
        if (QLatin1String(suffix) == QLatin1String("-wal")) {
            ASSERT_EQ(sqlite3_exec(killed, "update t set x='stale'", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            ASSERT_EQ(sqlite3_exec(killed, "pragma journal_mode=delete; begin; update t set x='stale'", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const QString kept = s.dir.filePath(QStringLiteral("kept"));
        ASSERT_TRUE(QFile::copy(journal, kept)) << suffix;
        sqlite3_close(killed);
        QFile::remove(s.db);
        QFile::remove(journal);
        ASSERT_TRUE(QFile::copy(kept, journal));

        try {
            buildDatabase(s.db, {s.good});
            FAIL() << "built beside a leftover " << suffix << ", reading " << qPrintable(sql(s.db, "select x from t"));
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(journal)) << qPrintable(e.message());
        }
        EXPECT_FALSE(QFileInfo::exists(s.db)) << suffix;
        EXPECT_TRUE(QFileInfo::exists(journal)) << suffix;
    }
}

TEST(SchemaLoader, AFailingScriptLeavesNoFileBehind)
{
    Scripts s;
    EXPECT_THROW(buildDatabase(s.db, {s.good, s.bad}), DbError);
    EXPECT_TRUE(filesIn(QFileInfo(s.db).path()).isEmpty()) << qPrintable(filesIn(QFileInfo(s.db).path()).join(' '));
    // Nothing half-built stands in the way of the next build.
    buildDatabase(s.db, {s.good});
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("demo"));

    // A failing rebuild deletes nothing.
    sql(s.db, "update t set x='kept'");
    EXPECT_THROW(rebuildDatabase(s.db, {s.good, s.bad}), DbError);
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("kept"));
}

TEST(SchemaLoader, RebuildReplacesAndNamesWhatItDeletedButNotWhileOpen)
{
    Scripts s;
    buildDatabase(s.db, {s.good});
    sql(s.db, "update t set x='edited'");

    sqlite3* other = nullptr; // another program with the file open, idle
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(s.db).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "select count(*) from t", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(rebuildDatabase(s.db, {s.good}), DbError);
    sqlite3_close(other);
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("edited"));

    EXPECT_EQ(rebuildDatabase(s.db, {s.good}), QStringList{s.db});
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("demo"));
    EXPECT_EQ(sql(s.db, "pragma journal_mode"), QStringLiteral("wal"));
}

// When the new file cannot take the name after the old files went, it is kept and named:
// the only database left.
TEST(SchemaLoader, ARebuildThatCannotTakeTheNameKeepsTheNewFileAndNamesIt)
{
    Scripts s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(s.db).path()));
    // A name that is taken and cannot be written through: a link into a folder that is not there.
    ASSERT_TRUE(QFile::link(s.dir.filePath(QStringLiteral("gone/data2000.db")), s.db));
    try {
        rebuildDatabase(s.db, {s.good});
        ADD_FAILURE() << "took a name that is taken";
    } catch (const DbError& e) {
        const QString part = s.db + QStringLiteral(".part");
        EXPECT_TRUE(e.message().contains(part)) << qPrintable(e.message());
        ASSERT_TRUE(QFileInfo::exists(part));
        EXPECT_EQ(sql(part, "select x from t"), QStringLiteral("demo"));
    }
}

// The build's own tool: an existing file is refused with a message and a failure, unless
// --replace is given, which names the files it deletes.
TEST(SchemaLoader, DbinitRefusesAnExistingFileUnlessToldToReplace)
{
    Scripts s;
    const QString dbinit = QCoreApplication::applicationDirPath() + QStringLiteral("/zorix_dbinit");
    ASSERT_TRUE(QFile::exists(dbinit));
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(dbinit, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    EXPECT_EQ(run({s.db, s.good}).first, 0);
    sql(s.db, "update t set x='edited'");

    const auto [refused, why] = run({s.db, s.good});
    EXPECT_NE(refused, 0);
    EXPECT_TRUE(why.contains(s.db)) << qPrintable(why);
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("edited"));

    const auto [replaced, said] = run({QStringLiteral("--replace"), s.db, s.good});
    EXPECT_EQ(replaced, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("deleted ") + s.db)) << qPrintable(said);
    EXPECT_EQ(sql(s.db, "select x from t"), QStringLiteral("demo"));
}
