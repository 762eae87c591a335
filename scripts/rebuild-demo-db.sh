#!/usr/bin/env bash
# Builds the demo database build/bin/db/data2000.db anew from db/schema.sql and
# db/demo/*.sql, DELETING the existing file (and its -wal and -shm) with every change made
# in it. Refuses while a program has the file open. JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "This deletes build/bin/db/data2000.db and every change made in it."
bash scripts/build.sh rebuild_demo_db
