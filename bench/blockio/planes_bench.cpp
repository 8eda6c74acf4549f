// Averaged block readers over large file sets against `cat` of the same
// files in the same run:
//   - read_block_S2T6_avg, window 7 x 7, over two scattering sets of four
//     complex 2048 x 2048 files (32 MiB each);
//   - read_block_TCI_avg, window 7 x 7, over nine float32 element planes of
//     4096 x 4096 (64 MiB each);
//   - read_block_TCI_noavg, window 7 x 7, over the same nine planes, into
//     margin-padded blocks: the whole row width (argument 1) or a sub-window
//     of 4000 columns from column 48 (argument 0).
// The files are written once into a scratch directory under /tmp and removed
// at the end. Each pass reads every block of the plan that memory_alloc makes
// from a 200 MB budget (QVL_BENCH_BUDGET_MB sets another), as a
// block-processing tool does. The readers' argument is the team size of the
// parallel loops (0: the runtime's default, which OMP_NUM_THREADS sets).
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

const int kWin = 7;
const int kT6Size = 2048, kT6Files = 8;
const int kTciSize = 4096, kTciFiles = 9;
std::string g_dir;
std::vector<std::string> g_t6, g_tci;
int g_budget = 200;  // MB

std::string make_file(const std::string &name, int rows, int floats_a_row, int seed) {
  const std::string path = g_dir + "/" + name;
  FILE *out = fopen(path.c_str(), "wb");
  if (out == nullptr) abort();
  std::vector<float> row(floats_a_row);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < floats_a_row; ++c)
      row[c] = (float)((seed * 7919 + r * 31 + c * 17) % 1000) / 250.0f - 2.0f;
    if (fwrite(row.data(), sizeof(float), row.size(), out) != row.size()) abort();
  }
  fclose(out);
  return path;
}

void make_files() {
  char tmpl[] = "/tmp/qvl_planes_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_dir = tmpl;
  for (int f = 0; f < kT6Files; ++f)
    g_t6.push_back(make_file("s2_" + std::to_string(f) + ".bin", kT6Size, 2 * kT6Size, f));
  for (int f = 0; f < kTciFiles; ++f)
    g_tci.push_back(make_file("t3_" + std::to_string(f) + ".bin", kTciSize, kTciSize, 100 + f));
}

void remove_files() {
  for (const auto *set : {&g_t6, &g_tci})
    for (const auto &f : *set) unlink(f.c_str());
  rmdir(g_dir.c_str());
}

const int64_t kT6Bytes = (int64_t)kT6Files * kT6Size * kT6Size * 8;
const int64_t kTciBytes = (int64_t)kTciFiles * kTciSize * kTciSize * 4;

void BM_CatT6Files(benchmark::State &state) { qvl_bench::cat_files(state, g_t6, kT6Bytes); }
void BM_CatTciFiles(benchmark::State &state) { qvl_bench::cat_files(state, g_tci, kTciBytes); }

// Every block of the plan for `planes` output planes of `size` rows and
// columns, read by read(streams, b, nb, M); `margin` rows and columns more
// for padded blocks.
template <class Read>
void block_pass(benchmark::State &state, const std::vector<std::string> &files, int size,
                int planes, int64_t bytes, Read read, int margin = 0) {
  int nb = 0;
  memory_alloc("/dev/null", size, kWin, &nb, NligBlock, planes * size, 0, g_budget);
  int max_rows = 0;
  for (int b = 0; b < nb; ++b) max_rows = NligBlock[b] > max_rows ? NligBlock[b] : max_rows;
  max_rows += margin;
  float ***M = matrix3d_float(planes, max_rows, size + margin);
  const int n = (int)files.size();
  std::vector<FILE *> in(n);
  const int team = omp_get_max_threads();
  if (state.range(0) > 0) omp_set_num_threads((int)state.range(0));
  for (auto _ : state) {
    for (int f = 0; f < n; ++f) in[f] = fopen(files[f].c_str(), "rb");
    for (int b = 0; b < nb; ++b) read(in.data(), b, nb, M);
    for (int f = 0; f < n; ++f) fclose(in[f]);
  }
  omp_set_num_threads(team);
  state.counters["blocks"] = nb;
  state.SetBytesProcessed(state.iterations() * bytes);
  free_matrix3d_float(M, planes, max_rows);
}

// The scratch rows of one reader's walks, made once (the library keeps them
// for the life of the process).
void scratch_for(int ncol, int planes) {
  static int made_ncol = 0, made_planes = 0;
  if (made_ncol == ncol && made_planes == planes) return;
  init_matrix_block(ncol, planes, kWin, kWin);
  made_ncol = ncol;
  made_planes = planes;
}

void BM_ReadBlockS2T6Avg(benchmark::State &state) {
  scratch_for(kT6Size, 36);
  if (_MC1_in == nullptr) {
    _MC1_in = matrix_float(4, 2 * kT6Size);
    _MC2_in = matrix_float(4, 2 * kT6Size);
  }
  block_pass(state, g_t6, kT6Size, 36, kT6Bytes, [](FILE **in, int b, int nb, float ***M) {
    read_block_S2T6_avg(in, in + 4, M, b, nb, NligBlock[b], kT6Size, kWin, kWin, 0, 0, kT6Size);
  });
}

void BM_ReadBlockTciAvg(benchmark::State &state) {
  scratch_for(kTciSize, kTciFiles);
  block_pass(state, g_tci, kTciSize, kTciFiles, kTciBytes, [](FILE **in, int b, int nb, float ***M) {
    read_block_TCI_avg(in, M, kTciFiles, b, nb, NligBlock[b], kTciSize, kWin, kWin, 0, 0, kTciSize);
  });
}

// Padded planes; state.range(0) 1: the whole row width, 0: a sub-window.
// Runs on the calling thread.
void BM_ReadBlockTciNoavg(benchmark::State &state) {
  scratch_for(kTciSize, kTciFiles);
  const bool whole = state.range(0) == 1;
  const int off_col = whole ? 0 : 48, sub = whole ? kTciSize : 4000;
  block_pass(
      state, g_tci, kTciSize, kTciFiles, kTciBytes,
      [=](FILE **in, int b, int nb, float ***M) {
        read_block_TCI_noavg(in, M, kTciFiles, b, nb, NligBlock[b], sub, kWin, kWin, 0, off_col,
                             kTciSize);
      },
      kWin);
}

BENCHMARK(BM_CatT6Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadBlockS2T6Avg)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CatTciFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadBlockTciAvg)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadBlockTciNoavg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char **argv) {
  if (const char *b = getenv("QVL_BENCH_BUDGET_MB")) g_budget = atoi(b);
  return qvl_bench::run_over_files(argc, argv, make_files, remove_files);
}
