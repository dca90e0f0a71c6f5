#!/usr/bin/env bash
# Builds the core tests and vtd under ThreadSanitizer in build-tsan and runs
# the core tests there: the reader thread, the session and `vtd download` on
# the simulated timer among them, and two label stores writing one database
# at once. Any report ends the program that made it
# and fails the run; the reports are printed at the end.
#   scripts/tsan.sh [GTEST FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-tsan
jobs=$(nproc)

# No window: the toolkit's own threads are not ours to check. -O1 keeps the
# tests quick and the stack traces whole.
flags="-O1 -g -fsanitize=thread -fno-omit-frame-pointer -DVT_SANITIZED"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DVT_WERROR=ON -DVT_GUI=OFF -DVT_BENCH=OFF -DVT_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target core_tests vtd -j"$jobs"

# The vtd processes the tests start inherit these. Reports go to files, so
# that one from a process whose stderr a test does not show still fails the
# run.
logs=$PWD/$build/tsan-logs
rm -rf "$logs" && mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$logs/report"
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
[[ -n "$symbolizer" ]] && export TSAN_OPTIONS="$TSAN_OPTIONS:external_symbolizer_path=$symbolizer"

status=0
"$build/tests/core_tests" --gtest_filter="${1:-*}" || status=$?
reports=("$logs"/report.*)
if [[ -e "${reports[0]}" ]]; then
  for r in "${reports[@]}"; do
    echo "=== $r" >&2
    cat "$r" >&2
  done
  echo "tsan.sh: ${#reports[@]} ThreadSanitizer report(s), above" >&2
  status=1
fi
exit "$status"
