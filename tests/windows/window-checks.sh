#!/usr/bin/env bash
# The Windows window under wine on an X display (run under
# tests/gui/with-xvfb.sh, which sets DISPLAY):
#   window-checks.sh BUILD-WIN64 LINUX-VT4410
# 1. the window tests (gui_tests.exe), the program's window driven from
#    inside, with a printer in the wine prefix for the print preview;
# 2. the program as a process (process_tests.exe): second start, "-tray",
#    a file on the command line, the settings in the registry, the
#    simulated timer through the wide environment, the notification-area icon;
# 3. end to end as a user: the Linux program downloads samples/timer.bin from
#    the simulated timer and Ctrl+S, Return saves it; VT4410.exe does the same
#    under wine and must save the same bytes, and the Windows window is
#    photographed then (BUILD-WIN64/screenshot-windows.png); VT4410.exe,
#    started afresh, downloads and saves again and is ended through its
#    icon's Exit, and its settings are read back with `wine reg query`.
# 4. the installer (BUILD-WIN64/VT4410-*-win64.exe, made by cpack): a silent
#    install for the user, its files, Start-menu entry and ".VTD"
#    association; a record file opened through the association; a silent
#    uninstall that removes all of it and keeps the record folder and the
#    settings.
# Windows are drawn by wine's X11 driver on its virtual desktop, which gives
# them title bars and a taskbar with a notification area.
set -euo pipefail
build=$(realpath "$1")
linux_program=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$build"

export WINEPREFIX="$build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=tests/check.sh
source "$root/tests/check.sh"
# Runs a Windows program with its output in a log of its own: wine's own
# processes keep a pipe open after the program ends.
run() {  # run LOG TIMEOUT PROGRAM [ARGS...]
  local log=$1 limit=$2 status=0
  shift 2
  timeout "$limit" wine "$@" > "$log" 2>&1 || status=$?
  cat "$log"
  return $status
}

wineserver -k 2> /dev/null || true
trap 'wineserver -k 2> /dev/null || true' EXIT
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f > /dev/null 2>&1  # makes the prefix
# shellcheck source=scripts/windows-common.sh
source "$root/scripts/windows-common.sh"
private_user_folders
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f > /dev/null
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f > /dev/null
# A crash prints its backtrace and ends; no dialog waits for a person.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null
# A server of our own, started apart so that no test's output pipe is held
# by it; the programs that follow read the settings above.
wineserver -k 2> /dev/null || true
wineserver -p > /dev/null 2>&1

echo "-- a printer for the print preview, as every Windows machine has"
status=0
run printer.log 60 tests/test_printer.exe "$(winepath -w "$root/tests/windows/test-printer.ppd")" || status=$?
check "the wine prefix has a printer" 0 "$status"

echo "-- the window tests"
status=0
run gui_tests.log 600 tests/gui_tests.exe || status=$?
check "gui_tests.exe under wine" 0 "$status"

echo "-- the program as a process"
status=0
run process_tests.log 600 tests/process_tests.exe --gtest_filter='ProcessTest.*' || status=$?
check "process_tests.exe under wine" 0 "$status"

echo "-- end to end: the Linux window's download, saved with Ctrl+S"
linux_home=$(mktemp -d)
private_home "$linux_home"
env "${home_env[@]}" VT4410_DEVICE="sim:$root/samples/timer.bin" VT4410_SIM_PACE_MS=100 \
  "$linux_program" 2> linux-e2e.log &
linux_pid=$!
linux_saved() {
  local file
  file=$(find "$linux_home" -name 'MCH-0001-*.VTD' -print -quit)
  [[ -n "$file" ]] && echo "$file"
}
expected=
if window=$(wait_for_window '^MCH-0001-[0-9]+ - Velotrak$' 15); then
  sleep 2  # the five runs, one every 100 ms
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+s
  wait_for_window '^Save As$' 10 > /dev/null || true
  sleep 0.5
  xdotool key Return
  expected=$(wait_until 10 linux_saved) || true
