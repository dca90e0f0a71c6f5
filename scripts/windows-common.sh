# What the Windows cross-builds share (sourced by cross-windows.sh and
# package.sh, which set root, wxmsw and step before).

# Unpacks the newest wxWidgets archive for TRIPLE into DIR/wxmsw (again only
# when the archive changed) and sets wx_args to the CMake arguments that
# find it; wx_args stays empty when there is none.
wx_args=()
find_wxmsw() {  # TRIPLE DIR
  local triple=$1 dir=$root/$2 archive name prefix
  wx_args=()
  # A missing folder is no archive, not the end of the checks.
  archive=$(find "$wxmsw" -maxdepth 1 -name "wxmsw-*-$triple.tar.xz" 2> /dev/null | sort -V | tail -n 1) || true
  if [[ -z "$archive" ]]; then
    echo "cross-windows: no wxmsw-*-$triple.tar.xz in $wxmsw (VT_WXMSW): VT4410.exe is not built for $triple"
    return
  fi
  name=$(basename "$archive" .tar.xz)
  prefix="$dir/wxmsw/$name"
  if [[ ! -f "$prefix/.unpacked" || "$archive" -nt "$prefix/.unpacked" ]]; then
    rm -rf "$dir/wxmsw"
    mkdir -p "$dir/wxmsw"
    tar -xJf "$archive" -C "$dir/wxmsw"
    [[ -d "$prefix/lib/cmake/wxWidgets" ]] || { echo "cross-windows: $archive holds no $name/lib/cmake/wxWidgets" >&2; exit 1; }
    touch "$prefix/.unpacked"
  fi
  wx_args=(-DVT_GUI=ON "-DwxWidgets_DIR=$prefix/lib/cmake/wxWidgets" "-DCMAKE_FIND_ROOT_PATH=/usr/$triple;$prefix")
}

# -O2, not -O3: GCC 12 for i686 warns falsely (stringop-overflow) about
# std::vector::insert at -O3, and warnings are errors here.
configure() {  # ARCH BUILD-DIR [CMAKE-ARGS...]
  local arch=$1 dir=$2
  shift 2
  step "Windows $arch: configure $dir"
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVT_WERROR=ON -DVT_GUI=OFF -DVT_BENCH=OFF "$@" \
    > "$dir/configure.log" || { cat "$dir/configure.log"; exit 1; }
}


# Wine links the Desktop, Documents and the like of the prefix's user to the
# home folder of whoever runs it: made folders of the prefix instead, what
# the programs save there (their record folder among it) stays in the build
# folder.
private_user_folders() {  # after WINEPREFIX is made
  local folder
  for folder in "$WINEPREFIX"/drive_c/users/*/*; do
    if [[ -L "$folder" ]]; then
      rm "$folder"
      mkdir -p "$folder"
    fi
  done
}
