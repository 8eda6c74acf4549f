// Real, complex and Hermitian small-matrix algebra, bit for bit against a
// transcription of each operation's steps written here (with the working
// matrices of the allocator family), over tables of random matrices and the
// literal edge cases; operands unchanged; in-place calls equal to
// out-of-place ones; the elements each operation may read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/matrix.h"
#include "tests/numerics/matrix_fixtures.h"

namespace {

using namespace qvl_matrix_test;

// ---- Transcription ----------------------------------------------------------

void t_product_real(float **A, float **B, float **C, int n) {
  // Sums accumulate in float32 directly in C, from zero and in ascending k, because a different
  // order can round differently and the results are compared by bits. C must be a separate matrix
  // from A and B, since its elements are cleared while the operands are still being read.
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      C[i][j] = 0;
      for (int k = 0; k < n; k++) C[i][j] = C[i][j] + A[i][k] * B[k][j];
    }
}

// The determinant is rounded to float32 before it is widened, and 1e-30 is then added in double. A
// determinant of 0 gives finite entries: {{1,1},{1,1}} has df = 0 and d = 1e-30, so the results
// are +-1e30. A determinant of 1 absorbs the term. Inv must not be M, because M[0][0] is read
// last, after Inv[0][0] has been written.
void t_inverse_real2(float **M, float **Inv) {
  float df = M[0][0] * M[1][1] - M[0][1] * M[1][0];
  double d = (double)df + 1e-30;
  Inv[0][0] = (float)(M[1][1] / d);
  Inv[0][1] = (float)(-M[0][1] / d);
  Inv[1][0] = (float)(-M[1][0] / d);
  Inv[1][1] = (float)(M[0][0] / d);
}

// Block inversion through the Schur complement of the lower right block: S = A - B D^-1 C. The
// result is S^-1 upper left, -S^-1 B D^-1 upper right, -D^-1 C S^-1 lower left and D^-1 (I + C
// S^-1 B D^-1) lower right.
void t_inverse_real4(float **M, float **Inv) {
  float **A = matrix_float(2, 2), **B = matrix_float(2, 2), **C = matrix_float(2, 2),
        **D = matrix_float(2, 2), **Di = matrix_float(2, 2), **T = matrix_float(2, 2),
        **U = matrix_float(2, 2), **S = matrix_float(2, 2), **Si = matrix_float(2, 2),
        **P = matrix_float(2, 2), **Q = matrix_float(2, 2), **R = matrix_float(2, 2),
        **L = matrix_float(2, 2);
  // M is copied into blocks before anything is written to Inv, so Inv may be the same matrix as M.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      A[i][j] = M[i][j];
      B[i][j] = M[i][j + 2];
      C[i][j] = M[i + 2][j];
      D[i][j] = M[i + 2][j + 2];
    }
  t_inverse_real2(D, Di);
  t_product_real(B, Di, T, 2);
  t_product_real(T, C, U, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) S[i][j] = A[i][j] - U[i][j];
  t_inverse_real2(S, Si);
  // T is scratch and is reused for several products. Here P becomes Si B Di, associated from the
  // left; regrouping the factors could change the last bits.
  t_product_real(Si, B, T, 2);
  t_product_real(T, Di, P, 2);
  t_product_real(C, P, Q, 2);
  // Adds the identity to C P, so that L = Di (I + C P) is formed in one product instead of a
  // product and a sum.
  Q[0][0] = Q[0][0] + 1;
  Q[1][1] = Q[1][1] + 1;
  t_product_real(Di, Q, L, 2);
  t_product_real(Di, C, T, 2);
  t_product_real(T, Si, R, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      Inv[i][j] = Si[i][j];
      // Negating turns a zero of P into -0.0. The bit comparison in the block-diagonal edge case
      // depends on that sign.
      Inv[i][j + 2] = -P[i][j];
      Inv[i + 2][j + 2] = L[i][j];
      Inv[i + 2][j] = -R[i][j];
    }
  for (float **w : {A, B, C, D, Di, T, U, S, Si, P, Q, R, L}) free_matrix_float(w, 2);
}

// Real and imaginary sums run separately in float32, one k at a time, straight into C. As in the
// real product, C has to be distinct from both operands.
void t_product_cmplx(float ***A, float ***B, float ***C, int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      C[i][j][0] = 0;
      C[i][j][1] = 0;
      for (int k = 0; k < n; k++) {
        C[i][j][0] = C[i][j][0] + (B[k][j][0] * A[i][k][0] - B[k][j][1] * A[i][k][1]);
        C[i][j][1] = C[i][j][1] + (B[k][j][0] * A[i][k][1] + A[i][k][0] * B[k][j][1]);
      }
    }
}

// Real and imaginary part of x.y in float32.
float re_of(const float *x, const float *y) { return x[0] * y[0] - x[1] * y[1]; }
float im_of(const float *x, const float *y) { return x[0] * y[1] + x[1] * y[0]; }

