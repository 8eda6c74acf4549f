// The sub-aperture chain on a 4096 x 4096 complex image (one channel, one
// sub-aperture, transforms along the rows) against what it is bound by.
//
// The image (128 MiB of complex float32) is written once to a scratch file
// under /tmp and removed at the end; every pass reads it from the page
// cache. Three programs run in the same process, with the same team of
// threads (QVL_BENCH_THREADS, default 8):
//   - BM_Chain: estimate_spectrum, estimate_dopplershift, correction_function,
//     compensate_spectrum and select_sub_spectrum, as a tool calls them,
//     along rows (/0) and along columns (/1, the same transforms of the
//     image's columns);
//   - BM_FftBound: the 3 x 4096 transforms of 4096 points that the chain
//     makes, through the library's Fft in the same parallel loops, plus a
//     plain read of the bytes the chain reads (the file twice, row by row);
//   - BM_FftwBound: the same reads and transforms through FFTW.
// The chain's own work is the difference between BM_Chain and BM_FftBound.
// The chain prints its progress lines on the console as it runs.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/subaperture.h"

namespace {

const int kN = 4096, kRows = 4096, kCols = 4096, kNwin = 31, kWidth = 1025;
std::string g_file;

void make_file() {
  char tmpl[] = "/tmp/qvl_subaperture_bench_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) abort();
  close(fd);
  g_file = tmpl;
  FILE *out = fopen(g_file.c_str(), "wb");
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> row(2 * kCols);
  for (int r = 0; r < kRows; ++r) {
    for (auto &v : row) v = u(gen);
    fwrite(row.data(), sizeof(float), row.size(), out);
  }
  if (fclose(out) != 0) abort();
}

// The buffers of one run, allocated once.
struct Buffers {
  float **buf = matrix_float(kRows, 2 * kN);
  float **out = matrix_float(kRows, 2 * kN);
  float **spec = matrix_float(1, kN);
  float **corr = matrix_float(1, kN);
  std::vector<float> window = std::vector<float>(kWidth), w = std::vector<float>(kN);
  ~Buffers() {
    free_matrix_float(corr, 1);
    free_matrix_float(spec, 1);
    free_matrix_float(out, kRows);
    free_matrix_float(buf, kRows);
  }
};

// state.range(0): the orientation (0 along rows, 1 along columns).
void BM_Chain(benchmark::State &state) {
  const int orientation = (int)state.range(0);
  Buffers b;
  FILE *f = fopen(g_file.c_str(), "rb");
  hamming(0.54f, b.window.data(), kWidth);
  for (auto _ : state) {
    rewind(f);
    estimate_spectrum(&f, 1, b.spec, b.buf, kRows, kCols, kN, 0, kRows, orientation);
    int offset = 0, first = 0, last = 0;
    estimate_dopplershift(0, b.spec, &offset, kN, kNwin);
    const int h = (kNwin - 1) / 2;
    int shift = offset <= kN / 2 ? offset : offset - kN;
    if (shift > kN / 2 - 2 * h) shift = kN / 2 - 2 * h;
    if (shift < 2 * h - kN / 2) shift = 2 * h - kN / 2;
    correction_function(1, b.spec, b.corr, 1, &first, &last, kN, kNwin, shift);
    compensate_spectrum(f, b.corr[0], b.buf, kRows, kCols, kN, 0, kRows, orientation, shift);
    select_sub_spectrum(b.buf, b.out, kN / 2 - kWidth / 2, b.window.data(), kWidth, b.w.data(), kN,
                        kRows);
    benchmark::DoNotOptimize(b.out[0][0]);
  }
  fclose(f);
  state.SetBytesProcessed(state.iterations() * 2LL * kRows * kCols * 8);
}

// The file read twice into the buffer, row by row, as the chain reads it.
void plain_reads(FILE *f, float **buf) {
  rewind(f);
  for (int k = 0; k < kRows; ++k)
    if (fread(buf[k], sizeof(float), 2 * kCols, f) != 2 * (size_t)kCols) abort();
}

void BM_FftBound(benchmark::State &state) {
  Buffers b;
  FILE *f = fopen(g_file.c_str(), "rb");
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      plain_reads(f, b.buf);
#pragma omp parallel for schedule(static)
      for (int i = 0; i < kRows; ++i) Fft(b.buf[i], kN, 1);
    }
#pragma omp parallel for schedule(static)
    for (int i = 0; i < kRows; ++i) Fft(b.buf[i], kN, -1);
    benchmark::DoNotOptimize(b.buf[0][0]);
  }
  fclose(f);
  state.SetBytesProcessed(state.iterations() * 2LL * kRows * kCols * 8);
}

void BM_FftwBound(benchmark::State &state) {
  Buffers b;
  FILE *f = fopen(g_file.c_str(), "rb");
  fftwf_complex *probe = (fftwf_complex *)fftwf_malloc(sizeof(fftwf_complex) * kN);
  const unsigned flags = FFTW_MEASURE | FFTW_UNALIGNED;
  fftwf_plan fwd = fftwf_plan_dft_1d(kN, probe, probe, FFTW_FORWARD, flags);
  fftwf_plan inv = fftwf_plan_dft_1d(kN, probe, probe, FFTW_BACKWARD, flags);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      plain_reads(f, b.buf);
#pragma omp parallel for schedule(static)
      for (int i = 0; i < kRows; ++i) {
        fftwf_complex *row = (fftwf_complex *)b.buf[i];
        fftwf_execute_dft(fwd, row, row);
      }
    }
#pragma omp parallel for schedule(static)
    for (int i = 0; i < kRows; ++i) {
      fftwf_complex *row = (fftwf_complex *)b.buf[i];
      fftwf_execute_dft(inv, row, row);
    }
    benchmark::DoNotOptimize(b.buf[0][0]);
  }
  fftwf_destroy_plan(inv);
  fftwf_destroy_plan(fwd);
  fftwf_free(probe);
  fclose(f);
  state.SetBytesProcessed(state.iterations() * 2LL * kRows * kCols * 8);
}

BENCHMARK(BM_Chain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FftBound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FftwBound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const char *threads = getenv("QVL_BENCH_THREADS");
  omp_set_num_threads(threads != nullptr ? atoi(threads) : 8);
  make_file();
  benchmark::RunSpecifiedBenchmarks();
  unlink(g_file.c_str());
  benchmark::Shutdown();
  return 0;
}
