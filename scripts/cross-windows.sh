#!/usr/bin/env bash
# Cross-builds for Windows with mingw-w64 (x86_64 and i686), then runs the
# Windows checks under wine64:
#   - the core tests and the Windows-only tests (ctest, wine as emulator,
#     wine's display-less driver);
#   - `vtd report` of every sample gives the same bytes as the Linux vtd;
#   - the launcher's exit codes and its ".exe" rule;
#   - the windowed program VT4410.exe on an X display (Xvfb, wine's X11
#     driver and virtual desktop): the window tests, the program as a
#     process, and one end-to-end download saved with Ctrl+S
#     (tests/windows/window-checks.sh);
#   - the installers (NSIS) and portable zips that cpack makes for both
#     targets; the x86_64 installer installs, opens a record file and
#     uninstalls under wine (also in window-checks.sh).
# The windowed program needs wxWidgets built for Windows: an archive per
# target from the folder VT_WXMSW names (by default ../shared/wxmsw beside
# the project), unpacked into the build folder. Without one, the program's
# Windows sources are compiled on their own where they can be, and the
# window checks are left out, with a line saying so. Everything needs
# SQLite for Windows, likewise an archive per target from the folder
# VT_SQLITE names (by default ../shared/sqlite).
# i686 is compiled and linked only (this kernel cannot run 32-bit programs);
# its programs are checked to be 32-bit x86 and to import no MinGW DLL.
# Needs: scripts/install-deps.sh --windows. Build folders: build-win64,
# build-win32 (and build-host for the Linux programs when build/ has none).
# Usage: scripts/cross-windows.sh [LINUX-BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
wxmsw=${VT_WXMSW:-$root/../shared/wxmsw}
sqlite=${VT_SQLITE:-$root/../shared/sqlite}

for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine makensis unzip; do
  command -v "$tool" > /dev/null || { echo "cross-windows: $tool is missing; run scripts/install-deps.sh --windows" >&2; exit 1; }
done

step() { echo "== $*"; }

# shellcheck source=scripts/windows-common.sh
source "$root/scripts/windows-common.sh"

# A private wine prefix, so nothing outside the build folder is touched;
# no Mono or Gecko installer is offered on its first start. Its display
# driver is wine's null one: the window checks of the Windows tests make
# real top-level windows with no X server.
export WINEPREFIX="$root/build-win64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2> /dev/null || true' EXIT
mkdir -p build-win64
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null
wineserver -k 2> /dev/null || true  # the next start reads the driver
private_user_folders

# Without SQLite's archives (a clone with no ../shared beside it) there is
# nothing to build for Windows: said, and skipped, as the windowed program
# is without wxWidgets'.
find_libraries x86_64-w64-mingw32 build-win64 || { echo "cross-windows: the Windows builds are skipped"; exit 0; }
configure x86_64 build-win64 -DVT_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" "${target_args[@]}"
gui64=$(grep -q '^VT_GUI:BOOL=ON' build-win64/CMakeCache.txt && echo yes || echo no)
cmake --build build-win64 -j"$jobs"

# i686 runs nothing here: only what is checked below is built.
find_libraries i686-w64-mingw32 build-win32 || { echo "cross-windows: the Windows builds are skipped"; exit 0; }
configure i686 build-win32 -DVT_TESTS=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${target_args[@]}"
gui32=$(grep -q '^VT_GUI:BOOL=ON' build-win32/CMakeCache.txt && echo yes || echo no)
targets32=(vtd launcher core_tests windows_tests windows_shell_tests instance_probe)
[[ $gui32 == yes ]] && targets32+=(VT4410)
cmake --build build-win32 -j"$jobs" --target "${targets32[@]}"

