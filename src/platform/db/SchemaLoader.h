#pragma once
// Builds a database file from SQL script files (the schema, then demo or fixture data).
#include <QString>
#include <QStringList>

namespace zx {

// Creates `dbPath` anew (an existing file is replaced) and runs each script in order.
// Throws DbError naming the script and the statement that failed.
void buildDatabase(const QString& dbPath, const QStringList& scripts);

// Runs one more script against an existing database file.
void runScript(const QString& dbPath, const QString& scriptPath);

} // namespace zx
