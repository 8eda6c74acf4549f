// Closed-form Hermitian eigen-decompositions: soundness against LAPACKE
// zheev on the matrices where the closed form falls short, the closed
// form's own results elsewhere (against a transcription of its formulas
// with the same draws), the draws taken, descending order and M untouched.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <random>

#include "QuorvelinLib/platform/platform.h"
#include "tests/numerics/complex_support.h"

namespace {

using namespace qvl_test;

// ---- Transcription of the closed forms, through the public scalar ops -----

struct Draws {
  // Perturbation scale: both closed forms set it to 1e-6 times the sum of the real diagonal, so it
  // follows the size of the matrix and takes the sign of that sum.
  float eps;
  // Takes exactly one draw. A draw of 0 leaves x alone and a draw of 32767 moves it by 2 * eps.
  float next(float x) {
    const float delta = (2.0f * (float)qvl_random_draw()) / 32767.0f;
    return eps * delta + x;
  }
  cplx next(cplx x) {
    // The real part is drawn in its own statement because C++ leaves the evaluation order of
    // function arguments open; drawing both inside c() could swap the two draws. Each complex
    // entry costs two draws, hence 8 for a 2x2 matrix and 18 for a 3x3.
    const float re = next(x.re);
    return c(re, next(x.im));
  }
};

// Halves the angle and takes the root of the modulus: w = 4 gives 2, and w = -4 gives about 0,
// since its root is imaginary. The casts to float round where the bit-for-bit comparisons need it,
// so they are part of the result.
float root2_re(cplx w) {  // real part of the polar square root
  return (float)(sqrt((double)cmod(w)) * cos((double)(float)atan2((double)w.im, (double)w.re) / 2.0));
}

// Divides in double and rounds once at the end. The 1e-30 matters only for n = 0; the norms passed
// in start from 1, where it is lost in rounding.
cplx unit(cplx z, float n) {
  return c((float)((double)z.re / ((double)n + 1e-30)), (float)((double)z.im / ((double)n + 1e-30)));
}

// Solves the quadratic from half the trace h and the determinant: lambda = h +- sqrt(h^2 - det).
// For [[2, 1], [1, 2]] without perturbation, h = 2, det = 3 and the root is 1, giving 3 and 1. The
// order of operations must stay as it is, because tests compare the outcome bit for bit.
void formulas2(cplx **M, cplx **V, float *lambda) {
  // The 1e-30 keeps eps from being zero when the trace is zero, so the entries of a zero matrix
  // can still be perturbed.
  Draws d{(float)((double)(M[1][1].re + M[0][0].re) * 1e-6 + 1e-30)};
  // Declarators are initialised left to right, which fixes the draw order: off-diagonal entries
  // first, then the diagonal. Reordering them hands each entry different draws.
  cplx a01 = d.next(M[0][1]), a10 = d.next(M[1][0]), a00 = d.next(M[0][0]), a11 = d.next(M[1][1]);
  cplx h = c((a11.re + a00.re) / 2, (a11.im + a00.im) / 2);
  cplx det = csub(cmul(a00, a11), cmul(a10, a01));
  float s = root2_re(csub(cmul(h, h), det));
  lambda[0] = h.re + s;
  lambda[1] = h.re - s;
  // s can come out slightly negative: the float nearest to pi lies just above pi, so the cosine of
  // its half is about -4e-8 for a negative real argument. The swap restores descending order.
  if (lambda[1] > lambda[0]) std::swap(lambda[0], lambda[1]);
  for (int k = 0; k < 2; ++k) {
    // With the first component set to 1, the first row of (A - lambda I)v = 0 gives the second: z
    // = (lambda - a00) / a01.
    cplx z = cdiv(c(lambda[k] - a00.re, -a00.im), a01);
    float n = (float)sqrt((double)(z.im * z.im + (1.0f + z.re * z.re)));
    V[0][k] = unit(c(1, 0), n);
    V[1][k] = unit(z, n);
  }
}

// Perturbs the matrix, divides it by its trace, solves the characteristic cubic by radicals and
// builds each eigenvector from the first two rows. The grouping of sums and products is
// deliberate: float addition is not associative, and the results are compared bit for bit.
void formulas3(cplx **M, cplx **V, float *lambda) {
  Draws d{(float)((double)((M[1][1].re + M[0][0].re) + M[2][2].re) * 1e-6 + 1e-30)};
  cplx a[3][3];
  // Draw order of the entries: mirrored off-diagonal pairs first, then the diagonal. It decides
  // which draws each entry gets, so it cannot be rearranged.
  const int seq[9][2] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}, {0, 0}, {1, 1}, {2, 2}};
  for (const auto &p : seq) a[p[0]][p[1]] = d.next(M[p[0]][p[1]]);
  // Taken from the perturbed diagonal, not from M. After the division the eigenvalues sum to about
  // 1: 36, 18 and 9, with trace 63, become about 0.571, 0.286 and 0.143.
  const float T = (a[1][1].re + a[0][0].re) + a[2][2].re;
  for (auto &row : a)
    for (auto &e : row) e = c(e.re / T, e.im / T);
  auto mul = [](cplx x, cplx y) { return cmul(x, y); };
  auto by = [](float s, cplx x) { return c(s * x.re, s * x.im); };
  // Moves an exact zero off zero, so that a quotient built from it does not divide by zero; values
  // of ordinary size are unchanged after rounding to float.
  auto tiny = [](float x) { return (float)((double)x + 1e-30); };
  cplx m = cadd(cadd(a[1][1], a[0][0]), a[2][2]);
  m = c(m.re / 3, m.im / 3);
  cplx P = cadd(cadd(mul(a[1][0], a[0][1]), mul(a[2][0], a[0][2])), mul(a[2][1], a[1][2]));
  // The sum of the three principal 2x2 minors, which is the linear coefficient of the
  // characteristic polynomial; P collects the products of mirrored off-diagonal entries.
  cplx c2 = csub(cadd(cadd(mul(a[0][0], a[2][2]), mul(a[0][0], a[1][1])), mul(a[1][1], a[2][2])), P);
  // D builds up the determinant term by term, beginning with the product of the diagonal.
  cplx D = mul(mul(a[0][0], a[1][1]), a[2][2]);
  D = csub(D, mul(a[2][2], mul(a[0][1], a[1][0])));
  D = csub(D, mul(a[1][1], mul(a[0][2], a[2][0])));
  D = cadd(D, cadd(mul(mul(a[1][0], a[0][2]), a[2][1]), mul(mul(a[0][1], a[2][0]), a[1][2])));
  D = csub(D, mul(a[0][0], mul(a[1][2], a[2][1])));
  cplx t = csub(mul(a[0][0], a[0][0]), mul(a[0][0], a[1][1]));
  t = csub(csub(cadd(t, mul(a[1][1], a[1][1])), mul(a[0][0], a[2][2])), mul(a[1][1], a[2][2]));
  // Algebraically d0 is trace^2 - 3 * c2 and d1 is 2 * trace^3 - 9 * c2 * trace + 27 * D. For
  // diag(1, 4, 2), leaving out the division by T, c2 = 14 and D = 8, so d0 = 49 - 42 = 7, d1 = 686
  // - 882 + 216 = 20 and disc = 400 - 4 * 343 = -972.
  cplx d0 = cadd(by(3, P), cadd(mul(a[2][2], a[2][2]), t));
  cplx d1 = cadd(by(54, mul(m, mul(m, m))), csub(by(27, D), by(27, mul(c2, m))));
  cplx disc = csub(mul(d1, d1), by(4, mul(d0, mul(d0, d0))));
  double rr = sqrt((double)cmod(disc)), pr = (double)(float)atan2((double)disc.im, (double)disc.re);
  // W is d1 plus the square root of disc, and cr below is its cube root, both in polar form. A
  // negative disc, as with three distinct real eigenvalues, makes W complex, so the real
  // eigenvalues are reached through complex numbers.
  cplx W = c((float)(rr * cos(pr / 2.0) + d1.re), (float)(rr * sin(pr / 2.0) + d1.im));
  double rc = pow((double)cmod(W), 1.0 / 3.0), pc = (double)(float)atan2((double)W.im, (double)W.re);
  cplx cr = c((float)(rc * cos(pc / 3.0)), (float)(rc * sin(pc / 3.0)));
  // k is the cube root of 2 and s3 the square root of 3, both as floats.
  const float k = 1.2599211f, s3 = 1.7320508f;
  // When all eigenvalues coincide, d0 and d1 vanish and so does cr; the added 1e-30 then keeps
  // this divisor from being exactly zero.
  cplx q0 = cdiv(c(tiny(k * d0.re), tiny(k * d0.im)), c(tiny(3 * cr.re), tiny(3 * cr.im)));
  cplx dv = c(tiny(3 * cr.re * k * k), tiny(3 * cr.im * k * k));
  cplx q1 = cdiv(mul(c(1, s3), d0), dv), q2 = cdiv(mul(c(1, -s3), d0), dv);
  float t1 = (float)(mul(c(1, -s3), cr).re / ((double)(6 * k) + 1e-30));
  float t2 = (float)(mul(c(1, s3), cr).re / ((double)(6 * k) + 1e-30));
  lambda[0] = (cr.re / (3 * k) + m.re) + q0.re;
  lambda[1] = (m.re - q1.re) - t1;
  lambda[2] = (m.re - q2.re) - t2;
  // Three exchanges sort any three values in descending order: 1, 4, 2 becomes 4, 1, 2 and then 4,
  // 2, 1. This has to precede the eigenvectors, so that column j belongs to lambda[j].
  if (lambda[1] > lambda[0]) std::swap(lambda[0], lambda[1]);
  if (lambda[2] > lambda[0]) std::swap(lambda[0], lambda[2]);
  if (lambda[2] > lambda[1]) std::swap(lambda[1], lambda[2]);
  for (int j = 0; j < 3; ++j) {
    float l = lambda[j];
    // With the first component set to 1, z is eliminated between the first two rows of (A - lambda
    // I)v = 0, which leaves y; the first row then yields z.
    cplx y = cdiv(csub(mul(c(a[0][0].re - l, a[0][0].im), a[1][2]), mul(a[0][2], a[1][0])),
                  csub(mul(c(a[1][1].re - l, a[1][1].im), a[0][2]), mul(a[1][2], a[0][1])));
    cplx z = cdiv(csub(c(l - a[0][0].re, -a[0][0].im), mul(a[0][1], y)), a[0][2]);
    float n = (float)sqrt((double)(z.im * z.im + (((1.0f + y.re * y.re) + y.im * y.im) + z.re * z.re)));
    V[0][j] = unit(c(1, 0), n);
    V[1][j] = unit(y, n);
    V[2][j] = unit(z, n);
  }
  // Undoes the division by T. It comes last because the eigenvectors are computed from the divided
  // matrix and need the divided eigenvalues. The descending order carries over for positive T.
  for (int j = 0; j < 3; ++j) lambda[j] = lambda[j] * T;
}