// Writes the adjugate into Inv first and divides it by the determinant afterwards. The determinant
// is read from M after Inv has been filled, so the two must be different matrices.
void t_inverse_cmplx2(float ***M, float ***Inv) {
  for (int k = 0; k < 2; k++) {
    Inv[0][0][k] = M[1][1][k];
    Inv[0][1][k] = -M[0][1][k];
    Inv[1][0][k] = -M[1][0][k];
    Inv[1][1][k] = M[0][0][k];
  }
  // The four products are float32, but their difference is taken in double, unlike in
  // t_det_cmplx2, which subtracts in float32. Both parts get 1e-30, so for a zero matrix the
  // divisor dre * dre + dim * dim is about 2e-60, which double can hold but float32 would flush to
  // zero.
  double dre = (double)re_of(M[0][0], M[1][1]) - (double)re_of(M[0][1], M[1][0]);
  dre = dre + 1e-30;
  double dim = (double)im_of(M[0][0], M[1][1]) - (double)im_of(M[0][1], M[1][0]);
  dim = dim + 1e-30;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      // Both parts are copied out before the first is overwritten, since each new part needs both
      // old ones. The quotient is a * conj(det) / |det|^2. For the identity, dim = 1e-30 leaves an
      // imaginary part of -1e-30 on the diagonal.
      double ar = Inv[i][j][0], ai = Inv[i][j][1];
      Inv[i][j][0] = (float)((dre * ar + dim * ai) / (dre * dre + dim * dim));
      Inv[i][j][1] = (float)((dre * ai - dim * ar) / (dre * dre + dim * dim));
    }
}

// Adds 1e-30 to both parts after the float32 subtraction. A zero matrix therefore gives (1e-30,
// 1e-30), and the identity gives (1, 1e-30).
void t_det_cmplx2(float ***M, float *det) {
  float re = re_of(M[0][0], M[1][1]) - re_of(M[0][1], M[1][0]);
  float im = im_of(M[0][0], M[1][1]) - im_of(M[0][1], M[1][0]);
  det[0] = (float)((double)re + 1e-30);
  det[1] = (float)((double)im + 1e-30);
}

// Expansion by the first column of the n x n M (n = 3 or 4): the minors of
// the other rows, ascending, and columns 1 .. n-1, added for even rows and
// subtracted for odd ones.
void t_det_cofactors(float ***M, int n, float *det) {
  float ***m = matrix3d_float(n - 1, n - 1, 2);
  float *md = vector_float(2);
  det[0] = 0;
  det[1] = 0;
  for (int r = 0; r < n; r++) {
    // The minor drops row r and column 0: for n = 3 and r = 1, its rows are rows 0 and 2 of M and
    // its columns are 1 and 2.
    for (int i = 0; i < n - 1; i++)
      for (int j = 0; j < n - 1; j++)
        for (int k = 0; k < 2; k++) m[i][j][k] = M[i < r ? i : i + 1][j + 1][k];
    // The recursion ends in t_det_cmplx2, so each 2x2 minor already carries its 1e-30 terms. They
    // are scaled by the elements of the first column: a zero 3x3 matrix gives exactly 0, while the
    // identity gives an imaginary part of 1e-30 from its row 0 minor.
    if (n == 3)
      t_det_cmplx2(m, md);
    else
      t_det_cofactors(m, n - 1, md);
    float pre = md[0] * M[r][0][0] - md[1] * M[r][0][1];
    float pim = md[0] * M[r][0][1] + M[r][0][0] * md[1];
    if (r % 2 == 1) {
      det[0] = det[0] - pre;
      det[1] = det[1] - pim;
    } else {
      det[0] = det[0] + pre;
      det[1] = det[1] + pim;
    }
  }
  free_vector_float(md);
  free_matrix3d_float(m, n - 1, n - 1);
}

void t_det_cmplx3(float ***M, float *det) { t_det_cofactors(M, 3, det); }
void t_det_cmplx4(float ***M, float *det) { t_det_cofactors(M, 4, det); }

// The adjugate over |det| widened to double plus 1e-30, divided in double.
void t_inverse_herm2(float ***M, float ***Inv) {
  // The adjugate is stored in Inv before the determinant is taken from M, so this operation needs
  // a separate result matrix.
  for (int k = 0; k < 2; k++) {
    Inv[0][0][k] = M[1][1][k];
    Inv[0][1][k] = -M[0][1][k];
    Inv[1][0][k] = -M[1][0][k];
    Inv[1][1][k] = M[0][0][k];
  }
  // For a Hermitian matrix M01 * M10 is |M01|^2, so the upper element and the real diagonal are
  // enough. The lower element and the imaginary diagonal parts enter through the adjugate alone.
  float det = M[0][0][0] * M[1][1][0] - (M[0][1][0] * M[0][1][0] + M[0][1][1] * M[0][1][1]);
  double d = (double)std::fabs(det) + 1e-30;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++) Inv[i][j][k] = (float)(Inv[i][j][k] / d);
}

// For Hermitian operands A01 * B10 + A10 * B01 equals twice the real part of A01 * conj(B01), so
// the lower triangle is not read. The imaginary parts of the diagonal are not read either.
float t_trace2(float ***A, float ***B) {
  return A[0][0][0] * B[0][0][0] + A[1][1][0] * B[1][1][0] +
         2 * (A[0][1][0] * B[0][1][0] + A[0][1][1] * B[0][1][1]);
}

// Unlike t_trace2, this keeps the product of the imaginary diagonal parts, which matters when the
// operands are not Hermitian. The diagonal and upper sums are gathered separately and the upper
// one is doubled once at the end, which fixes the rounding order.
float t_trace(float ***A, float ***B, int n) {
  float diag = 0, upper = 0;
  for (int i = 0; i < n; i++) diag = diag + (A[i][i][0] * B[i][i][0] - A[i][i][1] * B[i][i][1]);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      upper = upper + (A[i][j][0] * B[i][j][0] + A[i][j][1] * B[i][j][1]);
  return diag + 2 * upper;
}

