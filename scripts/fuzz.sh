#!/usr/bin/env bash
# Fuzzes the record-file reader or the download decoder under
# AddressSanitizer and UBSan for a bounded time.
#   scripts/fuzz.sh [SECONDS]                           the record-file reader
#   scripts/fuzz.sh HARNESS [SECONDS [LIBFUZZER-OPTION...]]
# HARNESS is record_file or download_decoder; SECONDS defaults to 60.
set -euo pipefail
cd "$(dirname "$0")/.."
harness=record_file
if [[ ${1:-} == record_file || ${1:-} == download_decoder ]]; then
  harness=$1
  shift
fi
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [record_file|download_decoder] [SECONDS [LIBFUZZER-OPTION...]]" >&2; exit 2; }
[[ $# -eq 0 ]] || shift

scripts/install-deps.sh
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_FUZZ=ON -DVT_GUI=OFF -DVT_TESTS=OFF -DVT_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build build-fuzz --target "${harness}_fuzz" -j"$(nproc)"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
work=build-fuzz/corpus
options=()
if [[ $harness == download_decoder ]]; then
  work=build-fuzz/corpus-$harness
  # A long download (hundreds of batches) costs fifty short ones;
  # unweighted, such inputs take most of the time.
  options=(-entropic_scale_per_exec_time=1)
fi
mkdir -p "$work"
"build-fuzz/fuzz/${harness}_fuzz" "$work" "fuzz/corpus/$harness" \
  -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "${options[@]}" "$@"
