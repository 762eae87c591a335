#pragma once
// One prepared statement of SQLite's own text on a connection's handle, or on a handle of
// its own (a snapshot, a reading connection in another thread). The dialect adapter is
// not in it: its text is written by the program in SQLite's dialect, or was translated
// once by whoever took it from metadata (RowReader translates the query it reads).
// Statements on the connection's handle share its transaction; each is finalized on
// destruction.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

namespace zx {

class Connection;

class Statement {
public:
    // Prepares SQLite text as given (no dialect rewriting); throws DbError.
    Statement(Connection& c, const QString& sql);
    // The same on a handle of its own (a reading connection in another thread).
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& v);  // 1-based
    // '?' values in order, ':name' values by name (any case, without the colon).
    void bindAll(const QVariantList& positional, const QVariantMap& named);
    // One step: true when a row is ready. Errors throw DbError.
    bool step();
    // Runs a statement to its end and gives the rows changed, or -1 with the database's
    // message in *error and its (extended) result code in *code. The first row it returns
    // goes to *firstRow. Resets the statement for the next use.
    int run(QString* error, int* code = nullptr, QVariantList* firstRow = nullptr);
    const QString& text() const { return m_sql; }
    QVariant column(int i) const;
    int columnCount() const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

} // namespace zx
