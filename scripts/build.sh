#!/usr/bin/env bash
# Configures and builds ZORIX into build/ (the program in build/bin, the demo database in build/bin/db).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}"
