#include "platform/db/SchemaLoader.h"

#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace zx {

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

void runOn(sqlite3* db, const QString& scriptPath)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取脚本: %1").arg(scriptPath));
    const QByteArray text = f.readAll();
    char* err = nullptr;
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(QStringLiteral("%1: %2").arg(scriptPath, msg));
    }
}

void openFile(Handle& h, const QString& dbPath, int flags)
{
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h.db, flags, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("无法打开数据库 %1: %2").arg(dbPath, QString::fromUtf8(sqlite3_errmsg(h.db))));
}

void exec(sqlite3* db, const char* sql, const QString& dbPath)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(QStringLiteral("%1: %2").arg(dbPath, msg));
    }
}

} // namespace

void buildDatabase(const QString& dbPath, const QStringList& scripts)
{
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(dbPath + QLatin1String(suffix));
    Handle h;
    openFile(h, dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Built in WAL, the mode the program works in, so that copies starting together
    // find nothing to switch.
    exec(h.db, "PRAGMA journal_mode=WAL", dbPath);
    // One transaction for the whole build: committing statement by statement syncs the
    // file hundreds of times, and a script that fails leaves no half-built database.
    exec(h.db, "BEGIN", dbPath);
    for (const QString& s : scripts)
        runOn(h.db, s);
    exec(h.db, "COMMIT", dbPath);
}

void runScript(const QString& dbPath, const QString& scriptPath)
{
    Handle h;
    openFile(h, dbPath, SQLITE_OPEN_READWRITE);
    runOn(h.db, scriptPath);
}

} // namespace zx
