#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh [--windows] [--packages] [--tests]
#   --windows   the mingw-w64 and wine toolchain, and NSIS for the installer
#   --packages  what makes and checks the Debian package
#   --tests     a real spreadsheet (Gnumeric's ssconvert) that reads the exports
#   --vm        the virtual machine of scripts/vm-test.sh: QEMU, a static
#               busybox, kmod and cpio for its first files, udev to run in it
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libwxgtk3.2-dev libhidapi-dev libudev-dev libfontconfig-dev libsqlite3-dev
  xvfb xauth xdotool imagemagick x11-utils trayer
  clang libclang-rt-14-dev
)
for option in "$@"; do
  case "$option" in
    --windows) packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xz-utils nsis unzip) ;;
    --packages) packages+=(dpkg-dev lintian) ;;
    --tests) packages+=(gnumeric) ;;
    --vm) packages+=(qemu-system-x86 busybox-static kmod cpio udev util-linux) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
