// cplx_diag_mat3 per pixel over a 4096 x 4096 T3 block against LAPACKE
// zheev (with eigenvectors) on the same pixels, for a 9-look block (3 x 3
// box mean of single-look outer products) and a single-look block (rank 1
// everywhere). One iteration is the whole block.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <complex>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/complex.h"

#ifdef QVL_HAVE_LAPACKE
#define LAPACK_COMPLEX_CUSTOM
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>
#endif

namespace {

const int kSide = 4096;

// A T3 block in plane order: T11, T12 re, T12 im, T13 re, T13 im, T22,
// T23 re, T23 im, T33; 9 planes of kSide x kSide.
struct Block {
  int looks = 0;
  float ***planes = nullptr;
  ~Block() { release(); }
  void release() {
    if (planes) free_matrix3d_float(planes, 9, kSide);
    planes = nullptr;
  }
};

Block &block(int looks) {
  static Block b;
  if (b.looks == looks) return b;
  b.release();
  b.looks = looks;
  b.planes = matrix3d_float(9, kSide, kSide);
  const int margin = looks == 1 ? 0 : 1;
  const int side = kSide + 2 * margin;
  // Single-look scattering vectors k = L*g with correlated channels and a
  // texture that spans a few decades across the image.
  std::mt19937 gen(1);
  std::normal_distribution<float> g;
  std::vector<std::complex<float>> k(3 * (size_t)side * side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const float tex = powf(10.0f, 1.5f * sinf(r * 0.003f) * cosf(c * 0.002f));
      std::complex<float> g0(g(gen), g(gen)), g1(g(gen), g(gen)), g2(g(gen), g(gen));
      std::complex<float> *p = &k[3 * ((size_t)r * side + c)];
      p[0] = tex * g0;
      p[1] = tex * (0.5f * g0 + 0.6f * g1);
      p[2] = tex * (std::complex<float>(0.1f, 0.2f) * g0 + 0.3f * g2);
    }
  const float n = (float)((2 * margin + 1) * (2 * margin + 1));
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      std::complex<float> t[3][3] = {};
      for (int dr = 0; dr <= 2 * margin; ++dr)
        for (int dc = 0; dc <= 2 * margin; ++dc) {
          const std::complex<float> *p = &k[3 * ((size_t)(r + dr) * side + c + dc)];
          for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) t[i][j] += p[i] * std::conj(p[j]) / n;
        }
      float *const out[9] = {&b.planes[0][r][c], &b.planes[1][r][c], &b.planes[2][r][c],
                             &b.planes[3][r][c], &b.planes[4][r][c], &b.planes[5][r][c],
                             &b.planes[6][r][c], &b.planes[7][r][c], &b.planes[8][r][c]};
      *out[0] = t[0][0].real();
      *out[1] = t[0][1].real(), *out[2] = t[0][1].imag();
      *out[3] = t[0][2].real(), *out[4] = t[0][2].imag();
      *out[5] = t[1][1].real();
      *out[6] = t[1][2].real(), *out[7] = t[1][2].imag();
      *out[8] = t[2][2].real();
    }
  return b;
}

// Pixel (r, c) of the block as a Hermitian matrix stored whole.
inline void pixel(const Block &b, int r, int c, std::complex<double> m[3][3]) {
  float ***p = b.planes;
  m[0][0] = p[0][r][c];
  m[0][1] = {p[1][r][c], p[2][r][c]};
  m[0][2] = {p[3][r][c], p[4][r][c]};
  m[1][1] = p[5][r][c];
  m[1][2] = {p[6][r][c], p[7][r][c]};
  m[2][2] = p[8][r][c];
  m[1][0] = std::conj(m[0][1]);
  m[2][0] = std::conj(m[0][2]);
  m[2][1] = std::conj(m[1][2]);
}

// Thread CPU time in seconds.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Row r of the block by cplx_diag_mat3.
void closed_form_row(const Block &b, int r, cplx **M, cplx **V) {
  float lambda[3];
  float ***p = b.planes;
  for (int c = 0; c < kSide; ++c) {
    M[0][0] = {p[0][r][c], 0.0f};
    M[0][1] = {p[1][r][c], p[2][r][c]};
    M[0][2] = {p[3][r][c], p[4][r][c]};
    M[1][1] = {p[5][r][c], 0.0f};
    M[1][2] = {p[6][r][c], p[7][r][c]};
    M[2][2] = {p[8][r][c], 0.0f};
    M[1][0] = {M[0][1].re, -M[0][1].im};
    M[2][0] = {M[0][2].re, -M[0][2].im};
    M[2][1] = {M[1][2].re, -M[1][2].im};
    cplx_diag_mat3(M, V, lambda);
    benchmark::DoNotOptimize(lambda);
    benchmark::DoNotOptimize(V[2][2]);
  }
}

#ifdef QVL_HAVE_LAPACKE
// Row r by zheev with eigenvectors: as a caller would use it (LAPACKE_zheev,
// a workspace query and allocation in every call), or with the workspace
// allocated once (LAPACKE_zheev_work, the fastest use of zheev).
void zheev_row(const Block &b, int r, bool workspace_once) {
  std::complex<double> work[64];
  double rwork[16], w[3];
  for (int c = 0; c < kSide; ++c) {
    std::complex<double> m[3][3];
    pixel(b, r, c, m);
    if (workspace_once)
      LAPACKE_zheev_work(LAPACK_ROW_MAJOR, 'V', 'U', 3, &m[0][0], 3, w, work, 64, rwork);
    else
      LAPACKE_zheev(LAPACK_ROW_MAJOR, 'V', 'U', 3, &m[0][0], 3, w);
    benchmark::DoNotOptimize(w);
    benchmark::DoNotOptimize(m[2][2]);
  }
}
#endif

// Every row of the block by each decomposition in turn, the order rotating
// from row to row, so that a change of the machine's load falls on all of
// them alike; each one's thread CPU time is summed apart. Counters: ns per
// pixel of each, and how many times faster the closed form is.
void BM_Eigen(benchmark::State &state) {
  const Block &b = block((int)state.range(0));
  cplx **M = cplx_matrix(3, 3), **V = cplx_matrix(3, 3);
  const int methods = 3;
  double spent[methods] = {0, 0, 0};
  srand(1);
  for (auto _ : state) {
    for (int r = 0; r < kSide; ++r)
      for (int k = 0; k < methods; ++k) {
        const int m = (r + k) % methods;
        const double t0 = cpu_seconds();
        if (m == 0) closed_form_row(b, r, M, V);
#ifdef QVL_HAVE_LAPACKE
        if (m == 1) zheev_row(b, r, false);
        if (m == 2) zheev_row(b, r, true);
#endif
        spent[m] += cpu_seconds() - t0;
      }
  }
  const double px = (double)kSide * kSide * state.iterations();
  state.counters["closed_ns_px"] = 1e9 * spent[0] / px;
#ifdef QVL_HAVE_LAPACKE
  state.counters["zheev_ns_px"] = 1e9 * spent[1] / px;
  state.counters["zheev_work_ns_px"] = 1e9 * spent[2] / px;
  state.counters["x_zheev"] = spent[1] / spent[0];
  state.counters["x_zheev_work"] = spent[2] / spent[0];
#endif
  cplx_free_matrix(M, 3);
  cplx_free_matrix(V, 3);
}
BENCHMARK(BM_Eigen)->Arg(9)->Arg(1)->ArgName("looks")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
