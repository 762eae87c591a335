#pragma once
// Turns the Jet and SQL Server idioms that code and metadata write into SQLite SQL.
// Token-aware: nothing inside a string literal, a quoted identifier or a comment is touched.
//
// Rewritten: #yyyy-mm-dd[ hh:nn:ss]# date literals ('…', ## -> NULL), bare now, now() and
// getdate() (the local date-time), isnull(a,b) -> ifnull(a,b), isnull(x) -> (x is null),
// len( -> length(, left(x,n) / right(x,n) -> substr forms, with (nolock) removed,
// select [distinct] top N -> … limit N, N'…' -> '…', digit-only table names -> "123",
// select … into T from … -> create table T as select … from …, and "exec name args"
// (or a lone "name;1") into a procedure call.
// Left alone: + between texts (SQLite adds numbers), iif (native), INFORMATION_SCHEMA.
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace zx::sql {

// One argument of "exec name args".
struct CallArg {
    QString name;        // "@a" of "@a=value"; empty for an argument by position
    QString value;       // quotes removed from a quoted one
    bool quoted = false; // a quoted text: never a parameter's name
    // A bare "@name": the calling procedure's parameter of that name.
    bool isReference() const { return !quoted && value.startsWith(QLatin1Char('@')); }
};

struct Translated {
    QString sql;          // SQLite text (empty for a procedure call)
    bool isExec = false;  // the text was "exec name args": run the procedure instead
    QString procName;     // without a ";1" suffix, brackets or a "dbo." prefix
    QStringList args;     // the call's argument values, quotes removed from quoted ones
    QVector<CallArg> callArgs; // the same with their names and quoting
};

Translated translate(const QString& text);

// What a stretch of SQL text is, read by the same scanner that the adapter uses, so that
// code placing values into SQL agrees with the adapter on where a literal begins and ends.
enum class Region : unsigned char {
    Literal,     // '…' and N'…'
    QuotedName,  // "…"
    BacktickName, // `…`
    BracketName, // […]
    Comment,     // -- … and /* … */
};
struct TextRegion {
    Region region;
    qsizetype pos;
    qsizetype len;
};
// The literals, quoted names and comments of the text, in order; the SQL between them
// is plain code. An unclosed one runs to the end of the text.
std::vector<TextRegion> textRegions(QStringView text);

// Only the SQL part; a procedure call comes back unchanged.
QString dialect(const QString& text);

} // namespace zx::sql
