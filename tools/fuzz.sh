#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a fixed time with a fixed seed, all at once.
#   tools/fuzz.sh [seconds] [target ...]     (default: 20 s, every target)
# The seed corpus of a target is fuzz/corpus/<target>/; what a run adds goes to
# build-fuzz/corpus/<target>/. A crash, a sanitizer report or a leak fails the
# run and prints the input that shows it and how to run it again.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQVL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    targets+=("$name")
  done
fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
  rm -f "build-fuzz/artifacts/$t"/*
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -seed=1 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t/" "${dict[@]}" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -E '^#[0-9]+.*DONE' "build-fuzz/$t.log" | tail -1)"
  else
    failed=1
    echo "fuzz_$t FAILED; the end of its log:"
    tail -n 60 "build-fuzz/$t.log"
    for a in "build-fuzz/artifacts/$t"/*; do
      [ -f "$a" ] || continue
      echo "reproducer $a (run again with: build-fuzz/bin/fuzz_$t $a):"
      od -A d -c "$a" | head -n 40
    done
  fi
done
exit $failed
