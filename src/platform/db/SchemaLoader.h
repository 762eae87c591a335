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

// Adds to an existing database file the indexes of the built-in index script (db/indexes.sql)
// that it lacks, on the tables it has; a build adds them after each of its scripts, before
// the data of the next. Safe to run at
// every start: nothing is done twice, and an index that cannot be made now (the file is
// read-only, another program holds its lock) is left for the next time. Returns how many
// it made; throws DbError when the file cannot be opened.
int addMissingIndexes(const QString& dbPath);

// Runs one more script against an existing database file.
void runScript(const QString& dbPath, const QString& scriptPath);

} // namespace zx
