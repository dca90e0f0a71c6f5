# Cross-build for Windows on x86_64 with Debian's mingw-w64 toolchain.
# The -posix compilers carry the C++ thread support (std::thread, std::mutex);
# everything is linked statically so the programs need no MinGW DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_MINGW_PREFIX}-windres)

# The toolchain's own libraries, then those built for the target elsewhere
# (wxWidgets, SQLite) whose folders -DCMAKE_FIND_ROOT_PATH names: a plain
# set() here would hide them.
set(CMAKE_FIND_ROOT_PATH /usr/${VT_MINGW_PREFIX} ${CMAKE_FIND_ROOT_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
