#!/usr/bin/env bash
# Builds everything the tests need under AddressSanitizer and UBSan in
# build-asan and runs the whole Linux test suite there, the window tests on
# Xvfb included. Any sanitizer report ends the program that made it and
# fails the run; the reports are printed at the end.
#   scripts/sanitize.sh [CTEST ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-asan
jobs=$(nproc)

# Clang, because its one runtime writes UBSan's reports to ASan's log files
# too (GCC's separate libubsan keeps them on stderr). -O1 keeps the tests
# quick and the stack traces whole; Debug keeps the asserts in.
flags="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -DVT_SANITIZED"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DVT_WERROR=ON -DVT_BENCH=OFF -DVT_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$jobs"

# Child processes (vtd, VT4410, launcher) inherit these. Reports go to
# files, so that one from a program whose exit or stderr a test does not
# look at still fails the run. The system libraries have no frame pointers:
# only the slow unwinder gives their allocations the whole stack that
# scripts/lsan.supp matches against. LSan lists no used suppressions, as
# some tests compare a program's stderr.
logs=$PWD/$build/sanitizer-logs
rm -rf "$logs" && mkdir -p "$logs"
common="halt_on_error=1:log_path=$logs/report"
export ASAN_OPTIONS="$common:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="$common:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
symbolizer=$(command -v llvm-symbolizer || true)
[[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
# GLib's slice allocator would keep freed blocks in caches of its own.
export G_SLICE=always-malloc G_DEBUG=gc-friendly

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
reports=("$logs"/report.*)
if [[ -e "${reports[0]}" ]]; then
  for r in "${reports[@]}"; do
    echo "=== $r" >&2
    cat "$r" >&2
  done
  echo "sanitize.sh: ${#reports[@]} sanitizer report(s), above" >&2
  status=1
fi
exit "$status"
