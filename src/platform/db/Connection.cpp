#include "platform/db/Connection.h"

#include "platform/db/Errors.h"
#include "platform/db/FileTrouble.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/WriteLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QThread>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iterator>
#include <memory>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <utility>
#include <vector>

namespace zx {

namespace {

QHash<QString, Connection*>& registry()
{
    static QHash<QString, Connection*> r;
    return r;
}

std::vector<HandleHook>& hooks()
{
    static std::vector<HandleHook> h;
    return h;
}

ExecRunner& execRunner()
{
    static ExecRunner r = nullptr;
    return r;
}

// A procedure call through the registered runner; binds are refused, as "exec" takes
// its arguments in the text.
int runExec(Connection& c, const sql::Translated& t, const QVariantList& binds, QSqlQuery* rows,
            const QString& text)
{
    if (!binds.isEmpty())
        throw DbError(QStringLiteral("过程调用不接受绑定值: %1").arg(text));
    if (!execRunner())
        throw DbError(QStringLiteral("未知的过程: %1").arg(t.procName));
    return execRunner()(c, t, rows, text);
}

DbError refusedBy(const QSqlError& e, const QString& sql)
{
    return DbError::refused(e.nativeErrorCode().toInt(), e.databaseText().isEmpty() ? e.text() : e.databaseText(), sql);
}

constexpr int kBusyTimeoutMs = 5000;

Connection::FilesystemProbe& networkProbe()
{
    static Connection::FilesystemProbe probe = nullptr;
    return probe;
}

// The file begins with SQLite's header. An empty file is no database either: SQLite
// would quietly make one of it.
void checkIsDatabase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取数据库文件 %1: %2").arg(path, f.errorString()));
    static const QByteArray header("SQLite format 3\0", 16);
    if (f.read(header.size()) != header)
        throw DbError(QStringLiteral("%1 不是数据库文件").arg(path));
}

void bindAll(QSqlQuery& q, const QVariantList& binds)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
}

} // namespace

void setExecRunner(ExecRunner runner)
{
    execRunner() = runner;
}

void addConnectionHook(HandleHook hook)
{
    for (HandleHook h : hooks())
        if (h == hook)
            return;
    hooks().push_back(hook);
}

// ---- kept statements

struct Connection::Kept::Entry {
    sqlite3_stmt* stmt = nullptr;
    bool tail = false;
    bool busy = false;
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { sqlite3_finalize(stmt); }
};

struct Connection::KeptCache {
    // Text that runs once (a posting step with its values written in) passes through too;
    // past this many the kept ones are let go and kept anew as they are used.
    static constexpr int kMax = 256;
    QHash<QString, std::shared_ptr<Kept::Entry>> entries;
};

Connection::Kept::Kept(std::shared_ptr<Entry> entry, int error) : m_entry(std::move(entry)), m_error(error) {}

Connection::Kept::~Kept()
{
    if (!m_entry)
        return;
    if (m_entry->stmt) {
        sqlite3_reset(m_entry->stmt);
        sqlite3_clear_bindings(m_entry->stmt);
    }
    m_entry->busy = false;
}

sqlite3_stmt* Connection::Kept::get() const
{
    return m_entry ? m_entry->stmt : nullptr;
}

bool Connection::Kept::hasTail() const
{
    return m_entry && m_entry->tail;
}

Connection::Kept Connection::keep(const QString& sql)
{
    checkLive();
    if (std::shared_ptr<Kept::Entry> e = m_kept->entries.value(sql); e && !e->busy) {
        e->busy = true;
        return Kept(std::move(e), 0);
    }
    sqlite3* db = handle();
    if (!db)
        throw DbError(QStringLiteral("数据库没有打开: %1").arg(m_path));
    auto e = std::make_shared<Kept::Entry>();
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &e->stmt, &tail);
    if (rc != SQLITE_OK)
        return Kept(nullptr, rc);
    e->tail = tail && !QString::fromUtf8(tail, text.constData() + text.size() - tail).trimmed().isEmpty();
    e->busy = true;
    if (!m_kept->entries.contains(sql)) {
        if (m_kept->entries.size() >= KeptCache::kMax)
            m_kept->entries.clear(); // a statement in use lives on with its lease
        m_kept->entries.insert(sql, e);
    }
    return Kept(std::move(e), 0);
}

