#!/usr/bin/env bash
# Rebuilds the sample files under samples/ with the project's own code.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_WERROR=ON >/dev/null
cmake --build build --target make_samples -j"$(nproc)" >/dev/null
build/samples/make_samples samples
ls -l samples/*.VTD samples/*.bin
