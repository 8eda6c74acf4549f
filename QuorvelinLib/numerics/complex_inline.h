// The complex scalar operations as inline functions (internal, C++ only),
// so that the matrix routines and the closed-form eigen-decompositions get
// the arithmetic of the public operations without a call per operation.
// Every float32 operation is written out in the order that fixes the
// results to the bit; the library functions are the double ones.
#ifndef QVL_NUMERICS_COMPLEX_INLINE_H
#define QVL_NUMERICS_COMPLEX_INLINE_H

#include <math.h>

#include "QuorvelinLib/core/core.h"

namespace qvl_numerics {

inline cplx mk(float re, float im) {
  cplx c;
  c.re = re;
  c.im = im;
  return c;
}

inline cplx conj_of(cplx a) { return mk(a.re, -a.im); }
inline cplx add(cplx a, cplx b) { return mk(a.re + b.re, a.im + b.im); }
inline cplx sub(cplx a, cplx b) { return mk(a.re - b.re, a.im - b.im); }

inline cplx mul(cplx a, cplx b) {
  const float rr = a.re * b.re, ii = a.im * b.im;
  const float ri = a.re * b.im, ir = a.im * b.re;
  return mk(rr - ii, ri + ir);
}

// Both parts times a float32 scalar (a real constant of a formula).
inline cplx scale(float s, cplx a) { return mk(s * a.re, s * a.im); }

// Both parts divided by the float32 divisor d.
inline cplx over(cplx z, float d) { return mk(z.re / d, z.im / d); }

inline float mod2(cplx a) {
  const float rr = a.re * a.re, ii = a.im * a.im;
  return rr + ii;
}

inline float mod(cplx a) { return (float)sqrt((double)mod2(a)); }

inline cplx div(cplx a, cplx b) {
  const float m = mod(b);
  // The float32 squares make m either 0 or at least about 3.7e-23: the
  // replacement divisor applies exactly when m is 0.
  if ((double)m < 1e-30) b = mk(1e-30f, 1e-30f);
  const cplx q = mul(a, conj_of(b));
  return over(q, m * m);
}

inline float arg(cplx a) {
  if (fabs((double)a.re) < 1e-30 && fabs((double)a.im) < 1e-30) return 0.0f;
  return (float)atan2((double)a.im, (double)a.re);
}

// The argument in polar form for the square and cube roots: no guard.
inline float polar_angle(cplx w) { return (float)atan2((double)w.im, (double)w.re); }

}  // namespace qvl_numerics

#endif
