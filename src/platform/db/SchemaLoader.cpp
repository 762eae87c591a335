#include "platform/db/SchemaLoader.h"

#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

// The index script is built into the library, so that the program can add what a
// database built before it lacks.
static void loadIndexScript()
{
    Q_INIT_RESOURCE(indexes);
}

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

// Runs each CREATE INDEX of the built-in index script whose table the database has and
// whose index it lacks; a statement naming a column the table lacks is passed over (a
// fixture's smaller table). Indexes made in a database whose statistics were gathered get
// theirs, so that the planner weighs them as it weighs the others. Returns how many it made.
int addIndexes(sqlite3* db)
{
    loadIndexScript();
    QFile f(QStringLiteral(":/db/indexes.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取索引脚本"));
    const QString script = QString::fromUtf8(f.readAll());
    static const QRegularExpression create(
        QStringLiteral(R"(CREATE\s+INDEX\s+IF\s+NOT\s+EXISTS\s+(\w+)\s+ON\s+(\w+)\s*\([^;]*;)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto exists = [db](const char* type, const QString& name) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select 1 from sqlite_master where type = ? and name = ? collate nocase", -1, &st,
                           nullptr);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    };
    const bool analysed = exists("table", QStringLiteral("sqlite_stat1"));
    int made = 0;
    for (auto it = create.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString index = m.captured(1);
        if (!exists("table", m.captured(2)) || exists("index", index))
            continue;
        if (sqlite3_exec(db, m.captured(0).toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        ++made;
        if (analysed)  // without its statistics the index is still used, only weighed worse
            sqlite3_exec(db, ("ANALYZE " + index.toUtf8()).constData(), nullptr, nullptr, nullptr);
    }
    return made;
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
        // The indexes of each table as soon as a script has made it: the rows the later
        // scripts write fire triggers and posting steps that find their rows through them
        // (a recount without its index reads every row, for each row written).
        for (const QString& s : scripts) {
            runOn(h.db, s);
            addIndexes(h.db);
        }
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

int addMissingIndexes(const QString& dbPath)
{
    Handle h;
    openFile(h, dbPath, SQLITE_OPEN_READWRITE);
    // Each index is its own transaction; one another program's lock holds up past the
    // wait is left for the next start.
    sqlite3_busy_timeout(h.db, 2000);
    return addIndexes(h.db);
}

} // namespace zx