// ---- Measures against LAPACKE ------------------------------------------------

typedef void (*Decomposition)(cplx **M, cplx **V, float *lambda);

// Column k of V belongs to lambda[k], so its component i sits at V[i * n + k].
struct Result {
  std::vector<float> lambda;
  std::vector<cplx> V;  // row-major n x n
};

// Starts out as a perfect score; quality() only raises the errors and clears the flags.
struct Quality {
  double eig = 0, residual = 0, ortho = 0;  // eigenvalues and residuals relative to max|lambda|
  bool descending = true, lead_real = true, finite = true;
};

Result run(Decomposition f, const CMat &M) {
  const int n = M.rows();
  CMat V(n, n);
  Result r;
  r.lambda.assign(n, 0.0f);
  f(M.get(), V.get(), r.lambda.data());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r.V.push_back(V[i][j]);
  return r;
}

Quality quality(const CMat &M, const Result &r) {
  const int n = M.rows();
  const Herm h = load(M.get(), n);
  const std::vector<double> ref = lapack_eigenvalues(h, n);
  double scale = 0;
  for (double w : ref) scale = std::max(scale, fabs(w));
  // For the zero matrix there is no scale to divide by, so any error at all becomes infinite and
  // fails. The tests for an error of exactly 0 below avoid 0 * INFINITY, which would be NaN.
  const double inv = scale > 0 ? 1.0 / scale : INFINITY;
  Quality q;
  auto v = [&](int i, int k) { return zd(r.V[i * n + k].re, r.V[i * n + k].im); };
  for (int k = 0; k < n; ++k) {
    // Compares by position, so the reference must come in the same descending order as r.lambda.
    const double err = fabs(r.lambda[k] - ref[k]);
    q.eig = std::max(q.eig, err == 0 ? 0.0 : err * inv);
    double res = 0;
    for (int i = 0; i < n; ++i) {
      // s accumulates component i of H*v - lambda*v, in double, so that the check adds little
      // rounding of its own.
      zd s = -(double)r.lambda[k] * v(i, k);
      for (int j = 0; j < n; ++j) s += h[i * n + j] * v(j, k);
      res += std::norm(s);
    }
    q.residual = std::max(q.residual, res == 0 ? 0.0 : sqrt(res) * inv);
    // Compares each entry of V^H * V with the identity, covering unit length (k == l) and
    // orthogonality (k != l) together.
    for (int l = 0; l < n; ++l) {
      zd g = 0;
      for (int i = 0; i < n; ++i) g += std::conj(v(i, k)) * v(i, l);
      q.ortho = std::max(q.ortho, std::abs(g - (k == l ? 1.0 : 0.0)));
    }
    // Written as a negated <= so that a NaN eigenvalue also counts as out of order.
    if (k > 0 && !(r.lambda[k] <= r.lambda[k - 1])) q.descending = false;
    if (!(r.V[k].im == 0.0f && r.V[k].re >= 0.0f)) q.lead_real = false;
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(r.V[i * n + k].re) || !std::isfinite(r.V[i * n + k].im)) q.finite = false;
    // std::max keeps its first argument when the second is NaN, so NaN errors would drop out of
    // the maxima above. Checking the values themselves catches them.
    if (!std::isfinite(r.lambda[k])) q.finite = false;
  }
  if (!std::isfinite(q.eig) || !std::isfinite(q.residual) || !std::isfinite(q.ortho)) q.finite = false;
  return q;
}