// The 1e-30 is added, not used as a lower bound, so a negative determinant stays negative here.
// The imaginary part is set to exactly zero.
void t_det_herm2(float ***M, float *det) {
  float d = M[0][0][0] * M[1][1][0] - (M[0][1][0] * M[0][1][0] + M[0][1][1] * M[0][1][1]);
  det[0] = (float)((double)d + 1e-30);
  det[1] = 0;
}

// adj[i][j] of the 3x3 matrix, from the cofactor table.
void t_adj3(float ***M, float adj[3][3][2]) {
  // Stores M[a][b] * M[c][d] - M[e][f] * M[g][h] in r. The cofactor signs are carried by the order
  // of the two products: adj[0][1] is M02 * M21 - M01 * M22, the negated minor, already
  // transposed.
  auto diff = [&](float *r, int a, int b, int c, int d, int e, int f, int g, int h) {
    r[0] = re_of(M[a][b], M[c][d]) - re_of(M[e][f], M[g][h]);
    r[1] = im_of(M[a][b], M[c][d]) - im_of(M[e][f], M[g][h]);
  };
  diff(adj[0][0], 1, 1, 2, 2, 1, 2, 2, 1);
  diff(adj[0][1], 0, 2, 2, 1, 0, 1, 2, 2);
  diff(adj[0][2], 0, 1, 1, 2, 0, 2, 1, 1);
  diff(adj[1][0], 1, 2, 2, 0, 1, 0, 2, 2);
  diff(adj[1][1], 0, 0, 2, 2, 0, 2, 2, 0);
  diff(adj[1][2], 0, 2, 1, 0, 0, 0, 1, 2);
  diff(adj[2][0], 1, 0, 2, 1, 1, 1, 2, 0);
  diff(adj[2][1], 0, 1, 2, 0, 0, 0, 2, 1);
  diff(adj[2][2], 0, 0, 1, 1, 0, 1, 1, 0);
}

// Multiplies row 0 of the adjugate by column 0 of M. No 1e-30 enters here; callers decide whether
// to apply t_floor.
void t_det3_unfloored(float ***M, float adj[3][3][2], float *det) {
  det[0] = re_of(adj[0][0], M[0][0]) + re_of(adj[0][1], M[1][0]) + re_of(adj[0][2], M[2][0]);
  det[1] = im_of(adj[0][0], M[0][0]) + im_of(adj[0][1], M[1][0]) + im_of(adj[0][2], M[2][0]);
}

// A lower bound on each part, not an added term: any value below 1e-30 is replaced, negative ones
// included. A determinant of (-1, 0) becomes (1e-30, 1e-30). A NaN fails the comparison and is
// kept.
void t_floor(float *det) {
  if ((double)det[0] < 1e-30) det[0] = (float)1e-30;
  if ((double)det[1] < 1e-30) det[1] = (float)1e-30;
}

// Uses the determinant without its floor, so a singular matrix leads to a division by zero. Unlike
// the 2x2 inverses, the quotient is computed entirely in float32.
void t_inverse_herm3(float ***M, float ***Inv) {
  float adj[3][3][2], det[2];
  t_adj3(M, adj);
  t_det3_unfloored(M, adj, det);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      float ar = adj[i][j][0], ai = adj[i][j][1];
      Inv[i][j][0] = (det[0] * ar + det[1] * ai) / (det[0] * det[0] + det[1] * det[1]);
      Inv[i][j][1] = (det[0] * ai - det[1] * ar) / (det[0] * det[0] + det[1] * det[1]);
    }
}

void t_det_herm3(float ***M, float *det) {
  float adj[3][3][2];
  t_adj3(M, adj);
  t_det3_unfloored(M, adj, det);
  t_floor(det);
}

// The four 2x2 blocks of a 4x4 complex matrix, allocated.
struct Blocks4 {
  // Block row and column come first, then the element within the block: b[1][0][0][1] holds
  // M[2][1]. These are owning pointers released by the destructor, so a Blocks4 must not be
  // copied.
  float ***b[2][2];
  explicit Blocks4(float ***M) {
    for (int bi = 0; bi < 2; bi++)
      for (int bj = 0; bj < 2; bj++) {
        b[bi][bj] = matrix3d_float(2, 2, 2);
        for (int i = 0; i < 2; i++)
          for (int j = 0; j < 2; j++)
            for (int k = 0; k < 2; k++) b[bi][bj][i][j][k] = M[2 * bi + i][2 * bj + j][k];
      }
  }
  ~Blocks4() {
    for (auto &row : b)
      for (float ***x : row) free_matrix3d_float(x, 2, 2);
  }
};

