#pragma once
// A named connection to the program's SQLite database file, the stand-in for the
// ADO connections (CN_main and the sign-in window's own). SQL text from metadata, a form
// or a user runs through exec, query and scalar, which pass it through the dialect
// adapter; a procedure call ("exec ...") goes to the runner that the procedures register
// (setExecRunner), so this layer does not know them. What skips the adapter is text the
// program writes itself in SQLite's own dialect, each way named where it is offered:
// rawQuery and rawExec, keep(), and the handles (handle(), Snapshot::handle()), on which
// Statement (data/Statement.h) prepares such text.
#include "platform/db/Errors.h"
#include "platform/db/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QTemporaryDir;

namespace zx {

class WriteLine;

// The database as it stood at one moment, read on a handle of its own for as long as this
// lives: each statement run on it sees the rows of that moment, whatever is saved
// meanwhile. It reads only; two threads may run statements on it (they take turns).
class Snapshot {
public:
    ~Snapshot();  // ends the reading
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    // Skips the adapter: RowReader runs its packets, counts and sums here, SQLite text it
    // builds from a query it translated once when it opened.
    sqlite3* handle() const { return m_db; }

private:
    friend class Connection;
    Snapshot(sqlite3* db, const QString& connection, const QString& path)
        : m_db(db), m_connection(connection), m_path(path) {}
    sqlite3* m_db = nullptr;
    QString m_connection;  // whose handle it is: it goes back there for the next snapshot
    QString m_path;
};

class Connection {
public:
    // Opens `path` under `name`, replacing a connection of that name. The file is never
    // created or written to before it is known to be a database: a missing file, or one
    // that is not a database, throws DbError naming the path. A file that may not be
    // written, or one in a folder that may not be written (read-only media), is opened
    // read-only; when SQLite cannot read it so either (a WAL file needs its shared-memory
    // file beside it), as immutable, which ignores any journal. So where a journal beside
    // such a file is not done with (a WAL holding saved changes the file lacks, or a
    // rollback journal left by a save that never ended, holding the pages as they were
    // before it), a private temporary copy of the file and its journal is read instead,
    // with the journal settled into it; when that copy cannot be made, the open is refused
    // saying why, never showing older or half-saved data. A file opened for writing is put
    // in WAL mode on a local disk (when it is not yet), and in rollback-journal mode
    // ("delete") on a network filesystem (NFS, SMB/CIFS), where WAL's shared memory does
    // not reach the other computers.
    static Connection* open(const QString& name, const QString& path);
    // The open connection of that name, or nullptr.
    static Connection* byName(const QString& name);
    static void close(const QString& name);
    ~Connection();

    // The database file below the program's folder: <appdir>/db/data2000.db.
    static QString defaultPath();

    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    // Read as a file that nothing changes (read-only media), without locks.
    bool immutable() const { return m_immutable; }
    // Qt's side of the same connection, for what runs no SQL of the program's (the driver
    // of a procedure's result set) and for a plain Qt model set beside the program's own.
    QSqlDatabase database() const;
    // Skips the adapter: what SQLite offers beyond statements (functions, table functions,
    // hooks), and Statement, which prepares SQLite's own text on it: the program's writes
    // (TableWriter), its look-ups in the schema, and a query the reader translated once.
    // Nothing from metadata is prepared on it before the adapter has translated it (the
    // procedures and table functions translate their bodies once).
    sqlite3* handle() const;

    // The way for SQL text from metadata, a form or a user, and for any text in the old
    // dialect: each of these passes it through the adapter first.
    // Runs a statement (translated) with positional '?' binds; returns rows affected.
    int exec(const QString& sql, const QVariantList& binds = {});
    // Runs a query (translated) and returns it positioned before the first row.
    QSqlQuery query(const QString& sql, const QVariantList& binds = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});

