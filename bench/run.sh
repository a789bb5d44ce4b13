#!/usr/bin/env bash
# Builds the tool and the micro-benchmarks in Release form in build-bench/
# and runs the whole-process benchmark on it; every argument goes to run.py
# (for instance --smoke, --sizes 1000,10000 or --encodings utf8-bom,ansi).
#
# Where the mingw-w64 toolchains and Wine are installed, the 64-bit and
# 32-bit Windows builds and their Win32 floor are built too, in
# build-bench/win-x86_64 and build-bench/win-i686, and timed under Wine in
# the prefix build-bench/wineprefix (made on the first run, ~15 s and
# ~1.3 GB; ADDKVQS_BENCH_WINEPREFIX names another). ADDKVQS_BENCH_WINDOWS=0
# leaves the Windows rows out.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ADDKVQS_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DADDKVQS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target addkvqs addkvqs_microbench >/dev/null

# The Windows builds, each with the floor of its own toolchain.
windows=()
missing=
if [[ ${ADDKVQS_BENCH_WINDOWS:-1} == 0 ]]; then
  missing="ADDKVQS_BENCH_WINDOWS=0"
elif [[ ! -x /usr/lib/wine/wine64 || ! -x /usr/lib/wine/wine || ! -x /usr/lib/wine/wineserver ]]; then
  missing="Wine is not installed (/usr/lib/wine/wine64, wine, wineserver)"
fi
for arch in x86_64 i686; do
  [[ -z $missing ]] || break
  if ! command -v "$arch-w64-mingw32-g++-posix" >/dev/null; then
    missing="the mingw-w64 compiler $arch-w64-mingw32-g++-posix is not installed"
    break
  fi
  dir=$build/win-$arch
  # No tests: their discovery would run every test program under Wine.
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DADDKVQS_BUILD_TESTS=OFF \
    -DADDKVQS_BUILD_BENCHMARKS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target addkvqs addkvqs_win32_floor >/dev/null
  windows+=(--windows-build "$arch" "$dir/addkvqs.exe" "$dir/bench/addkvqs_win32_floor.exe")
done
if [[ -n $missing ]]; then
  echo "bench: the Windows rows are skipped: $missing" >&2
  windows=()
else
  windows+=(--wine-prefix "${ADDKVQS_BENCH_WINEPREFIX:-$build/wineprefix}")
fi
exec python3 "$root/bench/run.py" --tool "$build/addkvqs" "${windows[@]}" "$@"
