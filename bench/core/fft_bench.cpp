// Fft on one run of samples, against a tuned FFT library where it is built in.
#include <benchmark/benchmark.h>

#include <stdint.h>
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

// The library's transform works in a buffer of its own, refilled from the
// samples before each pass (which keeps the values bounded), as FFTW's does.
// The buffer starts 2 KiB away from the samples modulo 4 KiB: a copy whose
// destination lies a multiple of 4 KiB plus a few bytes after its source
// runs many times slower on some processors, which would blur the figures.
struct Work {
  explicit Work(const std::vector<float> &x)
      : base((char *)malloc(sizeof(float) * x.size() + 8192)) {
    const uintptr_t src = (uintptr_t)x.data(), b = (uintptr_t)base;
    const uintptr_t shift = (src + 2048 - b) % 4096;
    f = (float *)(base + shift);
  }
  ~Work() { free(base); }
  char *base;
  float *f;
};

void BM_Fft(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> x = samples(n);
  Work work(x);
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
  Work work(x);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), work.f);
    benchmark::DoNotOptimize(work.f);
  }
}
BENCHMARK(BM_CopyOnly)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
