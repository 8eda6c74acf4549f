// Amplitude and phase of a complex value given as two float32 numbers, and
// the complex correlation coefficient of two series.
#include <stdint.h>

#include <cmath>

#include "QuorvelinLib/numerics/statistics.h"

extern "C" {

float AmplitudeComplex(float re, float im) {
  return (float)std::sqrt((double)(re * re + im * im));
}

float PhaseComplex(float re, float im) { return (float)std::atan2((double)im, (double)re); }

void CorrelationFactor(float *re1, float *im1, float *re2, float *im2, float count,
                       float *modulus, float *phase) {
  float p1 = 0.0f, p2 = 0.0f, cr = 0.0f, ci = 0.0f;
  for (int64_t i = 0; (float)i < count; ++i) {
    p1 += re1[i] * re1[i] + im1[i] * im1[i];
    p2 += re2[i] * re2[i] + im2[i] * im2[i];
    cr += re1[i] * re2[i] + im1[i] * im2[i];
    ci += im1[i] * re2[i] - re1[i] * im2[i];
  }
  const double q = std::sqrt((double)(p1 * p2));
  const float rr = (float)((double)cr / q);
  const float ri = (float)((double)ci / q);
  *modulus = AmplitudeComplex(rr, ri);
  *phase = PhaseComplex(rr, ri);
}

}  // extern "C"
