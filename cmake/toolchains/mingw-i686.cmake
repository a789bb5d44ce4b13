# Cross-compiles for 32-bit Windows with Debian's mingw-w64 and runs the
# results under Wine for ctest:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Every Windows the program's manifest names (7 with its updates from 2018
# on, 8, 8.1, 10 and 11) runs only on processors with SSE2. Compiled for
# them, the already-listed filter's cache hints are emitted at all (plain
# i686 has no prefetch instruction), and the loops over text take several
# units at a time.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
