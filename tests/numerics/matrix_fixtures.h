// Fixtures of the small-matrix tests: matrices in the library's layouts
// (real row matrices, complex n x n x 2 matrices), random Hermitian and
// general matrices of a chosen spectrum, and conversions to the double
// complex form that the LAPACKE references take.
#ifndef QVL_TESTS_NUMERICS_MATRIX_FIXTURES_H
#define QVL_TESTS_NUMERICS_MATRIX_FIXTURES_H

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"

namespace qvl_matrix_test {

using cd = std::complex<double>;
// A dense n x n double complex matrix, row-major.
typedef std::vector<cd> Dense;

inline uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}

// A complex matrix as built by matrix3d_float(n, n, 2).
struct Cmat {
  int n;
  float ***m;
  explicit Cmat(int size) : n(size), m(matrix3d_float(size, size, 2)) {}
  Cmat(const Cmat &o) : Cmat(o.n) { *this = o; }
  Cmat &operator=(const Cmat &o) {
    if (o.n != n) {
      free_matrix3d_float(m, n, n);
      n = o.n;
      m = matrix3d_float(n, n, 2);
    }
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        for (int k = 0; k < 2; k++) m[i][j][k] = o.m[i][j][k];
    return *this;
  }
  ~Cmat() { free_matrix3d_float(m, n, n); }
  operator float ***() const { return m; }
  cd at(int i, int j) const { return cd(m[i][j][0], m[i][j][1]); }
  void set(int i, int j, cd v) {
    m[i][j][0] = (float)v.real();
    m[i][j][1] = (float)v.imag();
  }
  std::vector<uint32_t> all_bits() const {
    std::vector<uint32_t> b;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        for (int k = 0; k < 2; k++) b.push_back(bits(m[i][j][k]));
    return b;
  }
  Dense dense() const {
    Dense d(n * n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) d[i * n + j] = at(i, j);
    return d;
  }
  static Cmat of(int n, const Dense &d) {
    Cmat c(n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) c.set(i, j, d[i * n + j]);
    return c;
  }
};

// d in float32 made exactly Hermitian: the lower triangle the conjugate of
// the upper one, the diagonal real.
inline Cmat hermitian_float(int n, const Dense &d) {
  Cmat c = Cmat::of(n, d);
  for (int i = 0; i < n; i++) {
    c.m[i][i][1] = 0;
    for (int j = 0; j < i; j++) {
      c.m[i][j][0] = c.m[j][i][0];
      c.m[i][j][1] = -c.m[j][i][1];
    }
  }
  return c;
}

// A real matrix as built by matrix_float(n, n).
struct Rmat {
  int n;
  float **m;
  explicit Rmat(int size) : n(size), m(matrix_float(size, size)) {}
  Rmat(const Rmat &o) : Rmat(o.n) { *this = o; }
  Rmat &operator=(const Rmat &o) {
    if (o.n != n) {
      free_matrix_float(m, n);
      n = o.n;
      m = matrix_float(n, n);
    }
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) m[i][j] = o.m[i][j];
    return *this;
  }
  ~Rmat() { free_matrix_float(m, n); }
  operator float **() const { return m; }
  std::vector<uint32_t> all_bits() const {
    std::vector<uint32_t> b;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) b.push_back(bits(m[i][j]));
    return b;
  }
};

// ---- Dense double algebra ---------------------------------------------------

inline Dense mul(int n, const Dense &a, const Dense &b) {
  Dense c(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      cd s = 0;
      for (int k = 0; k < n; k++) s += a[i * n + k] * b[k * n + j];
      c[i * n + j] = s;
    }
  return c;
}

inline Dense adjoint(int n, const Dense &a) {
  Dense c(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) c[i * n + j] = std::conj(a[j * n + i]);
  return c;
}

inline double max_abs(const Dense &a) {
  double m = 0;
  for (const cd &v : a) m = std::max(m, std::abs(v));
  return m;
}

// ||a - b|| / ||b|| in the Frobenius norm.
inline double rel_diff(const Dense &a, const Dense &b) {
  double d = 0, r = 0;
  for (size_t i = 0; i < a.size(); i++) d += std::norm(a[i] - b[i]), r += std::norm(b[i]);
  return std::sqrt(d / r);
}

// Condition number (2-norm) of the n x n block at (r0, c0) of the n0 x n0
// matrix a, from its singular values.
inline double block_condition(const Dense &a, int n0, int r0, int c0, int n) {
  std::vector<lapack_complex_double> l(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const cd v = a[(r0 + i) * n0 + c0 + j];
      std::memcpy((void *)&l[i * n + j], &v, sizeof v);
    }
  std::vector<double> s(n), superb(n);
  LAPACKE_zgesvd(LAPACK_ROW_MAJOR, 'N', 'N', n, n, l.data(), n, s.data(), nullptr, 1, nullptr, 1,
                 superb.data());
  return s[0] / s[n - 1];
}

