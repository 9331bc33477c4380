#!/usr/bin/env bash
# The Debian source package in debian/ says what the project says elsewhere: its changelog is the
# one the build makes from the release list (cmake/Releases.cmake), each version with a Debian
# revision, and its control file gives the package the maintainer, section, description,
# dependencies and recommendations of `make package` (cmake/Packaging.cmake).
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}" "${ZW_BUILD_DIR:?set by ctest}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

changelog=$ZW_SOURCE_DIR/debian/changelog
made=$ZW_BUILD_DIR/doc/changelog
# "zeichwandel (1.1.0.1-1) unstable; ..." read as "zeichwandel (1.1.0.1) unstable; ...".
headings=$(grep -c '^[a-z]' "$changelog")
[ "$(grep -cE '^[a-z0-9.+-]+ \([^)]+-[0-9]+\) ' "$changelog")" -eq "$headings" ] ||
    fail "an entry of debian/changelog lacks a Debian revision"
sed -E 's/^([a-z0-9.+-]+) \(([^)]+)-[0-9]+\) /\1 (\2) /' "$changelog" >"$scratch/upstream"
if ! diff -u "$made" "$scratch/upstream"; then
    fail "debian/changelog is not the release list of cmake/Releases.cmake; make it anew with:"
    printf '  sed -E %s %s >debian/changelog\n' "'s/^([a-z0-9.+-]+) \(([^)]+)\) /\1 (\2-1) /'" "$made"
fi
dpkg-parsechangelog -l "$changelog" -S Version >/dev/null || fail "dpkg-parsechangelog cannot read debian/changelog"

# What CPack's configuration says, one variable at a time.
cpack() {
    cat >"$scratch/print.cmake" <<EOF
include("$ZW_BUILD_DIR/CPackConfig.cmake")
file(WRITE "$scratch/value" "\${$1}")
EOF
    cmake -P "$scratch/print.cmake"
    cat "$scratch/value"
}
# A field of the binary package's paragraph (the second) or the source's (the first), on one
# line, without substitution variables.
control() {
    local paragraph=$1 field=$2
    awk -v RS= -v n="$paragraph" 'NR == n' "$ZW_SOURCE_DIR/debian/control" |
        awk -v f="$field" 'index($0, f ":") == 1 { on = 1; sub("^" f ": ?", ""); print; next }
                           on && /^ / { print; next } { on = 0 }'
}
names() { tr ',\n' '  ' | sed 's/\${[^}]*}//g' | tr -s ' ' '\n' | sed '/^$/d' | sort; }
same() { # what a b
    [ "$2" = "$3" ] || fail "$1: debian/control says '$2', cmake/Packaging.cmake '$3'"
}
same Maintainer "$(control 1 Maintainer)" "$(cpack CPACK_DEBIAN_PACKAGE_MAINTAINER)"
same Section "$(control 1 Section)" "$(cpack CPACK_DEBIAN_PACKAGE_SECTION)"
same Priority "$(control 1 Priority)" "$(cpack CPACK_DEBIAN_PACKAGE_PRIORITY)"
same Depends "$(control 2 Depends | names | xargs)" "$(cpack CPACK_DEBIAN_PACKAGE_DEPENDS | names | xargs)"
same Recommends "$(control 2 Recommends | names | xargs)" "$(cpack CPACK_DEBIAN_PACKAGE_RECOMMENDS | names | xargs)"
description=$(control 2 Description | sed 's/^ //')
same Description "$description" \
    "$(cpack CPACK_PACKAGE_DESCRIPTION_SUMMARY; echo; cpack CPACK_DEBIAN_PACKAGE_DESCRIPTION)"

[ "$failures" -eq 0 ] && echo "debian/ agrees with the release list and with make package"
exit $((failures > 0))
