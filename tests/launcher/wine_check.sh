#!/usr/bin/env bash
# Checks the Windows launcher under wine64: exit codes 0 and -1, ".exe"
# appended to the name as received, nothing quoted or passed on, a quoted
# name with a blank, the program found on the search path and left running
# after the launcher has ended.
# Usage: tests/launcher/wine_check.sh LAUNCHER.EXE [MINGW-G++]
# (the compiler builds the probe program; x86_64-w64-mingw32-g++-posix by default)
set -euo pipefail

launcher=$(realpath "$1")
cxx=${2:-x86_64-w64-mingw32-g++-posix}
here=$(dirname "$(realpath "$0")")
export WINEPREFIX=${WINEPREFIX:-/tmp/wine-launcher} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

dir=$(mktemp -d /tmp/launcher-wine-XXXXXX)
trap 'touch "$dir/release"; rm -rf "$dir"' EXIT
mkdir "$dir/bin" "$dir/work"
"$cxx" -std=c++20 -O2 -static "$here/probe_win.cpp" -o "$dir/bin/probe.exe"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
export VT_PROBE_DIR=$(winpath "$dir") WINEPATH=$(winpath "$dir/bin")
cd "$dir/work"
wineserver -p10  # one server for all the checks; it leaves 10 s after the last

failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
launch() {  # the launcher's exit code, all 32 bits, seen by a Windows parent
  # Through a file: a program started on the shared console holds a pipe open.
  wine "$dir/bin/probe.exe" --run "$(winpath "$launcher")" "$@" > "$dir/out" 2>/dev/null < /dev/null
  tr -d '\r' < "$dir/out"
}
wait_for() {
  for _ in $(seq 1000); do [[ -e "$dir/$1" ]] && return 0; sleep 0.01; done
  return 1
}
report() { wait_for report && tr -d '\r' < "$dir/report"; rm -f "$dir/report"; }

check "no argument gives 0" "exit=0x00000000" "$(launch)"
check "no argument starts nothing" "absent" "$([[ -e "$dir/report" ]] && echo present || echo absent)"

check "a name on the search path gives 0" "exit=0x00000000" "$(launch probe ignored)"
check "the program gets the name plus .exe and nothing else" \
  "cmd=probe.exe|cwd=$(winpath "$dir/work")" "$(report | paste -sd '|')"
check "the program runs on after the launcher ended" "running" \
  "$([[ -e "$dir/finished" ]] && echo ended || echo running)"
touch "$dir/release"
check "the program ends by itself" "finished" "$(wait_for finished && echo finished)"
rm -f "$dir/release" "$dir/finished"
touch "$dir/release"

check "blanks split the name, unquoted" "exit=0x00000000" "$(launch 'probe a  b')"
check "the words after the first reach the program" "cmd=probe a  b.exe" "$(report | head -n1)"

cp "$dir/bin/probe.exe" "$dir/bin/my probe.exe"
check "a quoted name with a blank gives 0" "exit=0x00000000" "$(launch '"my probe" "x y"')"
check "the quotes reach the program as given" 'cmd="my probe" "x y".exe' "$(report | head -n1)"

check "a name that cannot be found gives -1" "exit=0xffffffff" "$(launch missing)"
check "a name ending in .exe gets a second one" "exit=0xffffffff" "$(launch probe.exe)"
check "an empty name gives -1" "exit=0xffffffff" "$(launch '""')"
check "nothing was started by the failures" "absent" "$([[ -e "$dir/report" ]] && echo present || echo absent)"

exit $((failures > 0))