Connection::Connection(const QString& name, const QString& path, bool readOnly, bool immutable)
    : m_name(name), m_path(path), m_readOnly(readOnly), m_immutable(immutable), m_kept(std::make_unique<KeptCache>())
{
}

Connection::~Connection()
{
    sqlite3_close_v2(m_idleReader);
}

bool Connection::onNetworkFilesystem(const QString& path)
{
    if (networkProbe())
        return networkProbe()(path);
    struct statfs st;
    if (::statfs(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    switch (static_cast<quint32>(st.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
        return true;
    default:
        return false;
    }
}

void Connection::setNetworkProbe(FilesystemProbe probe)
{
    networkProbe() = probe;
}

QString Connection::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/db/data2000.db");
}

namespace {

// Neither the file nor its folder may be written: SQLite could make no journal there.
// A file or folder marked read-only counts too, also for a user the system would let write.
bool markedReadOnly(const QFileInfo& f)
{
    return !f.isWritable() || !(f.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

bool mayNotWrite(const QFileInfo& fi)
{
    return markedReadOnly(fi) || markedReadOnly(QFileInfo(fi.absolutePath()));
}

// A save refused on a database opened read-only, saying which of the two it is: the file, or
// its folder (where SQLite must write its journal beside the file).
bool onlyTheFolderReadOnly(const QString& path)
{
    const QFileInfo fi(path);
    return !markedReadOnly(fi) && markedReadOnly(QFileInfo(fi.absolutePath()));
}

DbError readOnlyRefusal(const QString& path, const QString& statement)
{
    const QFileInfo fi(path);
    if (onlyTheFolderReadOnly(path))
        return DbError(QStringLiteral("数据库文件所在的文件夹 %1 不能写入(程序要在数据库文件旁边写它的日志文件)，"
                                      "不能保存修改。请让管理员允许写入这个文件夹，或把数据库放到可以写入的文件夹中。")
                           .arg(QDir::toNativeSeparators(fi.absolutePath())),
                       statement, SQLITE_READONLY, path);
    return DbError(QStringLiteral("数据库文件是只读的，不能保存修改"), statement, SQLITE_READONLY, path);
}

enum class OpenMode { ReadWrite, ReadOnly, Immutable };

// Opens the Qt connection `name` on the file; the SQLite result code of a failure in *code
// (the open itself, or a first read of the schema, where WAL finds its files missing), and
// what the system said in *systemError.
bool openAs(const QString& name, const QFileInfo& fi, OpenMode mode, QString* error, int* code, int* systemError)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // mode=rw: an existing file only, never an empty new database.
    const QString uriMode = mode == OpenMode::ReadWrite  ? QStringLiteral("mode=rw")
                            : mode == OpenMode::ReadOnly ? QStringLiteral("mode=ro")
                                                         : QStringLiteral("mode=ro&immutable=1");
    db.setDatabaseName(QStringLiteral("file:%1?%2")
                           .arg(QString::fromUtf8(QUrl::toPercentEncoding(fi.absoluteFilePath(), "/")), uriMode));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    bool ok = db.open();
    *code = ok ? SQLITE_OK : SQLITE_CANTOPEN;
    if (ok) {
        QSqlQuery probe(db);
        ok = probe.exec(QStringLiteral("select count(*) from sqlite_master")) && probe.next();
        if (!ok) {
            *code = probe.lastError().nativeErrorCode().toInt();
            *error = probe.lastError().databaseText();
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                *systemError = sqlite3_system_errno(*static_cast<sqlite3* const*>(h.constData()));
        }
    } else {
        *error = db.lastError().text();
    }
    if (!ok) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return ok;
}

// Journals beside the file that a reader may not skip: a WAL with frames past its header
// (saved changes the file itself lacks), or a rollback journal that is not empty, left by
// a save that never ended (the file may hold part of that save; the journal holds the
// pages as they were before it, which SQLite writes back before it reads). A file read as
// immutable skips both.
QStringList journalsToSettle(const QFileInfo& fi)
{
    QStringList found;
    const QFileInfo wal(fi.absoluteFilePath() + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 32)
        found << wal.absoluteFilePath();
    const QFileInfo journal(fi.absoluteFilePath() + QStringLiteral("-journal"));
    if (journal.exists() && journal.size() > 0)
        found << journal.absoluteFilePath();
    return found;
}

// The private copies live in folders named after the program that made them, so that a
// later start can tell those of a program that is gone (killed, crashed) and remove them:
// each is the whole database, the users' password hashes with it.
const QString kCopyPrefix = QStringLiteral("zorix-copy-");

// Removes the private copies this user's programs left behind when they ended without
// removing them. A copy of a program still running (its number alive) stays.
void removeStaleCopies()
{
    const QFileInfoList dirs = QDir(QDir::tempPath())
                                   .entryInfoList({kCopyPrefix + QStringLiteral("*")},
                                                  QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& d : dirs) {
        if (d.ownerId() != ::geteuid())
            continue;
        bool ok = false;
        const qint64 pid = d.fileName().mid(kCopyPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid() || !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
            continue;
        QDir(d.absoluteFilePath()).removeRecursively();
    }
}

// A fingerprint of the files that changes whenever a program writes them (size, time of
// change, SQLite's headers): the same before and after a copy, nothing was written meanwhile.
QByteArray fingerprint(const QStringList& files)
{
    QByteArray f;
    for (const QString& name : files) {
        struct stat st {};
        if (::stat(QFile::encodeName(name).constData(), &st) != 0)
            st = {};
        f += QByteArray::number(qint64(st.st_ino)) + ':' + QByteArray::number(qint64(st.st_size)) + ':'
             + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':'
             + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec)) + ';';
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            f += file.read(100);
    }
    return f;
}

// Copies `from` to a new file `to` readable by this user alone; the system's reason when it
// cannot ("磁盘已满" for a full disk).
bool copyPrivately(const QString& from, const QString& to, QString* why)
{
    const auto fail = [why](int error) {
        *why = error == ENOSPC || error == EDQUOT ? QStringLiteral("磁盘已满") : QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(errno);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return fail(errno);
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return fail(errno);
            done += w;
        }
    }
    if (::fsync(out) != 0 && errno != EINVAL)
        return fail(errno);
    return true;
}

// The file and its journals copied into a private temporary folder (this user's alone),
// where SQLite may settle the journals into the copy (which it may not do on the media):
// a WAL's changes checkpointed into it, a rollback journal's pages written back. SQLite itself cannot read the file where it lies (that is why it is copied), so
// the files are copied as they are, and again while another program wrote them meanwhile:
// the copy is of one moment. Throws DbError saying why, when that cannot be done.
std::unique_ptr<QTemporaryDir> privateCopy(const QFileInfo& fi, const QStringList& journals, QString* copyPath)
{
    const auto refuse = [&](const QString& why) {
        return DbError(QStringLiteral("数据库 %1 在只读的位置上，最后保存的修改还在日志文件 %2 中，"
                                      "须先复制到临时文件夹才能读到，但%3。为了不显示旧的数据，没有打开它。")
                           .arg(fi.absoluteFilePath(), journals.join(QStringLiteral("、")), why),
                       {}, SQLITE_CANTOPEN);
    };
    const QString dbFile = fi.absoluteFilePath();
    QStringList from{dbFile};
    from << journals;
    for (;;) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kCopyPrefix
                                                   + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        if (!dir->isValid())
            throw refuse(QStringLiteral("临时文件夹 %1 不能使用(%2)")
                             .arg(QDir::tempPath().isEmpty() ? qEnvironmentVariable("TMPDIR") : QDir::tempPath(),
                                  dir->errorString()));
        ::chmod(QFile::encodeName(dir->path()).constData(), 0700);
        *copyPath = dir->filePath(QStringLiteral("data.db"));
        const QByteArray before = fingerprint(from);
        for (const QString& f : std::as_const(from)) {
            QString why;
            if (!copyPrivately(f, *copyPath + f.mid(dbFile.size()), &why))
                throw refuse(QStringLiteral("复制 %1 到临时文件夹 %2 失败(%3)").arg(f, dir->path(), why));
        }
        if (fingerprint(from) != before)
            continue; // written meanwhile: this copy goes with its folder
        // Settled here, once (the first read writes a rollback journal's pages back, the
        // checkpoint a WAL's changes): the copy is then a file nothing changes.
        sqlite3* h = nullptr;
        const QByteArray file = QFile::encodeName(*copyPath);
        int rc = sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(h, "select count(*) from sqlite_master; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
                              nullptr);
        const int systemError = h ? sqlite3_system_errno(h) : 0;
        QString reason = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
        if ((rc & 0xff) == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
            reason = QStringLiteral("磁盘已满");
        sqlite3_close_v2(h);
        if (rc != SQLITE_OK)
            throw refuse(QStringLiteral("在临时文件夹 %1 中读取副本失败(%2)").arg(dir->path(), reason));
        return dir;
    }
}

} // namespace

Connection* Connection::open(const QString& name, const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DbError(QStringLiteral("数据库文件不存在: %1").arg(path));
    // Something else stands at the database's name: the clerk is told what.
    if (fi.isDir())
        throw DbError(QStringLiteral("数据库文件的位置上是一个文件夹，不是数据库文件: %1").arg(path));
    if (!fi.isFile())
        throw DbError(QStringLiteral("数据库文件的位置上不是普通文件(设备、管道或套接字): %1").arg(path));
    // Closing any descriptor of a file drops every lock this process holds on it, those of
    // SQLite too: a file the program has open already (the sign-in's connection beside the
    // main window's) is not read again, or another program would take the file for unused,
    // checkpoint and delete the journal this program still writes into.
    bool openHere = false;
    for (const Connection* c : std::as_const(registry()))
        openHere = openHere || c->path() == fi.absoluteFilePath();
    if (!openHere)
        checkIsDatabase(fi.absoluteFilePath());
    removeStaleCopies();
    close(name);
    // Read-write where the file and its folder may be written; else read-only; and where
    // SQLite cannot read so either (read-only media: a WAL file without its shared-memory
    // file, which cannot be made), as a file that nothing changes: the file itself, or, when
    // a journal beside it may not be skipped (journalsToSettle), a private copy with the
    // journal settled into it.
    QString error;
    int code = 0;
    OpenMode mode = mayNotWrite(fi) ? OpenMode::ReadOnly : OpenMode::ReadWrite;
    std::unique_ptr<QTemporaryDir> copy;
    QString copyPath;
    QFileInfo opened = fi;
    for (;;) {
        int systemError = 0;
        if (openAs(name, opened, mode, &error, &code, &systemError))
            break;
        const int primary = code & 0xff;
        // Not an I/O error: a full disk is no reason to read a database without locks.
        const bool mediaRefuses = primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
        if (!mediaRefuses || mode == OpenMode::Immutable) {
            // SQLite makes its shared-memory file at the first read: a full disk meets it here.
            if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
                throw DbError(QStringLiteral("无法打开数据库 %1：磁盘已满，请先在磁盘上腾出空间").arg(path), {}, SQLITE_FULL, error);
            // Another program holds the file for itself (copying, restoring or vacuuming it).
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                throw DbError(QStringLiteral("无法打开数据库 %1：另一个程序正独占使用这个文件(例如正在复制、恢复或整理它)。"
                                             "请等它完成后再登录；若一直如此，请关闭正在使用它的程序。").arg(path),
                              {}, code, error);
            throw DbError(QStringLiteral("无法打开数据库 %1(%2)").arg(path, error), {}, code, error);
        }
        mode = mode == OpenMode::ReadWrite ? OpenMode::ReadOnly : OpenMode::Immutable;
        if (mode == OpenMode::Immutable && !copy)
            if (const QStringList journals = journalsToSettle(fi); !journals.isEmpty()) {
                copy = privateCopy(fi, journals, &copyPath);
                opened = QFileInfo(copyPath);
            }
    }
    auto* c = new Connection(name, fi.absoluteFilePath(), mode != OpenMode::ReadWrite, mode == OpenMode::Immutable);
    c->m_copy = std::move(copy);
    // The line needs locks that reach every program of the file: one computer's.
    if (!c->m_readOnly && !onNetworkFilesystem(c->m_path))
        c->m_line = std::make_unique<WriteLine>(c->m_path);
    registry().insert(name, c);
    setDatabaseFileForMessages(c->m_path);
    try {
        c->configure();
    } catch (...) {
        close(name);
        throw;
    }
    return c;
}

Connection* Connection::byName(const QString& name)
{
    return registry().value(name, nullptr);
}

void Connection::close(const QString& name)
{
    if (Connection* c = registry().take(name)) {
        // SQLite closes no handle that still has statements.
        c->m_kept->entries.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        delete c;
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3* Connection::handle() const
{
    const QVariant v = database().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

void Connection::configure()
{
    sqlite3* h = handle();
    if (!h)
        throw DbError(QStringLiteral("无法取得数据库句柄: %1").arg(m_path));
    if (!m_readOnly) {
        // WAL lets one program read while another writes; it needs memory shared on one
        // computer, so a database in a network folder keeps a rollback journal, which
        // relies on the file locks of the network filesystem.
        const QString mode = rawScalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower();
        const bool network = onNetworkFilesystem(m_path);
        const QString want = network ? QStringLiteral("delete") : QStringLiteral("wal");
        if (network ? mode == QLatin1String("wal") : mode != QLatin1String("wal")) {
            const QString pragma = QStringLiteral("PRAGMA journal_mode=") + want;
            waitForWrite([&] {
                // A mode that could not be changed comes back unchanged: another program
                // is reading, so it is waited for like a lock.
                if (rawScalar(pragma).toString().toLower() != want)
                    throw DbError::refused(SQLITE_BUSY, QStringLiteral("database is locked"), pragma);
            });
        }
    }
    rawExec(QStringLiteral("PRAGMA foreign_keys=ON"));
    sqlite3_commit_hook(h, &Connection::commitHook, this);
    sql::registerFunctions();
    for (HandleHook hook : hooks())
        hook(*this, h);
}

std::unique_ptr<Snapshot> Connection::snapshot()
{
    sqlite3* h = handle();
    if (!h || m_immutable || !sqlite3_get_autocommit(h))
        return nullptr;
    const char* file = sqlite3_db_filename(h, "main");
    if (!file || !*file)
        return nullptr;
    {
        // Only WAL lets a reader keep its moment without stopping the writers.
        sqlite3_stmt* st = nullptr;
        const bool wal = sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK
                         && sqlite3_step(st) == SQLITE_ROW
                         && sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
        sqlite3_finalize(st);
        if (!wal)
            return nullptr;
    }
    sqlite3* db = std::exchange(m_idleReader, nullptr);
    if (!db) {
        // Read-only by its name, as open() reads a file it may not write; its attached
        // databases (the procedures' INFORMATION_SCHEMA) stay writable.
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(QString::fromUtf8(file), "/") + "?mode=ro";
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        try {
            for (HandleHook hook : hooks())
                hook(*this, db);
        } catch (const Error&) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        // What watches this connection's long statements serves the window's thread; this
        // handle runs in others too.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
    auto snap = std::unique_ptr<Snapshot>(new Snapshot(db, m_name, m_path));
    // The moment is taken at the first read of the transaction, here.
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    return snap;
}

Snapshot::~Snapshot()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    Connection* c = Connection::byName(m_connection);
    if (c && c->m_path == m_path && !c->m_idleReader && sqlite3_get_autocommit(m_db)) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        c->m_idleReader = m_db;
        return;
    }
    sqlite3_close_v2(m_db);
}

template <typename Step>
void Connection::runStatement(const Step& step)
{
    checkLive();
    try {
        if (m_levels.empty() && !m_waiting)
            waitForWrite(step);
        else
            step();
    } catch (const DbError& e) {
        if (!m_readOnly || (e.code() & 0xff) != SQLITE_READONLY || !onlyTheFolderReadOnly(m_path))
            throw;
        throw readOnlyRefusal(m_path, e.statement());
    }
}

QSqlQuery Connection::rawQuery(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q;
    runStatement([&] { q = queryOnce(sql, binds); });
    return q;
}

QSqlQuery Connection::queryOnce(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw refusedBy(q.lastError(), sql);
    bindAll(q, binds);
    if (!q.exec())
        throw refusedBy(q.lastError(), sql);
    return q;
}

QVariant Connection::rawScalar(const QString& sql)
{
    QSqlQuery q = rawQuery(sql);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

namespace {

Connection::LockWaiter*& lockWaiter()
{
    static Connection::LockWaiter* waiter = nullptr;
    return waiter;
}

} // namespace

Connection::LockWaiter* Connection::setLockWaiter(LockWaiter* waiter)
{
    LockWaiter* old = lockWaiter();
    lockWaiter() = waiter;
    return old;
}

void Connection::waitForWrite(const std::function<void()>& step, bool begins)
{
    sqlite3* h = handle();
    LockWaiter* shown = nullptr;
    const QScopedValueRollback<bool> waiting(m_waiting, true);
    const auto finish = qScopeGuard([&shown] {
        if (shown)
            shown->finished();
    });
    // A place in the line: a transaction's from its begin to its end; a statement's from its
    // first refusal to its end. One held already (a commit) is the transaction's.
    const bool placeHeld = m_line && m_line->inLine();
    bool placed = placeHeld || (begins && m_line && m_line->join());
    bool done = false;
    const auto leave = qScopeGuard([&] {
        if (placed && !placeHeld && !(begins && done))
            m_line->leave();
    });
    QElapsedTimer since;
    since.start();
    QElapsedTimer lastTry;
    int pause = 2;
    for (;;) {
        // Those before in the line go first. One that does not go (stopped, or showing a
        // message before it ends its transaction, or a place merely locked by someone who
        // may read the file) is passed by a try of our own now and then, counted from the
        // start of the wait: the line orders the writers who wait, it never keeps one from
        // a free database. So is the deadline met with a try.
        const bool firstTry = !lastTry.isValid();
        const bool tryNow = !placed || (firstTry && !begins) || m_line->front()
                            || (firstTry ? since : lastTry).hasExpired(kPassAfterMs)
                            || (!lockWaiter() && since.hasExpired(writeWaitMs));
        if (tryNow) {
            lastTry.start();
            try {
                // Pauses of our own in place of SQLite's fixed polling: random, so that
                // waiters outside the line spread out, and growing, so that a long save is
                // not hammered. Only the step itself goes without SQLite's timeout: what runs
                // while the box waits keeps it.
                if (h)
                    sqlite3_busy_timeout(h, 0);
                const auto timeout = qScopeGuard([h] {
                    if (h)
                        sqlite3_busy_timeout(h, kBusyTimeoutMs);
                });
                step();
                done = true;
                return;
            } catch (const DbError& e) {
                if (!e.isBusy() || (!lockWaiter() && since.hasExpired(writeWaitMs)))
                    throw;
            }
            if (!placed && m_line)
                placed = m_line->join();
        }
        // Waiting in the line, the turn is looked for often: it comes when the one before
        // ends, and a look costs one system call. At the front, only a writer outside the
        // line is waited for.
        int ms = 1;
        if (!placed || m_line->front()) {
            ms = 1 + QRandomGenerator::global()->bounded(pause);
            pause = std::min(pause * 2, placed ? 20 : 200);
        }
        LockWaiter* waiter = lockWaiter();
        if (waiter && (shown || since.hasExpired(kWaiterAfterMs))) {
            shown = waiter;
            if (!waiter->wait(ms))
                throw DbError(QStringLiteral("已取消：其他用户正在保存，本次修改没有写入"), {}, SQLITE_BUSY);
        } else {
            QThread::msleep(ms);
        }
    }
}

int Connection::rawExec(const QString& sql, const QVariantList& binds)
{
    int n = 0;
    runStatement([&] { n = execOnce(sql, binds); });
    return n;
}

int Connection::execOnce(const QString& sql, const QVariantList& binds)
{
    if (binds.isEmpty()) {
        // As the query driver runs it: one statement, one step, the rows it changed.
        const Kept k = keep(sql);
        sqlite3* db = handle();
        if (k.error())
            throw DbError::refused(k.error(), QString::fromUtf8(sqlite3_errmsg(db)), sql);
        if (k.hasTail())
            throw DbError::refused(SQLITE_MISUSE, QStringLiteral("Unable to execute multiple statements at a time"), sql);
        if (!k.get())
            throw DbError::refused(0, QStringLiteral("No query"), sql);
        const int rc = sqlite3_step(k.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const int code = sqlite3_reset(k.get());
            throw DbError::refused(code, QString::fromUtf8(sqlite3_errmsg(db)), sql);
        }
        return sqlite3_changes(db);
    }
    QSqlQuery q = queryOnce(sql, binds);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QSqlQuery Connection::query(const QString& sql, const QVariantList& binds)
{
    const sql::Translated t = sql::translate(sql);
    if (t.isExec) {
        // A defined procedure's last result set, or an empty result.
        QSqlQuery rows;
        runExec(*this, t, binds, &rows, sql);
        return rows;
    }
    return rawQuery(t.sql, binds);
}

int Connection::exec(const QString& sql, const QVariantList& binds)
{
    const sql::Translated t = sql::translate(sql);
    if (t.isExec)
        return runExec(*this, t, binds, nullptr, sql);
    return rawExec(t.sql, binds);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = query(sql, binds);
    if (!q.next())
        return {};
    return q.value(0);
}

namespace {

// The savepoint of the level at `depth` (2 and deeper; 1 is the transaction itself).
QString savepoint(const char* verb, int depth)
{
    return QLatin1String(verb) + QStringLiteral(" zx_level%1").arg(depth);
}

void tell(std::vector<Connection::Ended> heard, bool committed)
{
    // The latest first: each puts back what it changed, so the earliest puts back the state
    // from before them all.
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        (*it)(committed);
}

} // namespace

void Connection::begin()
{
    if (m_levels.empty()) {
        if (m_readOnly)
            throw readOnlyRefusal(m_path, {});
        m_endCode = 0;
        waitForWrite([this] { execOnce(QStringLiteral("BEGIN IMMEDIATE"), {}); }, true);
    } else {
        rawExec(savepoint("SAVEPOINT", depth() + 1));
    }
    m_levels.emplace_back();
}

void Connection::onEnd(Ended ended)
{
    if (m_levels.empty())
        throw DbError(QStringLiteral("没有打开的事务"));
    m_levels.back().push_back(std::move(ended));
}

void Connection::commit()
{
    if (m_levels.empty())
        throw DbError(QStringLiteral("没有打开的事务"));
    checkLive();
    if (m_levels.size() > 1) {
        rawExec(savepoint("RELEASE", depth()));
        std::vector<Ended> heard = std::move(m_levels.back());
        m_levels.pop_back();
        // Its work is the caller's now, and ends with it.
        std::move(heard.begin(), heard.end(), std::back_inserter(m_levels.back()));
        return;
    }
    { // in rollback-journal mode COMMIT waits for readers to finish
        const QScopedValueRollback<bool> ending(m_ending, true);
        waitForWrite([this] { execOnce(QStringLiteral("COMMIT"), {}); });
    }
    if (m_line)
        m_line->leave();
    std::vector<Ended> heard = std::move(m_levels.back());
    m_levels.clear();
    for (Ended& e : heard)
        e(true);
}

void Connection::rollback()
{
    if (m_levels.empty())
        return;
    std::vector<Ended> heard = std::move(m_levels.back());
    m_levels.pop_back();
    const auto told = qScopeGuard([&heard] { tell(std::move(heard), false); });
    if (!m_levels.empty()) {
        if (transactionEnded())
            return; // SQLite has ended it already: the levels around hear of it at their rollback
        try {
            const int at = depth() + 1;
            rawExec(savepoint("ROLLBACK TO", at));
            rawExec(savepoint("RELEASE", at));
            return;
        } catch (...) {
            // Its work may not stay to be committed with the rest: the whole goes.
            tell(std::exchange(heard, {}), false);
            while (!m_levels.empty())
                rollback();
            throw;
        }
    }
    const auto leave = qScopeGuard([this] {
        if (m_line)
            m_line->leave();
    });
    sqlite3* h = handle();
    if (h && sqlite3_get_autocommit(h))
        return; // SQLite has ended it already
    const QScopedValueRollback<bool> ending(m_ending, true);
    execOnce(QStringLiteral("ROLLBACK"), {});
}

bool Connection::transactionEnded() const
{
    if (m_levels.empty())
        return false;
    sqlite3* h = handle();
    if (!h || !sqlite3_get_autocommit(h))
        return false;
    // The code of the statement that ended it, read at the first look and kept: what
    // runs after it (a commit undone by the hook below) does not change what the save is told.
    if (m_endCode == 0) {
        const int code = sqlite3_extended_errcode(h);
        m_endCode = code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE ? code : SQLITE_ABORT;
    }
    return true;
}

DbError Connection::endedError() const
{
    const int code = m_endCode ? m_endCode : SQLITE_ABORT;
    // "磁盘已满，保存失败" and the like by the code; whatever else: the save failed.
    QString text = failureSentence(code, QStringLiteral("insert"));
    return DbError(text, {}, code, QStringLiteral("SQLite ended the transaction (%1)").arg(QString::fromUtf8(sqlite3_errstr(code))));
}

void Connection::checkLive() const
{
    if (transactionEnded())
        throw endedError();
}

int Connection::commitHook(void* self)
{
    // A commit while this connection holds a transaction of its own that is not our own
    // COMMIT: SQLite ended the transaction and a statement ran in autocommit after it. It
    // is undone, so that nothing of a failed save is written outside its transaction.
    const auto* c = static_cast<const Connection*>(self);
    return !c->m_levels.empty() && !c->m_ending ? 1 : 0;
}

Transaction::Transaction(Connection& c) : m_conn(c)
{
    c.begin();
    m_level = c.depth();
}

Transaction::~Transaction()
{
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (m_level == 0)
        return;
    // A level left open inside it, or ended by a rollback around it, is not committed as its.
    if (m_conn.depth() != m_level)
        throw DbError(QStringLiteral("没有打开的事务"));
    m_conn.commit();
    m_level = 0;
}

void Transaction::rollback()
{
    const int level = std::exchange(m_level, 0);
    while (level > 0 && m_conn.depth() >= level)
        m_conn.rollback();
}

} // namespace zx
