#!/usr/bin/env bash
# Builds the tool and the micro-benchmarks in Release form in build-bench/
# and runs the whole-process benchmark on it; every argument goes to run.py
# (for instance --smoke, --sizes 1000,10000 or --encodings utf8-bom,ansi).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ADDKVQS_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DADDKVQS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target addkvqs addkvqs_microbench >/dev/null
exec python3 "$root/bench/run.py" --tool "$build/addkvqs" "$@"
