#!/usr/bin/env bash
# Configures and builds ZORIX into build/: the program in build/bin and, where none exists
# yet, the demo database build/bin/db/data2000.db (an existing one is left as it is).
# Names of other targets build those instead (e.g. `bash scripts/build.sh bench_list`,
# or `all` for everything, tests and benchmarks too). JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(zorix demo_db)
cmake --build build -j"${JOBS:-$(nproc)}" --target "${targets[@]}"
