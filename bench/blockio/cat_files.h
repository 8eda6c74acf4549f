// The file set of a block reader's benchmark: `cat` of the files to
// /dev/null, what reading them costs the system and the yardstick of the
// readers' passes, and the main program that makes the files, runs the
// benchmarks and removes the files.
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

// Initialises the benchmark library from the command line, makes the files,
// runs the benchmarks asked for, removes the files; the program's result.
inline int run_over_files(int argc, char **argv, void (*make_files)(), void (*remove_files)()) {
  benchmark::Initialize(&argc, argv);
  make_files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_files();
  return 0;
}

}  // namespace qvl_bench

#endif
