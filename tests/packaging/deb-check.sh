#!/usr/bin/env bash
# The Debian package, made from a Linux build folder by scripts/package.sh
# and checked as a user of it would meet it (run under tests/gui/with-xvfb.sh,
# which sets DISPLAY):
#   deb-check.sh BUILD-DIR
# 1. `dpkg-deb -c` lists what it installs, at the version of the project;
# 2. lintian reports no error;
# 3. as root (or with sudo that asks no password): `dpkg -i`, the installed
#    programs work (a report, the launcher, the window on a record file with
#    its help file), then `dpkg -r` leaves none of the package's files.
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=tests/check.sh
source "$root/tests/check.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
package="$build/vt4410_${version}_${arch}.deb"
# Made as a user makes it, by the script the README names.
rm -f "$package"
"$root/scripts/package.sh" "$build" > "$build/package.log" 2>&1 || { cat "$build/package.log"; exit 1; }
check "scripts/package.sh made vt4410_${version}_${arch}.deb" yes "$([[ -f "$package" ]] && echo yes || echo no)"

echo "-- what the package installs"
files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./|/|')
echo "$files"
expected=(
  /usr/bin/VT4410 /usr/bin/vtd /usr/bin/launcher
  /usr/share/vt4410/VT4410.hlp
  /usr/share/applications/vt4410.desktop
  /usr/share/mime/packages/vt4410.xml
  /usr/share/icons/hicolor/16x16/apps/vt4410.png /usr/share/icons/hicolor/32x32/apps/vt4410.png
  /usr/share/icons/hicolor/48x48/apps/vt4410.png /usr/share/icons/hicolor/256x256/apps/vt4410.png
  /usr/lib/udev/rules.d/70-vt4410.rules
  /usr/share/doc/vt4410/copyright /usr/share/doc/vt4410/changelog.gz
  /usr/share/man/man1/VT4410.1.gz /usr/share/man/man1/vtd.1.gz /usr/share/man/man1/launcher.1.gz
)
for path in "${expected[@]}"; do
  check "installs $path" yes "$(grep -qxF "$path" <<< "$files" && echo yes || echo no)"
done
check "installs nothing else" "${#expected[@]}" "$(wc -l <<< "$files")"
check "package version" "$version" "$(dpkg-deb -f "$package" Version)"
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libhidapi-hidraw0 libudev1 libwxgtk3.2 libsqlite3-0; do
  check "depends on $library (from the shared libraries)" yes "$(grep -q "$library" <<< "$depends" && echo yes || echo no)"
done

echo "-- lintian"
status=0
lintian --fail-on error "$package" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$package" > /dev/null 2>&1 || status=$?
check "lintian reports no error" 0 "$status"

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if sudo -n true 2> /dev/null; then
    sudo="sudo -n"
  else
    echo "skip dpkg -i / dpkg -r: neither root nor sudo without a password"
    [[ $failures -eq 0 ]]
    exit
  fi
fi

echo "-- dpkg -i, the installed programs, dpkg -r"
# A package left from an earlier run that stopped half-way goes first.
if dpkg-query -W -f='${db:Status-Status}' vt4410 2> /dev/null | grep -q installed; then
  $sudo dpkg -r vt4410 > /dev/null
fi
status=0
$sudo dpkg -i "$package" > "$build/dpkg-install.log" 2>&1 || status=$?
cat "$build/dpkg-install.log"
check "dpkg -i" 0 "$status"
check "vt4410 is installed" installed "$(dpkg-query -W -f='${db:Status-Status}' vt4410 2> /dev/null || true)"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
private_home "$home"
sample="$root/samples/Track-2024-03-15.VTD"
"$build/cli/vtd" report "$sample" "$home/built.txt"
status=0
(cd "$home" && /usr/bin/vtd report "$sample" installed.txt) || status=$?
check "installed vtd report exits 0" 0 "$status"
check "installed vtd report gives the built one's bytes" same \
  "$(cmp -s "$home/built.txt" "$home/installed.txt" && echo same || echo different)"
status=0
/usr/bin/launcher true || status=$?
check "installed launcher starts a program" 0 "$status"

# The window on a record file, as a file manager opens it (Exec=VT4410 %f).
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/vt4410.desktop)
check "the desktop entry opens a file with the installed program" "VT4410 %f" "$exec_line"
# The name a user finds it by in the desktop's menu.
check "the desktop entry is named Velotrak" "Velotrak" "$(sed -n 's/^Name=//p' /usr/share/applications/vt4410.desktop)"
cp "$sample" "$home/Track.VTD"
env "${home_env[@]}" /usr/bin/VT4410 "$home/Track.VTD" > "$home/window.log" 2>&1 &
program=$!
window=$(wait_for_window '^Track\.VTD - Velotrak$' 15) || true
check "the installed window opens the file (its title names it)" yes "$([[ -n "$window" ]] && echo yes || echo no)"
kill "$program" 2> /dev/null || true
wait "$program" 2> /dev/null || true

status=0
$sudo dpkg -r vt4410 > "$build/dpkg-remove.log" 2>&1 || status=$?
cat "$build/dpkg-remove.log"
check "dpkg -r" 0 "$status"
check "vt4410 is no longer installed" not-installed \
  "$(dpkg-query -W -f='${db:Status-Status}' vt4410 2> /dev/null || echo not-installed)"
left=()
while read -r path; do
  [[ -e "$path" ]] && left+=("$path")
done <<< "$files"
for folder in /usr/share/vt4410 /usr/share/doc/vt4410; do
  [[ -e "$folder" ]] && left+=("$folder")
done
check "nothing of the package is left" "" "${left[*]}"

[[ $failures -eq 0 ]]
