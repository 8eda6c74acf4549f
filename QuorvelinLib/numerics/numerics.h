/*
 * Numerical analysis: complex scalars and small complex matrices, the
 * closed-form and Jacobi Hermitian eigen-decompositions, real and Hermitian
 * small-matrix algebra, moments, histograms and goodness-of-fit tests,
 * complex correlation, extremes and display ranges, and the sub-aperture
 * spectral processing.
 */
#ifndef QVL_NUMERICS_H
#define QVL_NUMERICS_H

#include "QuorvelinLib/numerics/complex.h"
#include "QuorvelinLib/numerics/matrix.h"
#include "QuorvelinLib/numerics/statistics.h"
#include "QuorvelinLib/numerics/subaperture.h"

#endif