fi
kill -9 "$linux_pid" 2> /dev/null || true
wait "$linux_pid" 2> /dev/null || true
check "the Linux window saved the download" yes "$([[ -n "$expected" ]] && echo yes || echo no)"

if [[ -n "$expected" ]]; then
  cp "$expected" linux-download.VTD
  echo "-- end to end: VT4410.exe under wine, the same download saved with Ctrl+S"
  export VT_E2E_EXPECTED VT_E2E_RECT
  VT_E2E_EXPECTED=$(winepath -w "$build/linux-download.VTD")
  VT_E2E_RECT=$(winepath -w "$build/frame-rect.txt")
  rm -f frame-rect.txt
  # The test keeps its window on screen until it is photographed: it writes
  # where the window is, and waits for that file to go.
  run e2e-save.log 120 tests/process_tests.exe --gtest_filter='EndToEnd.DownloadAndSaveWithCtrlS' &
  e2e=$!
  placed_or_ended() { [[ -s frame-rect.txt ]] || ! kill -0 "$e2e" 2> /dev/null; }
  wait_until 120 placed_or_ended || true
  if [[ -s frame-rect.txt ]]; then
    import -window root -crop "$(cat frame-rect.txt)" +repage screenshot-windows.png
    echo "the window: $build/screenshot-windows.png"
  fi
  rm -f frame-rect.txt
  status=0
  wait "$e2e" || status=$?
  check "VT4410.exe saved the Linux bytes" 0 "$status"
fi
rm -rf "$linux_home"

echo "-- end to end: VT4410.exe downloads and saves, then is ended through its icon"
status=0
run e2e-exit.log 120 tests/process_tests.exe --gtest_filter='EndToEnd.ExitFromTheIcon' || status=$?
check "VT4410.exe ended through its icon" 0 "$status"
settings=$(wine reg query 'HKCU\Software\Quorvane Vuvuvoruzo Co. Ltd.\Velotrak\Settings' 2>&1 | tr -d '\r') || true
echo "$settings"
documents=$(wine cmd /c 'echo %USERPROFILE%\Documents' 2> /dev/null | tr -d '\r')
check "Default Path is the folder of the saved file" "$documents\\Velotrak" \
  "$(sed -n 's/^ *Default Path *REG_SZ *//p' <<< "$settings")"
check "Continue Save is 1" 0x1 "$(sed -n 's/^ *Continue Save *REG_DWORD *//p' <<< "$settings")"

