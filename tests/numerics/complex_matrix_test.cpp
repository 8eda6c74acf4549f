// Complex matrix algebra: every operation on a table of extents with
// sentinels around them, against sums formed in the stated order; the
// Hermitian inverses against LAPACKE, a transcription of their steps,
// single-look and two-look covariance pixels and their documented values.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <random>
#include <vector>

#include "QuorvelinLib/numerics/matrix.h"
#include "tests/numerics/complex_support.h"
#include "tests/support/process.h"

namespace {

using namespace qvl_test;

// A value no operation produces from the operands below: read by mistake it
// spreads through a result, left in place it shows nothing was written.
const cplx kSentinel = c(NAN, -7777.0f);
const int kRoom = 7;  // rows and columns of every test matrix

bool is_sentinel(cplx z) { return same_bits(z, kSentinel); }

struct Extent {
  int nlig, ncol;
};
const Extent kExtents[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 2}, {2, 5}};

cplx random_value(std::mt19937 &gen) {
  std::uniform_real_distribution<float> u(-4, 4);
  const float re = u(gen);
  return c(re, u(gen));
}

// A kRoom x kRoom matrix of sentinels with random values in rows x cols.
std::unique_ptr<CMat> operand(std::mt19937 &gen, int rows, int cols) {
  std::unique_ptr<CMat> M(new CMat(kRoom, kRoom));
  M->fill(kSentinel);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) (*M)[i][j] = random_value(gen);
  return M;
}

std::vector<cplx> vector_of(std::mt19937 &gen, int n) {
  std::vector<cplx> v(kRoom + 1, kSentinel);
  for (int j = 0; j < n; ++j) v[j] = random_value(gen);
  return v;
}

// Checks M against want inside rows x cols and sentinels everywhere else.
void expect_matrix(const CMat &M, int rows, int cols, const std::vector<cplx> &want,
                   const std::string &what) {
  for (int i = 0; i < kRoom; ++i)
    for (int j = 0; j <= kRoom; ++j) {
      if (i < rows && j < cols)
        EXPECT_TRUE(same_bits(M[i][j], want[i * cols + j])) << what << " [" << i << "][" << j << "]";
      else
        EXPECT_TRUE(is_sentinel(M[i][j])) << what << " written at [" << i << "][" << j << "]";
    }
}

void expect_vector(const std::vector<cplx> &w, int n, const std::vector<cplx> &want, const std::string &what) {
  for (int i = 0; i < (int)w.size(); ++i) {
    if (i < n)
      EXPECT_TRUE(same_bits(w[i], want[i])) << what << " [" << i << "]";
    else
      EXPECT_TRUE(is_sentinel(w[i])) << what << " written at [" << i << "]";
  }
}

// Sum over k < count of term(k), from 0 + 0i, in increasing order.
template <typename F>
cplx sum(int count, F term) {
  cplx s = c(0, 0);
  for (int k = 0; k < count; ++k) s = cadd(s, term(k));
  return s;
}

