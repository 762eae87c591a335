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

// Runs the SQL text; on failure throws DbError with `refusal` given what was run (%1) and
// SQLite's message (%2).
void exec(sqlite3* db, const char* sql, const QString& what, const QString& refusal = QStringLiteral("%1: %2"))
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(refusal.arg(what, msg));
    }
}

void runOn(sqlite3* db, const QString& scriptPath)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取脚本: %1").arg(scriptPath));
    exec(db, f.readAll().constData(), scriptPath);
}

void openFile(Handle& h, const QString& dbPath, int flags)
{
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h.db, flags, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("无法打开数据库 %1: %2").arg(dbPath, QString::fromUtf8(sqlite3_errmsg(h.db))));
}

// The file beside `dbPath` into which a build writes before it takes the real name.
QString partPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".part");
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : kCompanions)
        QFile::remove(path + QLatin1String(suffix));
}

// Writes the scripts into a fresh file at `path` and closes it (its WAL checkpointed and
// gone), so that the file alone is the database.
void writeFresh(const QString& path, const QStringList& scripts)
{
    removeWithCompanions(path);
    try {
        Handle h;
        openFile(h, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Built in WAL, the mode the program works in, so that copies starting together
        // find nothing to switch.
        exec(h.db, "PRAGMA journal_mode=WAL", path);
        // One transaction for the whole build: committing statement by statement syncs the
        // file hundreds of times, and a script that fails leaves no half-built database.
        exec(h.db, "BEGIN", path);
        for (const QString& s : scripts)
            runOn(h.db, s);
        exec(h.db, "COMMIT", path);
    } catch (...) {
        removeWithCompanions(path);
        throw;
    }
}

QString existsMessage(const QString& dbPath)
{
    return QStringLiteral("数据库文件已存在，不会覆盖: %1").arg(dbPath);
}

// Throws when another connection has the database open. Leaving WAL needs every other
// connection gone; a file in rollback mode shows only connections in a transaction.
void refuseWhileOpen(const QString& dbPath)
{
    Handle h;
    openFile(h, dbPath, SQLITE_OPEN_READWRITE);
    exec(h.db, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; COMMIT", dbPath,
         QStringLiteral("数据库正在被其他程序使用，没有重建: %1 (%2)"));
}

} // namespace

void buildDatabase(const QString& dbPath, const QStringList& scripts)
{
    if (QFileInfo::exists(dbPath))
        throw DbError(existsMessage(dbPath));
    // A journal left by a program that ended without closing the file would be played
    // into the new database as if it were its own.
    for (const char* suffix : {"-wal", "-journal"}) {
        if (QFileInfo::exists(dbPath + QLatin1String(suffix)))
            throw DbError(QStringLiteral("没有新建数据库 %1：旁边留有日志文件 %2，它会被写进新的数据库")
                              .arg(dbPath, dbPath + QLatin1String(suffix)));
    }
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    const QString part = partPath(dbPath);
    writeFresh(part, scripts);
    // Taking the name refuses a file that appeared meanwhile.
    if (!QFile::rename(part, dbPath)) {
        removeWithCompanions(part);
        throw DbError(existsMessage(dbPath));
    }
}

QStringList rebuildDatabase(const QString& dbPath, const QStringList& scripts)
{
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    const QString part = partPath(dbPath);
    writeFresh(part, scripts);
    QStringList deleted;
    try {
        if (QFileInfo::exists(dbPath))
            refuseWhileOpen(dbPath);
    } catch (...) {
        removeWithCompanions(part);
        throw;
    }
    QStringList files{dbPath};
    for (const char* suffix : kCompanions)
        files << dbPath + QLatin1String(suffix);
    for (const QString& f : files) {
        if (QFileInfo::exists(f) && QFile::remove(f))
            deleted << f;
    }
    // The old files are gone by now: the new database is kept where it was built.
    if (!QFile::rename(part, dbPath))
        throw DbError(QStringLiteral("无法写入数据库文件: %1（新建的数据库留在 %2）").arg(dbPath, part));
    return deleted;
}

void runScript(const QString& dbPath, const QString& scriptPath)
{
    Handle h;
    openFile(h, dbPath, SQLITE_OPEN_READWRITE);
    runOn(h.db, scriptPath);
}

} // namespace zx