    // The database as it stands now, held apart from this connection (see Snapshot), with
    // what this connection runs SQL with (its functions, procedures and table functions).
    // Null where none can be held so: in rollback-journal mode, where a held read keeps
    // every save waiting; while this connection holds a transaction, whose changes not
    // committed yet it would not see; for a database only this connection sees, or one read
    // as a file nothing changes; and when the handle cannot be opened.
    std::unique_ptr<Snapshot> snapshot();

    // Explicit transactions; autocommit otherwise. BEGIN IMMEDIATE takes the write
    // lock at once, so counters issued inside are never issued twice. While another
    // program holds the lock, begin, commit and every statement outside a transaction
    // wait: on a local disk in the line of this program's writers (WriteLine), which a
    // transaction joins at begin and leaves when it ends, and a statement outside one
    // joins when it first finds the lock taken; else, and while a writer outside the line
    // holds the lock, with growing, random pauses. After about a second the lock waiter in force
    // (setLockWaiter) is asked to let each pause pass, as long as the user lets it; without
    // one the wait ends after writeWaitMs with "数据库正忙，请稍后重试".
    static inline int writeWaitMs = 30000; // tests shorten it

    // What the user sees while a write waits for another program: a box with 取消, put up
    // by the window layer (the data layer shows nothing itself).
    class LockWaiter {
    public:
        virtual ~LockWaiter() = default;
        // Lets `ms` pass (the box showing, its events served); false once the user gave up.
        virtual bool wait(int ms) = 0;
        // The wait is over, either way.
        virtual void finished() = 0;
    };
    // nullptr: no waiter (waits end after writeWaitMs); returns the one it replaces.
    static LockWaiter* setLockWaiter(LockWaiter* waiter);
    static constexpr int kWaiterAfterMs = 1000;
    // A writer in the line whose turn does not come tries the lock itself this often.
    static constexpr int kPassAfterMs = 250;

    // Transactions nest: the outermost is SQLite's transaction (BEGIN IMMEDIATE), each one
    // begun inside it a savepoint of its own, so that a part that fails is undone alone
    // while the rest goes on. commit() ends the innermost: a savepoint's work becomes its
    // caller's, the outermost's is committed. rollback() undoes the innermost, also when
    // SQLite has ended the whole transaction already.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return !m_levels.empty(); }
    int depth() const { return int(m_levels.size()); }
    // Who writes inside the open transaction (a dataset that holds what it wrote, a key the
    // database issued) hears how that work ends: `ended(true)` once the outermost commit
    // holds; `ended(false)` once the level it was written in, or one around it, is rolled
    // back, the innermost heard first. It runs where no error may go (the rollback of a
    // command that failed already), so it throws nothing.
    using Ended = std::function<void(bool committed)>;
    void onEnd(Ended ended);
    // A write is waiting for another program's lock (the waiter's box may be serving events).
    bool waiting() const { return m_waiting; }
    // SQLite ended the open transaction by itself (a full disk, an I/O error, lack of
    // memory, an interrupt): its work is gone, and until rollback() nothing more runs on
    // this connection, nor is anything committed, so that no statement writes outside it.
    bool transactionEnded() const;
    // The error that says so, in the user's words ("磁盘已满，保存失败").
    DbError endedError() const;

    // Skip the adapter: for SQL the program writes itself in SQLite's own dialect, which
    // reaches SQLite as written: its counters, the period close, the report functions'
    // temporary tables, its own look-ups in the metadata tables, PRAGMAs. Text that comes
    // from metadata, a form or a user never comes here (exec, query and scalar take it).
    // They wait for the write lock as exec does. rawExec without binds runs on a kept
    // statement (see keep()).
    QSqlQuery rawQuery(const QString& sql, const QVariantList& binds = {});
    int rawExec(const QString& sql, const QVariantList& binds = {});

