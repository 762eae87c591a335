#pragma once
// A fresh database per test: db/schema.sql plus optional fixture scripts, in a
// temporary folder, opened as a named connection. The file is a copy of one the test
// program built from the same scripts (see TestDb.cpp).
#include "platform/db/Connection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

namespace zx::test {

// Path of a file below the source tree, e.g. sourcePath("tests/fixtures/x.sql").
QString sourcePath(const QString& relative);

// The demo's scripts in the order the demo database is built from them, as paths below
// the source tree (fixtures for TestDb).
QStringList demoScripts();

// The files a test database is built from: db/schema.sql, then `fixtures` (paths below the
// source tree).
QStringList buildScripts(const QStringList& fixtures);

// Another program saving: holds the write lock of the file at `path` for `ms` from a
// connection of its own, then lets go having written nothing. Returns once the lock is
// held; throws when it could not be taken. Readers: locks readers out as well, as a save
// does while it writes a file in rollback-journal mode.
enum class LockOut { Writers, Readers };
std::thread holdWriteLock(const QString& path, int ms, LockOut lockOut = LockOut::Writers);

// Another program saving: runs `sql` on the file at `path` from a connection of its own,
// committed when it returns; throws with SQLite's message when it fails.
void runAsAnotherProgram(const QString& path, const QString& sql);

// Runs this test program again, only the test running now, in `environment` with the
// variable `name` set to `value`: a test that must run in a process of its own (as another
// user, with limits). The child's output goes to *output; true when the child ran that one
// test and it passed.
bool runTestApart(const char* name, const QString& value, QByteArray* output,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A database on read-only media: a copy of `database` in a folder of its own, the file and
// the folder marked read-only (a user other than root cannot write there; a test run as
// root runs the reading apart as "nobody", see asNobody()). Writable again when it goes.
// `beside` names the files copied with it by their endings ("-wal", "-shm").
class ReadOnlyMedia {
public:
    explicit ReadOnlyMedia(const QString& database, const QStringList& beside = {});
    ~ReadOnlyMedia();
    QString path() const { return m_folder + QStringLiteral("/data2000.db"); }
    const QString& folder() const { return m_folder; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};
// In a test running apart as root: goes on as the user "nobody"; false when that failed.
bool asNobody();
// In a test running apart: from here on every write at a place in a file and every growing
// of one fails as on a full disk (ENOSPC); false when that could not be arranged.
bool diskFullFromHere();

class TestDb {
public:
    // `fixtures` are paths below the source tree, run after the schema.
    explicit TestDb(const QStringList& fixtures = {}, const QString& connectionName = QStringLiteral("CN_main"));
    ~TestDb();

    Connection& conn() { return *m_conn; }
    const QString& path() const { return m_path; }
    // Runs SQL text directly on the file (fixture data written inline in a test).
    void run(const QString& sql);
    // The same, as on a database written before its triggers refused anything: those that
    // refuse a change are set aside meanwhile (rows an older database may keep, such as a
    // node whose parent is gone; a whole tree deleted by one statement).
    void runUnguarded(const QString& sql);
    // The rows `sql` reads, each as its values joined by '|' ("a|b|c").
    QStringList stored(const QString& sql);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
    Connection* m_conn = nullptr;
};

} // namespace zx::test