// Uses det(M) = det(A) * det(S) with S = D - C A^-1 B. This is the Schur complement of the upper
// left block, whereas t_inverse_herm4 uses that of the lower right one.
void t_det_herm4(float ***M, float *det) {
  Blocks4 k(M);
  float ***Ai = matrix3d_float(2, 2, 2), ***T = matrix3d_float(2, 2, 2),
        ***U = matrix3d_float(2, 2, 2), ***S = matrix3d_float(2, 2, 2);
  t_inverse_cmplx2(k.b[0][0], Ai);
  t_product_cmplx(k.b[1][0], Ai, T, 2);
  t_product_cmplx(T, k.b[0][1], U, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int p = 0; p < 2; p++) S[i][j][p] = k.b[1][1][i][j][p] - U[i][j][p];
  float da[2], ds[2];
  // Both 2x2 determinants bring their own 1e-30. For the 4x4 identity the factors are (1, 1e-30)
  // each, so the product has an imaginary part of 2e-30, the literal expected in the edge cases.
  t_det_cmplx2(k.b[0][0], da);
  t_det_cmplx2(S, ds);
  det[0] = ds[0] * da[0] - ds[1] * da[1];
  det[1] = ds[0] * da[1] + da[0] * ds[1];
  // A negative real part is raised to 1e-30 here, so the magnitude test in t_inverse_herm4 can
  // send an indefinite matrix to the pseudo-inverse although it is invertible.
  t_floor(det);
  for (float ***w : {Ai, T, U, S}) free_matrix3d_float(w, 2, 2);
}

// Rebuilds the matrix as V L V^H with the eigenvalues inverted. Those at or below 1e-10, negative
// ones included, contribute nothing: eigenvalues 4, 2, 0 and -1 become 0.25, 0.5, 0 and 0.
void t_pseudo_inverse4(float ***M, float ***Inv) {
  float ***V = matrix3d_float(4, 4, 2), ***L = matrix3d_float(4, 4, 2),
        ***Vh = matrix3d_float(4, 4, 2), ***T = matrix3d_float(4, 4, 2);
  float *lambda = vector_float(4);
  // This is the library's own eigen-decomposition, so a comparison with this function tests the
  // steps around it and not the decomposition itself.
  Diagonalisation(4, M, V, lambda);
  // The remaining elements of L are not assigned, so this relies on matrix3d_float returning
  // zeroed memory.
  for (int k = 0; k < 4; k++)
    if ((double)lambda[k] > 1e-10) L[k][k][0] = 1 / lambda[k];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      Vh[i][j][0] = V[j][i][0];
      Vh[i][j][1] = -V[j][i][1];
    }
  t_product_cmplx(V, L, T, 4);
  // Inv is first written here, after M has been used, so the result may overwrite the operand.
  t_product_cmplx(T, Vh, Inv, 4);
  free_vector_float(lambda);
  for (float ***w : {V, L, Vh, T}) free_matrix3d_float(w, 4, 4);
}

void t_inverse_herm4(float ***M, float ***Inv) {
  float det[2];
  t_det_herm4(M, det);
  // The squares are summed in float32 and may underflow. A floored determinant (1e-30, 1e-30)
  // gives squares near 1e-60, which become 0, so m = 0 and the pseudo-inverse is taken.
  float m = (float)std::sqrt((double)(det[0] * det[0] + det[1] * det[1]));
  if ((double)m < 1e-10) {
    t_pseudo_inverse4(M, Inv);
    return;
  }
  // Same block scheme as t_inverse_real4, with complex blocks. The copies make in-place use
  // possible, because Inv is filled only after the last product.
  Blocks4 k(M);
  float ***A = k.b[0][0], ***B = k.b[0][1], ***C = k.b[1][0], ***D = k.b[1][1];
  float ***Di = matrix3d_float(2, 2, 2), ***T = matrix3d_float(2, 2, 2),
        ***U = matrix3d_float(2, 2, 2), ***S = matrix3d_float(2, 2, 2),
        ***Si = matrix3d_float(2, 2, 2), ***P = matrix3d_float(2, 2, 2),
        ***Q = matrix3d_float(2, 2, 2), ***L = matrix3d_float(2, 2, 2),
        ***R = matrix3d_float(2, 2, 2);
  t_inverse_cmplx2(D, Di);
  t_product_cmplx(B, Di, T, 2);
  t_product_cmplx(T, C, U, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int p = 0; p < 2; p++) S[i][j][p] = A[i][j][p] - U[i][j][p];
  t_inverse_cmplx2(S, Si);
  t_product_cmplx(Si, B, T, 2);
  t_product_cmplx(T, Di, P, 2);
  t_product_cmplx(C, P, Q, 2);
  // The identity is real, so the imaginary parts of Q stay as they are.
  Q[0][0][0] = Q[0][0][0] + 1;
  Q[1][1][0] = Q[1][1][0] + 1;
  t_product_cmplx(Di, Q, L, 2);
  t_product_cmplx(Di, C, T, 2);
  t_product_cmplx(T, Si, R, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int p = 0; p < 2; p++) {
        Inv[i][j][p] = Si[i][j][p];
        Inv[i][j + 2][p] = -P[i][j][p];
        Inv[i + 2][j + 2][p] = L[i][j][p];
        Inv[i + 2][j][p] = -R[i][j][p];
      }
  for (float ***w : {Di, T, U, S, Si, P, Q, L, R}) free_matrix3d_float(w, 2, 2);
}

// ---- Operand tables -----------------------------------------------------------

enum Kind { kGeneral, kPositive, kIndefinite, kRankDeficient };
// Indexed by Kind, so the order must match the enumerators.
const char *kKindNames[] = {"general", "positive", "indefinite", "rank-deficient"};

