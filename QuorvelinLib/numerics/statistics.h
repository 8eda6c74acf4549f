/*
 * Moments, histograms and goodness-of-fit tests, complex correlation, extremes, medians and display ranges.
 */
#ifndef QVL_NUMERICS_STATISTICS_H
#define QVL_NUMERICS_STATISTICS_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