TEST(ComplexMatrix, EveryOperationOnEveryExtent) {
  std::mt19937 gen(17);
  for (const Extent &e : kExtents) {
    const int nl = e.nlig, nc = e.ncol;
    const std::string at = std::to_string(nl) + "x" + std::to_string(nc);
    {
      auto A = operand(gen, nl, nc);
      CMat B(kRoom, kRoom);
      B.fill(kSentinel);
      cplx_htransp_mat(A->get(), B.get(), nl, nc);
      std::vector<cplx> want;
      for (int j = 0; j < nc; ++j)
        for (int i = 0; i < nl; ++i) want.push_back(cconj((*A)[i][j]));
      expect_matrix(B, nc, nl, want, "htransp " + at);
    }
    {
      auto A = operand(gen, nl, nl), B = operand(gen, nl, nc);
      CMat C(kRoom, kRoom);
      C.fill(kSentinel);
      cplx_mul_mat(A->get(), B->get(), C.get(), nl, nc);
      std::vector<cplx> want;
      for (int i = 0; i < nl; ++i)
        for (int j = 0; j < nc; ++j)
          want.push_back(sum(nl, [&](int k) { return cmul((*A)[i][k], (*B)[k][j]); }));
      expect_matrix(C, nl, nc, want, "mul_mat " + at);
    }
    {
      auto A = operand(gen, nl, nc);
      const float x = 2.5f;
      const cplx z = c(-1.25f, 0.75f);
      std::vector<cplx> want_x, want_z;
      for (int i = 0; i < nl; ++i)
        for (int j = 0; j < nc; ++j) {
          want_x.push_back(cmul((*A)[i][j], c(x, 0)));
          want_z.push_back(cmul((*A)[i][j], z));
        }
      CMat B(kRoom, kRoom);
      B.fill(kSentinel);
      cplx_mul_mat_val(A->get(), x, B.get(), nl, nc);
      expect_matrix(B, nl, nc, want_x, "mul_mat_val " + at);
      B.fill(kSentinel);
      cplx_mul_mat_cval(A->get(), z, B.get(), nl, nc);
      expect_matrix(B, nl, nc, want_z, "mul_mat_cval " + at);
      // In place.
      auto A2 = operand(gen, 0, 0);
      for (int i = 0; i < nl; ++i)
        for (int j = 0; j < nc; ++j) (*A2)[i][j] = (*A)[i][j];
      cplx_mul_mat_val(A2->get(), x, A2->get(), nl, nc);
      expect_matrix(*A2, nl, nc, want_x, "mul_mat_val in place " + at);
      cplx_mul_mat_cval(A->get(), z, A->get(), nl, nc);
      expect_matrix(*A, nl, nc, want_z, "mul_mat_cval in place " + at);
    }
    {
      auto A = operand(gen, nl, nc);
      std::vector<float> vr(kRoom + 1, NAN);
      for (int j = 0; j < nc; ++j) vr[j] = random_value(gen).re;
      const std::vector<cplx> v = vector_of(gen, nc);
      std::vector<cplx> w(kRoom + 1, kSentinel), want_r, want_c;
      for (int i = 0; i < nl; ++i) {
        want_r.push_back(sum(nc, [&](int j) { return cmul((*A)[i][j], c(vr[j], 0)); }));
        want_c.push_back(sum(nc, [&](int j) { return cmul((*A)[i][j], v[j]); }));
      }
      cplx_mul_mat_vect(A->get(), vr.data(), w.data(), nl, nc);
      expect_vector(w, nl, want_r, "mul_mat_vect " + at);
      w.assign(kRoom + 1, kSentinel);
      cplx_mul_mat_cvect(A->get(), const_cast<cplx *>(v.data()), w.data(), nl, nc);
      expect_vector(w, nl, want_c, "mul_mat_cvect " + at);
    }
    {
      auto A = operand(gen, nl, nc);
      std::vector<cplx> v = vector_of(gen, nc);
      // Rows of A*v below both nlig and ncol count.
      const int rows = nl < nc ? nl : nc;
      std::vector<cplx> u(nc, c(0, 0));
      for (int i = 0; i < rows; ++i) u[i] = sum(nc, [&](int j) { return cmul((*A)[i][j], v[j]); });
      const cplx want = sum(nc, [&](int j) { return cmul(cconj(v[j]), u[j]); });
      EXPECT_TRUE(same_bits(cplx_quadratic_form(A->get(), v.data(), nl, nc), want)) << "quadratic " << at;
    }
  }
}

