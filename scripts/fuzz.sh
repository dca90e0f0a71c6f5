#!/usr/bin/env bash
# Fuzzes the record-file reader under AddressSanitizer and UBSan for a
# bounded time.   scripts/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

scripts/install-deps.sh
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_FUZZ=ON -DVT_GUI=OFF -DVT_TESTS=OFF -DVT_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build build-fuzz --target record_file_fuzz -j"$(nproc)"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
work=build-fuzz/corpus
mkdir -p "$work"
build-fuzz/fuzz/record_file_fuzz "$work" fuzz/corpus/record_file \
  -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/
