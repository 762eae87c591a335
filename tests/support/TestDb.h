#pragma once
// A fresh database per test: db/schema.sql plus optional fixture scripts, in a
// temporary folder, opened as a named connection. The file is a copy of one the test
// program built from the same scripts (see TestDb.cpp).
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

namespace zx::test {

// Path of a file below the source tree, e.g. sourcePath("tests/fixtures/x.sql").
QString sourcePath(const QString& relative);

// Another program saving: holds the write lock of the file at `path` for `ms` from a
// connection of its own, then lets go having written nothing.
std::thread holdWriteLock(const QString& path, int ms);

class TestDb {
public:
    // `fixtures` are paths below the source tree, run after the schema.
    explicit TestDb(const QStringList& fixtures = {}, const QString& connectionName = QStringLiteral("CN_main"));
    ~TestDb();

    Connection& conn() { return *m_conn; }
    const QString& path() const { return m_path; }
    // Runs SQL text directly on the file (fixture data written inline in a test).
    void run(const QString& sql);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
    Connection* m_conn = nullptr;
};

} // namespace zx::test