TEST(ComplexMatrix, DocumentedValues) {
  {
    CMat A(2, 3), B(2, 3), C(2, 3);
    A.fill(kSentinel);  // column 2 of A and row 2 of B would spoil C
    B.fill(c(1, 0));
    A[0][0] = c(1, 0), A[0][1] = c(2, 0), A[1][0] = c(0, 1), A[1][1] = c(1, 1);
    cplx_mul_mat(A.get(), B.get(), C.get(), 2, 3);
    const cplx want[2] = {c(3, 0), c(1, 2)};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(C[i][j], want[i])) << i << j;
  }
  {
    CMat A(2, 2);
    A[0][0] = c(1, 0), A[1][1] = c(1, 0);
    cplx v[2] = {c(1, 1), c(2, 0)};
    EXPECT_TRUE(same_bits(cplx_quadratic_form(A.get(), v, 2, 2), c(6, 0)));
    CMat R(1, 2);
    R[0][0] = c(1, 0), R[0][1] = c(1, 0);
    cplx ones[2] = {c(1, 0), c(1, 0)};
    EXPECT_TRUE(same_bits(cplx_quadratic_form(R.get(), ones, 1, 2), c(2, 0)));
  }
  {
    CMat A(2, 2), B(2, 2);
    A[0][0] = c(1.5f, -2), A[0][1] = c(-3, 0.25f), A[1][0] = c(0, 4), A[1][1] = c(-0.5f, 8);
    cplx_mul_mat_val(A.get(), 2, B.get(), 2, 2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_TRUE(same_bits(B[i][j], c(2 * A[i][j].re, 2 * A[i][j].im)));
  }
}

// ---- Hermitian inverses ------------------------------------------------------

typedef void (*Inverse)(cplx **A, cplx **B);
Inverse inverse(int n) { return n == 2 ? cplx_inv_mat2 : cplx_inv_mat; }

std::vector<cplx> inverted(const Herm &h, int n) {
  CMat A(n, n), B(n, n);
  store(h, n, A.get());
  B.fill(kSentinel);
  inverse(n)(A.get(), B.get());
  std::vector<cplx> r;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r.push_back(B[i][j]);
  return r;
}

// A random Hermitian n x n with eigenvalues of magnitude 0.5 ... 2 times
// scale, of random signs when indefinite.
Herm conditioned(std::mt19937 &gen, int n, double scale, bool indefinite) {
  std::uniform_real_distribution<double> mag(0.5, 2), u(-1, 1);
  std::vector<double> d(n);
  for (int k = 0; k < n; ++k) d[k] = scale * mag(gen) * (indefinite && (k == 0 || u(gen) < 0) ? -1 : 1);
  return rotated(gen, d);
}

// The sum over the looks of k k^H, each look's element (i, j) formed in
// float32 as the converters form it, k_i.re k_j.re + k_i.im k_j.im and
// k_i.im k_j.re - k_i.re k_j.im, the looks added part by part.
Herm looks_matrix(const std::vector<std::vector<cplx>> &looks) {
  const int n = (int)looks[0].size();
  std::vector<cplx> m(n * n, c(0, 0));
  for (size_t l = 0; l < looks.size(); ++l)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const cplx a = looks[l][i], b = looks[l][j];
        const cplx e = c(a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im);
        m[i * n + j] = l == 0 ? e : cadd(m[i * n + j], e);
      }
  Herm h(n * n);
  for (int e = 0; e < n * n; ++e) h[e] = zd(m[e].re, m[e].im);
  return h;
}

// count pixels, each the sum over the looks of k k^H, k of n complex
// float32 drawn from a standard normal law.
std::vector<Herm> drawn_pixels(std::mt19937 &gen, int n, int looks, int count) {
  std::normal_distribution<float> g;
  std::vector<Herm> pixels;
  for (int p = 0; p < count; ++p) {
    std::vector<std::vector<cplx>> ks(looks, std::vector<cplx>(n));
    for (auto &k : ks)
      for (cplx &z : k) {
        const float re = g(gen);
        z = c(re, g(gen));
      }
    pixels.push_back(looks_matrix(ks));
  }
  return pixels;
}

