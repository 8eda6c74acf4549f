// In-place matrix conversions on a block of 2048 x 4096 pixels with window
// margins, for 1 thread and for a full team (second argument).
#include <benchmark/benchmark.h>
#include <omp.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/matrix_convert.h"

namespace {

// Times conversions that overwrite their own input. A shared template allocates and fills one
// block before the timed loop, then hands that same block to the conversion on each iteration, so
// later passes start from what the earlier ones left there. The macro below ties a conversion to
// its plane count and registers it.
const int kLig = 2048, kCol = 4096, kWin = 7;

template <int Planes, class F>
void run(benchmark::State &state, F convert) {
  float ***b = matrix3d_float(Planes, kLig + kWin, kCol + kWin);
  // Gives a repeatable pattern from -3 to 21: p=1, r=2, c=3 gives 16 * 0.25 - 3 = 1.
  for (int p = 0; p < Planes; p++)
    for (int r = 0; r < kLig + kWin; r++)
      for (int c = 0; c < kCol + kWin; c++) b[p][r][c] = 0.25f * (float)((p * 7 + r * 3 + c) % 97) - 3.0f;
  // The OpenMP thread count is process-wide, so it is put back after the loop.
  const int saved = omp_get_max_threads();
  omp_set_num_threads((int)state.range(0));
  for (auto _ : state) {
    convert(b);
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * (int64_t)(kLig + kWin) * (kCol + kWin));
  free_matrix3d_float(b, Planes, kLig + kWin);
}

// The call text must name its block b, the lambda's parameter; planes sizes both the allocation
// and the release.
#define QVL_BENCH(name, planes, call)                                           \
  void BM_##name(benchmark::State &s) {                                         \
    run<planes>(s, [](float ***b) { call; });                                   \
  }                                                                             \
  BENCHMARK(BM_##name)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->UseRealTime();

QVL_BENCH(C4_to_T4, 16, C4_to_T4(b, kLig, kCol, kWin, kWin))
QVL_BENCH(C4_to_T3, 16, C4_to_T3(b, kLig, kCol, kWin, kWin))
QVL_BENCH(T4_to_T3, 16, T4_to_T3(b, kLig, kCol, kWin, kWin))
QVL_BENCH(C3_to_T3, 9, C3_to_T3(b, kLig, kCol, kWin, kWin))
QVL_BENCH(C3_to_C2_lhv, 9, C3_to_C2(b, 4, kLig, kCol, kWin, kWin))
QVL_BENCH(C4_to_C2_lhv, 16, C4_to_C2(b, 4, kLig, kCol, kWin, kWin))
QVL_BENCH(C4_to_IPP_full, 16, C4_to_IPP(b, 0, kLig, kCol, kWin, kWin))

}  // namespace

BENCHMARK_MAIN();