// A random unitary matrix (Gram-Schmidt on a Gaussian matrix); real
// orthogonal when real is set.
inline Dense random_unitary(int n, std::mt19937 &rng, bool real = false) {
  std::normal_distribution<double> g;
  Dense q(n * n);
  for (int j = 0; j < n; j++) {
    std::vector<cd> v(n);
    for (int i = 0; i < n; i++) v[i] = real ? cd(g(rng), 0) : cd(g(rng), g(rng));
    for (int pass = 0; pass < 2; pass++)
      for (int k = 0; k < j; k++) {
        cd dot = 0;
        for (int i = 0; i < n; i++) dot += std::conj(q[i * n + k]) * v[i];
        for (int i = 0; i < n; i++) v[i] -= dot * q[i * n + k];
      }
    double norm = 0;
    for (int i = 0; i < n; i++) norm += std::norm(v[i]);
    norm = std::sqrt(norm);
    for (int i = 0; i < n; i++) q[i * n + j] = v[i] / norm;
  }
  return q;
}

// U diag(values) U^H with a random unitary U.
inline Dense hermitian_with(int n, const std::vector<double> &values, std::mt19937 &rng,
                            bool real = false) {
  Dense u = random_unitary(n, rng, real), d(n * n);
  for (int k = 0; k < n; k++) d[k * n + k] = values[k];
  return mul(n, mul(n, u, d), adjoint(n, u));
}

// U diag(values) W^H with two random unitaries: a general matrix of
// singular values |values|.
inline Dense general_with(int n, const std::vector<double> &values, std::mt19937 &rng,
                          bool real = false) {
  Dense u = random_unitary(n, rng, real), w = random_unitary(n, rng, real), d(n * n);
  for (int k = 0; k < n; k++) d[k * n + k] = values[k];
  return mul(n, mul(n, u, d), adjoint(n, w));
}

// Spectrum of n values of magnitude scale spread over a condition number
// cond, negative ones where indefinite is set (every other value).
inline std::vector<double> spectrum(int n, double scale, double cond, bool indefinite,
                                    std::mt19937 &rng) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> v(n);
  for (int k = 0; k < n; k++) {
    const double t = n == 1 ? 0 : (double)k / (n - 1);
    v[k] = scale * std::pow(cond, -t) * (1 + 0.1 * u(rng));
    if (indefinite && k % 2 == 1) v[k] = -v[k];
  }
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

// ---- LAPACKE references -------------------------------------------------------

inline std::vector<lapack_complex_double> to_lapack(const Dense &a) {
  std::vector<lapack_complex_double> l(a.size());
  std::memcpy(l.data(), a.data(), a.size() * sizeof(cd));
  return l;
}

inline Dense from_lapack(const std::vector<lapack_complex_double> &l) {
  Dense a(l.size());
  std::memcpy((void *)a.data(), l.data(), l.size() * sizeof(cd));
  return a;
}

// Inverse by zgetrf + zgetri.
inline Dense lapack_inverse(int n, const Dense &a) {
  auto l = to_lapack(a);
  std::vector<lapack_int> piv(n);
  LAPACKE_zgetrf(LAPACK_ROW_MAJOR, n, n, l.data(), n, piv.data());
  LAPACKE_zgetri(LAPACK_ROW_MAJOR, n, l.data(), n, piv.data());
  return from_lapack(l);
}

// Determinant from the LU factors of zgetrf.
inline cd lapack_determinant(int n, const Dense &a) {
  auto l = to_lapack(a);
  std::vector<lapack_int> piv(n);
  LAPACKE_zgetrf(LAPACK_ROW_MAJOR, n, n, l.data(), n, piv.data());
  Dense lu = from_lapack(l);
  cd det = 1;
  for (int k = 0; k < n; k++) {
    det *= lu[k * n + k];
    if (piv[k] != k + 1) det = -det;
  }
  return det;
}

// Eigenvalues (ascending) and eigenvectors (columns) by zheev.
inline void lapack_eigen(int n, const Dense &a, std::vector<double> &w, Dense &v) {
  auto l = to_lapack(a);
  w.assign(n, 0);
  LAPACKE_zheev(LAPACK_ROW_MAJOR, 'V', 'U', n, l.data(), n, w.data());
  v = from_lapack(l);
}

// Pseudo-inverse from zheev, inverting the eigenvalues above 1e-10.
inline Dense lapack_pseudo_inverse(int n, const Dense &a) {
  std::vector<double> w;
  Dense v;
  lapack_eigen(n, a, w, v);
  Dense d(n * n);
  for (int k = 0; k < n; k++)
    if (w[k] > 1e-10) d[k * n + k] = 1.0 / w[k];
  return mul(n, mul(n, v, d), adjoint(n, v));
}

}  // namespace qvl_matrix_test

#endif