Decomposition decomposition(int n) { return n == 2 ? cplx_diag_mat2 : cplx_diag_mat3; }

// The sound result: eigenvalues, residuals and orthonormality within the
// tolerances, descending, each column's first component real and >= 0.
// Also checks that the call takes 8 or 18 draws and leaves M untouched.
void expect_sound(const CMat &M, unsigned seed, const std::string &what) {
  const int n = M.rows();
  const int draws = n == 2 ? 8 : 18;
  srand(seed);
  std::vector<int> seq;
  // Records one draw more than the call should take. After reseeding and running, the next draw
  // must equal that extra one, for example the ninth for n = 2.
  for (int i = 0; i <= draws; ++i) seq.push_back(qvl_random_draw());
  std::vector<cplx> before;
  // Copies n + 1 entries per row, so a write just past the last column is noticed too. This relies
  // on rows having that extra entry.
  for (int i = 0; i < n; ++i) before.insert(before.end(), M[i], M[i] + n + 1);
  srand(seed);
  const Result r = run(decomposition(n), M);
  EXPECT_EQ(qvl_random_draw(), seq[draws]) << what;
  std::vector<cplx> after;
  for (int i = 0; i < n; ++i) after.insert(after.end(), M[i], M[i] + n + 1);
  EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(cplx)), 0) << what;
  const Quality q = quality(M, r);
  EXPECT_TRUE(q.finite) << what;
  EXPECT_LE(q.eig, 1e-4) << what;
  EXPECT_LE(q.residual, 2e-4) << what;
  EXPECT_LE(q.ortho, 1e-3) << what;
  EXPECT_TRUE(q.descending) << what;
  EXPECT_TRUE(q.lead_real) << what;
}

