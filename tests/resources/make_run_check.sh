#!/usr/bin/env bash
# `make run` without a display ends with the program's own German line, not with a make error
# line on top; any other failure of the program still fails the run. The build and the package
# installation are skipped (MAKE=true, -o deps-run): the build folder is the one ctest runs in.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}" "${ZW_BUILD_DIR:?set by ctest}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make run with the program in the folder $1: its status, its output in $output.
make_run() {
    local status=0
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        make --no-print-directory -C "$ZW_SOURCE_DIR" -o deps-run MAKE=true BUILD="$1" run 2>&1) ||
        status=$?
    return "$status"
}

make_run "$ZW_BUILD_DIR" || fail "no display: make run failed"
[ "$(wc -l <<<"$output")" -eq 1 ] || fail "no display: more than the program's line: $output"
[[ $output == "zeichwandel: keine grafische Anzeige erreichbar"* ]] ||
    fail "no display: not the program's German line: $output"

# A program that fails otherwise (here: a crash) fails the run.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#!/bin/sh\nkill -SEGV $$\n' >"$scratch/zeichwandel"
chmod +x "$scratch/zeichwandel"
if make_run "$scratch"; then fail "a crashing program: make run succeeded"; fi

[ "$failures" -eq 0 ] && echo "make run without a display ends with the program's own line"
exit $((failures > 0))
