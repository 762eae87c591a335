-- ZORIX database schema (SQLite). Placeholder until the full schema lands.
CREATE TABLE IF NOT EXISTS _sysinfo (sysname TEXT);
