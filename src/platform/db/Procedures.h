#pragma once
// Stored procedures for a database that has none: a registry of routines by name
// (case-insensitive, a ";1" group suffix dropped) with ordered typed parameters.
// Two kinds of body: C++ built into the program (GetXXXX, sp_newdoccode) and SQL kept
// in _sysprocedure / _sysprocedureparam. Every call runs in one transaction: its own,
// or a savepoint inside the caller's, so a failing body leaves nothing behind.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace zx {

class Connection;

namespace proc {

enum class Mode { In, Out, InOut, Return };

// "IN", "OUT", "INOUT" or "RETURN".
QString modeName(Mode mode);

struct Param {
    QString name;       // with the leading '@'
    QString dataType;   // SQL Server type name in lower case: 'int', 'varchar', 'datetime' ...
    int maxLength = 0;  // character types; 0 when not given
    int precision = 0;
    int scale = 0;
    Mode mode = Mode::In;
    bool optional = false; // an input that may be left out (NULL)

    bool isInput() const { return mode == Mode::In || mode == Mode::InOut; }
    bool isOutput() const { return mode == Mode::Out || mode == Mode::InOut || mode == Mode::Return; }
};

// Type families that decide how a value is converted for a parameter: the one table of
// parameter types, for every caller (procedure calls, posting steps, after-save steps). A
// size does not count ("decimal(19,4)" is decimal).
bool isIntegerType(const QString& dataType);
bool isNumericType(const QString& dataType); // integer and decimal types
bool isDateType(const QString& dataType);

// The parameter values of one call, in parameter order ("@RETURN_VALUE" first).
class Args {
public:
    Args() = default;
    explicit Args(QVector<Param> params);

    const QVector<Param>& params() const { return m_params; }
    int size() const { return m_params.size(); }
    // Index of the parameter (case-insensitive, '@' optional), or -1.
    int indexOf(const QString& name) const;
    QVariant value(int i) const { return m_values.at(i); }
    // Unknown names throw DbError.
    QVariant value(const QString& name) const;
    // Converted to the parameter's type; a value the type cannot take throws DbError.
    void setValue(int i, const QVariant& v);
    void setValue(const QString& name, const QVariant& v);

private:
    QVector<Param> m_params;
    QVariantList m_values;
};

// The value `p` takes from text (a document field's text, a word of a metadata step): for a
// numeric type a number, the empty text 0; for any other type the text; converted as
// Args::setValue converts. Text the type cannot take throws DbError naming the parameter
// and its type.
QVariant valueFromText(const Param& p, const QString& text);

using Body = std::function<void(Connection&, Args&)>;

struct Definition {
    QString name;
    bool isFunction = false;
    QVector<Param> params; // a procedure's list starts with "@RETURN_VALUE"
    QString sql;           // the SQL body; empty for a built-in
    Body builtin;          // set for a built-in
};

// Trimmed, without a ";n" group suffix.
QString canonicalName(const QString& name);

// Adds or replaces a procedure whose body is C++ ("@RETURN_VALUE" is added in front).
void registerBuiltin(const QString& name, const QVector<Param>& params, Body body);
// The built-in procedures, in registration order.
QVector<Definition> builtins();
bool isBuiltin(const QString& name);

// A routine by name: a built-in first, then the definition tables. Read on each
// call, so a changed definition counts at once. nullopt when there is none.
std::optional<Definition> find(sqlite3* db, const QString& name);
std::optional<Definition> find(Connection& c, const QString& name);

struct Result {
    Args args;                  // every parameter after the call (outputs filled)
    QStringList columns;        // the procedure's result set: its last statement with columns
    QVector<QVariantList> rows;
    bool hasResultSet = false;
    int changes = 0;            // rows written by the call
    QVariant returnValue() const { return args.size() ? args.value(0) : QVariant(); }
};

// Runs a procedure with the values in `args` (built from its definition).
Result run(Connection& c, const Definition& def, Args args, bool wantRows = false);

// By name with input values by parameter name; a named parameter the procedure
// lacks, or an input parameter not given, throws DbError.
Result call(Connection& c, const QString& name, const QList<std::pair<QString, QVariant>>& inputs,
            bool wantRows = false);
// The same with a definition found once for many calls.
Result call(Connection& c, const Definition& def, const QList<std::pair<QString, QVariant>>& inputs,
            bool wantRows = false);

// The "exec name a, b" form: arguments in order, matched to the IN and INOUT
// parameters, converted to their types. Too many arguments, or a missing IN
// argument that is not optional, throws DbError.
Result callText(Connection& c, const QString& name, const QStringList& args, bool wantRows = false);

// A finished, in-memory query over a result set: what Connection::query returns for "exec".
QSqlQuery resultQuery(Connection& c, const Result& r, const QString& text);

// Converts a value for a parameter of that type: empty text is NULL for numbers and
// dates; a text that is not a number throws DbError naming the parameter.
QVariant convert(const Param& p, const QVariant& value);

// A document code as the shell's newdoccode writes it: the prefix, zeros, then the
// number, ten characters in all unless prefix and number are longer (never cut).
QString formatDocCode(const QString& codeflag, qint64 number);

// Binding and reading values on raw statements (shared with the table functions).
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v);
QVariant columnValue(sqlite3_stmt* stmt, int col);
QVariant fromValue(sqlite3_value* v);

// Binds every named parameter of the statement (@x, :x or $x) from `args`; a name
// that is not a parameter of the routine, or a bare '?', throws DbError.
void bindNamed(sqlite3_stmt* stmt, const Args& args, const QString& routine);

// The statements of a body, split where SQLite sees a complete statement.
QStringList splitStatements(const QString& body);

} // namespace proc
} // namespace zx
