#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks
# need, where they are missing.
set -euo pipefail
packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libfftw3-dev gdal-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
