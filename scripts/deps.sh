#!/usr/bin/env bash
# Installs the Debian packages that building, running, packaging and testing need.
# Usage: scripts/deps.sh run|package|test|fuzz|deb|bench
#   run      what building and running the program need, nothing more
#   package  run, plus what `make package` needs to build the Debian package
#   test     package, plus what the tests need (the package is one of them)
#   fuzz     run, plus clang with its libFuzzer and sanitizer runtimes
#   bench    run, plus what `make bench` measures the window from outside with
#   deb      the tools that build and check the Debian source package (make deb), and the
#            Build-Depends of debian/control
# Installs nothing when everything is already present. Run by another user it installs through
# sudo; where there is no sudo it names the command root has to run and fails.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  qt6-translations-l10n
  fonts-liberation
)
package_packages=(
  dpkg-dev file
)
test_packages=(
  libgtest-dev
  xvfb xauth xdotool xclip x11-utils
  appstream desktop-file-utils
  acl
  shellcheck clang-format
  lintian devscripts man-db groff-base
  at-spi2-core python3-pyatspi dbus-x11
  weston qt6-wayland wl-clipboard
  python3-xlib
)
bench_packages=(
  xvfb python3-xlib
)
# libclang-rt-dev: the runtimes of the release's own clang, whichever version that is.
fuzz_packages=(
  clang libclang-rt-dev
)
deb_packages=(
  dpkg-dev lintian git
)

mode=${1:-run}
case $mode in
  run) wanted=("${run_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  bench) wanted=("${run_packages[@]}" "${bench_packages[@]}") ;;
  deb) wanted=("${deb_packages[@]}") ;;
  *) echo "usage: $0 run|package|test|fuzz|deb|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The Build-Depends, as dpkg-buildpackage checks them; apt-get build-dep reads debian/control.
build_deps=false
if [ "$mode" = deb ] && ! { command -v dpkg-checkbuilddeps >/dev/null &&
  dpkg-checkbuilddeps "$(dirname "$0")/../debian/control" 2>/dev/null; }; then
  build_deps=true
fi
[ ${#missing[@]} -eq 0 ] && ! $build_deps && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # Nothing can be installed from here; one line says what root has to run.
    echo "Missing packages; as root run: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    ! $build_deps || echo "and: apt-get build-dep --no-install-recommends $(cd "$(dirname "$0")/.." && pwd)" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] || "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
if $build_deps; then
  echo "Installing the Build-Depends of debian/control"
  "${sudo[@]}" apt-get build-dep -y -qq --no-install-recommends "$(cd "$(dirname "$0")/.." && pwd)"
fi
