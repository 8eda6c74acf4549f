// Block walk over a large float32 file set against `cat` of the same files.
//
// Nine element files of 8192 x 8192 float32 (256 MiB each) are written once
// into a scratch directory under /tmp and removed at the end. Each walk
// plans the blocks from a 200 MB budget, reads every block of every file
// with read_block_matrix_float and writes it with write_block_matrix_float
// to /dev/null, as a block-processing tool does; `cat` reads the same files
// to /dev/null in the same run, and plain reads of the same rows into the
// same block set show what the walk itself adds. QVL_BENCH_BUDGET_MB sets
// the budget.
#include <benchmark/benchmark.h>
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

const int kFiles = 9, kRows = 8192, kCols = 8192;
std::string g_dir;
std::vector<std::string> g_files;
int g_budget = 200;  // MB

void make_files() {
  char tmpl[] = "/tmp/qvl_walk_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_dir = tmpl;
  std::vector<float> row(kCols);
  for (int f = 0; f < kFiles; ++f) {
    g_files.push_back(g_dir + "/f" + std::to_string(f) + ".bin");
    FILE *out = fopen(g_files.back().c_str(), "wb");
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) row[c] = (float)(f + r + c);
      fwrite(row.data(), sizeof(float), kCols, out);
    }
    fclose(out);
  }
}

void remove_files() {
  for (const auto &f : g_files) unlink(f.c_str());
  rmdir(g_dir.c_str());
}

void BM_Cat(benchmark::State &state) {
  qvl_bench::cat_files(state, g_files, (int64_t)kFiles * kRows * kCols * 4);
}

// One block-processing pass over the file set, block by block: every file's
// block read by read_block(f, b, M), then every file's block written by
// write_block(f, b, M, out), for a plan from the budget with window nwin.
template <class Read, class Write>
void block_pass(benchmark::State &state, int nwin, Read read_block, Write write_block) {
  int nb = 0;
  memory_alloc("/dev/null", kRows, nwin, &nb, NligBlock, kFiles * (kCols + nwin), 0, g_budget);
  int max_rows = 0;
  for (int b = 0; b < nb; ++b) max_rows = NligBlock[b] > max_rows ? NligBlock[b] : max_rows;
  float ***blocks = matrix3d_float(kFiles, max_rows + nwin, kCols + nwin);
  for (auto _ : state) {
    FILE *in[kFiles], *out[kFiles];
    for (int f = 0; f < kFiles; ++f) {
      in[f] = fopen(g_files[f].c_str(), "rb");
      out[f] = fopen("/dev/null", "wb");
    }
    for (int b = 0; b < nb; ++b) {
      for (int f = 0; f < kFiles; ++f) read_block(in[f], b, nb, blocks[f]);
      for (int f = 0; f < kFiles; ++f) write_block(out[f], b, blocks[f]);
    }
    for (int f = 0; f < kFiles; ++f) {
      fclose(in[f]);
      fclose(out[f]);
    }
  }
  state.counters["blocks"] = nb;
  state.SetBytesProcessed(state.iterations() * (int64_t)kFiles * kRows * kCols * 4);
  free_matrix3d_float(blocks, kFiles, max_rows + nwin);
}

// The block readers and writers with their margins.
void BM_BlockWalk(benchmark::State &state) {
  const int nwin = (int)state.range(0);
  const int hL = (nwin - 1) / 2;
  init_matrix_block(kCols, 1, nwin, nwin);
  block_pass(
      state, nwin,
      [nwin](FILE *in, int b, int nb, float **M) {
        read_block_matrix_float(in, M, b, nb, NligBlock[b], kCols, nwin, nwin, 0, 0, kCols);
      },
      [hL](FILE *out, int b, float **M) {
        write_block_matrix_float(out, M, NligBlock[b], kCols, hL, hL);
      });
}

// The same rows read by plain fread calls, one a row, straight into the same
// block set and written the same way, with no walk around them: what filling
// a block set this size costs by itself.
void BM_RawRows(benchmark::State &state) {
  block_pass(
      state, 1,
      [](FILE *in, int b, int, float **M) {
        for (int r = 0; r < NligBlock[b]; ++r)
          if (fread(M[r], sizeof(float), kCols, in) != (size_t)kCols) abort();
      },
      [](FILE *out, int b, float **M) {
        for (int r = 0; r < NligBlock[b]; ++r) fwrite(M[r], sizeof(float), kCols, out);
      });
}

BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RawRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BlockWalk)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char **argv) {
  if (const char *b = getenv("QVL_BENCH_BUDGET_MB")) g_budget = atoi(b);
  return qvl_bench::run_over_files(argc, argv, make_files, remove_files);
}
