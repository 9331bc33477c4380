#!/usr/bin/env bash
# The file tool's benchmark, run in its quick mode against a stand-in for the program that
# converts with ä and ö swapped (and rewrites every file, changed or not), must find its results
# wrong: end with 1 and name the wrong bytes, never print its figures as if they counted.
# Usage: batch_wrong_program_check.sh BATCH_BENCH
set -uo pipefail
bench=$1
folder=$(mktemp -d)
trap 'rm -rf -- "$folder"' EXIT
stand_in=$folder/wrong-zeichwandel
cat >"$stand_in" <<'STAND_IN'
#!/usr/bin/env bash
# Takes the file tool's options, converts with two pairs swapped.
set -u
export LC_ALL=C
convert() { tr '\204\224\201\341\216\231\232' '\366\344\374\337\304\326\334'; }
names=0
for name in "$@"; do
  if [ "$names" -eq 0 ] && [ "${name#-}" != "$name" ] && [ "$name" != - ]; then
    [ "$name" = -- ] && names=1
    continue
  fi
  if [ "$name" = - ]; then
    convert || exit 1
  else
    convert <"$name" >"$name.tmp" && cat "$name.tmp" >"$name" && rm -f "$name.tmp" || exit 1
  fi
done
STAND_IN
chmod +x "$stand_in"
output=$(ZW_BENCH_QUICK=1 ZW_BENCH_PROGRAM=$stand_in "$bench" 2>&1)
code=$?
if [ "$code" -ne 1 ]; then
  echo "$(basename "$bench") ended with $code, not 1, against a program that converts wrongly"
  echo "$output" | tail -n 20
  exit 1
fi
if ! grep -q "^WRONG: .*other bytes than the seven pairs make" <<<"$output"; then
  echo "$(basename "$bench") ended with 1 but named no wrong bytes"
  echo "$output" | tail -n 20
  exit 1
fi
grep "^WRONG" <<<"$output" | head -n 5
