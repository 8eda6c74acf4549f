// Shared pieces of the complex scalar, matrix and eigen-decomposition
// tests: row matrices that release themselves, bit comparison of cplx
// values, and the LAPACKE references in double precision.
#ifndef QVL_TESTS_COMPLEX_SUPPORT_H
#define QVL_TESTS_COMPLEX_SUPPORT_H

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#define LAPACK_COMPLEX_CUSTOM
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/complex.h"

namespace qvl_test {

typedef std::complex<double> zd;

inline cplx c(float re, float im) {
  cplx z;
  z.re = re;
  z.im = im;
  return z;
}

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same_bits(cplx a, cplx b) { return same_bits(a.re, b.re) && same_bits(a.im, b.im); }

inline std::string show(cplx z) {
  char buf[64];
  snprintf(buf, sizeof buf, "(%a, %a)", z.re, z.im);
  return buf;
}

// A cplx_matrix of rows x cols, released when it goes.
class CMat {
 public:
  CMat(int rows, int cols) : rows_(rows), cols_(cols), m_(cplx_matrix(rows, cols)) {}
  ~CMat() { cplx_free_matrix(m_, rows_); }
  CMat(const CMat &) = delete;
  CMat &operator=(const CMat &) = delete;
  cplx **get() const { return m_; }
  cplx *operator[](int i) const { return m_[i]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Every stored element, spare ones included, set to value.
  void fill(cplx value) {
    for (int i = 0; i < rows_; ++i)
      for (int j = 0; j <= cols_; ++j) m_[i][j] = value;
  }

 private:
  int rows_, cols_;
  cplx **m_;
};

// Hermitian n x n in double, row-major, both triangles.
typedef std::vector<zd> Herm;

inline void store(const Herm &h, int n, cplx **M) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M[i][j] = c((float)h[i * n + j].real(), (float)h[i * n + j].imag());
}

// The float32 matrix as stored, in double.
inline Herm load(cplx **M, int n) {
  Herm h(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) h[i * n + j] = zd(M[i][j].re, M[i][j].im);
  return h;
}

// A random unitary n x n (Gram-Schmidt on Gaussian columns), row-major.
inline Herm random_unitary(std::mt19937 &gen, int n) {
  std::normal_distribution<double> g;
  Herm u(n * n);
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) {
      const double re = g(gen);
      u[i * n + k] = zd(re, g(gen));
    }
    for (int l = 0; l < k; ++l) {
      zd p = 0;
      for (int i = 0; i < n; ++i) p += std::conj(u[i * n + l]) * u[i * n + k];
      for (int i = 0; i < n; ++i) u[i * n + k] -= p * u[i * n + l];
    }
    double nn = 0;
    for (int i = 0; i < n; ++i) nn += std::norm(u[i * n + k]);
    for (int i = 0; i < n; ++i) u[i * n + k] /= std::sqrt(nn);
  }
  return u;
}

// U * diag(d) * U^H for a random unitary U, exactly Hermitian.
inline Herm rotated(std::mt19937 &gen, const std::vector<double> &d) {
  const int n = (int)d.size();
  const Herm u = random_unitary(gen, n);
  Herm h(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      zd s = 0;
      for (int k = 0; k < n; ++k) s += u[i * n + k] * d[k] * std::conj(u[j * n + k]);
      h[i * n + j] = i == j ? zd(s.real(), 0.0) : s;
      h[j * n + i] = std::conj(h[i * n + j]);
    }
  return h;
}

// Eigenvalues of the Hermitian h (upper triangle) by zheev, descending.
inline std::vector<double> lapack_eigenvalues(Herm h, int n) {
  std::vector<double> w(n);
  LAPACKE_zheev(LAPACK_ROW_MAJOR, 'N', 'U', n, h.data(), n, w.data());
  return std::vector<double>(w.rbegin(), w.rend());
}

// Inverse of a general matrix by zgetrf + zgetri.
inline Herm lapack_inverse(Herm h, int n) {
  std::vector<lapack_int> piv(n);
  LAPACKE_zgetrf(LAPACK_ROW_MAJOR, n, n, h.data(), n, piv.data());
  LAPACKE_zgetri(LAPACK_ROW_MAJOR, n, h.data(), n, piv.data());
  return h;
}

}  // namespace qvl_test

#endif
