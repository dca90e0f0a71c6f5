#!/usr/bin/env bash
# Installs what is missing, builds VT4410 and starts it on the simulated
# timer, which replays samples/timer.bin slowly enough to watch the runs
# arrive one by one. Without a display the same download runs under Xvfb and
# a screenshot of the window is saved.
#
# On the real timer: build as below, plug the timer in, and start
# build/app/VT4410 without VT4410_DEVICE (the user needs read and write
# access to the timer's /dev/hidraw node; see the README).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VT_BUILD_DIR:-build}
scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_WERROR=ON -DVT_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target VT4410
program="$PWD/$build/app/VT4410"

export VT4410_DEVICE="sim:$PWD/samples/timer.bin"
export VT4410_SIM_PACE_MS="${VT4410_SIM_PACE_MS:-1500}"
records=5  # in samples/timer.bin

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "Starting VT4410 on the simulated timer: the $records runs of samples/timer.bin arrive one every" \
       "$VT4410_SIM_PACE_MS ms. Save them with Ctrl+S."
  echo "For the real timer, start build/app/VT4410 with the timer plugged in (see README.md)."
  exec "$program"
fi

# No display: the same download in a virtual one, then a picture of it.
out="$PWD/$build/download.png"
wait_s=$(( (records * VT4410_SIM_PACE_MS) / 1000 + 3 ))
echo "No display: running the download under Xvfb for ${wait_s} s ..."
# shellcheck disable=SC2016  # the inner script's own variables
tests/gui/with-xvfb.sh --private-home "-screen 0 1024x768x24 -noreset" bash -c '
    source tests/check.sh
    "$3" &
    pid=$!
    sleep "$1"
    window=$(window_named " - Velotrak$") || window=root
    import -window "$window" "$2"
    kill -9 $pid
  ' run "$wait_s" "$out" "$program" 2>/dev/null
echo "The window after the download: $out"
echo "For the real timer, start build/app/VT4410 on a desktop with the timer plugged in (see README.md)."