// ---- Matrices -------------------------------------------------------------

struct Rng {
  // A generator separate from the srand() sequence, so building matrices does not use up the draws
  // that the tests count.
  std::mt19937 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
  zd gauss() {
    std::normal_distribution<double> g(0.0, 1.0);
    const double re = g(gen);
    return zd(re, g(gen));
  }
};

Herm diag(const std::vector<double> &d) {
  const int n = (int)d.size();
  Herm h(n * n, 0.0);
  for (int i = 0; i < n; ++i) h[i * n + i] = d[i];
  return h;
}

Herm rotated(Rng &rng, const std::vector<double> &d) { return qvl_test::rotated(rng.gen, d); }

// The mean of looks outer products k*k^H of Gaussian vectors with component
// amplitudes amp: a multi-look coherency matrix (rank 1 for one look).
Herm looks(Rng &rng, const std::vector<double> &amp, int nlooks) {
  const int n = (int)amp.size();
  Herm h(n * n, 0.0);
  for (int l = 0; l < nlooks; ++l) {
    std::vector<zd> k(n);
    for (int i = 0; i < n; ++i) k[i] = amp[i] * rng.gauss();
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) h[i * n + j] += k[i] * std::conj(k[j]) / (double)nlooks;
  }
  // Makes the result exactly Hermitian, with a real diagonal and a lower triangle mirrored from
  // the upper, whatever rounding the sums left.
  for (int i = 0; i < n; ++i) {
    h[i * n + i] = h[i * n + i].real();
    for (int j = 0; j < i; ++j) h[i * n + j] = std::conj(h[j * n + i]);
  }
  return h;
}

