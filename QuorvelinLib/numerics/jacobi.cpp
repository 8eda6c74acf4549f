// Eigen-decomposition of a Hermitian matrix of size 1 to 9 by complex Jacobi
// rotations in double precision, with no heap storage.
//
// Each pass rotates away the largest off-diagonal element of the upper
// triangle of the working matrix W; the rotations accumulate in E, whose
// columns become the eigenvectors. The eigenvalues are recomputed at the end
// as Re(e^H M e) from the input matrix and sorted in descending order.
//
// The modulus of every upper element of W is kept beside it and recomputed
// only when a rotation changes that element, so the mean of the moduli and
// the pivot search read the very values that a recomputation would give.
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "QuorvelinLib/numerics/matrix.h"

namespace {

constexpr int kMaxN = 9;

// The input matrix widened to double (both triangles), then the results
// before their conversion to float32.
struct Decomposition {
  double mre[kMaxN][kMaxN], mim[kMaxN][kMaxN];
  bool finite;
  double ere[kMaxN][kMaxN], eim[kMaxN][kMaxN];
  double lambda[kMaxN];
};

inline double modulus(double re, double im) { return std::sqrt(im * im + re * re); }

template <int N>
void jacobi(Decomposition &z) {
  double wre[N][N], wim[N][N], mod[N][N], d[N];
  double(&ere)[kMaxN][kMaxN] = z.ere;
  double(&eim)[kMaxN][kMaxN] = z.eim;
  for (int p = 0; p < N; p++) {
    d[p] = z.mre[p][p];
    for (int q = 0; q < N; q++) {
      ere[p][q] = p == q ? 1.0 : 0.0;
      eim[p][q] = 0.0;
      if (q > p) {
        wre[p][q] = z.mre[p][q];
        wim[p][q] = z.mim[p][q];
        mod[p][q] = modulus(wre[p][q], wim[p][q]);
      }
    }
  }

  for (int pass = 1; pass < N * N * 1000; pass++) {
    double sum = 0.0;
    for (int p = 0; p < N - 1; p++)
      for (int q = p + 1; q < N; q++) sum += 2.0 * mod[p][q];
    if (sum / (double)(N * (N - 1)) < 1e-16) break;
    const double thr = pass <= 3 ? 0.0 : 1e-17;
    double max = -1e-15;
    int P = -1, Q = -1;
    for (int p = 0; p < N - 1; p++)
      for (int q = p + 1; q < N; q++)
        if (mod[p][q] > max) {
          max = mod[p][q];
          P = p;
          Q = q;
        }
    // No pivot (every modulus NaN) or none above the threshold: no later
    // pass can rotate either, as the threshold never falls.
    if (P < 0 || !(mod[P][Q] > thr)) break;

    const double are = wre[P][Q], aim = wim[P][Q];
    const double h = d[P] - d[Q];
    const double a2 = mod[P][Q] * mod[P][Q];
    const double r = std::sqrt(4.0 * a2 + h * h);
    double g = h + r;
    if (std::fabs(h - r) > std::fabs(h + r)) g = h - r;
    const double c = std::fabs(g) / std::sqrt(4.0 * a2 + g * g);
    const double f = 2.0 * c / g;
    const double sre = f * are, sim = f * aim;
    const double t = c * c * (2.0 * a2 / g + g / 2.0);
    d[P] -= t;
    d[Q] += t;
    wre[P][Q] = 0.0;
    wim[P][Q] = 0.0;
    mod[P][Q] = 0.0;

    for (int k = 0; k < P; k++) {  // x = W[k][P], y = W[k][Q]
      const double xr = wre[k][P], xi = wim[k][P], yr = wre[k][Q], yi = wim[k][Q];
      wre[k][P] = (xr * sre - xi * sim) - c * yr;
      wim[k][P] = (xr * sim + xi * sre) - c * yi;
      wre[k][Q] = c * xr + (yr * sre + yi * sim);
      wim[k][Q] = c * xi + (yi * sre - yr * sim);
      mod[k][P] = modulus(wre[k][P], wim[k][P]);
      mod[k][Q] = modulus(wre[k][Q], wim[k][Q]);
    }
    for (int k = P + 1; k < Q; k++) {  // x = W[P][k], y = W[k][Q]
      const double xr = wre[P][k], xi = wim[P][k], yr = wre[k][Q], yi = wim[k][Q];
      wre[P][k] = (xr * sre + xi * sim) - c * yr;
      wim[P][k] = (xi * sre - xr * sim) + c * yi;
      wre[k][Q] = c * xr + (yr * sre + yi * sim);
      wim[k][Q] = (yi * sre - yr * sim) - c * xi;
      mod[P][k] = modulus(wre[P][k], wim[P][k]);
      mod[k][Q] = modulus(wre[k][Q], wim[k][Q]);
    }
    for (int k = Q + 1; k < N; k++) {  // x = W[P][k], y = W[Q][k]
      const double xr = wre[P][k], xi = wim[P][k], yr = wre[Q][k], yi = wim[Q][k];
      wre[P][k] = (xr * sre + xi * sim) - c * yr;
      wim[P][k] = (xi * sre - xr * sim) - c * yi;
      wre[Q][k] = c * xr + (yr * sre - yi * sim);
      wim[Q][k] = c * xi + (yr * sim + yi * sre);
      mod[P][k] = modulus(wre[P][k], wim[P][k]);
      mod[Q][k] = modulus(wre[Q][k], wim[Q][k]);
    }
    for (int k = 0; k < N; k++) {  // x = E[k][P], y = E[k][Q]
      const double xr = ere[k][P], xi = eim[k][P], yr = ere[k][Q], yi = eim[k][Q];
      ere[k][P] = (xr * sre - xi * sim) - c * yr;
      eim[k][P] = (xr * sim + xi * sre) - c * yi;
      ere[k][Q] = c * xr + (yr * sre + yi * sim);
      eim[k][Q] = c * xi + (yi * sre - yr * sim);
    }
  }

  for (int k = 0; k < N; k++) {
    double l = 0.0;
    for (int i = 0; i < N; i++)
      for (int j = 0; j < N; j++) {
        l += (z.mre[i][j] * ere[j][k] - z.mim[i][j] * eim[j][k]) * ere[i][k];
        l += (z.mim[i][j] * ere[j][k] + z.mre[i][j] * eim[j][k]) * eim[i][k];
      }
    z.lambda[k] = z.finite ? l : std::numeric_limits<double>::quiet_NaN();
  }
  for (int p = 0; p < N; p++)
    for (int q = p + 1; q < N; q++)
      if (z.lambda[q] > z.lambda[p]) {
        std::swap(z.lambda[p], z.lambda[q]);
        for (int i = 0; i < N; i++) {
          std::swap(ere[i][p], ere[i][q]);
          std::swap(eim[i][p], eim[i][q]);
        }
      }
}

// Decomposes the n x n matrix held in z (1 <= n <= 9).
void decompose(int n, Decomposition &z) {
  z.finite = true;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      if (!std::isfinite(z.mre[i][j]) || !std::isfinite(z.mim[i][j])) z.finite = false;
  switch (n) {
    case 1:
      z.ere[0][0] = 1.0;
      z.eim[0][0] = 0.0;
      z.lambda[0] = z.finite ? z.mre[0][0] : std::numeric_limits<double>::quiet_NaN();
      break;
    case 2: jacobi<2>(z); break;
    case 3: jacobi<3>(z); break;
    case 4: jacobi<4>(z); break;
    case 5: jacobi<5>(z); break;
    case 6: jacobi<6>(z); break;
    case 7: jacobi<7>(z); break;
    case 8: jacobi<8>(z); break;
    default: jacobi<9>(z); break;
  }
}

}  // namespace

