#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a while on a copy of its
# seed corpus, so the committed corpus stays as it is. Prints the executions
# and coverage of each target; exits non-zero when the build fails or a
# target finds a crash, whose input is kept in the build directory.
#   fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-10}
build=${2:-$root/build-fuzz}
targets=(history_text command_line path_rules)

if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]" >&2
  exit 2
fi

mkdir -p "$build"
log="$build/fuzz-build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DADDKVQS_BUILD_TESTS=OFF \
         -DADDKVQS_BUILD_FUZZERS=ON &&
       cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "fuzz/run.sh: the build failed (log: $log)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes="$build/fuzz-crashes"
failed=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$crashes"
  cp "$root/fuzz/corpus/$target"/* "$work/$target/corpus/"
  output="$work/$target/output"
  status=0
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "$work/$target/corpus" >"$output" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$output" | tail -n 1)
  coverage=$(sed -n 's/.*DONE *cov: \([0-9]*\).*/\1/p' "$output" | tail -n 1)
  if ((status != 0)); then
    failed=1
    echo "$target: FAILED after ${executions:-?} executions (exit status $status)"
    grep -E 'property broken|ERROR: |SUMMARY: |Test unit written to' "$output" | sed 's/^/  /' || true
  else
    echo "$target: ${executions:-?} executions, ${coverage:-?} edges covered, no crash"
  fi
done
exit "$failed"