Herm scaled(Herm h, double s) {
  for (zd &x : h) x *= s;
  return h;
}

struct Fixture {
  const char *name;
  int n;
  Herm h;
};

// The caller owns the returned matrix; the tests hold it in a unique_ptr.
CMat *stored(const Herm &h, int n) {
  CMat *M = new CMat(n, n);
  store(h, n, M->get());
  return M;
}

// ---- The closed form's own cases ------------------------------------------

TEST(ClosedFormEigen, ExamplesOfTheFormulas) {
  {
    // By the formulas, eps is 4e-6 here, so draws of 32767 would move each part by 8e-6 and the
    // eigenvalue 3 to about 3.000016, well within the 6e-5 allowed.
    std::unique_ptr<CMat> M(stored({2, 1, 1, 2}, 2));
    srand(1);
    Result r = run(cplx_diag_mat2, *M);
    EXPECT_NEAR(r.lambda[0], 3.0, 3 * 2e-5);
    EXPECT_NEAR(r.lambda[1], 1.0, 2e-5);
    const double h = 1 / sqrt(2.0);
    const double want[2][2] = {{h, h}, {h, -h}};  // [row][column]
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(r.V[i * 2 + k].re, want[i][k], 2e-5);
        EXPECT_NEAR(r.V[i * 2 + k].im, 0.0, 2e-5);
      }
    expect_sound(*M, 1, "[[2, 1], [1, 2]]");
  }
  {
    std::unique_ptr<CMat> M(stored({1, zd(0, 1), zd(0, -1), 1}, 2));
    srand(2);
    Result r = run(cplx_diag_mat2, *M);
    EXPECT_NEAR(r.lambda[0], 2.0, 1e-5);
    EXPECT_NEAR(r.lambda[1], 0.0, 1e-5);
    const double h = 1 / sqrt(2.0);
    EXPECT_NEAR(r.V[0].re, h, 1e-5);   // first column (1, -i)/sqrt2
    EXPECT_NEAR(r.V[2].im, -h, 1e-5);
    EXPECT_NEAR(r.V[1].re, h, 1e-5);   // second column (1, i)/sqrt2
    EXPECT_NEAR(r.V[3].im, h, 1e-5);
    expect_sound(*M, 2, "[[1, i], [-i, 1]]");
  }
  {
    // The eigenvector for 3 is (0, 1), while the formulas write it as (1, z) before scaling, so z
    // must become very large: about 2 divided by a tiny a01.
    std::unique_ptr<CMat> M(stored({1, 0, 0, 3}, 2));
    Result r = run(cplx_diag_mat2, *M);
    EXPECT_NEAR(r.lambda[0], 3.0, 1e-5);
    EXPECT_NEAR(r.lambda[1], 1.0, 1e-5);
    expect_sound(*M, 3, "diag(1, 3)");
  }
  {
    std::unique_ptr<CMat> M(stored({25, zd(0, 10), 2, zd(0, -10), 22, zd(0, -8), 2, zd(0, 8), 16}, 3));
    Result r = run(cplx_diag_mat3, *M);
    const double want[3] = {36, 18, 9};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.lambda[k], want[k], want[k] * 1e-4);
    expect_sound(*M, 4, "[[25, 10i, 2], ...]");
  }
  {
    std::unique_ptr<CMat> M(stored(diag({1, 4, 2}), 3));
    Result r = run(cplx_diag_mat3, *M);
    const double want[3] = {4, 2, 1};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.lambda[k], want[k], 1e-4);
    expect_sound(*M, 5, "diag(1, 4, 2)");
  }
}

