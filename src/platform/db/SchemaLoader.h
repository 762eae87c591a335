#pragma once
// Builds a database file from SQL script files (the schema, then demo or fixture data).
#include <QString>
#include <QStringList>

namespace zx {

// Creates `dbPath` and runs each script in order. An existing file is never touched: it
// may hold a user's work, so the call refuses (DbError) instead; so does a journal (-wal,
// -journal) left beside a file that is gone. The file appears only once it is complete.
// Throws DbError naming the script and the statement that failed.
void buildDatabase(const QString& dbPath, const QStringList& scripts);

// Builds `dbPath` anew from the scripts, deleting what is there (the file and its -wal
// and -shm beside it). Refuses while another connection has the file open, and before
// deleting anything when a script fails. Returns the files it deleted.
QStringList rebuildDatabase(const QString& dbPath, const QStringList& scripts);

// Runs one more script against an existing database file.
void runScript(const QString& dbPath, const QString& scriptPath);

} // namespace zx
