// Complex scalar arithmetic on cplx: one float32 rounding per operation in
// a fixed order, the double library functions where a part leaves float32.
#include <math.h>

#include "QuorvelinLib/numerics/complex.h"
#include "QuorvelinLib/numerics/complex_inline.h"

using namespace qvl_numerics;

extern "C" {

cplx cconj(cplx a) { return conj_of(a); }
cplx cadd(cplx a, cplx b) { return add(a, b); }
cplx csub(cplx a, cplx b) { return sub(a, b); }
cplx cmul(cplx a, cplx b) { return mul(a, b); }
cplx cdiv(cplx a, cplx b) { return div(a, b); }
float crel(cplx a) { return a.re; }
float cimg(cplx a) { return a.im; }
float cmod(cplx a) { return mod(a); }
float cmod2(cplx a) { return mod2(a); }
float angle(cplx a) { return arg(a); }

cplx cpwr(cplx a, float p) {
  const float r = mod(a);
  const float t = arg(a) * p;
  return mk((float)(pow((double)r, (double)p) * cos((double)t)),
            (float)(pow((double)r, (double)p) * sin((double)t)));
}

cplx cplx_sinc(cplx z) {
  // sin z / z tends to 1 where the modulus of z is 0 in float32 (both parts
  // below about 2.6e-23), where the quotient itself would be NaN.
  if (mod(z) == 0.0f) return mk(1.0f, 0.0f);
  const double x = (double)z.re;
  const double y = (double)z.im;
  const double ey = exp(y);
  const double eny = exp((double)(-z.im));
  const cplx u = mk((float)(eny * cos(x)), (float)(eny * sin(x)));  // e^(iz)
  const cplx v = mk((float)(ey * cos(x)), (float)(-ey * sin(x)));   // e^(-iz)
  const cplx s = mul(sub(u, v), mk(0.0f, -0.5f));                    // sin z
  return div(s, z);
}

}  // extern "C"
