// Finite extremes of a row matrix, medians by selection and the robust
// display range of an array (medians of the tails, three passes a side).
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "QuorvelinLib/numerics/statistics.h"

namespace {

const float kBig = 1e30f;

inline bool finite_value(float v) { return v == v && v - v == 0.0f; }

// Smallest and greatest finite value seen. The running values start at the
// infinities, so that values beyond +-1e30 are reported too; the 1e30 and
// -1e30 of an array without a finite value are set by none_to_sentinels.
struct finite_extremes {
  float lo = INFINITY, hi = -INFINITY;
  void add(float v) {
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  }
  void none_to_sentinels() {
    if (lo > hi) {
      lo = kBig;
      hi = -kBig;
    }
  }
};

// Quickselect with a median-of-three pivot: puts the value of rank k of
// a[0 .. m-1] at a[k], everything before it not above it and everything
// after it not below it. The scans stop at values that do not compare below
// (above) the pivot, NaN included, so they never leave [l, r].
void select_rank(float *a, int m, int k) {
  int l = 0, r = m - 1;
  while (l < r) {
    if (r == l + 1) {
      if (a[r] < a[l]) std::swap(a[l], a[r]);
      return;
    }
    const int mid = l + (r - l) / 2;
    if (a[r] < a[mid]) std::swap(a[mid], a[r]);
    if (a[r] < a[l]) std::swap(a[l], a[r]);
    if (a[l] < a[mid]) std::swap(a[mid], a[l]);
    const float p = a[l];
    std::swap(a[mid], a[l + 1]);
    int i = l + 1, j = r;
    for (;;) {
      do ++i;
      while (a[i] < p);
      do --j;
      while (p < a[j]);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    std::swap(a[l], a[j]);
    if (j <= k) l = i;
    if (j >= k) r = j - 1;
  }
}

// Moves the values x of a[lo .. hi] for which below(x) holds to the front,
// in no particular order, and returns lo plus their count. A Lomuto
// partition without branches on the data: the value at lo is lifted out,
// leaving a hole that trails the scan; each step moves the first value not
// below into the hole and the scanned value into its place.
template <class Below>
int64_t partition_front(float *a, int64_t lo, int64_t hi, Below below) {
  const float first = a[lo];
  int64_t hole = lo, lt = lo;
  for (int64_t r = lo + 1; r <= hi; ++r) {
    const float x = a[r];
    const int64_t take = below(x);
    a[hole] = a[lt];
    a[lt] = x;
    hole = r;
    lt += take;
  }
  a[hole] = a[lt];
  a[lt] = first;
  return lt + (int64_t)below(first);
}

// Floyd and Rivest's selection, for the working copies whose order nobody
// sees: the same value of rank k at a[k], every value before it not above
// it and every value after it not below it. Each round first selects k
// within a sample window around it, so that a[k] is a pivot close to the
// rank sought, then partitions [left, right] around it, so that one pass
// leaves a small fraction of the range. For numbers only (the copies hold
// finite values).
void sampled_select(float *a, int64_t left, int64_t right, int64_t k) {
  while (right > left) {
    if (right - left > 600) {
      const double n = (double)(right - left + 1);
      const double i = (double)(k - left + 1);
      const double z = std::log(n);
      const double s = 0.5 * std::exp(2.0 * z / 3.0);
      const double sd = 0.5 * std::sqrt(z * s * (n - s) / n) * (i < n / 2 ? -1.0 : 1.0);
      const int64_t window_left = std::max(left, (int64_t)((double)k - i * s / n + sd));
      const int64_t window_right = std::min(right, (int64_t)((double)k + (n - i) * s / n + sd));
      sampled_select(a, window_left, window_right, k);
    }
    const float t = a[k];
    const int64_t p = partition_front(a, left, right, [t](float x) { return x < t; });
    if (k < p) {
      right = p - 1;
    } else if (p > left) {
      left = p;
    } else {
      // Nothing below t: the values equal to t go first; k may lie among them.
      const int64_t q = partition_front(a, left, right, [t](float x) { return !(t < x); });
      if (k < q) return;
      left = q;
    }
  }
}

// (x + y) / 2 in float32; when the float32 sum of two finite values
// overflows, the mean is taken through double (two values near the float32
// limit would otherwise have an infinite median).
float mean_of_two(float x, float y) {
  const float mid = (x + y) / 2.0f;
  if (finite_value(x) && finite_value(y) && !finite_value(mid))
    return (float)(((double)x + (double)y) / 2.0);
  return mid;
}

// The median rule on a[0 .. m-1], reordering a; 0 for no value. Sampled:
// a working copy of numbers, selected by sampled_select; otherwise the
// quickselect, whose order the caller sees (and zero_median consults).
template <bool Sampled>
float median_in_place(float *a, int m) {
  if (m <= 0) return 0.0f;
  const int k = (m - 1) / 2;
  if (Sampled)
    sampled_select(a, 0, m - 1, k);
  else
    select_rank(a, m, k);
  if (m % 2 == 1) return a[k];
  float next = a[k + 1];
  for (int i = k + 2; i < m; ++i)
    if (a[i] < next) next = a[i];
  return mean_of_two(a[k], next);
}

inline uint32_t bits_of(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
inline float float_of(uint32_t u) {
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
// Copies the finite values of src[0 .. n-1] to dst, in order; returns their
// count.
int copy_finite(const float *src, int n, float *dst) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    dst[m] = src[i];
    m += finite_value(src[i]);
  }
  return m;
}

// A zero median of a working copy, as the quickselect gives it: the two
// zeros compare equal, so which one it is follows from the order the
// quickselect leaves, which the sampled selection does not. When copy[0 ..
// m-1] holds zeros of both signs, it is made again from the finite values of
// src[0 .. count-1], in order, and the quickselect decides.
__attribute__((noinline)) float zero_median(float *copy, int m, const float *src, int count,
                                            float med) {
  bool positive = false, negative = false;
  for (int i = 0; i < m; ++i) {
    const uint32_t u = bits_of(copy[i]);
    positive |= u == 0u;
    negative |= u == 0x80000000u;
  }
  if (!(positive && negative)) return med;
  copy_finite(src, count, copy);
  return median_in_place<false>(copy, m);
}

// The median of copy[0 .. m-1], the finite values of src[0 .. count-1] in
// order, bit for bit the quickselect's.
inline float median_of_copy(float *copy, int m, const float *src, int count) {
  const float med = median_in_place<true>(copy, m);
  return med != 0.0f ? med : zero_median(copy, m, src, count, med);
}

// Selects a when take is 1, b when it is 0, on bit patterns: whether a value
// passes follows no pattern a branch could learn.
inline float pick(uint32_t take, float a, float b) {
  const uint32_t mask = 0u - take;
  return float_of((bits_of(a) & mask) | (bits_of(b) & ~mask));
}

// The gathering: for l = 0 .. n-1, a value values[l] that passes is exchanged
// with values[c] and c advances; the values gathered stand in values[0 ..
// c-1], in order. The exchange is made in two halves: values[l] receives
// values[c] at once, while the passing value goes to scratch[c] and reaches
// values[c] after the pass (nothing reads values[0 .. c-1] meanwhile). The
// finite values gathered are then left in scratch, in order, and their count
// returned; gathered receives c.
template <class Pass>
int gather(float *values, int n, float *scratch, int &gathered, Pass pass) {
  int c = 0;
  for (int l = 0; l < n; ++l) {
    const float v = values[l];
    const uint32_t take = pass(v);
    scratch[c] = v;
    values[l] = pick(take, values[c], v);
    c += (int)take;
  }
  int s = 0;
  for (int i = 0; i < c; ++i) {
    const float v = scratch[i];
    values[i] = v;
    scratch[s] = v;
    s += (int)finite_value(v);
  }
  gathered = c;
  return s;
}

// Three passes from med towards one tail (Below: the values under the
// bound, else those over it); a pass whose median is the extreme keeps the
// bound it had.
template <bool Below>
float tail_bound(float *values, int n, float *scratch, float med, float extreme) {
  const bool inclusive = med == extreme;
  float bound = med;
  for (int pass = 0; pass < 3; ++pass) {
    const float b = bound;
    int m, c;
    if (inclusive)
      m = gather(values, n, scratch, c,
                 [b](float v) { return (uint32_t)(Below ? v <= b : v >= b); });
    else
      m = gather(values, n, scratch, c,
                 [b](float v) { return (uint32_t)(Below ? v < b : v > b); });
    const float next = median_of_copy(scratch, m, values, c);
    if (next != extreme) bound = next;
  }
  return bound;
}

}  // namespace

extern "C" {

void MinMaxArray2D(float **M, float *min, float *max, int Nlig, int Ncol) {
  finite_extremes e;
  for (int i = 0; i < Nlig; ++i)
    for (int j = 0; j < Ncol; ++j)
      if (finite_value(M[i][j])) e.add(M[i][j]);
  e.none_to_sentinels();
  *max = e.hi;
  *min = e.lo;
}

float MedianArray(float *values, int n) {
  if (n <= 0) return 0.0f;
  float *scratch = vector_float(n);
  const int m = copy_finite(values, n, scratch);
  const float med = median_of_copy(scratch, m, values, n);
  free_vector_float(scratch);
  return med;
}

float MinMaxContrastMedianArray(float *values, int n) { return median_in_place<false>(values, n); }

void MinMaxContrastMedian(float *values, float *min, float *max, int n) {
  if (n <= 0) {
    *min = 0.0f;
    *max = 0.0f;
    return;
  }
  float *scratch = vector_float(n);
  const int m = copy_finite(values, n, scratch);
  finite_extremes e;
  for (int i = 0; i < m; ++i) e.add(scratch[i]);
  e.none_to_sentinels();
  const float med = median_of_copy(scratch, m, values, n);
  *min = tail_bound<true>(values, n, scratch, med, e.lo);
  *max = tail_bound<false>(values, n, scratch, med, e.hi);
  free_vector_float(scratch);
}

}  // extern "C"
