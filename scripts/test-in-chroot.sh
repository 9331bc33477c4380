#!/usr/bin/env bash
# Runs a command in a fresh clone of this repository inside a bare Debian system, as a newcomer
# would: debootstrap's minbase with git and make, nothing else, as root or as an ordinary user
# who has sudo. Every run starts from a new copy of the bare system, so nothing installed by an
# earlier run is there; only the downloaded packages are kept between runs.
#
# Usage: scripts/test-in-chroot.sh [--user] [--keep] RELEASE [COMMAND...]
#   RELEASE  bookworm or trixie (12 and 13 say the same)
#   --user   run COMMAND as the ordinary user "newcomer", who may use sudo; default is root
#   --keep   leave the system in place after the run (its folder is printed), for a look inside
#   COMMAND  run in the clone with bash -c; default: make test
# The clone is of the commit checked out here (HEAD), not of uncommitted changes.
# Needs root, or sudo to become root; installs debootstrap where it is missing.
# ZW_CHROOT_DIR: where the bare systems, the package cache and the runs live (default:
# build-chroot in this repository, which git ignores).
set -euo pipefail

arguments=("$@")
user=root
keep=false
while [ $# -gt 0 ]; do
    case $1 in
    --user) user=newcomer ;;
    --keep) keep=true ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || { sed -n '7,12p' "$0" >&2; exit 2; }
case $1 in
bookworm | 12) release=bookworm ;;
trixie | 13) release=trixie ;;
*) echo "unknown release $1: bookworm or trixie" >&2; exit 2 ;;
esac
shift
command=${*:-make test}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=ZW_CHROOT_DIR,ZW_MIRROR bash "$0" "${arguments[@]}"
fi
base_dir=${ZW_CHROOT_DIR:-$source_dir/build-chroot}
mirror=${ZW_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$base_dir"

if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap; }
fi

# The bare system, made once per release; a half-made one (no marker) is made again.
bare=$base_dir/$release.bare
if [ ! -e "$bare/.complete" ]; then
    rm -rf "$bare"
    echo "== debootstrap $release (minbase, git, make)"
    debootstrap --variant=minbase --include=git,make,ca-certificates "$release" "$bare" "$mirror" \
        >"$base_dir/$release.debootstrap.log" 2>&1 ||
        { tail -n 20 "$base_dir/$release.debootstrap.log"; exit 1; }
    touch "$bare/.complete"
fi

root=$(mktemp -d "$base_dir/$release.run.XXXXXX")
cache=$base_dir/$release.apt-cache
mkdir -p "$cache/partial"
mounted=()
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    local status=$?
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    if $keep; then
        echo "kept: $root"
    else
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
cp -a "$bare/." "$root/"
rm -f "$root/.complete"

bind() { # bind SOURCE TARGET-INSIDE [rbind]
    mkdir -p "$root$2"
    mount "--${3:-bind}" "$1" "$root$2"
    mount --make-rslave "$root$2"
    mounted+=("$root$2")
}
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
bind /dev /dev rbind
bind "$cache" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/hosts "$root/etc/hosts"
# A bare system keeps no package lists; the first apt-get install in the run fetches them.
rm -f "$root/etc/apt/apt.conf.d/docker-clean"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

home=/root
if [ "$user" != root ]; then
    home=/home/$user
    in_root bash -c "DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo >/dev/null &&
        useradd --create-home --shell /bin/bash $user &&
        echo '$user ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/$user && chmod 0440 /etc/sudoers.d/$user"
fi

# A fresh clone of what is checked out here.
commit=$(git -C "$source_dir" rev-parse HEAD)
clone=$home/zeichwandel
git clone -q --no-checkout "$(git -C "$source_dir" rev-parse --path-format=absolute --git-common-dir)" "$root$clone"
git -C "$root$clone" checkout -q -B main "$commit"
in_root chown -R "$user:$user" "$clone"

echo "== $release as $user, $(git -C "$source_dir" log -1 --format='%h %s' "$commit"): $command"
status=0
in_root /usr/sbin/chroot --userspec="$user:$user" / /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    bash -c "cd '$clone' && $command" || status=$?
echo "== $release as $user: exit $status"
exit "$status"