// Two calls differ in the last digits: each draws fresh perturbations.
TEST(ClosedFormEigen, FreshDrawsEachCall) {
  std::unique_ptr<CMat> M(stored({25, zd(0, 10), 2, zd(0, -10), 22, zd(0, -8), 2, zd(0, 8), 16}, 3));
  // Seeded once for both calls, so the second continues the sequence where the first stopped.
  srand(9);
  const Result a = run(cplx_diag_mat3, *M), b = run(cplx_diag_mat3, *M);
  EXPECT_NE(std::memcmp(a.lambda.data(), b.lambda.data(), 3 * sizeof(float)), 0);
}

// A matrix stored with its lower triangle at zero is decomposed as the
// non-Hermitian matrix it is: the formulas' result, not a repaired one.
TEST(ClosedFormEigen, NonHermitianStorageKeepsTheFormulas) {
  for (int n = 2; n <= 3; ++n) {
    CMat M(n, n);
    // For n = 2 only the upper left block is used. Being triangular, it has the eigenvalues 5 and
    // 3; mirroring 1 + 2i into the lower triangle would give about 6.45 and 1.55 instead.
    const zd upper[3][3] = {{5, zd(1, 2), zd(0.5, -1)}, {0, 3, zd(-1, 0.25)}, {0, 0, 1}};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        M[i][j] = j >= i ? c((float)upper[i][j].real(), (float)upper[i][j].imag()) : c(0, 0);
    CMat V1(n, n), V2(n, n);
    float l1[3], l2[3];
    srand(11);
    decomposition(n)(M.get(), V1.get(), l1);
    srand(11);
    (n == 2 ? formulas2 : formulas3)(M.get(), V2.get(), l2);
    for (int k = 0; k < n; ++k) {
      EXPECT_TRUE(same_bits(l1[k], l2[k])) << n << " " << k;
      for (int i = 0; i < n; ++i) EXPECT_TRUE(same_bits(V1[i][k], V2[i][k])) << n << " " << i << k;
    }
  }
}

