#!/usr/bin/env bash
# Builds the Debian source package from the committed HEAD and from it the binary package, as
# Debian's build machines do: dpkg-buildpackage as the calling user, the tests run while it
# builds, then lintian --pedantic on the result. The orig tarball is the commit without debian/,
# made the same way every time (git archive, names sorted, one fixed time, modes without the
# umask, gzip -n), so that the same commit gives the same tarball and the same source package.
#
# Usage: scripts/build-source-package.sh [OUTPUT-FOLDER [DPKG-BUILDPACKAGE-OPTION...]]
#   OUTPUT-FOLDER  where the tarballs, .dsc, .deb, .buildinfo and .changes go (default build-deb);
#                  what an earlier run left there is removed first
#   options        passed on to dpkg-buildpackage after -us -uc (e.g. -S for the source alone)
# Needs what `bash scripts/deps.sh deb` installs (make deb runs it first).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build-deb}
shift || true
[ -z "$(git status --porcelain --untracked-files=no -- . 2>/dev/null)" ] ||
    echo "note: uncommitted changes are left out; the package is built from HEAD"

changelog=$(git show HEAD:debian/changelog)
parse() { dpkg-parsechangelog -l - -S "$1" <<<"$changelog"; }
source=$(parse Source)
version=$(parse Version)
upstream=${version%-*}
# The orig tarball's time: that of the first changelog entry of this upstream version, so that a
# later Debian revision keeps the same tarball.
epoch=$(dpkg-parsechangelog -l - --all --format rfc822 <<<"$changelog" |
    awk -v v="$upstream" '$1 == "Version:" { ours = index($2, v "-") == 1 }
                          ours && $1 == "Timestamp:" { time = $2 } END { print time }')

mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/$source-$upstream
rm -rf "$tree" "$out/tree" "$out/${source}_"* "$out/${source}-dbgsym_"*
mkdir "$out/tree"
git archive --format=tar HEAD | tar -x -C "$out/tree"
mv "$out/tree" "$tree"
orig=$out/${source}_$upstream.orig.tar.gz
(cd "$out" && tar --create --exclude="./$source-$upstream/debian" --sort=name --format=gnu \
    --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
    "./$source-$upstream") | gzip -9n >"$orig"
echo "== $(basename "$orig"): $(sha256sum <"$orig" | cut -c1-16)"

cd "$tree"
echo "== dpkg-buildpackage -us -uc $* ($source $version)"
dpkg-buildpackage -us -uc "$@"
changes=$(find "$out" -maxdepth 1 -name "${source}_${version}_*.changes")
echo "== lintian --pedantic $(basename "$changes")"
lintian --pedantic --display-info --fail-on error,warning "$changes"
echo "== built in $out:"
find "$out" -maxdepth 1 -type f -printf '%f\n' | sort
