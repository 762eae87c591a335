#!/bin/sh
# Builds the ten-year database beside the demo one (BUILD/bin/db/data2000_big.db):
# the schema, the demo files, then bench/bigdb.sql; an existing one is replaced. The
# benchmarks build it the same way when it is missing. Usage: bench/make_bigdb.sh [BUILD]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
exec "$build/bin/zorix_dbinit" --replace "$build/bin/db/data2000_big.db" "$here/db/schema.sql" "$here"/db/demo/*.sql "$here/bench/bigdb.sql"
