// Diagonalisation of 4x4 and 6x6 coherency matrices, and the 4x4 Hermitian
// inverse, each over the same 10^6 random matrices as LAPACKE's zheev and
// zgetrf + zgetri (given the same float32 matrices, widened to double, and
// their results stored back as float32).
#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/matrix.h"

namespace {

const int kCount = 1000000;

// kCount coherency matrices of size n, each the mean of k k^H over 9 looks
// of a Gaussian target vector k, exactly Hermitian in float32 and stored
// contiguously: matrix m, element (i, j) at 2 (m n^2 + i n + j), real part
// then imaginary part.
const std::vector<float> &coherency(int n) {
  static std::vector<float> data[10];
  std::vector<float> &d = data[n];
  if (!d.empty()) return d;
  d.resize((size_t)kCount * n * n * 2);
  std::mt19937 rng(n);
  std::normal_distribution<double> g;
  std::vector<std::complex<double>> k(n), t(n * n);
  for (int m = 0; m < kCount; m++) {
    std::fill(t.begin(), t.end(), 0.0);
    for (int look = 0; look < 9; look++) {
      for (auto &v : k) v = {g(rng), g(rng)};
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) t[i * n + j] += k[i] * std::conj(k[j]) / 9.0;
    }
    float *o = &d[(size_t)m * n * n * 2];
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        const std::complex<double> v = i <= j ? t[i * n + j] : std::conj(t[j * n + i]);
        o[2 * (i * n + j)] = (float)v.real();
        o[2 * (i * n + j) + 1] = i == j ? 0.0f : (float)v.imag();
      }
  }
  return d;
}

// A complex n x n matrix view (float***) whose row pointers are aimed at
// one matrix of the contiguous set at a time.
struct View {
  int n;
  float *cells[10][10];
  float **rows[10];
  explicit View(int size) : n(size) {
    for (int i = 0; i < n; i++) rows[i] = cells[i];
  }
  float ***at(float *base) {
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) cells[i][j] = base + 2 * (i * n + j);
    return rows;
  }
};

// Runs f(k) for every matrix k of the set, once an iteration.
template <class F>
void over_set(benchmark::State &state, F f) {
  for (auto _ : state) {
    for (int k = 0; k < kCount; k++) f(k);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Diagonalisation(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<float> in = coherency(n), out(in.size()), lambda((size_t)kCount * n);
  View m(n), v(n);
  over_set(state, [&](int k) {
    const size_t at = (size_t)k * n * n * 2;
    Diagonalisation(n, m.at(&in[at]), v.at(&out[at]), &lambda[(size_t)k * n]);
  });
}

// zheev with eigenvectors on the matrix widened to double (read column-major:
// the conjugate matrix, of the same eigenvalues), work arrays sized once.
void BM_zheev(benchmark::State &state) {
  const int n = (int)state.range(0);
  const std::vector<float> &in = coherency(n);
  std::vector<float> out(in.size()), lambda((size_t)kCount * n);
  std::vector<lapack_complex_double> a(n * n);
  std::vector<double> w(n), rwork(3 * n);
  lapack_complex_double query;
  LAPACKE_zheev_work(LAPACK_COL_MAJOR, 'V', 'U', n, a.data(), n, w.data(), &query, -1,
                     rwork.data());
  const int lwork = (int)reinterpret_cast<double *>(&query)[0];
  std::vector<lapack_complex_double> work(lwork);
  double *dst = reinterpret_cast<double *>(a.data());
  over_set(state, [&](int k) {
    const size_t at = (size_t)k * n * n * 2;
    for (int e = 0; e < 2 * n * n; e++) dst[e] = in[at + e];
    LAPACKE_zheev_work(LAPACK_COL_MAJOR, 'V', 'U', n, a.data(), n, w.data(), work.data(), lwork,
                       rwork.data());
    for (int e = 0; e < 2 * n * n; e++) out[at + e] = (float)dst[e];
    for (int e = 0; e < n; e++) lambda[(size_t)k * n + e] = (float)w[e];
  });
}

void BM_InverseHermitianMatrix4(benchmark::State &state) {
  std::vector<float> in = coherency(4), out(in.size());
  View m(4), v(4);
  over_set(state, [&](int k) {
    const size_t at = (size_t)k * 32;
    InverseHermitianMatrix4(m.at(&in[at]), v.at(&out[at]));
  });
}

void BM_zgetrf_zgetri(benchmark::State &state) {
  const std::vector<float> &in = coherency(4);
  std::vector<float> out(in.size());
  std::vector<lapack_complex_double> a(16), work(64);
  lapack_int piv[4];
  double *dst = reinterpret_cast<double *>(a.data());
  over_set(state, [&](int k) {
    const size_t at = (size_t)k * 32;
    for (int e = 0; e < 32; e++) dst[e] = in[at + e];
    LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, 4, 4, a.data(), 4, piv);
    LAPACKE_zgetri_work(LAPACK_COL_MAJOR, 4, a.data(), 4, piv, work.data(), 64);
    for (int e = 0; e < 32; e++) out[at + e] = (float)dst[e];
  });
}

BENCHMARK(BM_Diagonalisation)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_zheev)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InverseHermitianMatrix4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_zgetrf_zgetri)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
