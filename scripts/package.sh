#!/usr/bin/env bash
# Makes the packages a user installs, without running the tests:
#   scripts/package.sh [--windows] [BUILD-DIR]
# - the Release programs and the Debian package, in BUILD-DIR (build-release
#   by default; a folder configured already is built as it is configured);
# - with --windows, also both Windows installers and portable zips, in
#   build-release-win64 and build-release-win32. They need wxWidgets built
#   for Windows: an archive per target in the folder VT_WXMSW names (by
#   default ../shared/wxmsw beside the project; see the README), and SQLite
#   likewise from VT_SQLITE (../shared/sqlite).
# Installs what is missing first (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
wxmsw=${VT_WXMSW:-$root/../shared/wxmsw}
sqlite=${VT_SQLITE:-$root/../shared/sqlite}

windows=no
build=""
for option in "$@"; do
  case "$option" in
    --windows) windows=yes ;;
    -*) echo "package: unknown option $option" >&2; echo "usage: scripts/package.sh [--windows] [BUILD-DIR]" >&2; exit 2 ;;
    *) [[ -z "$build" ]] || { echo "package: one build folder at most" >&2; exit 2; }; build=$option ;;
  esac
done
build=${build:-build-release}

step() { echo "== $*"; }

deps=(--packages)
[[ $windows == yes ]] && deps+=(--windows)
scripts/install-deps.sh "${deps[@]}"

made=()
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  step "configure $build (Release)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_WERROR=ON -DVT_GUI=ON -DVT_TESTS=OFF -DVT_BENCH=OFF > /dev/null
fi
step "build $build"
cmake --build "$build" -j"$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/vt4410_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
step "Debian package"
(cd "$build" && cpack -G DEB > cpack-deb.log 2>&1) || { cat "$build/cpack-deb.log"; exit 1; }
[[ -f "$deb" ]] || { echo "package: cpack made no $deb" >&2; exit 1; }
made+=("$deb")

if [[ $windows == yes ]]; then
  # shellcheck source=scripts/windows-common.sh
  source "$root/scripts/windows-common.sh"
  for target in x86_64:x86_64-w64-mingw32:build-release-win64 i686:i686-w64-mingw32:build-release-win32; do
    IFS=: read -r arch triple dir <<< "$target"
    find_libraries "$triple" "$dir" || exit 1
    [[ ${#wx_args[@]} -gt 0 ]] || { echo "package: the Windows packages need wxWidgets for $triple" >&2; exit 1; }
    configure "$arch" "$dir" -DVT_TESTS=OFF "${target_args[@]}"
    step "build $dir"
    cmake --build "$dir" -j"$jobs"
    rm -f "$dir"/VT4410-*.exe "$dir"/VT4410-*.zip
    step "$dir: installer and zip"
    (cd "$dir" && cpack > cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
    made+=("$dir"/VT4410-*.exe "$dir"/VT4410-*.zip)
  done
fi

echo "Made:"
printf '  %s\n' "${made[@]}"