// A random n x n matrix of the kind at the scale; Hermitian kinds exactly
// Hermitian in float32 (lower triangle the conjugate of the upper, real
// diagonal).
Dense random_matrix(int n, Kind kind, double scale, std::mt19937 &rng) {
  if (kind == kGeneral) {
    std::uniform_real_distribution<double> u(-1, 1);
    Dense d(n * n);
    for (cd &v : d) v = scale * cd(u(rng), u(rng));
    return d;
  }
  // The magnitudes run from about scale / 30 to 1.1 * scale, in shuffled order; for the indefinite
  // kind every other one is negated before the shuffle.
  std::vector<double> values = spectrum(n, scale, 30, kind == kIndefinite, rng);
  // Clears two eigenvalues: for n = 4 the rank is 2 and for n = 3 it is 1, while for n = 1 or 2
  // the whole matrix becomes zero.
  if (kind == kRankDeficient) values[0] = 0, values[n - 1] = 0;
  return hermitian_float(n, hermitian_with(n, values, rng)).dense();
}

struct Case {
  std::string name;
  Dense a, b;
};

// Random operand pairs of size n over every kind and the scales 1e-4 to 1e4.
std::vector<Case> table(int n, bool hermitian_only, unsigned seed) {
  // A fixed seed makes the table the same on each run, so a failing case named in the trace can be
  // reproduced.
  std::mt19937 rng(seed);
  std::vector<Case> cases;
  // Starting at 1 skips kGeneral, which must therefore stay the first enumerator. The table holds
  // 3 * 5 * 8 = 120 cases for Hermitian kinds and 160 with the general one.
  for (int kind = hermitian_only ? 1 : 0; kind < 4; kind++)
    for (double scale : {1e-4, 1e-2, 1.0, 1e2, 1e4})
      for (int rep = 0; rep < 8; rep++)
        cases.push_back({std::string(kKindNames[kind]) + " scale " + std::to_string(scale),
                         random_matrix(n, (Kind)kind, scale, rng),
                         random_matrix(n, (Kind)kind, scale, rng)});
  return cases;
}

// The real parts of a complex table as real matrices.
Rmat real_of(int n, const Dense &d) {
  Rmat r(n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) r.m[i][j] = (float)d[i * n + j].real();
  return r;
}

// Comparing bit patterns tells -0.0 from 0.0 and lets identical NaNs match, which float equality
// would not do.
std::vector<uint32_t> bits_of(const float *v, int count) {
  std::vector<uint32_t> b;
  for (int i = 0; i < count; i++) b.push_back(bits(v[i]));
  return b;
}

// An operation on complex operands of size n with a complex result matrix
// or a determinant pair, run by the library and by the transcription.
struct MatrixOp {
  // The hermitian flag restricts the operands to the Hermitian kinds. Operations with one operand
  // receive the second and ignore it, so that all share one signature.
  const char *name;
  int n;
  bool hermitian;
  std::function<void(float ***, float ***, float ***)> lib, ref;
};

TEST(ComplexAndHermitianMatrices, EqualTheirStepsBitForBit) {
  auto unary = [](void (*f)(float ***, float ***)) {
    return [f](float ***a, float ***, float ***c) { f(a, c); };
  };
  const std::vector<MatrixOp> ops = {
      {"ProductCmplxMatrix 1", 1, false, [](float ***a, float ***b, float ***c) { ProductCmplxMatrix(a, b, c, 1); },
       [](float ***a, float ***b, float ***c) { t_product_cmplx(a, b, c, 1); }},
      {"ProductCmplxMatrix 3", 3, false, [](float ***a, float ***b, float ***c) { ProductCmplxMatrix(a, b, c, 3); },
       [](float ***a, float ***b, float ***c) { t_product_cmplx(a, b, c, 3); }},
      {"ProductCmplxMatrix 7", 7, false, [](float ***a, float ***b, float ***c) { ProductCmplxMatrix(a, b, c, 7); },
       [](float ***a, float ***b, float ***c) { t_product_cmplx(a, b, c, 7); }},
      {"ProductHermitianMatrix2", 2, true, ProductHermitianMatrix2, [](float ***a, float ***b, float ***c) { t_product_cmplx(a, b, c, 2); }},
      {"InverseCmplxMatrix2", 2, false, unary(InverseCmplxMatrix2), unary(t_inverse_cmplx2)},
      {"InverseHermitianMatrix2", 2, true, unary(InverseHermitianMatrix2), unary(t_inverse_herm2)},
      {"InverseHermitianMatrix3", 3, true, unary(InverseHermitianMatrix3), unary(t_inverse_herm3)},
      {"InverseHermitianMatrix4", 4, true, unary(InverseHermitianMatrix4), unary(t_inverse_herm4)},
      {"PseudoInverseHermitianMatrix4", 4, true, unary(PseudoInverseHermitianMatrix4), unary(t_pseudo_inverse4)},
  };
  for (const MatrixOp &op : ops)
    for (const Case &c : table(op.n, op.hermitian, 11 + op.n)) {
      SCOPED_TRACE(std::string(op.name) + " " + c.name);
      Cmat a = Cmat::of(op.n, c.a), b = Cmat::of(op.n, c.b), got(op.n), want(op.n);
      // Bit snapshots taken before the calls, so that a write into an operand by either side shows
      // up afterwards.
      const auto a0 = a.all_bits(), b0 = b.all_bits();
      op.lib(a, b, got);
      op.ref(a, b, want);
      EXPECT_EQ(got.all_bits(), want.all_bits());
      EXPECT_EQ(a.all_bits(), a0);
      EXPECT_EQ(b.all_bits(), b0);
    }
}

