// Fft on one run of samples, against a tuned FFT library where it is built in.
#include <benchmark/benchmark.h>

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

void BM_Fft(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> x = samples(n), work;
  for (auto _ : state) {
    work = x;  // keeps the values bounded from one pass to the next
    Fft(work.data(), n, 1);
    benchmark::DoNotOptimize(work.data());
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
  std::vector<float> x = samples(n), work;
  for (auto _ : state) {
    work = x;
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_CopyOnly)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
