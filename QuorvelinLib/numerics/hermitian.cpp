// Hermitian matrix algebra of sizes 2, 3 and 4: inverses, determinants,
// traces of products, the 2x2 product and the 4x4 pseudo-inverse. Working
// matrices are fixed-size locals.
#include <cmath>

#include "QuorvelinLib/numerics/inverse_guard.h"
#include "QuorvelinLib/numerics/matrix.h"
#include "QuorvelinLib/numerics/small_matrix.h"

using namespace qvl_numerics;

namespace {

// The determinant pair floored part by part at 1e-30: a zero, negative or
// tiny part becomes 1e-30 (float32); NaN is kept.
void floor_determinant(float *det) {
  for (int k = 0; k < 2; k++)
    if ((double)det[k] < kDetGuard) det[k] = (float)kDetGuard;
}

// The cofactors of a 3x3 matrix: element (i, j) is
// M[a][b].M[c][d] - M[e][f].M[g][h] for the row {a, b, c, d, e, f, g, h}.
const int kCofactors[3][3][8] = {
    {{1, 1, 2, 2, 1, 2, 2, 1}, {0, 2, 2, 1, 0, 1, 2, 2}, {0, 1, 1, 2, 0, 2, 1, 1}},
    {{1, 2, 2, 0, 1, 0, 2, 2}, {0, 0, 2, 2, 0, 2, 2, 0}, {0, 2, 1, 0, 0, 0, 1, 2}},
    {{1, 0, 2, 1, 1, 1, 2, 0}, {0, 1, 2, 0, 0, 0, 2, 1}, {0, 0, 1, 1, 0, 1, 1, 0}}};

// adj[i][j] for the rows i < rows of the cofactor table.
template <class A>
void cofactors3(float ***m, A adj, int rows) {
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < 3; j++) {
      const int *t = kCofactors[i][j];
      float p1re, p1im, p2re, p2im;
      cmul_parts(m[t[0]][t[1]], m[t[2]][t[3]], p1re, p1im);
      cmul_parts(m[t[4]][t[5]], m[t[6]][t[7]], p2re, p2im);
      adj[i][j][0] = p1re - p2re;
      adj[i][j][1] = p1im - p2im;
    }
}

// det = adj[0][0].M[0][0] + adj[0][1].M[1][0] + adj[0][2].M[2][0], float32.
template <class A>
void expand_first_column3(A adj, float ***m, float *det) {
  float pre[3], pim[3];
  for (int r = 0; r < 3; r++) cmul_parts(adj[0][r], m[r][0], pre[r], pim[r]);
  det[0] = pre[0] + pre[1] + pre[2];
  det[1] = pim[0] + pim[1] + pim[2];
}

// The real determinant of the 2x2 Hermitian M from its upper triangle,
// float32.
float determinant_hermitian2(float ***m) {
  return m[0][0][0] * m[1][1][0] - (m[0][1][0] * m[0][1][0] + m[0][1][1] * m[0][1][1]);
}

// Sum over the diagonal of re.re - im.im, plus twice the sum over the upper
// triangle of re.re + im.im, float32.
template <int N>
float trace_of_product(float ***a, float ***b) {
  float diag = 0.0f, upper = 0.0f;
  for (int i = 0; i < N; i++) diag += a[i][i][0] * b[i][i][0] - a[i][i][1] * b[i][i][1];
  for (int i = 0; i < N; i++)
    for (int j = i + 1; j < N; j++) upper += a[i][j][0] * b[i][j][0] + a[i][j][1] * b[i][j][1];
  return diag + 2.0f * upper;
}

}  // namespace

extern "C" {

void InverseHermitianMatrix2(float ***M, float ***Inv) {
  adjugate_cmplx2(M, Inv);
  const float det = determinant_hermitian2(M);
  // |det| + 1e-30 in double.
  const double d = guarded_divisor_double(det);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++) Inv[i][j][k] = (float)((double)Inv[i][j][k] / d);
}

float Trace2_HM1xHM2(float ***A, float ***B) {
  return A[0][0][0] * B[0][0][0] + A[1][1][0] * B[1][1][0] +
         2.0f * (A[0][1][0] * B[0][1][0] + A[0][1][1] * B[0][1][1]);
}

float Trace3_HM1xHM2(float ***A, float ***B) { return trace_of_product<3>(A, B); }

float Trace4_HM1xHM2(float ***A, float ***B) { return trace_of_product<4>(A, B); }

void ProductHermitianMatrix2(float ***A, float ***B, float ***C) { product_cmplx(A, B, C, 2); }

void DeterminantHermitianMatrix2(float ***M, float *det) {
  const float d = determinant_hermitian2(M);
  det[0] = (float)((double)d + kDetGuard);
  det[1] = 0.0f;
}

void InverseHermitianMatrix3(float ***M, float ***Inv) {
  cofactors3(M, Inv, 3);
  float det[2];
  expand_first_column3(Inv, M, det);
  const float den = det[0] * det[0] + det[1] * det[1];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      const float are = Inv[i][j][0], aim = Inv[i][j][1];
      Inv[i][j][0] = (det[0] * are + det[1] * aim) / den;
      Inv[i][j][1] = (det[0] * aim - det[1] * are) / den;
    }
}

void DeterminantHermitianMatrix3(float ***M, float *det) {
  float adj[3][3][2];
  cofactors3(M, adj, 1);
  expand_first_column3(adj, M, det);
  floor_determinant(det);
}

void DeterminantHermitianMatrix4(float ***M, float *det) {
  Cmplx2 b[2][2], ai, t1, t2, s;
  split_blocks<CmplxBlocks>(M, b);
  inverse_cmplx2(b[0][0], ai);
  product_cmplx(b[1][0], ai, t1, 2);
  product_cmplx(t1, b[0][1], t2, 2);
  block_minus<CmplxBlocks>(b[1][1], t2, s);
  float da[2], ds[2];
  determinant_cmplx2(b[0][0], da);
  determinant_cmplx2(s, ds);
  det[0] = ds[0] * da[0] - ds[1] * da[1];
  det[1] = ds[0] * da[1] + da[0] * ds[1];
  floor_determinant(det);
}

void InverseHermitianMatrix4(float ***M, float ***Inv) {
  float det[2];
  DeterminantHermitianMatrix4(M, det);
  const float m = (float)std::sqrt((double)(det[0] * det[0] + det[1] * det[1]));
  if ((double)m < 1e-10) {
    PseudoInverseHermitianMatrix4(M, Inv);
    return;
  }
  Cmplx2 b[2][2], inv[2][2];
  split_blocks<CmplxBlocks>(M, b);
  schur_inverse4<CmplxBlocks>(b, inv);
  join_blocks<CmplxBlocks>(inv, Inv);
}

void PseudoInverseHermitianMatrix4(float ***M, float ***Inv) {
  // V as a 4x4 complex row matrix over local storage.
  float v[4][4][2];
  float **vr[4];
  float *vcells[4][4];
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) vcells[i][j] = v[i][j];
    vr[i] = vcells[i];
  }
  float lambda[4];
  Diagonalisation(4, M, vr, lambda);
  float lp[4][4][2] = {}, vh[4][4][2], t[4][4][2];
  for (int k = 0; k < 4; k++)
    if ((double)lambda[k] > 1e-10) lp[k][k][0] = 1.0f / lambda[k];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      vh[i][j][0] = v[j][i][0];
      vh[i][j][1] = -v[j][i][1];
    }
  product_cmplx(v, lp, t, 4);
  product_cmplx(t, vh, Inv, 4);
}

}  // extern "C"
