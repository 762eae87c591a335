#include "support/TestDb.h"

#include "platform/db/SchemaLoader.h"

#include "platform/db/Errors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace zx::test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(ZORIX_SOURCE_DIR "/") + relative;
}

QStringList demoScripts()
{
    QStringList out;
    const QDir demo(sourcePath(QStringLiteral("db/demo")));
    for (const QString& f : demo.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out << QStringLiteral("db/demo/") + f;
    return out;
}

QStringList buildScripts(const QStringList& fixtures)
{
    QStringList out{sourcePath(QStringLiteral("db/schema.sql"))};
    for (const QString& f : fixtures)
        out << sourcePath(f);
    return out;
}

std::thread holdWriteLock(const QString& path, int ms, LockOut lockOut)
{
    // The caller goes on only once the lock is held: a lock taken late would make a test
    // of waiting pass without any wait.
    std::promise<QString> held;
    std::future<QString> failure = held.get_future();
    const char* begin = lockOut == LockOut::Readers ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    std::thread holder([file = QFile::encodeName(path), ms, begin, held = std::move(held)]() mutable {
        sqlite3* h = nullptr;
        const bool locked = sqlite3_open(file.constData(), &h) == SQLITE_OK
            && sqlite3_exec(h, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
        held.set_value(locked ? QString() : QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory"));
        if (locked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(h);
    });
    const QString error = failure.get();
    if (!error.isEmpty()) {
        holder.join();
        throw std::runtime_error("could not hold the write lock of " + path.toStdString() + ": " + error.toStdString());
    }
    return holder;
}

void runAsAnotherProgram(const QString& path, const QString& sql)
{
    sqlite3* h = nullptr;
    const auto close = qScopeGuard([&h] { sqlite3_close(h); });
    char* err = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) != SQLITE_OK
        || sqlite3_busy_timeout(h, 5000) != SQLITE_OK
        || sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string why = err ? err : (h ? sqlite3_errmsg(h) : "out of memory");
        sqlite3_free(err);
        throw std::runtime_error("another program could not run " + sql.toStdString() + ": " + why);
    }
}

bool runTestApart(const char* name, const QString& value, QByteArray* output, const QProcessEnvironment& environment)
{
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!self) {
        *output = "not called from a running test";
        return false;
    }
    const QString test = QString::fromUtf8(self->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(self->name());
    QProcess p;
    QProcessEnvironment env = environment;
    env.insert(QString::fromLatin1(name), value);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_color=no")});
    const bool finished = p.waitForFinished(60000);
    *output = p.readAll();
    // A child that ran no test (a filter matching nothing) exits 0 as well: only the
    // one test, passed, counts.
    const bool ranOne = output->contains("\n[==========] 1 test from 1 test suite ran.")
        && output->contains("\n[  PASSED  ] 1 test.\n");
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ranOne;
}

namespace {

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kEnter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

ReadOnlyMedia::ReadOnlyMedia(const QString& database, const QStringList& beside)
{
    // Another user may reach the folder through the temporary one.
    QFile::setPermissions(m_dir.path(), kReadOnly | kEnter | QFileDevice::WriteOwner);
    m_folder = m_dir.filePath(QStringLiteral("media"));
    QDir().mkpath(m_folder);
    QFile::copy(database, path());
    QFile::setPermissions(path(), kReadOnly);
    for (const QString& ending : beside) {
        QFile::copy(database + ending, path() + ending);
        QFile::setPermissions(path() + ending, kReadOnly);
    }
    QFile::setPermissions(m_folder, kReadOnly | kEnter);
}

ReadOnlyMedia::~ReadOnlyMedia()
{
    QFile::setPermissions(m_folder, kReadOnly | kEnter | QFileDevice::WriteOwner);
    QFile::setPermissions(path(), kReadOnly | QFileDevice::WriteOwner);
}

bool asNobody()
{
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

bool diskFullFromHere()
{
    // A filter on this process's system calls: every write at a place in a file (as SQLite
    // writes) and every growing of one fails with ENOSPC, as the kernel answers on a full
    // disk; plain writes (the test's output, pipes) go on.
#define ZX_NR(name) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_##name, 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSPC)
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        ZX_NR(pwrite64),
        ZX_NR(pwritev),
        ZX_NR(pwritev2),
        ZX_NR(ftruncate),
        ZX_NR(fallocate),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
#undef ZX_NR
    struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}


namespace {

// Building the schema costs a test far more than copying the file it makes, so each test
// program builds a database once per list of scripts and keeps it beside itself for the
// tests that follow (each test runs in a process of its own). The name of a kept file
// says what it was built from: the scripts' paths and texts, the program's own file
// (a relinked program may build differently) and the day (the demo's scripts write
// today's dates), so an edited script, a new build or a new day is never served an old
// file.
struct BuiltFiles {
    QFileInfo program;
    QString folder;

    static BuiltFiles& get()
    {
        static BuiltFiles files;
        return files;
    }

    BuiltFiles()
    {
        if (!QCoreApplication::instance())
            return;
        program = QFileInfo(QCoreApplication::applicationFilePath());
        const QString f = program.absolutePath() + QStringLiteral("/testdb/") + program.fileName();
        if (QDir().mkpath(f))
            folder = f;
    }

    // The kept file for `scripts`, or an empty string where there can be none.
    QString fileFor(const QStringList& scripts) const
    {
        if (folder.isEmpty())
            return {};
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(QFile::encodeName(program.absoluteFilePath()));
        h.addData(QByteArray::number(program.size()));
        h.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
        h.addData(QDate::currentDate().toString(Qt::ISODate).toLatin1());
        for (const QString& s : scripts) {
            QFile f(s);
            if (!f.open(QIODevice::ReadOnly))
                return {}; // building names the script it cannot read
            h.addData(QFile::encodeName(s) + '\0' + QByteArray::number(f.size()) + '\0');
            h.addData(f.readAll());
        }
        return folder + QLatin1Char('/') + QString::fromLatin1(h.result().toHex()) + QStringLiteral(".db");
    }

    // Builds the kept file for `scripts` unless another test got there first, and drops
    // the files an earlier build of the program or an earlier day left.
    void build(const QString& kept, const QStringList& scripts) const
    {
        const QDate today = QDate::currentDate();
        for (const QFileInfo& old : QDir(folder).entryInfoList(QDir::Files))
            if (old.lastModified() < program.lastModified() || old.lastModified().date() < today)
                QFile::remove(old.absoluteFilePath());
        // Under a name of its own, so that tests starting together do not meet; taking
        // the kept name is one step, and whoever is second has built the same bytes.
        const QString mine = kept + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128);
        buildDatabase(mine, scripts);
        if (!QFile::rename(mine, kept))
            QFile::remove(mine);
    }
};

} // namespace

TestDb::TestDb(const QStringList& fixtures, const QString& connectionName) : m_name(connectionName)
{
    m_path = m_dir.path() + QStringLiteral("/data2000.db");
    const QStringList scripts = buildScripts(fixtures);
    const BuiltFiles& built = BuiltFiles::get();
    const QString kept = built.fileFor(scripts);
    if (kept.isEmpty()) {
        buildDatabase(m_path, scripts);
    } else {
        if (!QFileInfo::exists(kept))
            built.build(kept, scripts);
        if (!QFile::copy(kept, m_path))
            buildDatabase(m_path, scripts);
    }
    m_conn = Connection::open(m_name, m_path);
}

TestDb::~TestDb()
{
    Connection::close(m_name);
}

QStringList TestDb::stored(const QString& sql)
{
    QStringList out;
    QSqlQuery q = m_conn->query(sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

void TestDb::run(const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_conn->handle(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(msg + QStringLiteral("\n") + sql);
    }
}

void TestDb::runUnguarded(const QString& sql)
{
    const QStringList triggers = stored(QStringLiteral(
        "select name from sqlite_master where type = 'trigger' and instr(upper(sql), 'RAISE(') > 0"));
    QStringList kept;
    for (const QString& name : triggers) {
        kept << stored(QStringLiteral("select sql from sqlite_master where type = 'trigger' and name = '%1'").arg(name));
        run(QStringLiteral("drop trigger \"%1\"").arg(name));
    }
    const auto restore = qScopeGuard([&] {
        for (const QString& create : kept)
            run(create);
    });
    run(sql);
}

} // namespace zx::test
