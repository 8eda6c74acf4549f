// Goodness-of-fit tests and the special functions they need: ln Gamma, the
// regularised incomplete gamma functions P and Q by series and continued
// fraction, the error function built on Q, the cumulative distributions of
// the four model laws, the Kolmogorov-Smirnov significance, and the
// chi-square and Kolmogorov-Smirnov tests of a sample.
#include <stdio.h>

#include <cmath>

#include "QuorvelinLib/numerics/statistics.h"
#include "QuorvelinLib/numerics/stats_internal.h"

namespace {

// Relative limit for both iterations: the last term against the sum in gser, the last factor
// against 1 in gcf. It lies a few float32 rounding steps above zero, so float sums can still meet
// it.
const double kTolerance = 3e-7;
const float kTiny = 1e-30f;

// Terms of the series (iterations of the continued fraction) allowed for a.
// Near x = a the series needs about 4.6 sqrt(a) terms (the continued fraction
// about 1.3 sqrt(a) near x = a + 1), so a fixed 100 would end well-fitting
// chi-square tests of some 800 bins or more; the bound keeps 100 where that
// was enough, and the same iteration runs on. Beyond a = 2^24 a float32
// a + 1 no longer moves, so the bound stops growing there.
int step_limit(float a) {
  // The negated test also sends NaN to 100, since converting a NaN root to int would be undefined.
  if (!(a > 0.0f)) return 100;
  const double capped = a < 16777216.0f ? (double)a : 16777216.0;
  // a = 400 allows 300 steps, and the cap at 2^24 allows 41060.
  return 100 + (int)(10.0 * std::sqrt(capped));
}

// exp(-x + a log x - gln) in double.
double gamma_factor(float a, float x, float gln) {
  // The logarithms are summed before the single exp because x^a and Gamma(a) can each overflow for
  // large a while their quotient stays moderate.
  return std::exp(-(double)x + (double)a * std::log((double)x) - (double)gln);
}

}  // namespace