extern "C" {

void Diagonalisation(int n, float ***M, float ***V, float *lambda) {
  if (n < 1 || n > kMaxN) {
    char size[16];
    std::snprintf(size, sizeof size, "%d", n);
    edit_error("Diagonalisation: the matrix size must be from 1 to 9, not ", size);
  }
  Decomposition z;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      z.mre[i][j] = M[i][j][0];
      z.mim[i][j] = M[i][j][1];
    }
  decompose(n, z);
  for (int k = 0; k < n; k++) {
    lambda[k] = (float)z.lambda[k];
    for (int i = 0; i < n; i++) {
      V[i][k][0] = (float)z.ere[i][k];
      V[i][k][1] = (float)z.eim[i][k];
    }
  }
}

void cplx_diag_mat6(cplx **M, cplx **V, float *lambda) {
  Decomposition z;
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) {
      z.mre[i][j] = M[i][j].re;
      z.mim[i][j] = M[i][j].im;
    }
  decompose(6, z);
  for (int k = 0; k < 6; k++) {
    lambda[k] = (float)z.lambda[k];
    for (int i = 0; i < 6; i++) {
      V[i][k].re = (float)z.ere[i][k];
      V[i][k].im = (float)z.eim[i][k];
    }
  }
}

}  // extern "C"
