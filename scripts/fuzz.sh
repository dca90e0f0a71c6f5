#!/usr/bin/env bash
# Fuzzes the record-file reader or the download decoder under
# AddressSanitizer and UBSan for a bounded time.
#   scripts/fuzz.sh [SECONDS]                           the record-file reader
#   scripts/fuzz.sh HARNESS [SECONDS [LIBFUZZER-OPTION...]]
# HARNESS is record_file, download_decoder, saved_runs (the record-folder
# index, files of sparse lengths), reports (the CSV files, the text report
# and the help text) or settings (vtd's settings reader against
# wxFileConfig's); SECONDS defaults to 60. An allocation beyond 256 MB is a
# finding.
set -euo pipefail
cd "$(dirname "$0")/.."
harness=record_file
harnesses=(record_file download_decoder saved_runs reports settings)
if [[ " ${harnesses[*]} " == *" ${1:-} "* && -n ${1:-} ]]; then
  harness=$1
  shift
fi
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [${harnesses[*]// /|}] [SECONDS [LIBFUZZER-OPTION...]]" >&2; exit 2; }
[[ $# -eq 0 ]] || shift

scripts/install-deps.sh
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_WERROR=ON \
  -DVT_FUZZ=ON -DVT_GUI=OFF -DVT_TESTS=OFF -DVT_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build build-fuzz --target "${harness}_fuzz" -j"$(nproc)"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
work=build-fuzz/corpus
[[ $harness == record_file ]] || work=build-fuzz/corpus-$harness
seeds=fuzz/corpus/$harness
# The index and the reports start from the record files' seeds.
[[ $harness == saved_runs || $harness == reports ]] && seeds=fuzz/corpus/record_file
options=()
if [[ $harness == download_decoder ]]; then
  # A long download (hundreds of batches) costs fifty short ones;
  # unweighted, such inputs take most of the time.
  options=(-entropic_scale_per_exec_time=1)
fi
if [[ $harness == saved_runs ]]; then
  # Inputs of sparse files a few megabytes long, read and loaded, leave the
  # allocator holding freed memory that a full quarantine adds to: past a
  # hundred thousand inputs that alone passes the memory limit.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
fi
if [[ $harness == settings ]]; then
  # The toolkit's many small allocations keep AddressSanitizer's quarantine
  # (256 MB) full, which with the toolkit itself passes the memory limit in
  # a few minutes; a smaller one still catches a use after free here.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
fi
mkdir -p "$work"
mkdir -p "$seeds"
"build-fuzz/fuzz/${harness}_fuzz" "$work" "$seeds" \
  -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "${options[@]}" "$@"
