#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows --packages

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian package: its contents, lintian, dpkg -i and dpkg -r.
tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" tests/packaging/deb-check.sh build

# The same tests under AddressSanitizer and UBSan (build-asan).
scripts/sanitize.sh

# The core tests under ThreadSanitizer: the reader thread and the session (build-tsan).
scripts/tsan.sh

# The Windows side: cross-built for x86_64 and i686, checked under wine64.
scripts/cross-windows.sh build
