// The Jacobi eigen-decomposition: bit for bit against a transcription of its
// passes and rotations written here; eigenvalues, residuals and
// orthonormality against LAPACKE zheev; the literal examples; n = 1; the
// 6x6 cplx form; refused sizes and non-finite input in a real process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/matrix.h"
#include "tests/numerics/matrix_fixtures.h"
#include "tests/support/process.h"

namespace {

using namespace qvl_matrix_test;

// ---- Transcription ----------------------------------------------------------

struct Z {
  double re, im;
};
Z zmul(Z x, Z y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
Z zconj(Z x) { return {x.re, -x.im}; }
Z zscale(double c, Z x) { return {c * x.re, c * x.im}; }
Z zadd(Z x, Z y) { return {x.re + y.re, x.im + y.im}; }
Z zsub(Z x, Z y) { return {x.re - y.re, x.im - y.im}; }
// A plain square root of the sum, not std::hypot: hypot may round differently, which could change
// the pivot choice and the bits compared later.
double mod(Z z) { return std::sqrt(z.im * z.im + z.re * z.re); }

// Works in double on a copy of M and rounds to float only when writing V and lambda. Needs n from
// 2 to 9: the arrays hold 9 and n = 1 would divide 0 by 0 in the mean. The order of operations is
// part of the expectation, because regrouping a sum can change its last bit.
void t_diagonalisation(int n, float ***M, float ***V, float *lambda) {
  Z W[9][9], E[9][9];
  double d[9];
  for (int i = 0; i < n; i++) {
    d[i] = M[i][i][0];
    for (int j = 0; j < n; j++) {
      W[i][j] = {M[i][j][0], M[i][j][1]};
      E[i][j] = {i == j ? 1.0 : 0.0, 0.0};
    }
  }
  // One rotation per pass, on the largest element left. Only the elements of W above the diagonal
  // are read or updated; the diagonal lives in d.
  for (int l = 1; l < n * n * 1000; l++) {
    double off = 0;
    for (int p = 0; p < n; p++)
      for (int q = p + 1; q < n; q++) off = off + 2 * mod(W[p][q]);
    // The mean modulus over both triangles: each pair was counted twice, which matches the n(n -
    // 1) off-diagonal elements.
    off = off / (double)(n * (n - 1));
    if (off < 1e-16) break;
    double thr = l <= 3 ? 0 : 1e-17;
    // Starting below zero lets the first finite modulus win even if it is 0. The strict comparison
    // below then keeps the first of equal moduli in row order.
    double max = -1e-15;
    int P = 0, Q = 1;
    for (int p = 0; p < n - 1; p++)
      for (int q = p + 1; q < n; q++)
        if (mod(W[p][q]) > max) {
          max = mod(W[p][q]);
          P = p;
          Q = q;
        }
    // Written as a negated > so that a NaN modulus also skips the rotation.
    if (!(mod(W[P][Q]) > thr)) continue;
    Z a = W[P][Q];
    double h = d[P] - d[Q];
    double a2 = mod(a) * mod(a);
    double r = std::sqrt(4 * a2 + h * h);
    double g = h + r;
    // Takes whichever of h + r and h - r is larger in modulus, which avoids cancellation in g.
    // With h = 0 the two tie and h + r stays.
    if (std::fabs(h - r) > std::fabs(h + r)) g = h - r;
    double c = std::fabs(g) / std::sqrt(4 * a2 + g * g);
    // Makes c * c + |s|^2 = 1, so the rotation is unitary: the two terms are g * g and 4 * a2,
    // each over 4 * a2 + g * g.
    Z s = zscale(2 * c / g, a);
    double t = c * c * (2 * a2 / g + g / 2);
    // Adding to one what the other loses keeps the trace. For d = 2, 2 and a = 1: g = 2, c * c =
    // 0.5, t = 1, giving 1 and 3.
    d[P] = d[P] - t;
    d[Q] = d[Q] + t;
    // Set to exact zero instead of computed, so no rounding residue stays in the eliminated
    // element.
    W[P][Q] = {0, 0};
    // The update is split in three because only the upper triangle is kept. Here k lies before P,
    // so both elements are in columns P and Q. The copies x and y are needed since the first
    // assignment overwrites an input of the second.
    for (int k = 0; k < P; k++) {
      Z x = W[k][P], y = W[k][Q];
      W[k][P] = zsub(zmul(x, s), zscale(c, y));
      W[k][Q] = zadd(zscale(c, x), zmul(y, zconj(s)));
    }
    // Between P and Q the element (k, P) lies below the diagonal, so its conjugate W[P][k] stands
    // in for it; hence the extra zconj calls.
    for (int k = P + 1; k < Q; k++) {
      Z x = W[P][k], y = W[k][Q];
      W[P][k] = zsub(zmul(x, zconj(s)), zscale(c, zconj(y)));
      W[k][Q] = zadd(zscale(c, zconj(x)), zmul(y, zconj(s)));
    }
    for (int k = Q + 1; k < n; k++) {
      Z x = W[P][k], y = W[Q][k];
      W[P][k] = zsub(zmul(x, zconj(s)), zscale(c, y));
      W[Q][k] = zadd(zscale(c, x), zmul(y, s));
    }
    // E is a full matrix with no symmetry to exploit, so the rotation of columns P and Q runs over
    // every row.
    for (int k = 0; k < n; k++) {
      Z x = E[k][P], y = E[k][Q];
      E[k][P] = zsub(zmul(x, s), zscale(c, y));
      E[k][Q] = zadd(zscale(c, x), zmul(y, zconj(s)));
    }
  }
  // Eigenvalues are not taken from d, which only steers the rotations. Each is recomputed as the
  // real part of v^H M v from the original elements and column k of E.
  double lam[9];
  for (int k = 0; k < n; k++) {
    lam[k] = 0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double mr = M[i][j][0], mi = M[i][j][1];
        lam[k] = lam[k] + (mr * E[j][k].re - mi * E[j][k].im) * E[i][k].re;
        lam[k] = lam[k] + (mi * E[j][k].re + mr * E[j][k].im) * E[i][k].im;
      }
  }
  // Sorts into descending order, moving each eigenvector column with its value. The strict >
  // leaves equal eigenvalues, and their columns, unswapped.
  for (int p = 0; p < n; p++)
    for (int q = p + 1; q < n; q++)
      if (lam[q] > lam[p]) {
        std::swap(lam[p], lam[q]);
        for (int i = 0; i < n; i++) std::swap(E[i][p], E[i][q]);
      }
  for (int k = 0; k < n; k++) {
    lambda[k] = (float)lam[k];
    for (int i = 0; i < n; i++) {
      V[i][k][0] = (float)E[i][k].re;
      V[i][k][1] = (float)E[i][k].im;
    }
  }
}

// ---- Matrices -------------------------------------------------------------------

enum Kind { kPositive, kIndefinite, kRepeated, kDiagonal, kRankOne };
// Indexed by Kind, so the order must follow the enum.
const char *kKindNames[] = {"positive", "indefinite", "repeated", "diagonal", "rank-1"};

// An exactly Hermitian float32 matrix of the kind at the scale.
Cmat hermitian(int n, Kind kind, double scale, std::mt19937 &rng) {
  std::vector<double> values = spectrum(n, scale, 100, kind == kIndefinite, rng);
  // Every odd index copies values[0]: for n = 5, values 0, 1 and 3 coincide while 2 and 4 stay as
  // drawn.
  if (kind == kRepeated)
    for (int k = 1; k < n; k += 2) values[k] = values[0];
  if (kind == kRankOne)
    for (int k = 1; k < n; k++) values[k] = 0;
  Cmat c(n);
  if (kind == kDiagonal) {
    for (int k = 0; k < n; k++) c.m[k][k][0] = (float)values[k];
    return c;
  }
  return hermitian_float(n, hermitian_with(n, values, rng));
}

// Column k of v belongs to lambda[k].
struct Eigen {
  Cmat v;
  std::vector<float> lambda;
  explicit Eigen(int n) : v(n), lambda(n) {}
};

Eigen diagonalise(const Cmat &m) {
  Eigen r(m.n);
  Diagonalisation(m.n, m, r.v, r.lambda.data());
  return r;
}

// Calls check(m) on reps matrices of every size 2 .. 9, kind and scale,
// drawn from the generator seeded with seed, each under a trace naming it.
template <class Check>
void for_each_matrix(unsigned seed, int reps, Check check) {
  // One generator feeds the whole nest, so changing a loop or reps changes the matrices drawn
  // after it. There are 200 * reps matrices.
  std::mt19937 rng(seed);
  for (int n = 2; n <= 9; n++)
    for (int kind = 0; kind < 5; kind++)
      for (double s : {1e-6, 1e-3, 1.0, 1e3, 1e6})
        for (int rep = 0; rep < reps; rep++) {
          SCOPED_TRACE("n " + std::to_string(n) + " " + kKindNames[kind] + " " + std::to_string(s));
          check(hermitian(n, (Kind)kind, s, rng));
        }
}

// Diagonalisation of m gives the reference model's bits.
void expect_reference_bits(const Cmat &m) {
  Eigen got = diagonalise(m), want(m.n);
  t_diagonalisation(m.n, m, want.v, want.lambda.data());
  EXPECT_EQ(got.v.all_bits(), want.v.all_bits());
  for (int k = 0; k < m.n; k++) EXPECT_EQ(bits(got.lambda[k]), bits(want.lambda[k]));
}

TEST(Jacobi, EqualsItsPassesAndRotationsBitForBit) {
  for_each_matrix(17, 3, [](const Cmat &m) {
    // The call receives the matrix's own storage, so the bits are saved to show that the input is
    // left unchanged.
    const auto m0 = m.all_bits();
    expect_reference_bits(m);
    EXPECT_EQ(m.all_bits(), m0);
  });
}

// Two off-diagonal elements of one modulus whose squares differ in the last
// place: the first of them is the pivot.
TEST(Jacobi, EqualModuliOfUnequalSquaresPickTheFirst) {
  // c * c is 1 + 2^-22 + 2^-46, exact in double, and tiny * tiny is 2^-52, one unit in its last
  // place. The square root halves that difference, so both moduli round to c. A search comparing
  // squares would pick (0, 2) instead of (0, 1).
  const float c = 1.0f + 0x1p-23f, tiny = 0x1p-26f;
  ASSERT_NE((double)c * c, (double)c * c + (double)tiny * tiny);
  ASSERT_EQ(std::sqrt((double)c * c), std::sqrt((double)tiny * tiny + (double)c * c));
  for (int n : {3, 5}) {
    Cmat m(n);
    for (int k = 0; k < n; k++) m.set(k, k, 4.0 + k);
    m.set(0, 1, cd(c, 0));
    m.set(1, 0, cd(c, 0));
    m.set(0, 2, cd(c, tiny));
    m.set(2, 0, cd(c, -tiny));
    expect_reference_bits(m);
  }
}

TEST(Jacobi, AgreesWithZheev) {
  for_each_matrix(29, 4, [](const Cmat &m) {
    const int n = m.n;
    Eigen r = diagonalise(m);
    const Dense a = m.dense(), v = r.v.dense();
    std::vector<double> w;
    // Filled but not compared: an eigenvector is fixed only up to a phase, and less still for
    // repeated eigenvalues. The residual and orthonormality checks judge the vectors instead.
    Dense vz;
    lapack_eigen(n, a, w, vz);
    // zheev orders eigenvalues ascending, so the largest modulus is at one end. Errors are scaled
    // by it because a rank-1 matrix has eigenvalues at or near 0, where a relative bound would be
    // meaningless.
    const double top = std::max(std::fabs(w[0]), std::fabs(w[n - 1]));
    for (int k = 0; k < n; k++) {
      EXPECT_LE(std::fabs(r.lambda[k] - w[n - 1 - k]), 1e-6 * top) << k;
      if (k > 0) {
        EXPECT_GE(r.lambda[k - 1], r.lambda[k]);
      }
      // Residual of column k: |M v - lambda v|.
      double res = 0;
      for (int i = 0; i < n; i++) {
        cd mv = 0;
        for (int j = 0; j < n; j++) mv += a[i * n + j] * v[j * n + k];
        res = std::max(res, std::abs(mv - (double)r.lambda[k] * v[i * n + k]));
      }
      EXPECT_LE(res, 1e-5 * top) << k;
    }
    Dense g = mul(n, adjoint(n, v), v);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        EXPECT_LE(std::abs(g[i * n + j] - (i == j ? 1.0 : 0.0)), 1e-5) << i << " " << j;
  });
}

TEST(Jacobi, LiteralExamples) {
  const float h = (float)(1 / 1.4142135623730951);
  Cmat m(2);
  m.set(0, 0, 2);
  m.set(1, 1, 2);
  m.set(0, 1, 1);
  m.set(1, 0, 1);
  // One rotation gives eigenvalues 1 and 3 with columns (h, -h) and (h, h); the descending sort
  // then swaps both.
  Eigen r = diagonalise(m);
  EXPECT_EQ(r.lambda, (std::vector<float>{3, 1}));
  EXPECT_EQ(r.v.all_bits(), Cmat::of(2, {h, h, h, -h}).all_bits());

  Cmat d(3);
  d.set(0, 0, 1);
  d.set(1, 1, 3);
  d.set(2, 2, 2);
  // Already diagonal, so only the sort acts: 1, 3, 2 becomes 3, 1, 2 and then 3, 2, 1, carrying
  // the identity's columns along.
  r = diagonalise(d);
  EXPECT_EQ(r.lambda, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(r.v.all_bits(), Cmat::of(3, {0, 0, 1, 1, 0, 0, 0, 1, 0}).all_bits());

  // Equal eigenvalues and the zero matrix keep the identity.
  for (float value : {2.0f, 0.0f}) {
    Cmat e(2);
    e.set(0, 0, value);
    e.set(1, 1, value);
    r = diagonalise(e);
    EXPECT_EQ(r.lambda, (std::vector<float>{value, value}));
    EXPECT_EQ(r.v.all_bits(), Cmat::of(2, {1, 0, 0, 1}).all_bits());
  }

  // n = 1: the real part of the element, V = 1.
  Cmat one(1);
  one.set(0, 0, cd(-2.5, 0));
  r = diagonalise(one);
  EXPECT_EQ(r.lambda[0], -2.5f);
  EXPECT_EQ(r.v.all_bits(), Cmat::of(1, {1}).all_bits());
}

TEST(Jacobi, SixBySixCplxFormGivesTheSameBits) {
  std::mt19937 rng(41);
  for (int kind = 0; kind < 5; kind++)
    for (double s : {1e-6, 1.0, 1e6}) {
      Cmat m = hermitian(6, (Kind)kind, s, rng);
      // Imaginary parts on the diagonal enter the eigenvalues of both forms.
      m.m[2][2][1] = 0.125f * (float)s;
      // The expected bits come from the float form, so this shows that the two forms agree; the
      // transcription test covers the values themselves.
      Eigen r = diagonalise(m);
      cplx **cm = cplx_matrix(6, 6), **cv = cplx_matrix(6, 6);
      for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) cm[i][j] = {m.m[i][j][0], m.m[i][j][1]};
      float lambda[6];
      cplx_diag_mat6(cm, cv, lambda);
      for (int k = 0; k < 6; k++) {
        EXPECT_EQ(bits(lambda[k]), bits(r.lambda[k]));
        for (int i = 0; i < 6; i++) {
          EXPECT_EQ(bits(cv[i][k].re), bits(r.v.m[i][k][0]));
          EXPECT_EQ(bits(cv[i][k].im), bits(r.v.m[i][k][1]));
        }
      }
      cplx_free_matrix(cm, 6);
      cplx_free_matrix(cv, 6);
    }
}

// ---- Real process -------------------------------------------------------------

qvl_test::ProcessResult driver(std::vector<std::string> args) {
  args.insert(args.begin(), qvl_test::built_program("matrix_driver"));
  return qvl_test::run_process(args);
}

// Run in a child process because a refusal exits with status 1, which would end the test runner
// too.
TEST(JacobiProcess, RefusesSizesItCannotHold) {
  for (const char *n : {"0", "-1", "10", "100"}) {
    auto r = driver({"size", n});
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_EQ(r.out, std::string("\n A processing error occured ! \n Diagonalisation: the matrix "
                                 "size must be from 1 to 9, not ") +
                         n + "\n");
  }
  auto r = driver({"size", "9"});
  EXPECT_EQ(r.status, 0);
}

TEST(JacobiProcess, NonFiniteElementsGiveNaNEigenvalues) {
  const std::vector<std::vector<std::string>> inputs = {
      {"2", "0", "1", "1", "nan"}, {"4", "0", "1", "0", "nan"}, {"4", "2", "1", "1", "nan"}, {"9", "3", "3", "0", "nan"},
      {"2", "0", "1", "0", "inf"}, {"5", "1", "1", "0", "inf"}, {"6", "4", "0", "1", "-inf"},
      {"3", "2", "2", "1", "inf"}, {"1", "0", "0", "0", "nan"}, {"1", "0", "0", "0", "inf"}};
  // Copied by value because the insert below changes it. n is read first, as the insert moves it
  // from index 0 to 1.
  for (auto args : inputs) {
    const int n = std::stoi(args[0]);
    args.insert(args.begin(), "nonfinite");
    auto r = driver(args);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string want;
    for (int k = 0; k < n; k++) want += "nan\n";
    EXPECT_EQ(r.out, want + "ok\n") << args[1] << " " << args[2] << args[3] << args[5];
  }
}

}  // namespace
