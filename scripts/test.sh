#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-asan; the program's own build, scripts/build.sh,
# stays optimised) and runs them all headless. A sanitizer report ends its test with a
# failure, and so the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIX_SANITIZE=ON -DZORIX_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-asan -j"${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
cd build-asan
ctest --output-on-failure -j"${JOBS:-$(nproc)}"
