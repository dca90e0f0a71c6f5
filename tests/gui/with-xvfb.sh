#!/usr/bin/env bash
# Runs a command on a virtual display of its own:
#   with-xvfb.sh [--private-home] "SERVER OPTIONS" COMMAND [ARGS...]
# Xvfb picks a free display number itself and says which once it accepts
# connections, so runs that follow each other closely, or run side by side,
# never meet a display that is still going away (xvfb-run -a can).
# --private-home runs COMMAND in a home of its own, removed afterwards.
set -euo pipefail
private_home=no
if [[ ${1:-} == --private-home ]]; then
  private_home=yes
  shift
fi
options=$1
shift

dir=$(mktemp -d)
# shellcheck disable=SC2086
Xvfb -displayfd 3 $options 3>"$dir/display" 2>"$dir/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  if [[ -s "$dir/display" ]] && grep -q $'\n' "$dir/display"; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.05
done
display=$(head -n1 "$dir/display")
if [[ -z "$display" ]]; then
  echo "with-xvfb: Xvfb gave no display" >&2
  exit 1
fi

home_env=()
if [[ $private_home == yes ]]; then
  # shellcheck source=tests/check.sh
  source "$(dirname "$0")/../check.sh"
  private_home "$dir/home"
fi
DISPLAY=":$display" env "${home_env[@]}" "$@"
