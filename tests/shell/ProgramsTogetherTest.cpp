// Several copies of the program on one database file: eight processes open a fresh demo
// database at the same moment and draw row ids in short transactions. Every copy opens,
// no id is issued twice, and no copy is ever told the database is busy.
#include "shell/Counters.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sqlite3.h>

using namespace zx;

namespace {

constexpr int kPrograms = 8;
constexpr int kIdsEach = 150;
const char* const kWorkerDb = "ZX_TOGETHER_DB";

// One copy: opens the database, draws ids (each in its own write transaction) and
// prints them, one a line; an error goes to stderr with a failing exit code.
int drawIds(const QString& path)
{
    try {
        Connection* c = Connection::open(QStringLiteral("CN_main"), path);
        for (int i = 0; i < kIdsEach; ++i)
            std::printf("%s\n", qPrintable(svc::getrowid(*c)));
        Connection::close(QStringLiteral("CN_main"));
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

qint64 storedRowid(const QString& path)
{
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "select nodeid from _sysParameters where nodename='rowid'", -1, &st, nullptr);
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(h);
    return v;
}

void setRollbackJournal(const QString& path)
{
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

} // namespace

TEST(ProgramsTogether, EightCopiesOpenAFreshDatabaseAndDrawIds)
{
    if (qEnvironmentVariableIsSet(kWorkerDb)) {
        // Started by the test below as one of the copies.
        const int rc = drawIds(qEnvironmentVariable(kWorkerDb));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(rc);
    }
    // A database built now (in WAL), and an older one still in rollback-journal mode
    // that every copy finds to switch at the same moment.
    for (const bool older : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data2000.db"));
        buildDatabase(path, test::buildScripts(test::demoScripts()));
        if (older)
            setRollbackJournal(path);
        const qint64 start = storedRowid(path);

        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < kPrograms; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kWorkerDb), path);
            p->setProcessEnvironment(env);
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments({QStringLiteral("--gtest_filter=ProgramsTogether.EightCopiesOpenAFreshDatabaseAndDrawIds")});
            programs.push_back(std::move(p));
        }
        for (auto& p : programs)
            p->start();
        QSet<QString> ids;
        int drawn = 0;
        for (auto& p : programs) {
            ASSERT_TRUE(p->waitForFinished(90000));
            EXPECT_EQ(p->exitCode(), 0) << (older ? "older: " : "new: ") << p->readAllStandardError().toStdString();
            const QStringList lines =
                QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& id : lines) {
                bool ok = false;
                id.toLongLong(&ok);
                if (!ok)
                    continue; // GoogleTest's own lines
                ++drawn;
                ids.insert(id);
            }
        }
        EXPECT_EQ(drawn, kPrograms * kIdsEach);
        EXPECT_EQ(ids.size(), kPrograms * kIdsEach) << "an id was issued twice";
        EXPECT_EQ(storedRowid(path), start + kPrograms * kIdsEach);
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
}
