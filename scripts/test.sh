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

# Then each test program whole, in one process, its tests in a shuffled order: a test that
# leans on what another left behind (a window, a setting, a row) fails here, where ctest's
# one process per test cannot see it. The seed is printed; ZORIX_TEST_SEED=<seed> repeats
# the order. A program that is not GoogleTest runs whole as it is.
seed="${ZORIX_TEST_SEED:-$(( $(date +%s) % 99999 + 1 ))}"
echo "Each test program whole, shuffled with seed $seed (ZORIX_TEST_SEED=$seed repeats it)"
whole() {
  local prog=$1 args=() listed
  # GoogleTest lists its suites ("Suite.") and their tests; another program refuses the flag.
  if listed=$("bin/$prog" --gtest_list_tests 2>/dev/null) && grep -q '^[^ ].*\.$' <<<"$listed"; then
    args=(--gtest_shuffle --gtest_random_seed="$seed")
  fi
  if timeout 600 "bin/$prog" "${args[@]}" >"whole/$prog.log" 2>&1; then
    echo "  passed: $prog"
  else
    printf '  FAILED: build-asan/bin/%s %s (whole output: build-asan/whole/%s.log), its end:\n%s\n' \
      "$prog" "${args[*]}" "$prog" "$(tail -n 60 "whole/$prog.log")"
    return 1
  fi
}
export seed
export -f whole
mkdir -p whole
if ! find bin -maxdepth 1 -type f -name 'test_*' -perm -u+x -printf '%f\n' | sort |
  xargs -P"${JOBS:-$(nproc)}" -I{} bash -c 'whole {}'; then
  echo "A test program failed when run whole, shuffled with seed $seed"
  exit 1
fi
