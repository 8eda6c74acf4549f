#!/usr/bin/env bash
# Builds kelvastor, makes a small synthetic pair with a known fringe, runs
# the tool on it and shows the fringe read back from the phase screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQVL_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target kelvastor fringe_pair >/dev/null
mkdir -p demo
rows=600 cols=800
# 19/512 and -45/1024 cycles per sample: bins of the 512 x 1024 grid of a
# 100 x 200 window.
build/bin/fringe_pair make demo/master.bin demo/slave.bin $rows $cols 0.037109375 -0.0439453125
set +e
build/bin/kelvastor -ifm demo/master.bin -ifs demo/slave.bin -od demo -nwr 100 -nwc 200 \
  -nr $rows -nc $cols -fmt cmplx
status=$?
set -e
echo
echo "kelvastor ended with status $status (1 on every path)"
build/bin/fringe_pair show demo/flat_earth_fft.bin $rows $cols cmplx
