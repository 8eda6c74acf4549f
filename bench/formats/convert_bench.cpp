// S2_to_T3 and S2_to_C4 on a 4096 x 4096 block with 7 x 7 margins, each
// against a plain copy of the same input and output bytes (every input row
// read once, every output row written once) on the same team of threads.
// Argument: the thread count.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <random>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/convert.h"

namespace {

const int kData = 4096, kWin = 7;
const int kRows = kData + kWin, kCols = kData + kWin;

float ***s2_block() {
  static float ***s2 = [] {
    float ***b = matrix3d_float(4, kRows, 2 * kCols);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int ch = 0; ch < 4; ++ch)
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 2 * kCols; ++c) b[ch][r][c] = u(gen);
    return b;
  }();
  return s2;
}

float ***plane_block() {
  static float ***out = [] {
    float ***b = matrix3d_float(16, kRows, kCols);
    for (int p = 0; p < 16; ++p)  // touch every page before the first run
      for (int r = 0; r < kRows; ++r) std::memset(b[p][r], 0xff, sizeof(float) * kCols);
    return b;
  }();
  return out;
}

// The copy that a conversion to `planes` planes is measured against: the
// four complex channel rows are read once and `planes` plane rows written.
void copy_rows(float ***in, float ***out, int planes) {
#pragma omp parallel for schedule(static)
  for (int r = 0; r < kRows; ++r)
    for (int p = 0; p < planes; ++p) {
      const float *src = in[(p / 2) % 4][r] + (p % 2) * kCols;
      std::memcpy(out[p][r], src, sizeof(float) * kCols);
    }
}

void run(benchmark::State &state, int planes, int (*convert)(float ***, float ***, int, int, int, int)) {
  float ***in = s2_block();
  float ***out = plane_block();
  omp_set_num_threads((int)state.range(0));
  for (auto _ : state) {
    if (convert)
      convert(in, out, kData, kData, kWin, kWin);
    else
      copy_rows(in, out, planes);
    benchmark::ClobberMemory();
  }
  const double bytes = (double)kRows * kCols * sizeof(float) * (8 + planes);
  state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

void BM_S2_to_T3(benchmark::State &state) { run(state, 9, S2_to_T3); }
void BM_copy_T3_bytes(benchmark::State &state) { run(state, 9, nullptr); }
void BM_S2_to_C4(benchmark::State &state) { run(state, 16, S2_to_C4); }
void BM_copy_C4_bytes(benchmark::State &state) { run(state, 16, nullptr); }

#define THREADS ->Arg(1)->Arg(8)->Arg(14)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_S2_to_T3) THREADS;
BENCHMARK(BM_copy_T3_bytes) THREADS;
BENCHMARK(BM_S2_to_C4) THREADS;
BENCHMARK(BM_copy_C4_bytes) THREADS;

}  // namespace

BENCHMARK_MAIN();
