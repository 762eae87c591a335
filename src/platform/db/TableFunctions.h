#pragma once
// Table-valued functions kept in _sysprocedure (kind 'function') become SQLite
// eponymous virtual tables, so that "select ... from fn(a, b)" runs as written: the
// arguments are hidden columns, and the body runs with them bound as its parameters.
// INFORMATION_SCHEMA.PARAMETERS is a virtual table in an attached in-memory schema
// that answers from the same definitions on every read (built-in and defined).

struct sqlite3;

namespace zx {

class Connection;

// The connection hook: INFORMATION_SCHEMA and the functions defined when it opens.
void installRoutines(Connection& c, sqlite3* db);

// Registers the defined functions anew: a new function becomes callable, a removed
// one goes, a changed body or parameter list counts from the next statement on.
void reloadRoutines(Connection& c);

} // namespace zx
