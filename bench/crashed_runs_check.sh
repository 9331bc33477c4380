#!/usr/bin/env bash
# A benchmark whose runs crash must end with 1 and name the crashed runs, never print its figures
# as if they counted. Without a usable Qt platform every window a run opens aborts it.
# Usage: crashed_runs_check.sh FOLDER_WITH_THE_BENCHMARKS
set -uo pipefail
folder=$1
status=0

for bench in memo_bench road_bench file_bench a11y_bench; do
  output=$(ZW_BENCH_QUICK=1 QT_QPA_PLATFORM=no-such-platform "$folder/$bench" 1 2>/dev/null)
  code=$?
  if [ "$code" -ne 1 ]; then
    echo "$bench ended with $code, not 1, when its runs crashed"
    status=1
  elif ! grep -q "the run was killed by" <<<"$output"; then
    echo "$bench did not name its crashed runs"
    status=1
  fi
done

# The keys are pressed in the benchmark's own window: without it the benchmark cannot succeed.
if ZW_BENCH_QUICK=1 QT_QPA_PLATFORM=no-such-platform "$folder/pane_keys_bench" 1 >/dev/null 2>&1; then
  echo "pane_keys_bench ended with 0 without a window"
  status=1
fi
exit $status
