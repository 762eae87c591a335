#include "support/TestDb.h"

#include "platform/db/SchemaLoader.h"

#include "platform/db/Errors.h"

#include <QFile>

#include <chrono>
#include <sqlite3.h>

namespace zx::test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(ZORIX_SOURCE_DIR "/") + relative;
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

TestDb::TestDb(const QStringList& fixtures, const QString& connectionName) : m_name(connectionName)
{
    m_path = m_dir.path() + QStringLiteral("/data2000.db");
    QStringList scripts{sourcePath(QStringLiteral("db/schema.sql"))};
    for (const QString& f : fixtures)
        scripts << sourcePath(f);
    buildDatabase(m_path, scripts);
    m_conn = Connection::open(m_name, m_path);
}

TestDb::~TestDb()
{
    Connection::close(m_name);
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
