// Moments of a vector or a row matrix of float32: the mean, the raw moments
// of orders 2 to 4, the unbiased variance and the normalised third and fourth
// central moments. One pattern serves both shapes: a source visits its values
// in index order (a matrix row by row) and tells how many it holds.
#include <stdint.h>

#include <cmath>
#include <limits>

#include "QuorvelinLib/numerics/statistics.h"

namespace {

struct vector_source {
  const float *x;
  int n;
  int64_t count() const { return n > 0 ? n : 0; }
  template <class F>
  void each(F f) const {
    for (int i = 0; i < n; ++i) f(x[i]);
  }
};

// rows * cols is formed in 64 bits: images of more than 2^31 values must not
// wrap to a negative count.
struct matrix_source {
  float *const *x;
  int rows, cols;
  int64_t count() const { return rows > 0 && cols > 0 ? (int64_t)rows * cols : 0; }
  template <class F>
  void each(F f) const {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) f(x[i][j]);
  }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Float32 sum of term(v) over the values, from 0, in index order.
template <class S, class Term>
float sum_of(const S &s, Term term) {
  float acc = 0.0f;
  s.each([&](float v) { acc += term(v); });
  return acc;
}

// sum / divisor, the divisor converted to float32; NaN when there is no
// value (rather than 0/-1 = -0 for the variance of nothing).
float divide(float sum, int64_t count, int64_t divisor) {
  return count > 0 ? sum / (float)divisor : kNaN;
}

template <class S>
float mean(const S &s) {
  return divide(sum_of(s, [](float v) { return v; }), s.count(), s.count());
}

// The unbiased variance about m, the mean of the values.
template <class S>
float variance_about(const S &s, float m) {
  const float sum = sum_of(s, [m](float v) {
    const float d = v - m;
    return d * d;
  });
  return divide(sum, s.count(), s.count() - 1);
}

template <class S>
float variance(const S &s) {
  return variance_about(s, mean(s));
}

template <class S>
float raw_moment(const S &s, int order) {
  float sum;
  if (order == 2)
    sum = sum_of(s, [](float v) { return v * v; });
  else if (order == 3)
    sum = sum_of(s, [](float v) { return v * v * v; });
  else
    sum = sum_of(s, [](float v) { return v * v * v * v; });
  return divide(sum, s.count(), s.count());
}

// (sum of power(x - m) / n) / norm(v), m and v from the mean and variance.
template <class S, class Power, class Norm>
float normalised_moment(const S &s, Power power, Norm norm) {
  const float m = mean(s);
  const float v = variance_about(s, m);
  const float sum = sum_of(s, [m, power](float x) { return power(x - m); });
  return divide(sum, s.count(), s.count()) / norm(v);
}

// The cube of the variance in float32, its root in double.
template <class S>
float skewness(const S &s) {
  return normalised_moment(
      s, [](float d) { return d * (d * d); },
      [](float v) { return (float)std::sqrt((double)(v * v * v)); });
}

// The fourth power of a deviation is formed left to right, ((d*d)*d)*d, as
// the raw fourth moment forms x*x*x*x.
template <class S>
float kurtosis(const S &s) {
  return normalised_moment(
      s, [](float d) { return d * d * d * d; }, [](float v) { return v * v; });
}

}  // namespace

extern "C" {

float MeanVectorReal(float *x, int n) { return mean(vector_source{x, n}); }
float SecondOrderCenteredVectorReal(float *x, int n) { return variance(vector_source{x, n}); }
float SecondOrderNonCenteredVectorReal(float *x, int n) {
  return raw_moment(vector_source{x, n}, 2);
}
float ThirdOrderCenteredVectorReal(float *x, int n) { return skewness(vector_source{x, n}); }
float ThirdOrderNonCenteredVectorReal(float *x, int n) {
  return raw_moment(vector_source{x, n}, 3);
}
float FourthOrderCenteredVectorReal(float *x, int n) { return kurtosis(vector_source{x, n}); }
float FourthOrderNonCenteredVectorReal(float *x, int n) {
  return raw_moment(vector_source{x, n}, 4);
}

float MeanMatrixReal(float **x, int rows, int cols) { return mean(matrix_source{x, rows, cols}); }
float SecondOrderCenteredMatrixReal(float **x, int rows, int cols) {
  return variance(matrix_source{x, rows, cols});
}
float SecondOrderNonCenteredMatrixReal(float **x, int rows, int cols) {
  return raw_moment(matrix_source{x, rows, cols}, 2);
}
float ThirdOrderCenteredMatrixReal(float **x, int rows, int cols) {
  return skewness(matrix_source{x, rows, cols});
}
float ThirdOrderNonCenteredMatrixReal(float **x, int rows, int cols) {
  return raw_moment(matrix_source{x, rows, cols}, 3);
}
float FourthOrderCenteredMatrixReal(float **x, int rows, int cols) {
  return kurtosis(matrix_source{x, rows, cols});
}
float FourthOrderNonCenteredMatrixReal(float **x, int rows, int cols) {
  return raw_moment(matrix_source{x, rows, cols}, 4);
}

}  // extern "C"