TEST(HermitianInverse, AgainstLapack) {
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> e(-6, 6);
  for (int n = 2; n <= 3; ++n)
    for (int i = 0; i < 400; ++i) {
      const bool indefinite = i % 2 == 1;
      const Herm h = conditioned(gen, n, pow(10.0, e(gen)), indefinite);
      CMat A(n, n);
      store(h, n, A.get());
      Herm ref = lapack_inverse(load(A.get(), n), n);
      // The divisor is |det|: a negative determinant negates the inverse.
      double sign = 1;
      for (double v : lapack_eigenvalues(load(A.get(), n), n)) sign *= v < 0 ? -1 : 1;
      for (zd &r : ref) r *= sign;
      const std::vector<cplx> got = inverted(h, n);
      double top = 0, err = 0;
      for (int k = 0; k < n * n; ++k) {
        top = std::max(top, std::abs(ref[k]));
        err = std::max(err, std::abs(zd(got[k].re, got[k].im) - ref[k]));
      }
      EXPECT_LE(err, 1e-4 * top) << n << "x" << n << " #" << i << (indefinite ? " indefinite" : "");
      for (int k = 0; k < n; ++k) EXPECT_EQ(got[k * n + k].im, 0.0f);
      for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) EXPECT_TRUE(same_bits(got[b * n + a], cconj(got[a * n + b])));
    }
}

// Only the upper triangle and the real diagonal are read.
TEST(HermitianInverse, JunkBelowTheDiagonalChangesNothing) {
  std::mt19937 gen(29);
  for (int n = 2; n <= 3; ++n)
    for (int i = 0; i < 50; ++i) {
      const Herm h = conditioned(gen, n, 3.0, i % 2 == 1);
      CMat clean(n, n), junk(n, n), B1(n, n), B2(n, n);
      store(h, n, clean.get());
      store(h, n, junk.get());
      for (int a = 0; a < n; ++a) {
        junk[a][a].im = (float)(i + 1) * 1e3f;
        for (int b = 0; b < a; ++b) junk[a][b] = i % 3 == 0 ? kSentinel : random_value(gen);
      }
      inverse(n)(clean.get(), B1.get());
      inverse(n)(junk.get(), B2.get());
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) EXPECT_TRUE(same_bits(B1[a][b], B2[a][b])) << n << " #" << i;
    }
}

// The adjugate over |det| widened to double plus 1e-30, rounded to float32,
// transcribed; det is returned too.
std::vector<cplx> transcribed_inverse(const Herm &h, int n, float *det) {
  CMat M(n, n);
  store(h, n, M.get());
  cplx **A = M.get();
  auto n2 = [](cplx z) { return z.im * z.im + z.re * z.re; };
  auto times = [](cplx z, float x) { return c(z.re * x, z.im * x); };
  std::vector<cplx> adj(n * n);
  if (n == 2) {
    const float a = A[0][0].re, d = A[1][1].re;
    *det = d * a - n2(A[0][1]);
    adj = {c(d, 0), c(-A[0][1].re, -A[0][1].im), c(0, 0), c(a, 0)};
  } else {
    const float a00 = A[0][0].re, a11 = A[1][1].re, a22 = A[2][2].re;
    const cplx a01 = A[0][1], a02 = A[0][2], a12 = A[1][2], p = cmul(a01, a12);
    const float x = p.im * a02.im + a02.re * p.re;
    *det = (x + x) + (((a11 * a00 * a22 - n2(a12) * a00) - n2(a01) * a22) - n2(a02) * a11);
    adj[0] = c(a11 * a22 - n2(a12), 0);
    adj[1] = csub(cmul(a02, cconj(a12)), times(a01, a22));
    adj[2] = csub(p, times(a02, a11));
    adj[4] = c(a00 * a22 - n2(a02), 0);
    adj[5] = csub(cmul(cconj(a01), a02), times(a12, a00));
    adj[8] = c(a00 * a11 - n2(a01), 0);
  }
  const float d = (float)(fabs((double)*det) + 1e-30);
  std::vector<cplx> r(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      r[i * n + j] = c(adj[i * n + j].re / d, i == j ? 0.0f : adj[i * n + j].im / d);
      r[j * n + i] = i == j ? r[i * n + j] : cconj(r[i * n + j]);
    }
  return r;
}