echo "-- the installer: silent install, the association, silent uninstall"
installer=$(find . -maxdepth 1 -name 'VT4410-*-win64.exe' | sort -V | tail -n 1)
check "cpack made the installer" yes "$([[ -n "$installer" ]] && echo yes || echo no)"
if [[ -n "$installer" ]]; then
  winenv() { wine cmd /c "echo %$1%" 2> /dev/null | tr -d '\r'; }
  regvalue() {  # regvalue KEY [/v NAME | /ve]: the value's data, or nothing
    wine reg query "$@" 2> /dev/null | tr -d '\r' | sed -n 's/^ *.* REG_[A-Z_]* *//p' | head -n 1
  }
  classes='HKCU\Software\Classes'
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VT4410'
  settings_key='HKCU\Software\Quorvane Vuvuvoruzo Co. Ltd.\Velotrak\Settings'
  target_w="$(winenv LOCALAPPDATA)\Programs\VT4410"
  target=$(winepath -u "$target_w")
  shortcut=$(winepath -u "$(winenv APPDATA)\Microsoft\Windows\Start Menu\Programs\Velotrak.lnk")
  records=$(winepath -u "$(winenv USERPROFILE)\Documents\Velotrak")
  # What the user keeps: a record folder with a run in it, and settings.
  mkdir -p "$records"
  cp "$root/samples/Track-2024-03-15.VTD" "$records/Kept.VTD"
  wine reg add "$settings_key" /v 'Continue Save' /t REG_DWORD /d 1 /f > /dev/null 2>&1

  status=0
  run install.log 120 "$installer" /S || status=$?
  check "silent install exits 0" 0 "$status"
  for file in VT4410.exe VT4410.hlp vtd.exe launcher.exe Uninstall.exe; do
    check "installed $file" yes "$([[ -f "$target/$file" ]] && echo yes || echo no)"
  done
  check "installed nothing else" 5 "$(find "$target" -mindepth 1 | wc -l)"
  check "Start-menu entry" yes "$([[ -f "$shortcut" ]] && echo yes || echo no)"
  check ".VTD is a Velotrak Document" Velotrak.Document "$(regvalue "$classes\.VTD" /ve)"
  check "the document's icon is icon 128" "$target_w\VT4410.exe,-128" \
    "$(regvalue "$classes\Velotrak.Document\DefaultIcon" /ve)"
  check "Open runs the program with the file" "\"$target_w\VT4410.exe\" \"%1\"" \
    "$(regvalue "$classes\Velotrak.Document\shell\open\command" /ve)"
  check "the uninstaller's entry names version 1.0" 1.0 "$(regvalue "$uninstall_key" /v DisplayVersion)"
  status=0
  wine "$target/vtd.exe" report "$root/samples/Track-2024-03-15.VTD" "$(winepath -w "$build/installed-report.txt")" \
    > installed-vtd.log 2>&1 || status=$?
  check "the installed vtd.exe writes a report" 0 "$status"

  # A double click in Explorer runs the type's Open command with the file
  # for "%1". Wine's shell reads only the machine's classes, not the user's
  # (Windows merges both), so the command is run here as the shell would.
  cp "$root/samples/Track-2024-03-15.VTD" "$build/Opened.VTD"
  open_command=$(regvalue "$classes\\Velotrak.Document\\shell\\open\\command" /ve)
  open_program=$(sed -n 's/^"\([^"]*\)" "%1"$/\1/p' <<< "$open_command")
  wine "$open_program" "$(winepath -w "$build/Opened.VTD")" > open.log 2>&1 &
  opened=$!
  window=$(wait_for_window '^Opened\.VTD - Velotrak$' 20) || true
  check "a .VTD opens in the installed program (its title names the file)" yes \
    "$([[ -n "$window" ]] && echo yes || echo no)"
  wine taskkill /F /IM VT4410.exe > /dev/null 2>&1 || true
  wait "$opened" 2> /dev/null || true

  # The uninstaller runs from a copy of itself in the temporary folder and
  # returns at once: its work is waited for.
  status=0
  run uninstall.log 120 "$target/Uninstall.exe" /S || status=$?
  check "silent uninstall starts" 0 "$status"
  uninstalled() { [[ ! -e "$target" && -z "$(regvalue "$uninstall_key" /v DisplayVersion)" ]]; }
  wait_until 60 uninstalled || true
  check "the installation folder is gone" gone "$([[ -e "$target" ]] && echo left || echo gone)"
  check "the Start-menu entry is gone" gone "$([[ -e "$shortcut" ]] && echo left || echo gone)"
  check ".VTD is no longer associated" "" "$(regvalue "$classes\.VTD" /ve)"
  check "the document type is gone" "" "$(regvalue "$classes\Velotrak.Document\shell\open\command" /ve)"
  check "the uninstaller's entry is gone" "" "$(regvalue "$uninstall_key" /v DisplayVersion)"
  check "the record folder is kept" yes "$(cmp -s "$records/Kept.VTD" "$root/samples/Track-2024-03-15.VTD" && echo yes || echo no)"
  check "the settings are kept" 0x1 "$(regvalue "$settings_key" /v 'Continue Save')"
fi

[[ $failures -eq 0 ]]
