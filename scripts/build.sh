#!/usr/bin/env bash
# Configures and builds ZORIX into build/: the program in build/bin and, where none exists
# yet, the demo database build/bin/db/data2000.db (an existing one is left as it is, and
# when db/schema.sql or a demo file changed since it was built, this says so).
# Names of other targets build those instead (e.g. `bash scripts/build.sh bench_list`,
# or `all` for everything, tests and benchmarks too). JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(zorix demo_db)
# Only a build of the program tells about its database.
case " ${targets[*]} " in
  *" demo_db "*|*" all "*) tell=1 ;;
  *) tell=0 ;;
esac
db=build/bin/db/data2000.db
# The time the database was built from the sources, kept beside it by the build; a file
# made before that was kept counts from its own time.
built=build/bin/db/.data2000.db-built
[ -e "$built" ] || built=$db
existed=0
[ -e "$db" ] && existed=1
cmake --build build -j"${JOBS:-$(nproc)}" --target "${targets[@]}"
if [ "$tell" -eq 1 ] && [ "$existed" -eq 1 ] && [ -e "$db" ]; then
  newer=()
  for f in db/schema.sql db/demo/*.sql; do
    [ "$f" -nt "$built" ] && newer+=("$f")
  done
  if [ ${#newer[@]} -gt 0 ]; then
    echo
    echo "Note: ${newer[*]} changed after $db was built; the changes do not reach it."
    echo "bash scripts/rebuild-demo-db.sh would replace it with a new one, deleting everything in it."
  fi
fi
