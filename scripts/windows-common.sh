# What the Windows cross-builds share (sourced by cross-windows.sh and
# package.sh, which set root, wxmsw, sqlite and step before).

# Unpacks the newest archive FOLDER/KIND-*-TRIPLE.tar.xz into DIR/KIND
# (again only when the archive changed), checking that it holds HOLDS, and
# sets unpacked to its top folder; unpacked stays empty when there is none.
unpacked=""
unpack_newest() {  # FOLDER KIND TRIPLE DIR HOLDS
  local folder=$1 kind=$2 triple=$3 dir=$root/$4 holds=$5 archive name prefix
  unpacked=""
  # A missing folder is no archive, not the end of the checks.
  archive=$(find "$folder" -maxdepth 1 -name "$kind-*-$triple.tar.xz" 2> /dev/null | sort -V | tail -n 1) || true
  [[ -n "$archive" ]] || return 0
  name=$(basename "$archive" .tar.xz)
  prefix="$dir/$kind/$name"
  if [[ ! -f "$prefix/.unpacked" || "$archive" -nt "$prefix/.unpacked" ]]; then
    rm -rf "${dir:?}/$kind"
    mkdir -p "$dir/$kind"
    tar -xJf "$archive" -C "$dir/$kind"
    [[ -e "$prefix/$holds" ]] || { echo "cross-windows: $archive holds no $name/$holds" >&2; exit 1; }
    touch "$prefix/.unpacked"
  fi
  unpacked=$prefix
}

# Unpacks the newest wxWidgets and SQLite archives for TRIPLE into DIR
# (wxmsw/ and sqlite/ there) and sets target_args to the CMake arguments that
# find them, and wx_args to those of wxWidgets alone (empty when there is
# none: the windowed program is then not built). The core needs SQLite:
# without its archive nothing can be built for TRIPLE, and this returns 1.
wx_args=()
target_args=()
find_libraries() {  # TRIPLE DIR
  local triple=$1 dir=$2 roots="/usr/$1"
  wx_args=()
  unpack_newest "$sqlite" sqlite "$triple" "$dir" include/sqlite3.h
  if [[ -z "$unpacked" ]]; then
    echo "cross-windows: no sqlite-*-$triple.tar.xz in $sqlite (VT_SQLITE): the labels' store needs SQLite, nothing is built for $triple" >&2
    return 1
  fi
  roots+=";$unpacked"
  unpack_newest "$wxmsw" wxmsw "$triple" "$dir" lib/cmake/wxWidgets
  if [[ -z "$unpacked" ]]; then
    echo "cross-windows: no wxmsw-*-$triple.tar.xz in $wxmsw (VT_WXMSW): VT4410.exe is not built for $triple"
  else
    wx_args=(-DVT_GUI=ON "-DwxWidgets_DIR=$unpacked/lib/cmake/wxWidgets")
    roots+=";$unpacked"
  fi
  # Both are found as the toolchain finds its own libraries, under these.
  target_args=("${wx_args[@]}" "-DCMAKE_FIND_ROOT_PATH=$roots")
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
