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

# A home of its own: the program's settings and instance lock stay out of
# the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" VT4410_DEVICE= \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" "$2" &
    pid=$!
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --name " - Velotrak$" 2>/dev/null | head -n1) && [[ -n "$window" ]] && break
      sleep 0.1
    done
    [[ -n "${window:-}" ]] || { echo "screenshot: the window did not appear" >&2; kill -9 $pid; exit 1; }
    sleep 1
    import -window "$window" "$3"
    kill -9 $pid
  ' screenshot "$program" "$file" "$out"
echo "Saved $out"