// The adjugate over |det| + 1e-30 to the bit, for determinants of either
// sign: well-conditioned matrices, definite and indefinite, and single-look
// C2 and two-look C3 pixels, whose float32 determinants are rounding noise.
TEST(HermitianInverse, ToTheBitOverTheAbsoluteDeterminant) {
  std::mt19937 gen(31);
  for (int n = 2; n <= 3; ++n) {
    std::vector<Herm> cases = drawn_pixels(gen, n, n - 1, 300);
    for (int i = 0; i < 300; ++i) cases.push_back(conditioned(gen, n, 2.0, i % 2 == 1));
    int negative = 0, positive = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      float det;
      const std::vector<cplx> want = transcribed_inverse(cases[i], n, &det);
      const std::vector<cplx> got = inverted(cases[i], n);
      negative += det < 0;
      positive += det > 0;
      for (int e = 0; e < n * n; ++e)
        EXPECT_TRUE(same_bits(got[e], want[e])) << n << " #" << i << " [" << e << "] " << show(got[e]);
    }
    EXPECT_GT(negative, 150) << n;
    EXPECT_GT(positive, 150) << n;
  }
}

// InverseHermitianMatrix2 of the 2x2 h.
std::vector<cplx> hermitian_inverse2(const Herm &h) {
  float ***M = matrix3d_float(2, 2, 2), ***Inv = matrix3d_float(2, 2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      M[i][j][0] = (float)h[i * 2 + j].real();
      M[i][j][1] = (float)h[i * 2 + j].imag();
    }
  InverseHermitianMatrix2(M, Inv);
  std::vector<cplx> r;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) r.push_back(c(Inv[i][j][0], Inv[i][j][1]));
  free_matrix3d_float(M, 2, 2);
  free_matrix3d_float(Inv, 2, 2);
  return r;
}

// Single-look C2 and two-look C3 pixels are positive semi-definite, but for
// about a third of them the float32 determinant comes out below zero. Their
// inverses keep a positive diagonal, so that trace(C^-1 T) stays positive.
TEST(HermitianInverse, FewLookPixelsOfNegativeRoundedDeterminantKeepAPositiveDiagonal) {
  std::vector<Herm> pixels = {looks_matrix(
      {{c(-0x1.062a38p-3f, -0x1.4279d8p-1f), c(-0x1.e57398p-1f, 0x1.b9e5d8p-1f)}})};
  std::mt19937 gen(41);
  for (int n = 2; n <= 3; ++n) {
    int found = 0;
    for (const Herm &h : drawn_pixels(gen, n, n - 1, 200)) {
      float det;
      transcribed_inverse(h, n, &det);
      if (det < 0 && found < 16) pixels.push_back(h), found++;
    }
    EXPECT_EQ(found, 16) << n;
  }
  for (size_t p = 0; p < pixels.size(); ++p) {
    const int n = pixels[p].size() == 4 ? 2 : 3;
    float det;
    transcribed_inverse(pixels[p], n, &det);
    ASSERT_LT(det, 0.0f) << "pixel " << p;
    std::vector<std::vector<cplx>> results = {inverted(pixels[p], n)};
    if (n == 2) results.push_back(hermitian_inverse2(pixels[p]));
    for (const std::vector<cplx> &r : results)
      for (int k = 0; k < n; ++k)
        EXPECT_GT(r[k * n + k].re, 0.0f) << n << "x" << n << " pixel " << p << " [" << k << "]";
  }
}