// ---- Where the formulas fall short -----------------------------------------

TEST(ClosedFormEigen, DegenerateFixtures) {
  // One generator feeds the list from top to bottom, so inserting a random fixture changes the
  // random matrices after it.
  Rng rng(21);
  const zd i1(0, 1);
  const std::vector<Fixture> fixtures = {
      {"2x2 zero", 2, diag({0, 0})},
      {"2x2 identity", 2, diag({1, 1})},
      {"2x2 5*I", 2, diag({5, 5})},
      {"2x2 1e-20*I", 2, diag({1e-20, 1e-20})},
      {"2x2 diag(1, -1)", 2, diag({1, -1})},
      {"2x2 diag(-3, 2)", 2, diag({-3, 2})},
      {"2x2 repeated under a unitary", 2, rotated(rng, {2, 2})},
      {"2x2 rank 1", 2, looks(rng, {1, 0.5}, 1)},
      {"2x2 negative trace", 2, scaled(looks(rng, {1, 2}, 9), -1)},
      {"2x2 entries near 1e10", 2, {1e10, zd(2e9, 1e9), zd(2e9, -1e9), 3e9}},
      {"2x2 entries near 1e-12", 2, {1e-12, zd(2e-13, 1e-13), zd(2e-13, -1e-13), 3e-12}},
      {"3x3 zero", 3, diag({0, 0, 0})},
      {"3x3 identity", 3, diag({1, 1, 1})},
      {"3x3 5*I", 3, diag({5, 5, 5})},
      {"3x3 1e-20*I", 3, diag({1e-20, 1e-20, 1e-20})},
      {"3x3 diagonal", 3, diag({3, 1, 2})},
      {"3x3 diag(1, 4, 2)", 3, diag({1, 4, 2})},
      {"3x3 block diagonal", 3, {2, 1.0 + i1, 0, 1.0 - i1, 3, 0, 0, 0, 5}},
      {"3x3 diag(1, -1, 0)", 3, diag({1, -1, 0})},
      {"3x3 diag(-1, -2, -3)", 3, diag({-1, -2, -3})},
      {"3x3 repeated (2, 2, 1) under a unitary", 3, rotated(rng, {2, 2, 1})},
      {"3x3 repeated (1, 3, 3) under a unitary", 3, rotated(rng, {1, 3, 3})},
      {"3x3 triple under a unitary", 3, rotated(rng, {4, 4, 4})},
      {"3x3 rank 1", 3, looks(rng, {1, 0.7, 0.3}, 1)},
      {"3x3 rank 2", 3, looks(rng, {1, 0.7, 0.3}, 2)},
      {"3x3 negative trace", 3, scaled(looks(rng, {1, 0.7, 0.3}, 9), -1)},
      {"3x3 indefinite, trace 0", 3, rotated(rng, {2, -1, -1})},
  };
  unsigned seed = 100;
  for (const Fixture &f : fixtures) {
    std::unique_ptr<CMat> M(stored(f.h, f.n));
    expect_sound(*M, seed++, f.name);
  }
}

