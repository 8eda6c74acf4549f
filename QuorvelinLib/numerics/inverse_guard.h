// The singularity guard shared by the guarded 2x2 and 3x3 inverses of the
// complex and Hermitian matrix families (internal, C++ only).
//
// The divisor of the adjugate is |det| widened to double plus 1e-30: kept
// in double by the inverses that divide in double, rounded back to float32
// by the others. It is always positive: a singular matrix gets 1e-30, and a
// matrix with a negative determinant gets its adjugate over |det|, the
// negated inverse. For the covariance and coherency matrices these inverses
// serve, whose determinant is >= 0 but for rounding, that keeps the result
// positive semi-definite.
#ifndef QVL_NUMERICS_INVERSE_GUARD_H
#define QVL_NUMERICS_INVERSE_GUARD_H

#include <cmath>

namespace qvl_numerics {

inline double guarded_divisor_double(float det) { return (double)std::fabs(det) + 1e-30; }

inline float guarded_divisor(float det) { return (float)guarded_divisor_double(det); }

}  // namespace qvl_numerics

#endif
