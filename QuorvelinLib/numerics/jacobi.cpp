// Eigen-decomposition of a Hermitian matrix of size 1 to 9 by complex Jacobi
// rotations in double precision, with no heap storage.
//
// Each pass rotates away the largest off-diagonal element of the upper
// triangle of the working matrix W; the rotations accumulate in E, whose
// columns become the eigenvectors. The eigenvalues are recomputed at the end
// as Re(e^H M e) from the input matrix and sorted in descending order.
//
// The squared modulus of every upper element of W is kept beside it and
// recomputed only when a rotation changes that element; the pivot search
// and the stop test take their moduli from it (roots of the same squares,
// so the very values that a recomputation would give), the roots of all
// elements only where the stop test could hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  // [k][i]: component i of column k, rows padded to an even length.
  double vre[kMaxN][kMaxN + 1], vim[kMaxN][kMaxN + 1];
  double lambda[kMaxN];
};

// The pairs p < q of an N x N matrix in row order: pair e is (first[e],
// second[e]); index(p, q) gives e back.
template <int N>
struct UpperPairs {
  static constexpr int kCount = N * (N - 1) / 2;
  int first[kCount], second[kCount];
  int of_cell[N * N];  // pair of cell p N + q, p < q
  constexpr UpperPairs() : first(), second(), of_cell() {
    int e = 0;
    for (int p = 0; p < N - 1; p++)
      for (int q = p + 1; q < N; q++, e++) first[e] = p, second[e] = q, of_cell[p * N + q] = e;
  }
  static constexpr int index(int p, int q) { return p * (2 * N - p - 1) / 2 + q - p - 1; }
};

// Two doubles side by side, each lane computed as its scalar would be.
typedef double Lanes __attribute__((vector_size(16)));
inline Lanes load(const double *p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double *p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// v with its sign flipped when flip is set (exact, without a branch).
inline double flip_sign(double v, bool flip) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  b ^= (uint64_t)flip << 63;
  std::memcpy(&v, &b, sizeof b);
  return v;
}

// The squared modulus z.im^2 + z.re^2, whose square root is the modulus.
inline double squared_modulus(double re, double im) { return im * im + re * re; }