    // A statement of SQLite text kept prepared on this connection, for text that runs again
    // and again (savepoints, the statements of a procedure body, which the procedures
    // translated once): it skips the adapter. Parsed at its first use,
    // reset and unbound when the lease ends. Text whose statement is in use (a nested call)
    // gets one of its own. A change of schema re-prepares it (SQLite does at the next step).
    class Kept {
    public:
        struct Entry;
        Kept(std::shared_ptr<Entry> entry, int error);
        Kept(Kept&&) noexcept = default;
        Kept& operator=(Kept&&) = delete;
        ~Kept();
        // Null when the text holds no statement (only blanks or a comment) or was refused.
        sqlite3_stmt* get() const;
        // SQLite's code for text it refused; 0 when prepared.
        int error() const { return m_error; }
        // Text follows the first statement: refused like the query driver does.
        bool hasTail() const;

    private:
        std::shared_ptr<Entry> m_entry;
        int m_error = 0;
    };
    Kept keep(const QString& sql);

    // Whether a path lies on a network filesystem; tests replace the probe (nullptr
    // restores statfs).
    using FilesystemProbe = bool (*)(const QString& path);
    static bool onNetworkFilesystem(const QString& path);
    static void setNetworkProbe(FilesystemProbe probe);

private:
    friend class Snapshot;
    Connection(const QString& name, const QString& path, bool readOnly, bool immutable);
    void configure();
    // Runs `step`, again after a pause while it finds the database busy (see writeWaitMs
    // and setLockWaiter); then lets the busy error through. `begins`: the step begins a
    // transaction, which takes its place in the line first and keeps it.
    void waitForWrite(const std::function<void()>& step, bool begins = false);
    // Outside a transaction a statement waits for the lock like begin(); inside one it
    // runs at once, and not at all once SQLite has ended the transaction.
    template <typename Step>
    void runStatement(const Step& step);
    QSqlQuery queryOnce(const QString& sql, const QVariantList& binds);
    int execOnce(const QString& sql, const QVariantList& binds);
    void checkLive() const;
    QVariant rawScalar(const QString& sql);
    static int commitHook(void* self);
    struct KeptCache;

    QString m_name;
    QString m_path;
    bool m_readOnly = false;
    bool m_immutable = false;
    std::vector<std::vector<Ended>> m_levels;  // the open levels, outermost first, with who hears each
    bool m_waiting = false;     // inside waitForWrite: the statement runs once
    bool m_ending = false;      // our own COMMIT or ROLLBACK is running
    mutable int m_endCode = 0;  // the result code that ended the transaction
    std::unique_ptr<KeptCache> m_kept;
    std::unique_ptr<QTemporaryDir> m_copy; // the private copy read in place of the file
    std::unique_ptr<WriteLine> m_line;     // none read-only or in a network folder
    // The handle of the last snapshot that ended, kept for the next one: a new handle
    // reads the whole schema before its first statement, longer than the rest of a
    // small list's opening.
    sqlite3* m_idleReader = nullptr;
};

// One level of the connection's transactions for the life of a scope: the transaction
// when none is open, else a savepoint inside the open one. Unless committed or rolled back
// before, it is rolled back on destruction, with any level still open inside it; a level
// that a rollback around it has ended already is left alone. commit() ends this level
// only: it throws while a level inside it is still open or once a rollback around it
// ended it.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    void rollback();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_conn;
    int m_level = 0;  // its depth while open; 0 once ended
};

// Registers what SQLite lacks on a raw handle (called for every connection).
using HandleHook = void (*)(Connection&, sqlite3*);
void addConnectionHook(HandleHook hook);

// Runs a procedure call ("exec name a, b": `call` as the dialect read it).
// With `rows` given it receives the call's last result set as a finished query (`text`,
// the statement, names it); returns the rows the call wrote. The procedures register
// the one runner when they are linked; without one a call throws DbError.
using ExecRunner = int (*)(Connection&, const sql::Translated& call, QSqlQuery* rows, const QString& text);
void setExecRunner(ExecRunner runner);

} // namespace zx
