#!/usr/bin/env bash
# Two builds of the same sources give the same Debian package, byte for byte, so that anyone can
# rebuild what a user installed and compare: `make package` run twice, in folders of different
# names and lengths, at different times, with the files' times, the time zone, the locale and the
# umask changed between them. Each builds only what the package holds (no tests), JOBS at once.
# The sources are those git tracks here, uncommitted changes included.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}"
jobs=${ZW_REPRODUCIBLE_JOBS:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A commit of the work tree as it is, without touching the index or the stash list. It needs a
# name to sign with even where git has none set up, and newer git ends with 1 when there is
# nothing to stash: then the commit checked out is the work tree.
tree=$(GIT_AUTHOR_NAME=check GIT_AUTHOR_EMAIL=check@localhost GIT_COMMITTER_NAME=check \
    GIT_COMMITTER_EMAIL=check@localhost git -C "$ZW_SOURCE_DIR" stash create) || tree=""
tree=${tree:-HEAD}

build() { # folder tar-options environment...
    local folder=$1 extract=$2
    shift 2
    mkdir -p "$folder"
    git -C "$ZW_SOURCE_DIR" archive --format=tar "$tree" | tar -x "$extract" -C "$folder"
    if ! (cd "$folder" && env "$@" make --no-print-directory -o deps-package JOBS="$jobs" package) \
        >"$folder.log" 2>&1; then
        tail -n 30 "$folder.log"
        echo "FAIL: make package did not succeed in $folder"
        exit 1
    fi
}

# The first as git leaves the files (the commit's time), the second with the time of unpacking.
build "$scratch/a/zeichwandel" -p TZ=UTC LC_ALL=C.UTF-8 bash -c 'umask 022; exec "$@"' umask
# The second starts in a later second of the clock, so that a time stamp taken from it differs.
first_done=$(date +%s)
until [ "$(date +%s)" -gt "$first_done" ]; do sleep 0.1; done
build "$scratch/second-build/zw" -m TZ=UTC-13 LC_ALL=C bash -c 'umask 002; exec "$@"' umask

mapfile -t first < <(find "$scratch/a/zeichwandel/build" -maxdepth 1 -name '*.deb')
mapfile -t second < <(find "$scratch/second-build/zw/build" -maxdepth 1 -name '*.deb')
if [ "${#first[@]}" -ne 1 ] || [ "${#second[@]}" -ne 1 ]; then
    echo "FAIL: each build should leave one package: ${first[*]} / ${second[*]}"
    exit 1
fi
if ! cmp "${first[0]}" "${second[0]}"; then
    echo "FAIL: the two builds give different packages"
    cmp -l "${first[0]}" "${second[0]}" | wc -l | sed 's/^/bytes that differ: /'
    exit 1
fi
echo "two builds give the same package ${first[0]##*/} ($(sha256sum <"${first[0]}" | cut -c1-16))"
