#!/usr/bin/env bash
# Differential check of the POSIX platform layer against Wine's
# implementation of the same Windows calls: lower-casing, strict UTF-8
# decoding and the ANSI code pages of the locale table.
#
#   tests/differential/run.sh BUILD_ROOT
#
# Builds the dumper natively and for Windows (BUILD_ROOT/differential/),
# runs the Windows one under Wine in the prefix $WINEPREFIX, else
# BUILD_ROOT/wineprefix, and compares the dumps. Writes summary.json and
# differences.md to BUILD_ROOT/differential/out and prints the table.
# Fails when a difference fits no class of known_differences.json, or when
# the 64-bit and 32-bit Windows builds disagree with each other.
# ADDKVQS_DIFFERENTIAL_ARCHS chooses the Windows builds ("x86_64 i686";
# the first is the one compared).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_ROOT" >&2
  exit 64
fi
mkdir -p "$1"
build_root=$(cd "$1" && pwd)
work="$build_root/differential"
out="$work/out"
prefix=${WINEPREFIX:-$build_root/wineprefix}
read -r -a archs <<<"${ADDKVQS_DIFFERENTIAL_ARCHS:-x86_64 i686}"
jobs=$(nproc)
started=$SECONDS
mkdir -p "$out"

# The comparison itself must catch what it is meant to catch.
python3 "$here/compare_test.py" 2>"$out/compare_test.log" || {
  cat "$out/compare_test.log" >&2
  echo "differential: the checks of compare.py failed" >&2
  exit 1
}

# build DIR [CMAKE OPTIONS...]: configures and builds the dumper, showing
# the compiler's output only when it fails.
build() {
  local dir=$1
  shift
  if ! { cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
    cmake --build "$dir" -j "$jobs"; } >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    echo "differential: building $dir failed" >&2
    exit 1
  fi
}

build "$work/native"
"$work/native/differential_dump" >"$out/posix.txt"

for arch in "${archs[@]}"; do
  build "$work/win-$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DADDKVQS_WINEPREFIX="$prefix"
  bash "$root/scripts/lib/wine.sh" run "$prefix" "$work/win-$arch/differential_dump.exe" \
    >"$out/wine-$arch.txt"
done

reference="$out/wine-${archs[0]}.txt"
notes=("ICU $(pkg-config --modversion icu-uc 2>/dev/null || echo unknown)"
  "Wine $(dpkg-query -W -f '${Version}' wine 2>/dev/null || echo unknown)")
for arch in "${archs[@]:1}"; do
  if ! cmp -s "$reference" "$out/wine-$arch.txt"; then
    echo "differential: the ${archs[0]} and $arch builds disagree under Wine:" >&2
    diff "$reference" "$out/wine-$arch.txt" | head -n 20 >&2
    exit 1
  fi
  notes+=("the $arch build gave the same dump as the ${archs[0]} build")
done

note_options=()
for note in "${notes[@]}"; do note_options+=(--note "$note"); done
status=0
python3 "$here/compare.py" --posix "$out/posix.txt" --wine "$reference" \
  --known "$here/known_differences.json" --summary "$out/summary.json" \
  --markdown "$out/differences.md" "${note_options[@]}" || status=$?
joined=$(printf '%s; ' "${notes[@]}")
echo "differential: ${joined}$((SECONDS - started)) s; results in $out"
exit "$status"
