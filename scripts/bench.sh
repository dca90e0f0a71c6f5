#!/usr/bin/env bash
# Every benchmark figure, in one run: builds a Release tree (build-bench) and
# prints, each against a baseline measured in the same run,
#   recordfile_bench  load, save, report and CSV export of 100,000 runs
#                     against fread and fwrite of the same bytes (the CSV
#                     with every run labelled beside it), and the memory a loaded
#                     document takes against its file's size;
#   savedruns_bench   the index of runs already saved on a folder of 1,000
#                     files: built against reading them (and the library's
#                     first reading of the same folder, summaries included),
#                     again against listing them, a lookup, and its memory
#                     per run;
#   library_bench     the library's model at 100,000 runs over 1,000 files:
#                     built against copying the runs, sorted by each column,
#                     a key typed in the search box, one file read again, and
#                     its memory per run;
#   labels_bench      the labels' database with a label on each of 100,000
#                     runs: a label changed, on disk when it returns,
#                     against writing and syncing the same bytes; every
#                     label read at the start against fread of the
#                     database's file, the store's opening beside it, and
#                     the bytes a label holds beyond its texts;
#   decoder_bench     decoding a download against memcpy of its bytes;
#   window_bench      a download of 10,000 entries into the real window at
#                     1 ms per request (keep-up ratio, longest stall) and the
#                     lap list of a record of 10,000 entries (on Xvfb);
#   library_window_bench  the Library window of the real program over
#                     100,000 runs in 1,000 files, already read (on Xvfb):
#                     View > Library until its rows are painted (against
#                     200 ms), made and again once hidden; a file saved by the
#                     program and one written by plain file I/O (the folders'
#                     watcher), each until the table shows it (against
#                     500 ms), with the files read for it;
#   startup_bench     from exec until the window is mapped, against a
#                     minimal wxWidgets frame (on an Xvfb of its own).
# Usage: scripts/bench.sh [REPETITIONS]   (3 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-3}
scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVT_WERROR=ON -DVT_TESTS=OFF > /dev/null
cmake --build build-bench -j"$(nproc)" --target recordfile_bench savedruns_bench library_bench labels_bench decoder_bench window_bench library_window_bench startup_bench baseline_frame

aggregates=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)
echo "== record files"
build-bench/bench/recordfile_bench "${aggregates[@]}"
echo "== runs already saved"
build-bench/bench/savedruns_bench "${aggregates[@]}"
echo "== the library"
build-bench/bench/library_bench "${aggregates[@]}"
echo "== the labels"
build-bench/bench/labels_bench "${aggregates[@]}"
echo "== decoder"
build-bench/bench/decoder_bench "${aggregates[@]}"
echo "== the window during a download (Xvfb)"
tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" build-bench/bench/window/window_bench
echo "== the Library window (Xvfb)"
tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" build-bench/bench/window/library_window_bench --benchmark_repetitions="$repetitions"
echo "== start-up (Xvfb)"
build-bench/bench/startup/startup_bench --runs 15
