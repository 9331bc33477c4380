#!/usr/bin/env bash
# Every link in the README and in docs/ leads to a file of the repository: a moved or renamed
# file must take its links with it. Links are Markdown's [text](target); a target's #anchor is
# not a file and is left out.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$ZW_SOURCE_DIR"
shopt -s nullglob
links=0
for document in README.md docs/*.md; do
    folder=$(dirname "$document")
    while IFS= read -r target; do
        links=$((links + 1))
        file=${target%%#*}
        case $target in
        *://* | mailto:*) fail "$document links outside the repository: $target" ;;
        '#'*) ;;
        *) [ -f "$folder/$file" ] || fail "$document links to $target, which is no file" ;;
        esac
    done < <(grep -oE '\]\([^)]*\)' "$document" | sed 's/^](//; s/)$//')
done
# The README's first screen points to the licence and to the documents in docs/.
[ "$links" -ge 5 ] || fail "only $links links found; the README should lead to LICENSE and docs/"

[ "$failures" -eq 0 ] && echo "all $links links lead to files of the repository"
exit $((failures > 0))
