#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz and
# runs each for a bounded time on a copy of its seed corpus. Fails on a crash,
# a hang (an input running over 10 s), a leak or any sanitizer report.
#
#   fuzz/run.sh             each target for FUZZ_SECONDS (default 30) seconds
#   FUZZ_SECONDS=300 fuzz/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)
# The targets, and the longest input each is given.
targets=(number_fuzz run_fuzz messages_fuzz removal_fuzz)
declare -A max_len=([number_fuzz]=256 [run_fuzz]=16384 [messages_fuzz]=32768 [removal_fuzz]=32768)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMOR_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

total=0
summary=()
for target in "${targets[@]}"; do
  work="$build/corpus-work/$target"
  artifacts="$build/artifacts/$target"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  log="$build/$target.log"
  echo "fuzz: $target for ${seconds}s (log: $log)"
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$target]}" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ] || [ -z "$runs" ] || [ -n "$(ls -A "$artifacts")" ]; then
    tail -n 60 "$log"
    echo "fuzz: $target FAILED (exit status $rc); inputs kept in $artifacts" >&2
    exit 1
  fi
  total=$((total + runs))
  summary+=("$target: $runs executions in ${seconds}s, no crash, hang or sanitizer report")
done
printf 'fuzz: %s\n' "${summary[@]}" "total: $total executions" | tee "$build/summary.txt"
