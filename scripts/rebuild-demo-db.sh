#!/usr/bin/env bash
# Builds the demo database build/bin/db/data2000.db anew from db/schema.sql and
# db/demo/*.sql, DELETING the existing file (and its -wal and -shm) with every change made
# in it. Asks first, unless given --yes. Refuses while a program has the file open.
# JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
db=build/bin/db/data2000.db
yes=0
for arg in "$@"; do
  case "$arg" in
    --yes|-y) yes=1 ;;
    *) echo "usage: bash scripts/rebuild-demo-db.sh [--yes]" >&2; exit 2 ;;
  esac
done
if [ -e "$db" ] && [ "$yes" -ne 1 ]; then
  echo "This deletes $db and every change made in it, and builds it anew from db/schema.sql and db/demo/*.sql."
  answer=
  read -r -p "Delete it and build it anew? [y/N] " answer || true
  case "$answer" in
    y|Y|yes|YES) ;;
    *) echo "Nothing deleted: $db is left as it is (bash scripts/rebuild-demo-db.sh --yes rebuilds it without asking)."
       exit 1 ;;
  esac
fi
bash scripts/build.sh zorix_dbinit
# Run here rather than through the build tool, so that a refusal reads as it is meant.
shopt -s nullglob
LC_COLLATE=C
demo=(db/demo/*.sql)
if ! build/bin/zorix_dbinit --replace "$db" db/schema.sql "${demo[@]}"; then
  echo "The demo database was not rebuilt; $db is left as it was." >&2
  exit 1
fi
touch build/bin/db/.data2000.db-built
