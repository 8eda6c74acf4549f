// kelvastor on a large pair against the raw I/O of the same bytes in the
// same run: reading the rows the tool reads from both inputs and writing the
// bytes it writes.
//
//   tool_bench [--rows=8192 --cols=8192 --win=512 --dir=/tmp] [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pair.h"
#include "tests/support/process.h"

namespace {

// Compares runs of an external program with plain stdio transfers on one generated image pair.
// main parses the sizes, creates a scratch directory and writes the pair there before any
// benchmark runs, because both kinds of benchmark open those files by path. The globals carry
// sizes and directory to all of them, so they must be final before registration and running.
int g_rows = 8192, g_cols = 8192, g_win = 512;
std::string g_dir;

std::string master() { return g_dir + "/master.bin"; }
std::string slave() { return g_dir + "/slave.bin"; }

void raw_io(size_t bytes_per_sample) {
  // With 8192 rows and a window of 512 this is 7680 / 2 + 512 = 4352 rows from each input.
  const int rows_read = (g_rows - g_win) / 2 + g_win;
  std::vector<float> row(2 * (size_t)g_cols);
  FILE *fm = std::fopen(master().c_str(), "rb");
  FILE *fs = std::fopen(slave().c_str(), "rb");
  for (int r = 0; r < rows_read; ++r) {
    if (std::fread(row.data(), sizeof(float), row.size(), fm) != row.size()) std::abort();
    if (std::fread(row.data(), sizeof(float), row.size(), fs) != row.size()) std::abort();
  }
  std::fclose(fm);
  std::fclose(fs);
  FILE *out = std::fopen((g_dir + "/raw_out.bin").c_str(), "wb");
  // Counts floats per output row: 8 bytes per sample and 8192 columns give 16384, exactly the row
  // buffer's length, so a sample size above 8 would read past it.
  const size_t n = bytes_per_sample / sizeof(float) * (size_t)g_cols;
  for (int r = 0; r < g_rows; ++r)
    if (std::fwrite(row.data(), sizeof(float), n, out) != n) std::abort();
  std::fclose(out);
}

void BM_RawIO(benchmark::State &state) {
  for (auto _ : state) raw_io((size_t)state.range(0));
  state.SetLabel(state.range(0) == 8 ? "bytes of cmplx" : "bytes of realrad");
}

void BM_Kelvastor(benchmark::State &state, const char *fmt) {
  const std::vector<std::string> args = {qvl_test::built_program("kelvastor"),
                                         "-ifm", master(), "-ifs", slave(), "-od", g_dir,
                                         "-nwr", std::to_string(g_win), "-nwc", std::to_string(g_win),
                                         "-nr", std::to_string(g_rows), "-nc", std::to_string(g_cols),
                                         "-fmt", fmt};
  for (auto _ : state) {
    qvl_test::ProcessResult r = qvl_test::run_process(args);
    // An exit status of 1 counts as success here, and the output must also be free of the word
    // "error".
    if (r.status != 1 || r.out.find("error") != std::string::npos) state.SkipWithError("run failed");
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string base = "/tmp";
  std::vector<char *> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    // Options matched here are not passed on; whatever is left goes to the benchmark library's own
    // parser.
    if (std::sscanf(argv[i], "--rows=%d", &g_rows) == 1 || std::sscanf(argv[i], "--cols=%d", &g_cols) == 1 ||
        std::sscanf(argv[i], "--win=%d", &g_win) == 1)
      continue;
    if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      base = argv[i] + 6;
      continue;
    }
    rest.push_back(argv[i]);
  }
  g_dir = base + "/kelvastor_bench_XXXXXX";
  // mkdtemp replaces the X characters inside g_dir itself, so the paths built from it are valid
  // only after this call.
  if (mkdtemp(g_dir.data()) == nullptr) return 1;
  std::printf("writing a %d x %d pair in %s\n", g_rows, g_cols, g_dir.c_str());
  qvl_test::write_fringe_pair(master(), slave(), g_rows, g_cols, 37.0 / 2048, -101.0 / 2048);

  // Each raw transfer is registered just before the tool run of the same format, so the two
  // figures to compare sit together in the report.
  benchmark::RegisterBenchmark("RawIO/cmplx", BM_RawIO)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Kelvastor/cmplx", BM_Kelvastor, "cmplx")->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("RawIO/realrad", BM_RawIO)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Kelvastor/realrad", BM_Kelvastor, "realrad")->Unit(benchmark::kMillisecond)->UseRealTime();
  int n = (int)rest.size();
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char *f : {"master.bin", "slave.bin", "raw_out.bin", "flat_earth_fft.bin"})
    std::remove((g_dir + "/" + f).c_str());
  // rmdir removes only an empty directory, so a new output file must also be added to the list
  // above.
  rmdir(g_dir.c_str());
  return 0;
}
