#!/usr/bin/env bash
# Renders VT4410's main window showing a record file under Xvfb and saves it
# as a PNG (by default docs/screenshot.png, the README's picture).
#   scripts/screenshot.sh [RECORD_FILE [OUT.png]]
# Needs a built program (build/app/VT4410, or VT4410=path in the environment).
set -euo pipefail
cd "$(dirname "$0")/.."

file=$(realpath "${1:-samples/Track-2024-03-15.VTD}")
out=$(realpath -m "${2:-docs/screenshot.png}")
program=$(realpath "${VT4410:-build/app/VT4410}")
[[ -x "$program" ]] || { echo "screenshot: no program at $program; build it first" >&2; exit 1; }

# A home of its own (the program's settings and instance lock stay out of
# the user's) and no timer.
# shellcheck disable=SC2016  # the inner script's own variables
VT4410_DEVICE='' tests/gui/with-xvfb.sh --private-home "-screen 0 1024x768x24 -noreset" bash -c '
    source tests/check.sh
    "$1" "$2" &
    pid=$!
    window=$(wait_for_window " - Velotrak$" 10) ||
      { echo "screenshot: the window did not appear" >&2; kill -9 $pid; exit 1; }
    sleep 1
    import -window "$window" "$3"
    kill -9 $pid
  ' screenshot "$program" "$file" "$out"
echo "Saved $out"
