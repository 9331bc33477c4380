#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Usage: scripts/deps.sh run|test|fuzz   (test adds what the headless tests need; fuzz adds
# clang and its libFuzzer and sanitizer runtimes to that)
# Installs nothing when everything is already present.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n
  fonts-liberation
)
test_packages=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool xclip x11-utils
  appstream desktop-file-utils
)

fuzz_packages=(clang libclang-rt-14-dev)

wanted=("${run_packages[@]}")
case "${1:-run}" in
  test) wanted+=("${test_packages[@]}") ;;
  fuzz) wanted+=("${test_packages[@]}" "${fuzz_packages[@]}") ;;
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
