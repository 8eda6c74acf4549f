/*
 * Real, general complex and Hermitian small-matrix algebra and the Jacobi eigen-decomposition.
 */
#ifndef QVL_NUMERICS_MATRIX_H
#define QVL_NUMERICS_MATRIX_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Real and general complex small matrices ---------------------------
 * A real matrix is a row matrix m[i][j] of float32 (matrix_float(n, n)); a
 * complex matrix is m[i][j][0] (real part) and m[i][j][1] (imaginary part)
 * (matrix3d_float(n, n, 2)); a complex determinant is two float32 in caller
 * storage, real part first. Sums and products are float32 unless a contract
 * says double. No routine tests for singularity: a 2x2 determinant receives
 * 1e-30 (double) before it divides or is returned. Operands are only read;
 * a result must not share storage with an operand unless its contract says
 * so. */

/* C = A.B for n x n real matrices, each element summed in float32 over k
 * from 0 in C itself. */
void ProductRealMatrix(float **A, float **B, float **C, int n);

/* Inv = inverse of the 2x2 real M: d = det(M) in float32 widened to double
 * plus 1e-30, each adjugate element divided by d in double. A singular M
 * gives elements of the order of 1e30. */
void InverseRealMatrix2(float **M, float **Inv);

/* Inv = inverse of the 4x4 real M through the Schur complement of its
 * lower-right 2x2 block, every 2x2 inverse guarded as in InverseRealMatrix2.
 * M is read whole before Inv is written: Inv may be M. */
void InverseRealMatrix4(float **M, float **Inv);

/* C = A.B for n x n complex matrices, n >= 1, each element summed in float32
 * over k from 0 in C itself. */
void ProductCmplxMatrix(float ***A, float ***B, float ***C, int n);

/* Inv = inverse of the 2x2 complex M: the adjugate divided in double by the
 * determinant, formed in double with 1e-30 added to both its parts (the
 * identity gives 1 - 1e-30 i on the diagonal). */
void InverseCmplxMatrix2(float ***M, float ***Inv);

/* det = determinant of the 2x2 complex M, 1e-30 added in double to each
 * float32 part. */
void DeterminantCmplxMatrix2(float ***M, float *det);

/* det = determinant of the 3x3 (4x4) complex M by cofactors of the first
 * column, every 2x2 minor guarded as in DeterminantCmplxMatrix2. */
void DeterminantCmplxMatrix3(float ***M, float *det);
void DeterminantCmplxMatrix4(float ***M, float *det);

/* ---- Hermitian matrices ------------------------------------------------
 * Complex matrices as above, of size 2, 3 or 4. */

/* Inv = inverse of the 2x2 Hermitian M: the adjugate (all four elements)
 * divided in double by |det| + 1e-30, det = M00.re M11.re - |M01|^2 in
 * float32 (a negative determinant gives the negated inverse: diag(2, -2)
 * gives diag(-0.5, 0.5)). Inv must not be M. */
void InverseHermitianMatrix2(float ***M, float ***Inv);

/* Real trace of A.B for Hermitian A and B, from their upper triangles: the
 * 2x2 form from the real diagonals, the 3x3 and 4x4 forms with the diagonal
 * products re.re - im.im. float32. */
float Trace2_HM1xHM2(float ***A, float ***B);
float Trace3_HM1xHM2(float ***A, float ***B);
float Trace4_HM1xHM2(float ***A, float ***B);

/* C = A.B for 2x2 complex matrices, as ProductCmplxMatrix. */
void ProductHermitianMatrix2(float ***A, float ***B, float ***C);

/* det = (M00.re M11.re - |M01|^2 in float32, plus 1e-30 in double; 0) from
 * the upper triangle of the 2x2 Hermitian M. */
void DeterminantHermitianMatrix2(float ***M, float *det);

/* Inv = inverse of the 3x3 complex M: the adjugate divided in float32 by
 * the determinant, with no guard (a singular M gives infinite or NaN
 * elements). Inv must not be M. */
void InverseHermitianMatrix3(float ***M, float ***Inv);

/* det = determinant of the 3x3 (4x4) complex M, each part floored at 1e-30:
 * a zero or negative part comes back as 1e-30 (float32). The 4x4 form goes
 * through the Schur complement of the upper-left block. */
void DeterminantHermitianMatrix3(float ***M, float *det);
void DeterminantHermitianMatrix4(float ***M, float *det);

/* Inv = inverse of the 4x4 complex M through the Schur complement of its
 * lower-right block (2x2 inverses as InverseCmplxMatrix2), or its
 * pseudo-inverse when the modulus of DeterminantHermitianMatrix4(M) is below
 * 1e-10. M is read whole before Inv is written: Inv may be M. */
void InverseHermitianMatrix4(float ***M, float ***Inv);

/* Inv = V.L.V^H with V, lambda from Diagonalisation(4, M) and L = diag of
 * 1/lambda[k] (float32) for every lambda[k] > 1e-10, 0 elsewhere. M is
 * read whole (both triangles) before Inv is written: Inv may be M. */
void PseudoInverseHermitianMatrix4(float ***M, float ***Inv);

/* ---- Jacobi eigen-decomposition ------------------------------------------
 * Eigenvalues and eigenvectors of the n x n Hermitian M (complex layout as
 * above), n from 1 to 9, by complex Jacobi rotations in double, each pass
 * rotating away the largest off-diagonal element of the upper triangle,
 * until the mean off-diagonal modulus is below 1e-16 or n^2 x 1000 - 1
 * passes have run. The eigenvalues are then recomputed as Re(e^H M e) from
 * the whole of M (both triangles) and sorted in descending order with their
 * columns (equal ones keep their order). Writes lambda[0 .. n-1] and V,
 * eigenvector k in column k, with the phases that the rotations give. n = 1
 * gives lambda[0] = M00.re and V = 1. A matrix with an infinite or NaN
 * element gives NaN for every eigenvalue (V holds what the rotations
 * reached). Any other n ends the process through edit_error. Uses no heap
 * storage; V must not be M. */
void Diagonalisation(int n, float ***M, float ***V, float *lambda);

/* Diagonalisation(6) for a 6x6 cplx matrix M (element (i, j) at M[i][j]),
 * V a 6x6 cplx matrix: the same values, bit for bit. */
void cplx_diag_mat6(cplx **M, cplx **V, float *lambda);

#ifdef __cplusplus
}
#endif

#endif
