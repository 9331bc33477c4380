#!/usr/bin/env bash
# Plain `make` builds nothing and prints one line for each target a user calls, and every target
# it names exists: a target added or renamed in the Makefile must show up in that list.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

output=$(make --no-print-directory -C "$ZW_SOURCE_DIR") || fail "plain make failed"
listed=$(sed -n 's/^make \([a-z-]*\) .*/\1/p' <<<"$output")
[ -n "$listed" ] || fail "plain make lists no target: $output"
# The targets a user calls: the phony ones, less the steps the others run first.
phony=$(sed -n 's/^\.PHONY://p' "$ZW_SOURCE_DIR/Makefile" | tr ' ' '\n' | grep -vE '^(|help|build|deps-.*)$')
for target in $phony; do
    grep -qx "$target" <<<"$listed" || fail "plain make does not list '$target'"
done
for target in $listed; do
    grep -qx "$target" <<<"$phony" || fail "plain make lists '$target', which the Makefile does not have"
done

[ "$failures" -eq 0 ] && echo "plain make lists the $(wc -l <<<"$listed") targets a user calls"
exit $((failures > 0))
