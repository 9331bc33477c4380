#!/usr/bin/env bash
# scripts/deps.sh run by an ordinary user: with packages missing and no sudo it installs nothing
# and stops with one line naming the apt-get command root has to run; with sudo it installs
# through sudo; with nothing missing it says nothing. The Debian tools it calls are stand-ins
# on a PATH of their own, so the machine's packages and privileges do not matter.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
mkdir "$bin"
ln -s "$(command -v grep)" "$bin/grep"
# An ordinary user.
printf '#!%s\necho 1000\n' "$BASH" >"$bin/id"
# Every package is installed except those named in MISSING.
cat >"$bin/dpkg-query" <<STUB
#!$BASH
for name in \$MISSING; do [ "\${*: -1}" = "\$name" ] && exit 1; done
echo 'install ok installed'
STUB
# apt-get and sudo only note how they were called.
printf '#!%s\necho "apt-get $*" >>"%s/calls"\n' "$BASH" "$scratch" >"$bin/apt-get"
cat >"$bin/sudo.stub" <<STUB
#!$BASH
echo "sudo \$1" >>"$scratch/calls"
"\$@"
STUB
# Only the stubs written here: grep is a link to the system's own.
chmod +x "$bin/id" "$bin/dpkg-query" "$bin/apt-get" "$bin/sudo.stub"

# deps.sh MODE with MISSING packages: its status, then its output, then the calls it made.
run_deps() {
    rm -f "$scratch/calls"
    local status=0
    output=$(MISSING=$2 PATH=$bin "$BASH" "$ZW_SOURCE_DIR/scripts/deps.sh" "$1" 2>&1) || status=$?
    calls=$(cat "$scratch/calls" 2>/dev/null || true)
    return "$status"
}

# No sudo: one line, the command for root, a failure status, nothing attempted.
if run_deps run "fonts-liberation g++"; then fail "no sudo: exited 0"; fi
[ "$(wc -l <<<"$output")" -eq 1 ] || fail "no sudo: more than one line: $output"
[[ $output == *"apt-get install --no-install-recommends g++ fonts-liberation"* ]] ||
    fail "no sudo: the line does not name the install command: $output"
[[ $output == *root* ]] || fail "no sudo: the line does not say root runs it: $output"
[ -z "$calls" ] || fail "no sudo: it still called: $calls"

# With sudo: the missing packages are installed through it.
mv "$bin/sudo.stub" "$bin/sudo"
run_deps test "lintian" || fail "with sudo: exited non-zero: $output"
grep -qx 'sudo apt-get' <<<"$calls" || fail "with sudo: apt-get not run through sudo: $calls"
grep -q '^apt-get install .* lintian$' <<<"$calls" || fail "with sudo: lintian not installed: $calls"

# Nothing missing: silent success.
run_deps test "" || fail "nothing missing: exited non-zero: $output"
[ -z "$output$calls" ] || fail "nothing missing: it said or called: $output $calls"

[ "$failures" -eq 0 ] && echo "deps.sh asks for root in one line and installs only what is missing"
exit $((failures > 0))