TEST(ComplexAndHermitianMatrices, DeterminantsAndTracesEqualTheirStepsBitForBit) {
  struct ScalarOp {
    const char *name;
    int n;
    bool hermitian;
    std::function<void(float ***, float ***, float *)> lib, ref;
  };
  auto det = [](void (*f)(float ***, float *)) {
    return [f](float ***a, float ***, float *d) { f(a, d); };
  };
  // Wraps a trace as a pair with a zero second part, so traces and determinants go through the
  // same comparison.
  auto trace = [](float (*f)(float ***, float ***)) {
    return [f](float ***a, float ***b, float *d) { d[0] = f(a, b), d[1] = 0; };
  };
  const std::vector<ScalarOp> ops = {
      {"DeterminantCmplxMatrix2", 2, false, det(DeterminantCmplxMatrix2), det(t_det_cmplx2)},
      {"DeterminantCmplxMatrix3", 3, false, det(DeterminantCmplxMatrix3), det(t_det_cmplx3)},
      {"DeterminantCmplxMatrix4", 4, false, det(DeterminantCmplxMatrix4), det(t_det_cmplx4)},
      {"DeterminantHermitianMatrix2", 2, true, det(DeterminantHermitianMatrix2), det(t_det_herm2)},
      {"DeterminantHermitianMatrix3", 3, true, det(DeterminantHermitianMatrix3), det(t_det_herm3)},
      {"DeterminantHermitianMatrix4", 4, true, det(DeterminantHermitianMatrix4), det(t_det_herm4)},
      {"Trace2_HM1xHM2", 2, true, trace(Trace2_HM1xHM2), trace(t_trace2)},
      {"Trace3_HM1xHM2", 3, false, trace(Trace3_HM1xHM2), [](float ***a, float ***b, float *d) { d[0] = t_trace(a, b, 3), d[1] = 0; }},
      {"Trace4_HM1xHM2", 4, false, trace(Trace4_HM1xHM2), [](float ***a, float ***b, float *d) { d[0] = t_trace(a, b, 4), d[1] = 0; }},
  };
  for (const ScalarOp &op : ops)
    for (const Case &c : table(op.n, op.hermitian, 23 + op.n)) {
      SCOPED_TRACE(std::string(op.name) + " " + c.name);
      Cmat a = Cmat::of(op.n, c.a), b = Cmat::of(op.n, c.b);
      const auto a0 = a.all_bits(), b0 = b.all_bits();
      // The -7 fill exposes a part that the library call leaves unwritten, since the expected
      // values come from a separate array.
      float got[2] = {-7, -7}, want[2];
      op.lib(a, b, got);
      op.ref(a, b, want);
      EXPECT_EQ(bits_of(got, 2), bits_of(want, 2));
      EXPECT_EQ(a.all_bits(), a0);
      EXPECT_EQ(b.all_bits(), b0);
    }
}

TEST(RealMatrices, EqualTheirStepsBitForBit) {
  for (int n : {1, 2, 4, 5})
    for (const Case &c : table(n, false, 31 + n)) {
      SCOPED_TRACE("n " + std::to_string(n) + " " + c.name);
      Rmat a = real_of(n, c.a), b = real_of(n, c.b), got(n), want(n);
      const auto a0 = a.all_bits(), b0 = b.all_bits();
      ProductRealMatrix(a, b, got, n);
      t_product_real(a, b, want, n);
      EXPECT_EQ(got.all_bits(), want.all_bits());
      // got and want are reused from the product check; the inverses overwrite all their elements.
      if (n == 2 || n == 4) {
        (n == 2 ? InverseRealMatrix2 : InverseRealMatrix4)(a, got);
        (n == 2 ? t_inverse_real2 : t_inverse_real4)(a, want);
        EXPECT_EQ(got.all_bits(), want.all_bits());
      }
      EXPECT_EQ(a.all_bits(), a0);
      EXPECT_EQ(b.all_bits(), b0);
    }
}

TEST(InPlace, FourByFourInversesMayOverwriteTheirOperand) {
  std::mt19937 rng(5);
  for (Kind kind : {kGeneral, kPositive, kIndefinite, kRankDeficient})
    for (double scale : {1e-3, 1.0, 1e3}) {
      SCOPED_TRACE(std::string(kKindNames[kind]) + " " + std::to_string(scale));
      const Dense d = random_matrix(4, kind, scale, rng);
      // rin is a deep copy of r, so the in-place call cannot disturb the operand of the
      // out-of-place one.
      Rmat r = real_of(4, d), rout(4), rin = r;
      InverseRealMatrix4(r, rout);
      InverseRealMatrix4(rin, rin);
      EXPECT_EQ(rin.all_bits(), rout.all_bits());
      // General matrices are used for the real inverse alone, as the two functions below take
      // Hermitian operands.
      if (kind == kGeneral) continue;
      for (auto f : {InverseHermitianMatrix4, PseudoInverseHermitianMatrix4}) {
        Cmat c = Cmat::of(4, d), out(4), in = c;
        f(c, out);
        f(in, in);
        EXPECT_EQ(in.all_bits(), out.all_bits());
      }
    }
}

// ---- Edge cases with their literal values ---------------------------------------

const float kGuard = (float)1e-30;

// Sets the real diagonal and relies on the constructor's matrix being zero elsewhere.
Cmat diag_cmat(std::vector<float> d) {
  Cmat c((int)d.size());
  for (size_t k = 0; k < d.size(); k++) c.m[k][k][0] = d[k];
  return c;
}

// Expects a square list: rows.size() is used for the columns as well.
Rmat real_rows(std::vector<std::vector<float>> rows) {
  Rmat r((int)rows.size());
  for (size_t i = 0; i < rows.size(); i++)
    for (size_t j = 0; j < rows.size(); j++) r.m[i][j] = rows[i][j];
  return r;
}

