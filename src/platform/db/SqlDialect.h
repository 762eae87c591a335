#pragma once
// Turns the Jet and SQL Server idioms that code and metadata write into SQLite SQL.
// Token-aware: nothing inside a string literal or a quoted identifier is touched.
#include <QString>
#include <QStringList>

namespace zx::sql {

struct Translated {
    QString sql;          // SQLite text (empty for a procedure call)
    bool isExec = false;  // the text was "exec name args": run the procedure instead
    QString procName;     // without a ";1" suffix
    QStringList args;     // the call's arguments, quotes removed from quoted ones
};

Translated translate(const QString& text);

// Only the SQL part; a procedure call comes back unchanged.
QString dialect(const QString& text);

} // namespace zx::sql
