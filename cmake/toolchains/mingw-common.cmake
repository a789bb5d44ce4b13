# What both mingw-w64 toolchain files share; they set CMAKE_SYSTEM_PROCESSOR
# and _triple first.

# Debian ships two builds of each mingw-w64 compiler; this takes "posix",
# which has the full C++ thread support that GoogleTest needs, from
# libwinpthread, which -static links in (about 160 KB). The "win32" build
# needs no winpthread but has no std::thread, std::mutex or
# std::condition_variable in GCC 12, so GoogleTest does not build with it.
set(CMAKE_C_COMPILER   ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static: no libgcc_s_*.dll, libstdc++-6.dll or libwinpthread-1.dll;
# the executables import system DLLs only (KERNEL32, msvcrt, ...).
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# ctest runs target executables through scripts/lib/wine.sh, which creates
# the Wine prefix on first use (about 12 s) and keeps a wineserver up so that
# each later run takes ~40 ms; its verb "test" runs a program again if the
# Wine loader itself crashes. The prefix is ADDKVQS_WINEPREFIX, else
# $WINEPREFIX at configure time, else one in the build tree.
if(NOT DEFINED ADDKVQS_WINEPREFIX)
  if(NOT "$ENV{WINEPREFIX}" STREQUAL "")
    set(ADDKVQS_WINEPREFIX "$ENV{WINEPREFIX}")
  else()
    set(ADDKVQS_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  endif()
endif()
set(ADDKVQS_WINEPREFIX "${ADDKVQS_WINEPREFIX}" CACHE PATH "Wine prefix for running cross-built executables")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ADDKVQS_WINEPREFIX)
get_filename_component(_wine_sh "${CMAKE_CURRENT_LIST_DIR}/../../scripts/lib/wine.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/bash "${_wine_sh}" test "${ADDKVQS_WINEPREFIX}")
