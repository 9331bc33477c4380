#!/usr/bin/env bash
# Installs the Debian packages that building, running, packaging and testing need.
# Usage: scripts/deps.sh run|package|test|fuzz
#   run      what building and running the program need, nothing more
#   package  run, plus what `make package` needs to build the Debian package
#   test     package, plus what the tests need (the package is one of them)
#   fuzz     run, plus clang with its libFuzzer and sanitizer runtimes
# Installs nothing when everything is already present.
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
)
fuzz_packages=(
  clang libclang-rt-14-dev
)

mode=${1:-run}
case $mode in
  run) wanted=("${run_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  *) echo "usage: $0 run|package|test|fuzz" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
