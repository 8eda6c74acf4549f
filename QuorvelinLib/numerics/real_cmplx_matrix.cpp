// Real and general complex small-matrix algebra: products, the 2x2 and 4x4
// real inverses, the 2x2 complex inverse and the 2x2, 3x3 and 4x4 complex
// determinants. Working matrices are fixed-size locals.
#include "QuorvelinLib/numerics/matrix.h"
#include "QuorvelinLib/numerics/small_matrix.h"

using namespace qvl_numerics;

extern "C" {

void ProductRealMatrix(float **A, float **B, float **C, int n) { product_real(A, B, C, n); }

void InverseRealMatrix2(float **M, float **Inv) { inverse_real2(M, Inv); }

void InverseRealMatrix4(float **M, float **Inv) {
  Real2 blocks[2][2], inv[2][2];
  split_blocks<RealBlocks>(M, blocks);
  schur_inverse4<RealBlocks>(blocks, inv);
  join_blocks<RealBlocks>(inv, Inv);
}

void ProductCmplxMatrix(float ***A, float ***B, float ***C, int n) { product_cmplx(A, B, C, n); }

void InverseCmplxMatrix2(float ***M, float ***Inv) { inverse_cmplx2(M, Inv); }

void DeterminantCmplxMatrix2(float ***M, float *det) { determinant_cmplx2(M, det); }

void DeterminantCmplxMatrix3(float ***M, float *det) { determinant_cofactors<3>(M, det); }

void DeterminantCmplxMatrix4(float ***M, float *det) { determinant_cofactors<4>(M, det); }

}  // extern "C"
