#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says when it starts, so that a slow run shows where its time went.
stage() { printf '=== %s (%d:%02d in)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

stage "packages"
scripts/install-deps.sh --windows --packages --tests --vm

stage "build"
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_WERROR=ON
cmake --build build -j"$jobs"
stage "tests"
ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian package: its contents, lintian, dpkg -i and dpkg -r.
stage "Debian package"
tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" tests/packaging/deb-check.sh build

# The same tests under AddressSanitizer and UBSan (build-asan).
stage "AddressSanitizer and UBSan"
scripts/sanitize.sh

# The core tests under ThreadSanitizer: the reader thread and the session (build-tsan).
stage "ThreadSanitizer"
scripts/tsan.sh

# Every fuzz harness for some seconds from its seeds: what reads files, a
# download or the settings meets bytes no one chose (build-fuzz).
stage "fuzzing"
mkdir -p build-fuzz
# A fixed seed and count make the stage the same on every machine: a finding
# in it is a fault of the change, never of the run's luck (the open-ended
# runs are scripts/fuzz.sh's own).
declare -A runs=([record_file]=200000 [download_decoder]=20000 [saved_runs]=8000 [reports]=200000 [settings]=15000)
for harness in record_file download_decoder saved_runs reports settings; do
  log=build-fuzz/$harness.log
  rm -rf "build-fuzz/corpus-$harness" build-fuzz/corpus
  if ! scripts/fuzz.sh "$harness" 120 -seed=1 -runs="${runs[$harness]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzzing: $harness found a fault (build-fuzz/)" >&2
    exit 1
  fi
  echo "$harness: $(grep -a -m1 '^stat::number_of_executed_units' "$log" | tr -s ' ' | cut -d' ' -f2) inputs, no fault"
done

# The real timer path: a virtual machine whose kernel's uhid driver plays the
# timer, for vtd and the window over hidapi, hidraw and udev (build/vm).
stage "real timer path (virtual machine)"
# Its output is kept in a file of its own: tee on /dev/stderr would open a
# log this script writes to anew, and empty it.
vm_log=build/vm-test.log
scripts/vm-test.sh build | tee "$vm_log"
vm_said=$(tail -n 1 "$vm_log")

# The Windows side: cross-built for x86_64 and i686, checked under wine64.
stage "Windows"
scripts/cross-windows.sh build
stage "done"
# Whether the machine's stage ran, or why not.
echo "$vm_said"
