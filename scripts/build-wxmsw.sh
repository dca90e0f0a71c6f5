#!/usr/bin/env bash
# Builds wxWidgets for Windows (wxMSW) from a wxWidgets 3.2 source tree with
# Debian's mingw-w64, static and Unicode, the way the archives that
# scripts/cross-windows.sh unpacks are built, and packs it as one:
#   scripts/build-wxmsw.sh WX-SOURCE x86_64|i686 [OUT-DIR]
# WX-SOURCE is a checkout with its submodules (git clone --recurse-submodules
# --branch v3.2.5 https://github.com/wxWidgets/wxWidgets). The archive
# wxmsw-VERSION-ARCH-w64-mingw32.tar.xz lands in OUT-DIR (default
# build-wxmsw); point VT_WXMSW at that folder. About 40 minutes per target on
# two cores. Needs: scripts/install-deps.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[[ $# -ge 2 ]] || { sed -n '2,11p' "$0" >&2; exit 2; }
source_dir=$(realpath "$1")
arch=$2
out=$(realpath -m "${3:-build-wxmsw}")
case "$arch" in
  x86_64 | i686) ;;
  *) echo "build-wxmsw: the target is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac
version_h="$source_dir/include/wx/version.h"
[[ -f "$version_h" ]] || { echo "build-wxmsw: $source_dir is not a wxWidgets source tree" >&2; exit 1; }
[[ -f "$source_dir/src/png/png.c" ]] || { echo "build-wxmsw: $source_dir lacks its submodules (git submodule update --init)" >&2; exit 1; }

part() { sed -n "s/^#define wx${1}_VERSION *\([0-9]*\).*/\1/p" "$version_h"; }
version="$(part MAJOR).$(part MINOR).$(part RELEASE)"
name="wxmsw-$version-$arch-w64-mingw32"
work="$out/work-$arch"
prefix="$out/$name"

cmake -S "$source_dir" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DwxBUILD_SHARED=OFF -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF -DwxBUILD_DEMOS=OFF \
  -DwxUSE_ZLIB=builtin -DwxUSE_LIBPNG=builtin -DwxUSE_EXPAT=builtin -DwxUSE_LIBJPEG=OFF -DwxUSE_LIBTIFF=OFF \
  -DwxUSE_REGEX=OFF -DwxUSE_NANOSVG=OFF -DwxUSE_STC=OFF -DwxUSE_WEBVIEW=OFF -DwxUSE_MEDIACTRL=OFF -DwxUSE_OPENGL=OFF \
  -DwxUSE_PROPGRID=OFF -DwxUSE_RIBBON=OFF -DwxUSE_RICHTEXT=OFF -DwxUSE_AUI=OFF -DwxUSE_GLCANVAS=OFF \
  -DwxUSE_WEBREQUEST=OFF -DwxUSE_SOCKETS=ON -DwxUSE_XRC=ON -DwxUSE_HTML=ON -DwxUSE_XML=ON -DwxUSE_NET=ON
cmake --build "$work" -j"$(nproc)"
rm -rf "$prefix"
cmake --install "$work"
tar -cJf "$out/$name.tar.xz" -C "$out" "$name"
echo "build-wxmsw: $out/$name.tar.xz (VT_WXMSW=$out scripts/cross-windows.sh uses it)"