// Expects every element of the complex matrix, as (re, im) pairs row by row,
// by value (a zero of either sign equals zero).
void expect_cmat(const Cmat &m, const std::vector<float> &parts) {
  std::vector<float> got;
  for (uint32_t b : m.all_bits()) {
    float f;
    std::memcpy(&f, &b, 4);
    got.push_back(f);
  }
  EXPECT_EQ(got, parts);
}

void expect_rmat(const Rmat &m, const std::vector<std::vector<float>> &rows) {
  for (int i = 0; i < m.n; i++)
    for (int j = 0; j < m.n; j++) EXPECT_EQ(m.m[i][j], rows[i][j]) << i << " " << j;
}

TEST(EdgeCases, RealInverses) {
  Rmat inv(2);
  InverseRealMatrix2(real_rows({{1, 0}, {0, 1}}), inv);
  expect_rmat(inv, {{1, 0}, {0, 1}});
  InverseRealMatrix2(real_rows({{0, 0}, {0, 0}}), inv);
  expect_rmat(inv, {{0, 0}, {0, 0}});
  InverseRealMatrix2(real_rows({{1, 1}, {1, 1}}), inv);
  expect_rmat(inv, {{1e30f, -1e30f}, {-1e30f, 1e30f}});

  // Block-diagonal: the inverses of the two blocks, negative zeros off them.
  Rmat m = real_rows({{2, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 0.5f}}), inv4(4);
  InverseRealMatrix4(m, inv4);
  // The zeros inside the lower right block are positive although those off the blocks are
  // negative: that block comes from a sum that starts at +0 and is not negated.
  EXPECT_EQ(inv4.all_bits(), real_rows({{1, -1, -0.0f, -0.0f},
                                        {-1, 2, -0.0f, -0.0f},
                                        {-0.0f, -0.0f, 0.25f, 0},
                                        {-0.0f, -0.0f, 0, 2}})
                                 .all_bits());
}

TEST(EdgeCases, ComplexDeterminantsAndInverse) {
  float det[2];
  DeterminantCmplxMatrix2(Cmat(2), det);
  EXPECT_EQ(bits_of(det, 2), bits_of(std::vector<float>{kGuard, kGuard}.data(), 2));
  EXPECT_EQ((double)det[0], 1.0000000031710769e-30);
  DeterminantCmplxMatrix3(Cmat(3), det);
  EXPECT_EQ(bits_of(det, 2), bits_of(std::vector<float>{0, 0}.data(), 2));
  DeterminantCmplxMatrix3(diag_cmat({1, 1, 1}), det);
  EXPECT_EQ(det[0], 1.0f);
  EXPECT_EQ(det[1], kGuard);

  Cmat inv(2);
  InverseCmplxMatrix2(diag_cmat({1, 1}), inv);
  expect_cmat(inv, {1, -kGuard, -0.0f, -0.0f, -0.0f, -0.0f, 1, -kGuard});

  // (1 + 2i)(3 - i) = (3 + 2) + (6 - 1)i = 5 + 5i.
  Cmat a(1), b(1), c(1);
  a.set(0, 0, cd(1, 2));
  b.set(0, 0, cd(3, -1));
  ProductCmplxMatrix(a, b, c, 1);
  expect_cmat(c, {5, 5});
}

