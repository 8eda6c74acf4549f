// Fft on one run of samples, against a tuned FFT library where it is built in.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"

#ifdef QVL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<float> samples(int n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> x(2 * n);
  for (auto &v : x) v = u(gen);
  return x;
}

// Both transforms work in a 64-byte aligned buffer of their own, refilled
// from the samples before each pass (which keeps the values bounded): the
// same copy for both. A std::vector refilled by assignment can sit a
// multiple of 4 KiB plus a few bytes after the samples, where the copy
// itself runs many times slower on some processors.
struct Work {
  explicit Work(int n) : f((float *)aligned_alloc(64, sizeof(float) * 2 * (size_t)n)) {}
  ~Work() { free(f); }
  float *f;
};

void BM_Fft(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> x = samples(n);
  Work work(n);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), work.f);
    Fft(work.f, n, 1);
    benchmark::DoNotOptimize(work.f);
  }
}
BENCHMARK(BM_Fft)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(65536);

#ifdef QVL_HAVE_FFTW
void BM_Fftw(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> x = samples(n), work(2 * n);
  fftwf_complex *buf = (fftwf_complex *)fftwf_malloc(sizeof(fftwf_complex) * n);
  fftwf_plan plan = fftwf_plan_dft_1d(n, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), (float *)buf);
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buf);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(buf);
}
BENCHMARK(BM_Fftw)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(65536);
#endif

// The copy both loops make, for reference.
void BM_CopyOnly(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> x = samples(n);
  Work work(n);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), work.f);
    benchmark::DoNotOptimize(work.f);
  }
}
BENCHMARK(BM_CopyOnly)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