TEST(ClosedFormEigen, RandomDegenerateBatches) {
  Rng rng(31);
  for (int n = 2; n <= 3; ++n) {
    for (int i = 0; i < 150; ++i) {
      // Spreads the scale evenly over the powers of ten from 1e-6 to 1e6, to expose thresholds
      // that are not relative to the matrix.
      const double s = pow(10.0, rng.uniform(-6, 6));
      std::vector<double> amp(n), d(n), rep(n);
      for (int k = 0; k < n; ++k) amp[k] = s * rng.uniform(0.05, 1);
      for (int k = 0; k < n; ++k) d[k] = s * rng.uniform(-1, 1);
      // Gives {x, s, s} for n = 3, a double eigenvalue, and {x, s} for n = 2.
      for (int k = 0; k < n; ++k) rep[k] = k == 0 ? s * rng.uniform(0.1, 1) : s;
      Herm weak = diag(d);
      for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
          // Couples the diagonal at 1e-7 of the scale, while the formulas perturb entries at 1e-6
          // of the trace, so the draws can swamp the coupling.
          weak[a * n + b] = 1e-7 * s * rng.gauss();
          weak[b * n + a] = std::conj(weak[a * n + b]);
        }
      const Fixture batch[] = {
          {"rank 1", n, looks(rng, amp, 1)},
          {"repeated", n, rotated(rng, rep)},
          {"diagonal", n, diag(d)},
          {"weakly coupled", n, weak},
          {"negative trace", n, scaled(looks(rng, amp, 9), -1)},
      };
      for (const Fixture &f : batch) {
        std::unique_ptr<CMat> M(stored(f.h, n));
        expect_sound(*M, 1000 + i, std::string(f.name) + " n=" + std::to_string(n) + " #" +
                                       std::to_string(i));
      }
    }
  }
}

// ---- Generic matrices: the formulas' own results ---------------------------

TEST(ClosedFormEigen, GenericMatricesKeepTheFormulas) {
  Rng rng(41);
  for (int n = 2; n <= 3; ++n) {
    int same = 0;
    const int count = 400;
    std::vector<double> dl, dv;
    for (int i = 0; i < count; ++i) {
      std::vector<double> amp(n);
      const double s = pow(10.0, rng.uniform(-4, 4));
      for (int k = 0; k < n; ++k) amp[k] = s * rng.uniform(0.2, 1);
      std::unique_ptr<CMat> M(stored(looks(rng, amp, 9), n));
      expect_sound(*M, 5000 + i, "generic n=" + std::to_string(n) + " #" + std::to_string(i));
      CMat V1(n, n), V2(n, n);
      float l1[3], l2[3];
      // Both computations start from the same seed and so see the same perturbations; without
      // that, no bit-for-bit match could be expected.
      srand(7000 + i);
      decomposition(n)(M->get(), V1.get(), l1);
      srand(7000 + i);
      (n == 2 ? formulas2 : formulas3)(M->get(), V2.get(), l2);
      bool equal = true;
      double el = 0, ev = 0, top = 0;
      for (int k = 0; k < n; ++k) {
        top = std::max(top, (double)fabsf(l2[k]));
        equal = equal && same_bits(l1[k], l2[k]);
        el = std::max(el, (double)fabsf(l1[k] - l2[k]));
        for (int r = 0; r < n; ++r) {
          equal = equal && same_bits(V1[r][k], V2[r][k]);
          ev = std::max(ev, (double)hypotf(V1[r][k].re - V2[r][k].re, V1[r][k].im - V2[r][k].im));
        }
      }
      same += equal;
      // A non-finite error is recorded as 1.0, a large one, because a NaN in the list would break
      // the ordering that nth_element needs.
      dl.push_back(std::isfinite(el / top) ? el / top : 1.0);
      dv.push_back(std::isfinite(ev) ? ev : 1.0);
    }
    std::nth_element(dl.begin(), dl.begin() + count / 2, dl.end());
    std::nth_element(dv.begin(), dv.begin() + count / 2, dv.end());
    // At least 360 of the 400 matrices must match bit for bit, so up to 40 may differ; the medians
    // below bound the typical deviation.
    EXPECT_GE(same, count * 9 / 10) << "n=" << n;
    EXPECT_LE(dl[count / 2], 1e-7) << "n=" << n;
    EXPECT_LE(dv[count / 2], 1e-6) << "n=" << n;
  }
}

}  // namespace
