#!/usr/bin/env bash
# A benchmark built against a conversion library whose pair table has two pairs swapped must
# find its results wrong: end with 1 and say what it found wrong, never print its figures as if
# they counted. It runs in its quick mode.
# Usage: wrong_table_check.sh BENCHMARK_BUILT_WITH_THE_WRONG_TABLE
set -uo pipefail
bench=$1
output=$(ZW_BENCH_QUICK=1 "$bench" 2>&1)
code=$?
if [ "$code" -ne 1 ]; then
  echo "$(basename "$bench") ended with $code, not 1, with a wrong pair table"
  echo "$output" | tail -n 20
  exit 1
fi
if ! grep -q "^WRONG" <<<"$output"; then
  echo "$(basename "$bench") ended with 1 but named no wrong result"
  echo "$output" | tail -n 20
  exit 1
fi
grep "^WRONG" <<<"$output" | head -n 3
