#include "support/TestDb.h"

#include "platform/db/SchemaLoader.h"

#include "platform/db/Errors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <chrono>
#include <sqlite3.h>
#include <unistd.h>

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

std::thread holdWriteLock(const QString& path, int ms)
{
    return std::thread([file = QFile::encodeName(path), ms] {
        sqlite3* h = nullptr;
        sqlite3_open(file.constData(), &h);
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    });
}

bool runTestApart(const QString& test, const char* name, const QString& value, QByteArray* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(name), value);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    const bool finished = p.waitForFinished(60000);
    *output = p.readAll();
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

namespace {

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kEnter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

ReadOnlyMedia::ReadOnlyMedia(const QString& database)
{
    // Another user may reach the folder through the temporary one.
    QFile::setPermissions(m_dir.path(), kReadOnly | kEnter | QFileDevice::WriteOwner);
    m_folder = m_dir.filePath(QStringLiteral("media"));
    QDir().mkpath(m_folder);
    QFile::copy(database, path());
    QFile::setPermissions(path(), kReadOnly);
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


namespace {

// Building the schema costs a test far more than copying the file it makes, so each test
// program builds a database once per list of scripts and keeps it beside itself for the
// tests that follow (each test runs in a process of its own). The name of a kept file
// says what it was built from: the scripts' paths and texts, and the program's own file
// (a relinked program may build differently), so an edited script or a new build is
// never served an old file.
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
    // the files an earlier build of the program left.
    void build(const QString& kept, const QStringList& scripts) const
    {
        for (const QFileInfo& old : QDir(folder).entryInfoList(QDir::Files))
            if (old.lastModified() < program.lastModified())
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

} // namespace zx::test