# The installers and portable zips of both targets (cpack: NSIS and ZIP).
for dir in build-win64 build-win32; do
  grep -q '^VT_GUI:BOOL=ON' "$dir/CMakeCache.txt" || continue
  step "$dir: installer and zip"
  rm -f "$dir"/VT4410-*.exe "$dir"/VT4410-*.zip
  (cd "$dir" && cpack > cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
done

source "$root/tests/check.sh"

# What cannot run here is at least checked for its kind: 32-bit x86, and no
# MinGW runtime DLL that a Windows machine would lack.
step "Windows i686: 32-bit programs that need no MinGW DLL"
programs32=(cli/vtd launcher/launcher tests/core_tests tests/windows_tests tests/windows_shell_tests tests/instance_probe)
[[ $gui32 == yes ]] && programs32+=(app/VT4410)
for exe in "${programs32[@]}"; do
  check "$exe.exe is 32-bit x86" pei-i386 "$(i686-w64-mingw32-objdump -f "build-win32/$exe.exe" | sed -n 's/.*file format //p')"
  check "$exe.exe imports no MinGW DLL" "" \
    "$(i686-w64-mingw32-objdump -p "build-win32/$exe.exe" | sed -n 's/.*DLL Name: \(lib.*\)/\1/p' | tr '\n' ' ')"
done
# The packages hold the same four files; each installer is a program of
# its own target.
for target in "build-win64 win64 $gui64 pei-x86-64" "build-win32 win32 $gui32 pei-i386"; do
  read -r dir system built format <<< "$target"
  [[ $built == yes ]] || continue
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  package="VT4410-$version-$system"
  check "$package.zip holds the programs and the help file" \
    "$package/VT4410.exe $package/VT4410.hlp $package/launcher.exe $package/vtd.exe" \
    "$(unzip -Z1 "$dir/$package.zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
  check "$package.exe is an installer for $system" "$format" \
    "$(x86_64-w64-mingw32-objdump -f "$dir/$package.exe" 2> /dev/null | sed -n 's/.*file format //p')"
done
if [[ $gui64 == yes ]]; then
  check "app/VT4410.exe (x86_64) imports no MinGW DLL" "" \
    "$(x86_64-w64-mingw32-objdump -p build-win64/app/VT4410.exe | sed -n 's/.*DLL Name: \(lib.*\)/\1/p' | tr '\n' ' ')"
fi

# Without wxWidgets for a target, the windowed program's Windows sources
# that need none are at least compiled for it.
for target in "x86_64-w64-mingw32-g++-posix $gui64" "i686-w64-mingw32-g++-posix $gui32"; do
  read -r cxx built <<< "$target"
  [[ $built == yes ]] && continue
  step "Windows ${cxx%%-*}: compile-only checks of the windowed program's Windows sources"
  flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I.)
  for src in app/*_win.cpp view/*_win.cpp; do
    [[ -e $src ]] || continue  # a layer with no Windows source of its own
    status=0
    errors=$("$cxx" "${flags[@]}" -fsyntax-only "$src" 2>&1) || status=$?
    if [[ $status -ne 0 ]] && grep -q "fatal error: wx/" <<< "$errors"; then
      echo "skip $src: needs wxWidgets"
      continue
    fi
    [[ -z "$errors" ]] || echo "$errors"
    check "$src compiles (${cxx%%-*})" 0 "$status"
  done
done
status=0
x86_64-w64-mingw32-windres -DVT_MANIFEST_BY_LINKER -I resources -I build-win64/generated resources/VT4410.rc -O coff -o "build-win64/VT4410-msvc-form.res.o" || status=$?
check "resources/VT4410.rc without the manifest (MSVC's form)" 0 "$status"

step "Windows x86_64 under wine: core and Windows tests"
# Wine now and then fails to start a child process (std::system gives -1):
# a failed test gets one more run, and its first failure stays in the log.
ctest --test-dir build-win64 --output-on-failure --timeout 300 --repeat until-pass:2 || failures=$((failures + 1))

# The Linux programs the Windows ones are compared with.
linux_build=${1:-build}
if [[ ! -x "$linux_build/cli/vtd" ]]; then
  linux_build=build-host
  mkdir -p build-host
  cmake -S . -B build-host -DVT_WERROR=ON -DVT_BENCH=OFF -DVT_TESTS=OFF > build-host/configure.log
  cmake --build build-host -j"$jobs" --target vtd
fi

step "Windows x86_64 under wine: vtd report gives the Linux bytes"
out=$(mktemp -d /tmp/vt4410-cross-XXXXXX)
trap 'rm -rf "$out"; wineserver -k 2> /dev/null || true' EXIT
shopt -s nullglob
samples=(samples/*.VTD)
[[ ${#samples[@]} -gt 0 ]] || { echo "FAIL no samples/*.VTD to compare"; exit 1; }
for sample in "${samples[@]}"; do
  name=$(basename "$sample" .VTD)
  "$linux_build/cli/vtd" report "$sample" "$out/$name.linux.txt"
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

wineserver -k 2> /dev/null || true
if [[ $gui64 == yes ]]; then
  step "Windows x86_64 under wine on an X display: the window"
  # The Linux window for the end-to-end comparison.
  if [[ ! -x "$linux_build/app/VT4410" ]]; then
    cmake -S . -B "$linux_build" -DVT_WERROR=ON -DVT_GUI=ON > "$linux_build/configure-gui.log"
    cmake --build "$linux_build" -j"$jobs" --target VT4410
  fi
  if ! tests/gui/with-xvfb.sh "-screen 0 1280x1024x24 -noreset" \
      tests/windows/window-checks.sh build-win64 "$linux_build/app/VT4410"; then
    failures=$((failures + 1))
  fi
else
  echo "skip the window under wine: VT4410.exe was not built (no wxWidgets for Windows, see above)"
fi

if [[ $failures -ne 0 ]]; then
  echo "cross-windows: $failures check(s) failed"
  exit 1
fi
echo "cross-windows: both targets built; every Windows check passed under wine64"