template <int N>
void jacobi(Decomposition &z) {
  typedef UpperPairs<N> Pairs;
  static constexpr Pairs pairs;
  constexpr int kPairs = Pairs::kCount;
  // W's strict upper triangle in cells p N + q; sq[e]: the squared modulus
  // of W at pair e, kept up to date with W.
  double wre[N * N], wim[N * N], sq[kPairs], d[N];
  // E, the product of the rotations, held by columns: column k of E in
  // vre[k], vim[k].
  double(&vre)[kMaxN][kMaxN + 1] = z.vre;
  double(&vim)[kMaxN][kMaxN + 1] = z.vim;
  for (int p = 0; p < N; p++) {
    d[p] = z.mre[p][p];
    vre[p][N] = vim[p][N] = 0.0;
    for (int q = 0; q < N; q++) {
      vre[p][q] = p == q ? 1.0 : 0.0;
      vim[p][q] = 0.0;
      if (q > p) {
        wre[p * N + q] = z.mre[p][q];
        wim[p * N + q] = z.mim[p][q];
        sq[Pairs::index(p, q)] = squared_modulus(z.mre[p][q], z.mim[p][q]);
      }
    }
  }
  auto update = [&](int p, int q, double re, double im) {
    wre[p * N + q] = re;
    wim[p * N + q] = im;
    sq[pairs.of_cell[p * N + q]] = squared_modulus(re, im);
  };
  const double pairs_twice = (double)(N * (N - 1));
  // 2 max at or above this bound gives a mean of at least 1e-16 after its
  // rounding.
  const double stop_bound = 1e-16 * pairs_twice * (1.0 + 1e-12);

  for (int pass = 1; pass < N * N * 1000; pass++) {
    // Pivot: the first of the largest moduli in row order that exceed
    // -1e-15 (a NaN never does). The square root is monotonic, so the
    // largest modulus is the root of the largest square; an earlier pair
    // can share that modulus only if its square lies within a few units in
    // the last place below, and only then are the roots compared.
    double top = -1e-15, before = -1e-15;  // before: the largest ahead of the pivot
    int pivot = -1;
    for (int e = 0; e < kPairs; e++) {
      const bool greater = sq[e] > top;
      before = greater ? top : before;
      top = greater ? sq[e] : top;
      pivot = greater ? e : pivot;
    }
    double max = pivot < 0 ? -1e-15 : std::sqrt(top);
    if (before >= top * (1.0 - 0x1p-48)) {
      for (int e = 0; e < pivot; e++)
        if (sq[e] >= 0.0 && std::sqrt(sq[e]) == max) {
          pivot = e;
          break;
        }
    }
    // Stop test on the mean of 2 |W[p][q]| summed in row order. That sum is
    // at least 2 max, so it is formed only when 2 max alone might pass.
    if (!(2.0 * max >= stop_bound)) {
      double sum = 0.0;
      for (int e = 0; e < kPairs; e++) sum += 2.0 * std::sqrt(sq[e]);
      if (sum / pairs_twice < 1e-16) break;
    }
    // No pivot (every modulus NaN) or none above the threshold: no later
    // pass can rotate either, as the threshold never falls.
    const double thr = pass <= 3 ? 0.0 : 1e-17;
    if (pivot < 0 || !(max > thr)) break;
    const int P = pairs.first[pivot], Q = pairs.second[pivot];

    const double are = wre[P * N + Q], aim = wim[P * N + Q];
    const double h = d[P] - d[Q];
    const double a2 = max * max;
    const double r = std::sqrt(4.0 * a2 + h * h);
    // g = h - r where |h - r| > |h + r|, else h + r.
    const double g = h + flip_sign(r, std::fabs(h - r) > std::fabs(h + r));
    const double c = std::fabs(g) / std::sqrt(4.0 * a2 + g * g);
    const double f = 2.0 * c / g;
    const double sre = f * are, sim = f * aim;
    const double t = c * c * (2.0 * a2 / g + g / 2.0);
    d[P] -= t;
    d[Q] += t;
    update(P, Q, 0.0, 0.0);

    for (int k = 0; k < P; k++) {  // x = W[k][P], y = W[k][Q]
      const double xr = wre[k * N + P], xi = wim[k * N + P];
      const double yr = wre[k * N + Q], yi = wim[k * N + Q];
      update(k, P, (xr * sre - xi * sim) - c * yr, (xr * sim + xi * sre) - c * yi);
      update(k, Q, c * xr + (yr * sre + yi * sim), c * xi + (yi * sre - yr * sim));
    }
    for (int k = P + 1; k < Q; k++) {  // x = W[P][k], y = W[k][Q]
      const double xr = wre[P * N + k], xi = wim[P * N + k];
      const double yr = wre[k * N + Q], yi = wim[k * N + Q];
      update(P, k, (xr * sre + xi * sim) - c * yr, (xi * sre - xr * sim) + c * yi);
      update(k, Q, c * xr + (yr * sre + yi * sim), (yi * sre - yr * sim) - c * xi);
    }
    for (int k = Q + 1; k < N; k++) {  // x = W[P][k], y = W[Q][k]
      const double xr = wre[P * N + k], xi = wim[P * N + k];
      const double yr = wre[Q * N + k], yi = wim[Q * N + k];
      update(P, k, (xr * sre + xi * sim) - c * yr, (xi * sre - xr * sim) - c * yi);
      update(Q, k, c * xr + (yr * sre - yi * sim), c * xi + (yr * sim + yi * sre));
    }
    // x = E[k][P], y = E[k][Q] for every row k, two rows at a time (the
    // same operations on each lane; the rows are padded to an even count).
    const Lanes vsre = {sre, sre}, vsim = {sim, sim}, vc = {c, c};
    for (int k = 0; k < N; k += 2) {
      const Lanes xr = load(&vre[P][k]), xi = load(&vim[P][k]);
      const Lanes yr = load(&vre[Q][k]), yi = load(&vim[Q][k]);
      store(&vre[P][k], (xr * vsre - xi * vsim) - vc * yr);
      store(&vim[P][k], (xr * vsim + xi * vsre) - vc * yi);
      store(&vre[Q][k], vc * xr + (yr * vsre + yi * vsim));
      store(&vim[Q][k], vc * xi + (yi * vsre - yr * vsim));
    }
  }

  // lambda[k] accumulated over i, then j, in that order for every k (the
  // columns side by side).
  double ere[N][N], eim[N][N];
  for (int i = 0; i < N; i++)
    for (int k = 0; k < N; k++) ere[i][k] = vre[k][i], eim[i][k] = vim[k][i];
  double l[N] = {};
  for (int i = 0; i < N; i++)
    for (int j = 0; j < N; j++) {
      const double mr = z.mre[i][j], mi = z.mim[i][j];
      for (int k = 0; k < N; k++) {
        l[k] += (mr * ere[j][k] - mi * eim[j][k]) * ere[i][k];
        l[k] += (mi * ere[j][k] + mr * eim[j][k]) * eim[i][k];
      }
    }
  for (int k = 0; k < N; k++)
    z.lambda[k] = z.finite ? l[k] : std::numeric_limits<double>::quiet_NaN();
  for (int p = 0; p < N; p++)
    for (int q = p + 1; q < N; q++)
      if (z.lambda[q] > z.lambda[p]) {
        std::swap(z.lambda[p], z.lambda[q]);
        for (int i = 0; i < N; i++) {
          std::swap(vre[p][i], vre[q][i]);
          std::swap(vim[p][i], vim[q][i]);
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
      z.vre[0][0] = 1.0;
      z.vim[0][0] = 0.0;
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
      V[i][k][0] = (float)z.vre[k][i];
      V[i][k][1] = (float)z.vim[k][i];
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
      V[i][k].re = (float)z.vre[k][i];
      V[i][k].im = (float)z.vim[k][i];
    }
  }
}

}  // extern "C"
