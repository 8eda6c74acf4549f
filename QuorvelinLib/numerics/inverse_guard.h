// The singularity guard shared by the guarded 2x2 and 3x3 inverses of the
// complex and Hermitian matrix families (internal, C++ only).
//
// The divisor of the adjugate is |det| widened to double plus 1e-30: kept
// in double by the inverses that divide in double, rounded back to float32
// by the others. It keeps the sign of the determinant, so that a matrix with
// a negative determinant receives its true inverse rather than the negated
// one; for det >= 0 it is bit for bit |det| + 1e-30.
#ifndef QVL_NUMERICS_INVERSE_GUARD_H
#define QVL_NUMERICS_INVERSE_GUARD_H

#include <cmath>

namespace qvl_numerics {

inline double guarded_divisor_double(float det) {
  const double d = (double)std::fabs(det) + 1e-30;
  return det < 0.0f ? -d : d;
}

// Rounding is symmetric, so the float32 divisor is the double one rounded.
inline float guarded_divisor(float det) { return (float)guarded_divisor_double(det); }

}  // namespace qvl_numerics

#endif
