#!/usr/bin/env bash
# Cross-builds everything that needs no wxWidgets for Windows with mingw-w64
# (x86_64 and i686), then runs the Windows checks under wine64:
#   - the core tests and the Windows-only tests (ctest, wine as emulator),
#     among them the windowed program's single instance across two
#     processes, its device notices on a window and its resources;
#   - `vtd report` of every sample gives the same bytes as the Linux vtd;
#   - the launcher's exit codes and its ".exe" rule.
# The windowed program's Windows sources that need no wxWidgets are
# compiled for both targets; those that need it are listed as skipped.
# i686 is compiled and linked only (this kernel cannot run 32-bit programs);
# its programs are checked to be 32-bit x86 and to import no MinGW DLL.
# Needs: scripts/install-deps.sh --windows. Build folders: build-win64,
# build-win32 (and build-host for the Linux vtd when build/ has none).
# Usage: scripts/cross-windows.sh [LINUX-VTD]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine; do
  command -v "$tool" > /dev/null || { echo "cross-windows: $tool is missing; run scripts/install-deps.sh --windows" >&2; exit 1; }
done

step() { echo "== $*"; }

# -O2, not -O3: GCC 12 for i686 warns falsely (stringop-overflow) about
# std::vector::insert at -O3, and warnings are errors here.
configure_and_build() {  # ARCH BUILD-DIR [CMAKE-ARGS...]
  local arch=$1 dir=$2
  shift 2
  step "Windows $arch: configure and build in $dir"
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVT_GUI=OFF -DVT_BENCH=OFF -DVT_TESTS=ON "$@" > "$dir/configure.log" \
    || { cat "$dir/configure.log"; exit 1; }
  cmake --build "$dir" -j"$jobs"
}

# A private wine prefix, so nothing outside the build folder is touched;
# no Mono or Gecko installer is offered on its first start. Its display
# driver is wine's null one: the window checks make real top-level windows
# with no X server.
export WINEPREFIX="$root/build-win64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2> /dev/null || true' EXIT
mkdir -p build-win64
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null
wineserver -k 2> /dev/null || true  # the next start reads the driver

configure_and_build x86_64 build-win64 -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)"
configure_and_build i686 build-win32

failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# What cannot run here is at least checked for its kind: 32-bit x86, and no
# MinGW runtime DLL that a Windows machine would lack.
step "Windows i686: 32-bit programs that need no MinGW DLL"
for exe in cli/vtd launcher/launcher tests/core_tests tests/windows_tests tests/windows_shell_tests tests/instance_probe; do
  check "$exe.exe is 32-bit x86" pei-i386 "$(i686-w64-mingw32-objdump -f "build-win32/$exe.exe" | sed -n 's/.*file format //p')"
  check "$exe.exe imports no MinGW DLL" "" \
    "$(i686-w64-mingw32-objdump -p "build-win32/$exe.exe" | sed -n 's/.*DLL Name: \(lib.*\)/\1/p' | tr '\n' ' ')"
done

# The windowed program needs wxWidgets built for Windows, which this machine
# lacks: its Windows sources that need no wxWidgets are compiled here for both
# targets (those that the tests above do not already build), and the resource
# script in the form MSVC takes it.
step "Windows: compile-only checks of the windowed program's Windows sources"
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I.)
for src in app/*_win.cpp view/*_win.cpp; do
  for cxx in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
    status=0
    errors=$("$cxx" "${flags[@]}" -fsyntax-only "$src" 2>&1) || status=$?
    if [[ $status -ne 0 ]] && grep -q "fatal error: wx/" <<< "$errors"; then
      echo "skip $src: needs wxWidgets"
      break
    fi
    [[ -z "$errors" ]] || echo "$errors"
    check "$src compiles (${cxx%%-*})" 0 "$status"
  done
done
status=0
x86_64-w64-mingw32-windres -DVT_MANIFEST_BY_LINKER -I resources resources/VT4410.rc -O coff -o "build-win64/VT4410-msvc-form.res.o" || status=$?
check "resources/VT4410.rc without the manifest (MSVC's form)" 0 "$status"

step "Windows x86_64 under wine: core and Windows tests"
# Wine now and then fails to start a child process (std::system gives -1):
# a failed test gets one more run, and its first failure stays in the log.
ctest --test-dir build-win64 --output-on-failure --timeout 300 --repeat until-pass:2 || failures=$((failures + 1))

step "Windows x86_64 under wine: vtd report gives the Linux bytes"
linux_vtd=${1:-build/cli/vtd}
if [[ ! -x "$linux_vtd" ]]; then
  mkdir -p build-host
  cmake -S . -B build-host -DVT_GUI=OFF -DVT_BENCH=OFF -DVT_TESTS=OFF > build-host/configure.log
  cmake --build build-host -j"$jobs" --target vtd
  linux_vtd=build-host/cli/vtd
fi
out=$(mktemp -d /tmp/vt4410-cross-XXXXXX)
trap 'rm -rf "$out"; wineserver -k 2> /dev/null || true' EXIT
shopt -s nullglob
samples=(samples/*.VTD)
[[ ${#samples[@]} -gt 0 ]] || { echo "FAIL no samples/*.VTD to compare"; exit 1; }
for sample in "${samples[@]}"; do
  name=$(basename "$sample" .VTD)
  "$linux_vtd" report "$sample" "$out/$name.linux.txt"
  status=0
  wine build-win64/cli/vtd.exe report "$sample" "$out/$name.windows.txt" || status=$?
  check "vtd report $name exits 0" 0 "$status"
  check "vtd report $name: same bytes" same \
    "$(cmp -s "$out/$name.linux.txt" "$out/$name.windows.txt" && echo same || echo different)"
done

step "Windows x86_64 under wine: launcher"
wineserver -k 2> /dev/null || true  # the check starts a server of its own
if ! tests/launcher/wine_check.sh build-win64/launcher/launcher.exe x86_64-w64-mingw32-g++-posix; then
  failures=$((failures + 1))
fi

if [[ $failures -ne 0 ]]; then
  echo "cross-windows: $failures check(s) failed"
  exit 1
fi
echo "cross-windows: both targets built; every Windows check passed under wine64"