extern "C" {

float gammln(float xx) {
  static const double cof[6] = {76.18009172947146,     -86.50532032941678,
                                24.01409824083091,     -1.231739572450155,
                                0.001208650973866179, -0.000005395239384953};
  const double x = xx;
  double y = xx;
  double t = x + 5.5;
  t = t - (x + 0.5) * std::log(t);
  double s = 1.000000000190015;
  for (int j = 0; j < 6; ++j) {
    // y moves on before it divides, so the denominators run from x + 1 to x + 6.
    y = y + 1.0;
    s = s + cof[j] / y;
  }
  // The sum approximates Gamma(x + 1); dividing by x brings it back to Gamma(x), so xx must be
  // positive.
  return (float)(std::log(2.5066282746310007 * s / x) - t);
}

void gser(float *gamser, float a, float x, float *gln) {
  *gln = gammln(a);
  if (x <= 0.0f) {
    if (x < 0.0f) edit_error("x less than 0 in routine gser", "");
    *gamser = 0.0f;
    return;
  }
  // Each term is the previous one times x / (a + n). For a = x = 1 the sum is 1 + 1/2 + 1/6 + ...,
  // about 1.718, and the factor e^-1 makes P about 0.632.
  float ap = a;
  float del = 1.0f / a;
  float sum = del;
  const int limit = step_limit(a);
  for (int n = 1; n <= limit; ++n) {
    ap = ap + 1.0f;
    del = (x / ap) * del;
    sum = sum + del;
    if (std::fabs((double)sum) * kTolerance > std::fabs((double)del)) {
      *gamser = (float)(sum * gamma_factor(a, x, *gln));
      return;
    }
  }
  edit_error("a too large, ITMAX too small in routine gser", "");
}

void gcf(float *gammcf, float a, float x, float *gln) {
  *gln = gammln(a);
  // gammp and gammq come here only for x >= a + 1, which keeps b at about 2 or more and its
  // reciprocal finite.
  float b = (float)((double)x + 1.0 - (double)a);
  // Stands in for an infinite start value, so that an / c is negligible in the first step.
  float c = 1e30f;
  float d = 1.0f / b;
  float h = d;
  const int limit = step_limit(a);
  bool settled = false;
  for (int i = 1; i <= limit && !settled; ++i) {
    const float an = ((float)i - a) * (float)(-i);
    b = b + 2.0f;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    // d is inverted only after its floor at kTiny, so the reciprocal stays finite; del is then the
    // ratio of successive convergents.
    d = 1.0f / d;
    const float del = d * c;
    h = h * del;
    settled = std::fabs((double)del - 1.0) < kTolerance;
  }
  if (!settled) edit_error("a too large, ITMAX too small in gcf", "");
  *gammcf = (float)(h * gamma_factor(a, x, *gln));
}

float gammp(float a, float x) {
  if (x < 0.0f || a <= 0.0f) edit_error("Invalid arguments in routine gammp", "");
  float g, gln;
  // The series converges quickly below a + 1 and the continued fraction above it, so each side
  // takes its own method and complements the result where needed. The sum is formed in double so
  // that a large a does not swallow the 1.
  if ((double)x < (double)a + 1.0) {
    gser(&g, a, x, &gln);
    return g;
  }
  gcf(&g, a, x, &gln);
  return 1.0f - g;
}

float gammq(float a, float x) {
  if (x < 0.0f || a <= 0.0f) fputs("Error \n", stdout);
  float g, gln;
  if ((double)x < (double)a + 1.0) {
    gser(&g, a, x, &gln);
    return 1.0f - g;
  }
  gcf(&g, a, x, &gln);
  return g;
}

// The probability is Q(df/2, chi2/2): df = 2 and chi2 = 2 give Q(1, 1), about 0.368. A sum that is
// not finite is reported as chi2 = -1 with probability 0.
void chisq(float *observed, float *expected, int nbins, int constraints, float *df, float *chi2,
           float *prob) {
  *df = (float)((long long)nbins - constraints);
  float sum = 0.0f;
  for (int j = 0; j < nbins; ++j) {
    if (expected[j] > 0.0f) {
      const float t = observed[j] - expected[j];
      sum += t * t / expected[j];
    } else {
      // A bin with no expected count is treated as expecting 3e-7, which avoids dividing by zero.
      // One observation there adds about 3.3 million, while an empty bin adds only 3e-7.
      const float t = (float)((double)observed[j] - 3e-7);
      sum = (float)((double)sum + (double)(t * t) / 3e-7);
    }
  }
  // NaN (an infinite expected count) is no more a statistic than infinity.
  if (std::isfinite(sum)) {
    *chi2 = sum;
    *prob = gammq(0.5f * *df, 0.5f * sum);
  } else {
    *chi2 = -1.0f;
    *prob = 0.0f;
  }
}

void chisq_testVector(float *x, int n, float min, float max, int nbins, int law, float *df,
                      float *chi2, float *prob) {
  // Two bins are the least because the expected curves take their bin width from centres[1] -
  // centres[0].
  qvl_stats::refuse_bins("chisq_testVector", nbins, 2);
  float *centres = vector_float(nbins);
  float *counts = vector_float(nbins);
  float *expected = vector_float(nbins);
  // This sorts the caller's x in place and fills the centres that the law below is evaluated at.
  HistogramVectorReal(x, n, min, max, nbins, centres, counts);
  switch (law) {
    case 0:
      GaussHist(MeanVectorReal(x, n), SecondOrderCenteredVectorReal(x, n), n, nbins, centres,
                expected);
      break;
    case 1: ExpHist(MeanVectorReal(x, n), n, nbins, centres, expected); break;
    case 2: RayHist(MeanVectorReal(x, n), n, nbins, centres, expected); break;
    case 3: UnifHist(min, max, n, nbins, centres, expected); break;
    default: break;
  }
  chisq(counts, expected, nbins, 1, df, chi2, prob);
  free_vector_float(expected);
  free_vector_float(counts);
  free_vector_float(centres);
}

float qvl_erff(float x) {
  const double q = gammq(0.5f, x * x);
  // Q(1/2, x^2) is erfc(|x|), so negative x uses the odd symmetry of erf.
  return x < 0.0f ? (float)(q - 1.0) : (float)(1.0 - q);
}

float GaussCDF(float x) {
  return (float)(((double)qvl_erff((float)((double)x / 1.4142135623730951)) + 1.0) * 0.5);
}

float ExpCDF(float x) { return (float)(1.0 - std::exp(-(double)x)); }

// The factor pi/4 gives this Rayleigh law a mean of 1, matching samples divided by their mean.
float RayCDF(float x) { return (float)(1.0 - std::exp((-0.7853981633974483 * x) * x)); }

float UnifCDF(float x) { return x; }

float probks(float lambda) {
  const float a2 = (float)(-2.0 * lambda * lambda);
  float fac = 2.0f, sum = 0.0f, previous = 0.0f;
  for (int j = 1; j <= 100; ++j) {
    const float fj = (float)j;
    const float term = (float)(fac * std::exp((double)(fj * (fj * a2))));
    sum = sum + term;
    const double size = std::fabs((double)term);
    // In the first pass previous is 0, so only the second test or a term underflowed to 0 can stop
    // it. For lambda = 1 the terms 0.2707 and -0.0007 end the sum near 0.27; for lambda = 0 they
    // alternate between 2 and -2, never settle, and the result is 1.
    if (size <= 0.001 * previous || size <= 1e-8 * sum) return sum;
    fac = -fac;
    previous = std::fabs(term);
  }
  return 1.0f;
}

void ksks(float *cumulative, float *centres, unsigned int nbins, float (*cdf)(float), float *d,
          float *prob) {
  qvl_stats::refuse_bins("ksks", nbins, 1);
  float dist = 0.0f;
  for (unsigned int i = 0; i < nbins; ++i) {
    const float t = std::fabs(cdf(centres[i]) - cumulative[i]);
    if (t > dist) dist = t;
  }
  const float s = (float)std::sqrt((double)(float)nbins);
  *d = dist;
  *prob = probks((float)(dist * ((double)s + 0.12 + 0.11 / s)));
}

void ks_testVector(float *x, int n, float min, float max, int nbins, int law, float *d,
                   float *prob) {
  qvl_stats::refuse_bins("ks_testVector", nbins, 1);
  float *centres = vector_float(nbins);
  float *counts = vector_float(nbins);
  float *frequency = vector_float(nbins);
  float *cumulative = vector_float(nbins);
  // The rescaled sample goes into y, so the sorting inside HistogramVectorReal leaves the caller's
  // x in its order.
  float *y = vector_float(n);
  float (*cdf)(float) = nullptr;
  switch (law) {
    case 0: {
      const float m = MeanVectorReal(x, n);
      const double sd = std::sqrt((double)SecondOrderCenteredVectorReal(x, n));
      for (int i = 0; i < n; ++i) y[i] = (float)((double)(x[i] - m) / sd);
      HistogramVectorReal(y, n, -10.0f, 10.0f, nbins, centres, counts);
      cdf = GaussCDF;
      break;
    }
    case 1:
    case 2: {
      const float m = MeanVectorReal(x, n);
      // Both laws are tested in their unit-mean form, so one scaling serves ExpCDF and RayCDF.
      for (int i = 0; i < n; ++i) y[i] = x[i] / m;
      HistogramVectorReal(y, n, 0.0f, 10.0f, nbins, centres, counts);
      cdf = law == 1 ? ExpCDF : RayCDF;
      break;
    }
    case 3: {
      const float range = max - min;
      for (int i = 0; i < n; ++i) y[i] = x[i] / range + 0.5f;
      HistogramVectorReal(y, n, 0.0f, 1.0f, nbins, centres, counts);
      cdf = UnifCDF;
      break;
    }
    default: break;
  }
  float running = 0.0f;
  for (int i = 0; i < nbins; ++i) {
    frequency[i] = counts[i] / (float)n;
    // Values outside the histogram range still count in n, so the last cumulative value can stay
    // below 1.
    running = running + frequency[i];
    cumulative[i] = running;
  }
  // An unknown law leaves cdf null: d and prob are then not written, but the buffers are still
  // freed.
  if (cdf != nullptr) ksks(cumulative, centres, (unsigned int)nbins, cdf, d, prob);
  free_vector_float(y);
  free_vector_float(cumulative);
  free_vector_float(frequency);
  free_vector_float(counts);
  free_vector_float(centres);
}

}  // extern "C"