// 2x2 and 3x3 values with their literal results: the adjugate over the
// absolute value of the determinant, so an indefinite matrix of negative
// determinant gives the negated inverse.
TEST(HermitianInverse, DocumentedValues) {
  const zd i1(0, 1);
  const float third = 1.0f / 3.0f;
  // Singular: the 1e-30 guard alone, rounded to float32 before the division
  // (6.125 over 1e-30 in double would round up).
  const float sing = 1.0f / (float)(0.0 + 1e-30), sing6 = 6.125f / (float)(0.0 + 1e-30);
  const struct {
    const char *name;
    int n;
    Herm a;
    std::vector<cplx> want;
  } cases[] = {
      {"identity", 2, {1, 0, 0, 1}, {c(1, 0), c(-0.0f, -0.0f), c(-0.0f, 0), c(1, 0)}},
      {"zero 2x2", 2, {0, 0, 0, 0}, std::vector<cplx>(4, c(0, 0))},
      {"diag(2, -2)", 2, {2, 0, 0, -2}, {c(-0.5f, 0), c(0, 0), c(0, 0), c(0.5f, 0)}},
      {"[[2, i], [-i, 2]]", 2, {2, i1, -i1, 2},
       {c(2.0f / 3.0f, 0), c(-0.0f, -third), c(-0.0f, third), c(2.0f / 3.0f, 0)}},
      {"[[1, 1], [1, 1]]", 2, {1, 1, 1, 1}, {c(sing, 0), c(-sing, -0.0f), c(-sing, 0), c(sing, 0)}},
      {"6.125 [[1, 1], [1, 1]]", 2, {6.125, 6.125, 6.125, 6.125},
       {c(sing6, 0), c(-sing6, -0.0f), c(-sing6, 0), c(sing6, 0)}},
      {"identity 3x3", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {c(1, 0), c(0, 0), c(0, 0), c(0, 0), c(1, 0), c(0, 0), c(0, 0), c(0, 0), c(1, 0)}},
      {"zero 3x3", 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<cplx>(9, c(0, 0))},
      {"diag(1, 2, 4)", 3, {1, 0, 0, 0, 2, 0, 0, 0, 4},
       {c(1, 0), c(0, 0), c(0, 0), c(0, 0), c(0.5f, 0), c(0, 0), c(0, 0), c(0, 0), c(0.25f, 0)}},
      {"diag(-1, 2, 4)", 3, {-1, 0, 0, 0, 2, 0, 0, 0, 4},
       {c(1, 0), c(0, 0), c(0, 0), c(0, 0), c(-0.5f, 0), c(0, 0), c(0, 0), c(0, 0), c(-0.25f, 0)}},
      {"diag(1, -2, 4)", 3, {1, 0, 0, 0, -2, 0, 0, 0, 4},
       {c(-1, 0), c(0, 0), c(0, 0), c(0, 0), c(0.5f, 0), c(0, 0), c(0, 0), c(0, 0), c(-0.25f, 0)}},
  };
  for (const auto &k : cases) {
    const std::vector<cplx> got = inverted(k.a, k.n);
    for (int e = 0; e < k.n * k.n; ++e)
      EXPECT_TRUE(got[e].re == k.want[e].re && got[e].im == k.want[e].im)
          << k.name << " [" << e << "] " << show(got[e]);
  }
}

}  // namespace

namespace {

// The scratch vectors of the real-vector product and the quadratic form are
// allocated by the allocator family, whose failure ends the run.
TEST(ComplexMatrix, ScratchAllocationFailureEndsTheRun) {
  for (const char *step : {"mat-vect", "quadratic-form"}) {
    qvl_test::ProcessResult r = qvl_test::run_process(
        {qvl_test::built_program("complex_driver"), step},
        {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"});
    EXPECT_EQ(r.out, "\n A processing error occured ! \n allocation failure 1 in cplx_vector()\n") << step;
    EXPECT_EQ(r.status, 1) << step;
  }
}

}  // namespace
