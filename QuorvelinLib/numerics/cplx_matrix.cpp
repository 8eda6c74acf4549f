// Complex matrix algebra on cplx row matrices: products and sums by cmul and
// cadd in increasing index order, the 2x2 and 3x3 Hermitian inverses from
// their adjugates.
#include "QuorvelinLib/numerics/complex.h"
#include "QuorvelinLib/numerics/complex_inline.h"
#include "QuorvelinLib/numerics/inverse_guard.h"

using namespace qvl_numerics;

namespace {

// Sum over j < ncol of row[j]*v[j], from 0 + 0i.
inline cplx row_times(const cplx *row, const cplx *v, int ncol) {
  cplx s = mk(0.0f, 0.0f);
  for (int j = 0; j < ncol; ++j) s = add(s, mul(row[j], v[j]));
  return s;
}

}  // namespace

extern "C" {

void cplx_htransp_mat(cplx **A, cplx **B, int nlig, int ncol) {
  for (int i = 0; i < nlig; ++i)
    for (int j = 0; j < ncol; ++j) B[j][i] = conj_of(A[i][j]);
}

void cplx_mul_mat(cplx **A, cplx **B, cplx **C, int nlig, int ncol) {
  for (int i = 0; i < nlig; ++i)
    for (int j = 0; j < ncol; ++j) {
      cplx s = mk(0.0f, 0.0f);
      for (int k = 0; k < nlig; ++k) s = add(s, mul(A[i][k], B[k][j]));
      C[i][j] = s;
    }
}

void cplx_inv_mat2(cplx **A, cplx **B) {
  const float a = A[0][0].re, c = A[1][1].re;
  const cplx b = A[0][1];
  const float det = c * a - (b.im * b.im + b.re * b.re);
  const float d = guarded_divisor(det);
  B[0][0] = mk(c / d, 0.0f);
  B[0][1] = mk(-b.re / d, -b.im / d);
  B[1][0] = conj_of(B[0][1]);
  B[1][1] = mk(a / d, 0.0f);
}

void cplx_inv_mat(cplx **A, cplx **B) {
  const float a00 = A[0][0].re, a11 = A[1][1].re, a22 = A[2][2].re;
  const cplx a01 = A[0][1], a02 = A[0][2], a12 = A[1][2];
  const float n01 = a01.im * a01.im + a01.re * a01.re;
  const float n02 = a02.im * a02.im + a02.re * a02.re;
  const float n12 = a12.im * a12.im + a12.re * a12.re;
  const cplx p = mul(a01, a12);
  const float x = p.im * a02.im + a02.re * p.re;  // Re(a01*a12*conj(a02))
  const float det =
      (x + x) + (((a11 * a00 * a22 - n12 * a00) - n01 * a22) - n02 * a11);
  const float d = guarded_divisor(det);
  B[0][0] = mk((a11 * a22 - n12) / d, 0.0f);
  B[0][1] = over(sub(mul(a02, conj_of(a12)), scale(a22, a01)), d);
  B[0][2] = over(sub(p, scale(a11, a02)), d);
  B[1][0] = conj_of(B[0][1]);
  B[1][1] = mk((a00 * a22 - n02) / d, 0.0f);
  B[1][2] = over(sub(mul(conj_of(a01), a02), scale(a00, a12)), d);
  B[2][0] = conj_of(B[0][2]);
  B[2][1] = conj_of(B[1][2]);
  B[2][2] = mk((a00 * a11 - n01) / d, 0.0f);
}

void cplx_mul_mat_val(cplx **A, float x, cplx **B, int nlig, int ncol) {
  const cplx z = mk(x, 0.0f);
  cplx_mul_mat_cval(A, z, B, nlig, ncol);
}

void cplx_mul_mat_cval(cplx **A, cplx z, cplx **B, int nlig, int ncol) {
  for (int i = 0; i < nlig; ++i)
    for (int j = 0; j < ncol; ++j) B[i][j] = mul(A[i][j], z);
}

void cplx_mul_mat_vect(cplx **A, float *v, cplx *w, int nlig, int ncol) {
  cplx *u = cplx_vector(ncol);
  for (int j = 0; j < ncol; ++j) u[j] = mk(v[j], 0.0f);
  cplx_mul_mat_cvect(A, u, w, nlig, ncol);
  cplx_free_vector(u);
}

void cplx_mul_mat_cvect(cplx **A, cplx *v, cplx *w, int nlig, int ncol) {
  for (int i = 0; i < nlig; ++i) w[i] = row_times(A[i], v, ncol);
}

cplx cplx_quadratic_form(cplx **A, cplx *v, int nlig, int ncol) {
  cplx *u = cplx_vector(ncol);
  // u holds ncol elements: rows of A*v from ncol on have no place in it and
  // never count in the form, so they are not formed.
  const int rows = nlig < ncol ? nlig : ncol;
  for (int i = 0; i < rows; ++i) u[i] = row_times(A[i], v, ncol);
  cplx r = mk(0.0f, 0.0f);
  for (int j = 0; j < ncol; ++j) r = add(r, mul(conj_of(v[j]), u[j]));
  cplx_free_vector(u);
  return r;
}

}  // extern "C"
