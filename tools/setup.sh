#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks
# need, where they are missing.
set -euo pipefail
# Test-only references (LAPACKE, Boost.Math, FFTW, and the real readers of
# our image files) and the benchmarks' comparison scripts (numpy, scipy,
# Pillow) come from Debian as well; the library links none of them.
# The fuzz targets are built with clang and its libFuzzer and OpenMP runtimes.
packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev
  clang libclang-rt-dev libomp-dev
  liblapacke-dev libboost-dev libfftw3-dev
  gdal-bin python3-pil imagemagick libtiff-tools python3-numpy python3-scipy)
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
