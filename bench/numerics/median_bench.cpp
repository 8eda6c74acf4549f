// MedianArray and MinMaxContrastMedian on an 8192 x 8192 float32 image of
// speckled intensities (a tenth of it zero, as outside a swath), against a
// copy of the same values plus std::nth_element to the median rank.
// MinMaxContrastMedian reorders its input: the image is restored outside the
// timing before each run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/statistics.h"

namespace {

const int kSide = 8192;
const int kCount = kSide * kSide;

const std::vector<float> &image() {
  static const std::vector<float> img = [] {
    std::vector<float> v(kCount);
    std::mt19937 gen(3);
    std::gamma_distribution<float> speckle(4.0f, 0.25f);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        v[(size_t)r * kSide + c] = c < kSide / 10 ? 0.0f : speckle(gen) * (1.0f + r / 4096.0f);
    return v;
  }();
  return img;
}

void BM_MedianArray(benchmark::State &state) {
  std::vector<float> v = image();
  for (auto _ : state) benchmark::DoNotOptimize(MedianArray(v.data(), kCount));
}

void BM_CopyNthElement(benchmark::State &state) {
  const std::vector<float> &v = image();
  for (auto _ : state) {
    std::vector<float> copy(v);
    const auto k = copy.begin() + (kCount - 1) / 2;
    std::nth_element(copy.begin(), k, copy.end());
    benchmark::DoNotOptimize(*k);
  }
}

void BM_MinMaxContrastMedian(benchmark::State &state) {
  const std::vector<float> &v = image();
  std::vector<float> work(v);
  float mn, mx;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), v.data(), sizeof(float) * kCount);
    state.ResumeTiming();
    MinMaxContrastMedian(work.data(), &mn, &mx, kCount);
    benchmark::DoNotOptimize(mn);
    benchmark::DoNotOptimize(mx);
  }
}

#define RUNS ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)
BENCHMARK(BM_CopyNthElement) RUNS;
BENCHMARK(BM_MedianArray) RUNS;
BENCHMARK(BM_MinMaxContrastMedian) RUNS;

}  // namespace

BENCHMARK_MAIN();