TEST(EdgeCases, HermitianDeterminantsTracesAndInverses) {
  float det[2];
  DeterminantHermitianMatrix2(diag_cmat({1, 1}), det);
  EXPECT_EQ(bits_of(det, 2), bits_of(std::vector<float>{1, 0}.data(), 2));
  DeterminantHermitianMatrix2(Cmat(2), det);
  EXPECT_EQ(bits_of(det, 2), bits_of(std::vector<float>{kGuard, 0}.data(), 2));
  // Each part is floored separately: the identity keeps its real 1 and has its imaginary 0 raised,
  // while determinants of -1 and 0 end with both parts at the guard.
  const std::vector<std::pair<Cmat, std::vector<float>>> dets3 = {
      {diag_cmat({1, 1, 1}), {1, kGuard}},
      {diag_cmat({-1, -1, -1}), {kGuard, kGuard}},
      {Cmat(3), {kGuard, kGuard}}};
  for (const auto &[m, want] : dets3) {
    DeterminantHermitianMatrix3(m, det);
    EXPECT_EQ(bits_of(det, 2), bits_of(want.data(), 2));
  }
  DeterminantHermitianMatrix4(diag_cmat({1, 1, 1, 1}), det);
  EXPECT_EQ(det[0], 1.0f);
  EXPECT_EQ(det[1], 2 * kGuard);

  EXPECT_EQ(Trace2_HM1xHM2(diag_cmat({1, 1}), diag_cmat({1, 1})), 2.0f);
  EXPECT_EQ(Trace3_HM1xHM2(diag_cmat({1, 1, 1}), diag_cmat({1, 1, 1})), 3.0f);
  EXPECT_EQ(Trace4_HM1xHM2(diag_cmat({1, 1, 1, 1}), diag_cmat({1, 1, 1, 1})), 4.0f);

  // The 2x2 inverse divides by |det|: a negative determinant gives the
  // negated inverse.
  Cmat m2(2);
  m2.set(0, 0, 1);
  m2.set(1, 1, 1);
  m2.set(0, 1, cd(0, 2));
  m2.set(1, 0, cd(0, -2));
  // 6.125 squared is 37.515625, exact in float32, so the determinant is exactly 0 and the divisor
  // is the bare 1e-30.
  Cmat singular(2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) singular.set(i, j, 6.125);
  // Singular: the quotient by 1e-30 in double (rounded to float32 first,
  // the divisor would give 0x1.353bc4p+102).
  const float sing6 = (float)(6.125 / 1e-30);
  const std::vector<std::pair<Cmat, std::vector<float>>> inverses2 = {
      {diag_cmat({1, 1}), {1, 0, 0, 0, 0, 0, 1, 0}},
      {Cmat(2), {0, 0, 0, 0, 0, 0, 0, 0}},
      {diag_cmat({2, -2}), {-0.5f, 0, 0, 0, 0, 0, 0.5f, 0}},
      // det = -3
      {m2, {(float)(1 / 3.0), 0, 0, (float)(-2 / 3.0), 0, (float)(2 / 3.0), (float)(1 / 3.0), 0}},
      {singular, {sing6, 0, -sing6, 0, -sing6, 0, sing6, 0}}};
  Cmat inv2(2);
  for (const auto &[m, want] : inverses2) {
    InverseHermitianMatrix2(m, inv2);
    expect_cmat(inv2, want);
  }

  Cmat inv4(4);
  InverseHermitianMatrix4(diag_cmat({1, 1, 1, 1}), inv4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(inv4.m[i][j][0], i == j ? 1.0f : 0.0f);
      EXPECT_EQ(inv4.m[i][j][1], i == j ? -kGuard : 0.0f);
    }
  // A zero matrix takes the pseudo-inverse path, where no eigenvalue exceeds 1e-10. The mask drops
  // the sign bit, so zeros of either sign pass.
  InverseHermitianMatrix4(Cmat(4), inv4);
  for (uint32_t p : inv4.all_bits()) EXPECT_EQ(p & 0x7fffffffu, 0u);
  PseudoInverseHermitianMatrix4(diag_cmat({4, 2, 0, -1}), inv4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(inv4.m[i][j][0], i == j && i < 2 ? (i == 0 ? 0.25f : 0.5f) : 0.0f);
      EXPECT_EQ(inv4.m[i][j][1], 0.0f);
    }

  // No guard in the 3x3 inverse: a singular matrix gives non-finite values.
  Cmat inv3(3);
  // The determinant is 0 while adj[1][1] is 1, so the middle element is 0 * 1 / 0, a NaN.
  InverseHermitianMatrix3(diag_cmat({1, 0, 1}), inv3);
  EXPECT_FALSE(std::isfinite(inv3.m[1][1][0]));
}

// ---- Elements read -------------------------------------------------------------

// Elements that an operation never reads are set to NaN in its operands;
// the result must equal that of the clean operands.
TEST(ElementsRead, UpperTrianglesSufficeWhereTheyShould) {
  std::mt19937 rng(9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int rep = 0; rep < 20; rep++) {
    for (int n : {2, 3, 4}) {
      Cmat a = Cmat::of(n, random_matrix(n, kIndefinite, 1, rng));
      Cmat b = Cmat::of(n, random_matrix(n, kPositive, 1, rng));
      Cmat pa = a, pb = b;
      // NaN spreads through arithmetic, so a read of the lower triangle that entered the sum would
      // show in the result.
      for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++) pa.m[i][j][0] = pa.m[i][j][1] = pb.m[i][j][0] = pb.m[i][j][1] = nan;
      float want = n == 2 ? Trace2_HM1xHM2(a, b) : n == 3 ? Trace3_HM1xHM2(a, b) : Trace4_HM1xHM2(a, b);
      // The imaginary diagonal is poisoned for n = 2 alone, because the larger traces do read it.
      // want has already been computed from the untouched copies.
      if (n == 2) pa.m[0][0][1] = pa.m[1][1][1] = pb.m[0][0][1] = pb.m[1][1][1] = nan;
      float got = n == 2 ? Trace2_HM1xHM2(pa, pb) : n == 3 ? Trace3_HM1xHM2(pa, pb) : Trace4_HM1xHM2(pa, pb);
      EXPECT_EQ(bits(got), bits(want)) << n;
      if (n == 2) {
        float d1[2], d2[2];
        DeterminantHermitianMatrix2(a, d1);
        DeterminantHermitianMatrix2(pa, d2);
        EXPECT_EQ(bits_of(d1, 2), bits_of(d2, 2));
        // The 2x2 inverse reads the lower element and the imaginary parts of
        // the diagonal for its adjugate only.
        Cmat i1(2), i2(2), q = a;
        // These elements are changed to finite values instead of NaN, because the inverse does
        // read them. The determinant must not notice: Inv[0][1] and the real part of Inv[1][1]
        // stay equal, while Inv[1][0], taken from the altered element, must differ.
        q.m[1][0][0] += 1;
        q.m[0][0][1] = 5;
        InverseHermitianMatrix2(a, i1);
        InverseHermitianMatrix2(q, i2);
        EXPECT_EQ(bits(i1.m[0][1][0]), bits(i2.m[0][1][0]));
        EXPECT_EQ(bits(i1.m[1][1][0]), bits(i2.m[1][1][0]));
        EXPECT_NE(bits(i1.m[1][0][0]), bits(i2.m[1][0][0]));
      }
    }
  }
}

}  // namespace
