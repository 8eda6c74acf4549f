/*
 * Complex scalar arithmetic, complex matrices and the closed-form Hermitian
 * eigen-decompositions.
 *
 * Scalars: operands and results by value, float32 parts, one rounding per
 * operation in the order stated; the library functions (square root,
 * exponential, power, cosine, sine, two-argument arc tangent) are the double
 * ones, called on float32 values widened to double. Nothing here prints or
 * reports anything; the only state touched is the runtime's pseudo-random
 * generator (the eigen-decompositions), and the only failure the allocation
 * of a scratch vector, which ends the process through edit_error.
 */
#ifndef QVL_NUMERICS_COMPLEX_H
#define QVL_NUMERICS_COMPLEX_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scalars ------------------------------------------------------------ */

/* (a.re, -a.im): the sign bit of the imaginary part flipped (0 gives -0). */
cplx cconj(cplx a);
/* (a.re + b.re, a.im + b.im). */
cplx cadd(cplx a, cplx b);
/* (a.re - b.re, a.im - b.im). */
cplx csub(cplx a, cplx b);
/* (a.re*b.re - a.im*b.im, a.re*b.im + a.im*b.re), each product rounded. */
cplx cmul(cplx a, cplx b);
/* a / b: m = cmod(b); when m < 1e-30 b is replaced by (1e-30, 1e-30) in the
 * numerator; result cmul(a, cconj(b)) divided part by part by the float32
 * m*m. A divisor whose squares are 0 in float32 gives infinite or NaN
 * parts, returned as they are. */
cplx cdiv(cplx a, cplx b);
/* a to the real power p in polar form: r = cmod(a), t = angle(a)*p in
 * float32, parts pow(r, p)*cos(t) and pow(r, p)*sin(t) in double. */
cplx cpwr(cplx a, float p);
/* a.re and a.im. */
float crel(cplx a);
float cimg(cplx a);
/* sqrt(a.re^2 + a.im^2): squares and sum in float32, root in double. */
float cmod(cplx a);
/* a.re^2 + a.im^2 in float32. */
float cmod2(cplx a);
/* The argument in radians, -pi ... pi: 0 when both parts are below 1e-30 in
 * magnitude, otherwise atan2(a.im, a.re) in double. */
float angle(cplx a);
/* sin z / z through e^(iz) and e^(-iz) (products in double, rounded) and
 * cdiv; (1, 0), the limit, where cmod(z) is 0 in float32. */
cplx cplx_sinc(cplx z);

/* ---- Matrices -------------------------------------------------------------
 * Matrices are cplx_matrix row matrices, element (i, j) at [i][j]; vectors
 * cplx_vector (or float arrays for the real vector). nlig and ncol are the
 * rows and columns touched; nothing outside them is read or written. Sums
 * start from 0 + 0i and add, in increasing index order, cmul terms with
 * cadd. Results must not share storage with operands, but for the two
 * scalar products, which may work in place. */

/* B[j][i] = cconj(A[i][j]) for i < nlig, j < ncol. */
void cplx_htransp_mat(cplx **A, cplx **B, int nlig, int ncol);
/* C = A*B with A nlig x nlig (square), B and C nlig x ncol. */
void cplx_mul_mat(cplx **A, cplx **B, cplx **C, int nlig, int ncol);
/* B = inverse of the 2x2 (cplx_inv_mat: 3x3) Hermitian A from its adjugate
 * divided by the determinant's guarded divisor: |det| widened to double
 * plus 1e-30, rounded to float32. Reads only the upper triangle and the real
 * parts of the diagonal; writes B whole and Hermitian (diagonal imaginary
 * parts 0). A singular A gives huge entries and a negative determinant the
 * negated inverse (diag(2, -2) gives diag(-0.5, 0.5)); nothing is
 * detected. */
void cplx_inv_mat2(cplx **A, cplx **B);
void cplx_inv_mat(cplx **A, cplx **B);
/* B[i][j] = cmul(A[i][j], x + 0i); B may be A. */
void cplx_mul_mat_val(cplx **A, float x, cplx **B, int nlig, int ncol);
/* B[i][j] = cmul(A[i][j], z); B may be A. */
void cplx_mul_mat_cval(cplx **A, cplx z, cplx **B, int nlig, int ncol);
/* w = A*v for the real vector v of ncol elements (taken as v[j] + 0i), w of
 * nlig elements. Allocates a scratch cplx_vector (its failure ends the
 * process). */
void cplx_mul_mat_vect(cplx **A, float *v, cplx *w, int nlig, int ncol);
/* w = A*v for the complex vector v of ncol elements, w of nlig elements. */
void cplx_mul_mat_cvect(cplx **A, cplx *v, cplx *w, int nlig, int ncol);
/* Returns v^H*(A*v) with v of ncol elements: rows i < nlig of A*v count,
 * and only those below ncol (the others are not formed); the Hermitian
 * form for a square A. Allocates a scratch cplx_vector of ncol elements. */
cplx cplx_quadratic_form(cplx **A, cplx *v, int nlig, int ncol);

/* ---- Closed-form Hermitian eigen-decomposition -----------------------------
 * M (2x2 or 3x3, stored whole: both triangles and the diagonal's imaginary
 * parts are read) is only read; V and lambda must not share its storage.
 * Every part of a copy of M is perturbed by eps*delta, eps = trace*1e-6 +
 * 1e-30 and delta = 2r/32767 with r the next draw of the runtime's
 * generator: exactly 8 (2x2) or 18 (3x3) draws a call, in a fixed order. The
 * characteristic quadratic (2x2) or Cardano's formula on the unit-trace copy
 * (3x3) gives the eigenvalues, rows of (a - lambda*I) the eigenvectors
 * (1, ...), normalised, all in float32.
 *
 * Results: lambda[0 .. n-1] descending; column k of V (V[0][k] ...) the unit
 * eigenvector of lambda[k], its first component real (imaginary part 0) and
 * >= 0. For a matrix that is Hermitian as stored the result is checked
 * against M itself (residuals |M*v - lambda*v|, Rayleigh quotients, the
 * orthonormality of V). Where the closed form falls short (repeated or
 * nearly uncoupled eigenvalues, rank-deficient matrices, a trace near 0,
 * squares out of float32 range) the decomposition is redone by Jacobi
 * rotations in double on M. Either way the eigenvalues lie within 1e-4 of
 * the largest eigenvalue modulus of the true ones, the residuals within
 * 2e-4 of it, and V^H*V within 1e-3 of I. A matrix that is not Hermitian as
 * stored keeps what the closed form gives. */
void cplx_diag_mat2(cplx **M, cplx **V, float *lambda);
void cplx_diag_mat3(cplx **M, cplx **V, float *lambda);

#ifdef __cplusplus
}
#endif

#endif
