// Whole-image writers on an 8192 x 8192 image against a plain write of the
// same number of bytes in the same run, and the numpy + Pillow script that a
// user would write for the same hue TIFF.
//
//   imageout_bench [--rows=8192 --cols=8192 --dir=/tmp] [benchmark flags]
//
// The image holds hue angles from -30 to 400 degrees (every branch of the
// ramp and of the wrap), written once as a float32 file for the script. The
// plain writes create a file in the same directory and write one buffer of
// the writer's byte count, as the writers do.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout.h"
#include "tests/support/process.h"

namespace {

int g_rows = 8192, g_cols = 8192;
std::string g_dir;
float **g_image = nullptr;

std::string path(const char *name) { return g_dir + "/" + name; }

void make_image() {
  g_image = matrix_float(g_rows, g_cols);
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> d(-30.0f, 400.0f);
  FILE *raw = fopen(path("hue.bin").c_str(), "wb");
  for (int i = 0; i < g_rows; ++i) {
    for (int c = 0; c < g_cols; ++c) g_image[i][c] = d(gen);
    if (fwrite(g_image[i], sizeof(float), (size_t)g_cols, raw) != (size_t)g_cols) abort();
  }
  fclose(raw);
  FILE *cmap = fopen(path("map.txt").c_str(), "w");
  fprintf(cmap, "JASC-PAL\n0100\n256\n");
  for (int k = 0; k < 256; ++k) fprintf(cmap, "%d %d %d\n", k, 255 - k, (k * 7) % 256);
  fclose(cmap);
}

// Creates a file and writes bytes bytes from one buffer, as a writer does.
void plain_write(const std::vector<unsigned char> &buf, size_t bytes) {
  FILE *f = fopen(path("plain.bin").c_str(), "wb");
  if (fwrite(buf.data(), 1, bytes, f) != bytes) abort();
  if (fclose(f) != 0) abort();
}

void BM_PlainWrite(benchmark::State &state) {
  const size_t bytes = (size_t)state.range(0) * g_rows * g_cols + (state.range(0) == 1 ? 1078 : 54);
  std::vector<unsigned char> buf(bytes, 7);
  for (auto _ : state) plain_write(buf, bytes);
  state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
  state.SetLabel(state.range(0) == 1 ? "bytes of bmp_8bit" : "bytes of the 24-bit writers");
}

void BM_Tiff24Hue(benchmark::State &state) {
  for (auto _ : state) tiff_24bit(g_rows, g_cols, 0, g_image, path("hue.tif").c_str());
  state.SetBytesProcessed(state.iterations() * 3 * (int64_t)g_rows * g_cols);
}

void BM_Bmp24Hue(benchmark::State &state) {
  for (auto _ : state) bmp_24bit(g_rows, g_cols, 0, g_image, path("hue.bmp").c_str());
  state.SetBytesProcessed(state.iterations() * 3 * (int64_t)g_rows * g_cols);
}

void BM_Bmp8(benchmark::State &state) {
  for (auto _ : state)
    bmp_8bit(g_rows, g_cols, 255, 0, path("map.txt").c_str(), g_image, path("p.bmp").c_str());
  state.SetBytesProcessed(state.iterations() * (int64_t)g_rows * g_cols);
}

// The script's own figure (colouring and save, the read of the input apart)
// goes to the label; the benchmark's time also holds the interpreter's start
// and the read.
void BM_NumpyPillowScript(benchmark::State &state) {
  const std::vector<std::string> args = {
      "/usr/bin/python3", QVL_SOURCE_DIR "/bench/imageout/hue_tiff.py", path("hue.bin"),
      std::to_string(g_rows), std::to_string(g_cols), path("script.tif")};
  std::string seconds;
  for (auto _ : state) {
    qvl_test::ProcessResult r = qvl_test::run_process(args);
    if (r.status != 0) {
      state.SkipWithError(("script failed: " + r.err).c_str());
      return;
    }
    seconds = r.out;
  }
  if (!seconds.empty() && seconds.back() == '\n') seconds.pop_back();
  state.SetLabel("script " + seconds);
}

}  // namespace

BENCHMARK(BM_PlainWrite)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff24Hue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bmp24Hue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bmp8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NumpyPillowScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv) {
  std::string base = "/tmp";
  std::vector<char *> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (sscanf(argv[i], "--rows=%d", &g_rows) == 1 || sscanf(argv[i], "--cols=%d", &g_cols) == 1)
      continue;
    if (strncmp(argv[i], "--dir=", 6) == 0) {
      base = argv[i] + 6;
      continue;
    }
    rest.push_back(argv[i]);
  }
  g_dir = base + "/imageout_bench_XXXXXX";
  if (mkdtemp(g_dir.data()) == nullptr) return 1;
  printf("a %d x %d image in %s\n", g_rows, g_cols, g_dir.c_str());
  make_image();
  int n = (int)rest.size();
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The script's TIFF holds the writer's pixels.
  tiff_24bit(g_rows, g_cols, 0, g_image, path("hue.tif").c_str());
  qvl_test::ProcessResult check = qvl_test::run_process(
      {"/usr/bin/python3", QVL_SOURCE_DIR "/bench/imageout/hue_tiff.py", path("hue.bin"),
       std::to_string(g_rows), std::to_string(g_cols), path("script.tif"), path("hue.tif")});
  printf("script against tiff_24bit: %s", check.out.c_str());
  for (const char *f : {"hue.bin", "map.txt", "plain.bin", "hue.tif", "hue.bmp", "hue.bmp.hdr",
                        "p.bmp", "p.bmp.hdr", "script.tif"})
    unlink(path(f).c_str());
  rmdir(g_dir.c_str());
  free_matrix_float(g_image, g_rows);
  return 0;
}
