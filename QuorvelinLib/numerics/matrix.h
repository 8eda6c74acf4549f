/*
 * Real, general complex and Hermitian small-matrix algebra and the Jacobi eigen-decomposition.
 */
#ifndef QVL_NUMERICS_MATRIX_H
#define QVL_NUMERICS_MATRIX_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
