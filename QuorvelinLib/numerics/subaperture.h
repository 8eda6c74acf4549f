/*
 * Sub-aperture spectral processing.
 */
#ifndef QVL_NUMERICS_SUBAPERTURE_H
#define QVL_NUMERICS_SUBAPERTURE_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
