// Window means of a full-polarimetric set: read_block_S2_avg to "T3" with a
// 7 x 7 window over four S2 files of 4096 x 4096 complex samples (128 MiB
// each), in blocks of 512 rows, against `cat` of the same files and against
// the numpy + scipy.ndimage.uniform_filter script that a user would write for
// the same result, all in the same run.
//
// The files are written once into a scratch directory under /tmp and removed
// at the end. BM_S2AvgT3's argument is the team size (0: the runtime's
// default); BM_S2AvgNoPlanes walks the same rows with a key of no planes
// (what reading them costs); QVL_BENCH_PYTHON names the Python with numpy and
// scipy (/usr/bin/python3 by default).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "bench/blockio/cat_files.h"

namespace {

const int kRows = 4096, kCols = 4096, kBlock = 512, kWin = 7;
std::string g_dir;
std::vector<std::string> g_files;
std::string g_python = "/usr/bin/python3";

void make_files() {
  char tmpl[] = "/tmp/qvl_polread_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_dir = tmpl;
  std::vector<float> row(2 * kCols);
  uint32_t x = 12345u;
  for (int f = 0; f < 4; ++f) {
    g_files.push_back(g_dir + "/s" + std::to_string(f) + ".bin");
    FILE *out = fopen(g_files.back().c_str(), "wb");
    for (int r = 0; r < kRows; ++r) {
      for (float &v : row) {
        x = x * 1664525u + 1013904223u;
        v = (float)((int)(x >> 16) - 32768) / 8192.0f;
      }
      fwrite(row.data(), sizeof(float), row.size(), out);
    }
    fclose(out);
  }
  // The script a user would write: the whole image at once, T3 from the
  // target vector, each plane filtered with zeros outside the image.
  FILE *py = fopen((g_dir + "/t3_mean.py").c_str(), "w");
  fprintf(py,
          "import sys\n"
          "import numpy as np\n"
          "from scipy.ndimage import uniform_filter\n"
          "d, n, w = sys.argv[1], %d, %d\n"
          "s = [np.fromfile(f'{d}/s{k}.bin', dtype=np.complex64).reshape(n, n) for k in range(4)]\n"
          "r2 = np.float32(np.sqrt(2.0))\n"
          "k = [(s[0] + s[3]) / r2, (s[0] - s[3]) / r2, (s[1] + s[2]) / r2]\n"
          "planes = []\n"
          "for i in range(3):\n"
          "    planes.append(uniform_filter(k[i].real ** 2 + k[i].imag ** 2, size=w, mode='constant'))\n"
          "    for j in range(i + 1, 3):\n"
          "        e = k[i] * np.conj(k[j])\n"
          "        planes.append(uniform_filter(e.real, size=w, mode='constant'))\n"
          "        planes.append(uniform_filter(e.imag, size=w, mode='constant'))\n"
          "print(len(planes), float(planes[0][n // 2, n // 2]))\n",
          kRows, kWin);
  fclose(py);
}

void remove_files() {
  for (const auto &f : g_files) unlink(f.c_str());
  unlink((g_dir + "/t3_mean.py").c_str());
  rmdir(g_dir.c_str());
}

void BM_Cat(benchmark::State &state) {
  qvl_bench::cat_files(state, g_files, 4LL * kRows * kCols * 8);
}

// Passes of read_block_S2_avg to key (planes planes) over the four files,
// block by block.
void s2_avg_passes(benchmark::State &state, const char *key, int planes) {
  init_matrix_block(kCols, 9, kWin, kWin);
  float ***M = matrix3d_float(9, kBlock, kCols);
  const int nb = kRows / kBlock;
  for (auto _ : state) {
    FILE *in[4];
    for (int f = 0; f < 4; ++f) in[f] = fopen(g_files[f].c_str(), "rb");
    for (int b = 0; b < nb; ++b)
      read_block_S2_avg(in, M, key, planes, b, nb, kBlock, kCols, kWin, kWin, 0, 0, kCols);
    for (int f = 0; f < 4; ++f) fclose(in[f]);
    if (planes > 0) benchmark::DoNotOptimize(M[4][kBlock / 2][kCols / 2]);
  }
  state.SetBytesProcessed(state.iterations() * 4LL * kRows * kCols * 8);
  free_matrix3d_float(M, 9, kBlock);
}

// The same walk with a key that has no planes: what reading the rows costs.
void BM_S2AvgNoPlanes(benchmark::State &state) { s2_avg_passes(state, "none", 0); }

void BM_S2AvgT3(benchmark::State &state) {
  const int threads = (int)state.range(0);
  const int defaults = omp_get_max_threads();
  if (threads > 0) omp_set_num_threads(threads);
  s2_avg_passes(state, "T3", 9);
  state.counters["threads"] = threads > 0 ? threads : defaults;
  omp_set_num_threads(defaults);
}

void BM_NumpyScript(benchmark::State &state) {
  const std::string cmd = g_python + " " + g_dir + "/t3_mean.py " + g_dir + " > /dev/null";
  for (auto _ : state)
    if (system(cmd.c_str()) != 0) state.SkipWithError("the script failed (numpy and scipy?)");
  state.SetBytesProcessed(state.iterations() * 4LL * kRows * kCols * 8);
}

BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_S2AvgNoPlanes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_S2AvgT3)->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NumpyScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv) {
  if (const char *p = getenv("QVL_BENCH_PYTHON")) g_python = p;
  return qvl_bench::run_over_files(argc, argv, make_files, remove_files);
}
