/*
 * Complex scalar arithmetic, complex matrices and the closed-form Hermitian eigen-decompositions.
 */
#ifndef QVL_NUMERICS_COMPLEX_H
#define QVL_NUMERICS_COMPLEX_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
