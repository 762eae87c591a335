-- ZORIX database schema (SQLite).
-- Dates are stored as text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss".

CREATE TABLE _sysinfo (sysname TEXT);

-- Named counters: 'rowid', 'treeid', 'autoid', 'temp'. Bumped by one, then read.
CREATE TABLE _sysParameters (
  nodename TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  nodeid   INTEGER NOT NULL DEFAULT 0
);

-- Document numbering per form id: prefix codeflag, last number curcode.
CREATE TABLE gdoctype (
  formid     INTEGER NOT NULL PRIMARY KEY,
  codeflag   TEXT COLLATE NOCASE,
  codelength INTEGER,
  curcode    INTEGER NOT NULL DEFAULT 0,
  periodtype TEXT
);

-- Procedures and table-valued functions kept as SQL in the database (SQLite has none).
-- kind 'procedure': body holds one or more statements, run in order with the
-- parameters bound by name (@name); output parameters take the columns of the same
-- name from the first row of the last statement that returns rows.
-- kind 'function': body is one SELECT; "select ... from name(a, b)" returns its rows.
CREATE TABLE _sysprocedure (
  name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  kind TEXT NOT NULL DEFAULT 'procedure' CHECK (kind IN ('procedure', 'function')),
  body TEXT NOT NULL
);

-- Parameters of the procedures and functions above, in call order. Also the source
-- of INFORMATION_SCHEMA.PARAMETERS (with the built-in procedures' own parameters).
CREATE TABLE _sysprocedureparam (
  procname     TEXT NOT NULL COLLATE NOCASE,
  ordinal      INTEGER NOT NULL,
  paramname    TEXT NOT NULL COLLATE NOCASE,      -- with the leading '@'
  data_type    TEXT NOT NULL,                     -- 'int', 'varchar', 'datetime', 'money' ...
  maxlength    INTEGER,
  numprecision INTEGER,
  numscale     INTEGER,
  mode         TEXT NOT NULL DEFAULT 'IN' CHECK (mode IN ('IN', 'OUT', 'INOUT')),
  PRIMARY KEY (procname, ordinal)
);
