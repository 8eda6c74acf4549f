// `cat` of a benchmark's file set to /dev/null: what reading the files costs
// the system, the yardstick of the block readers' passes.
#ifndef QVL_BENCH_BLOCKIO_CAT_FILES_H
#define QVL_BENCH_BLOCKIO_CAT_FILES_H

#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace qvl_bench {

// Runs `cat files > /dev/null` once an iteration; bytes is what one pass
// reads.
inline void cat_files(benchmark::State &state, const std::vector<std::string> &files,
                      int64_t bytes) {
  std::string cmd = "cat";
  for (const auto &f : files) cmd += " " + f;
  cmd += " > /dev/null";
  for (auto _ : state)
    if (system(cmd.c_str()) != 0) state.SkipWithError("cat failed");
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace qvl_bench

#endif
