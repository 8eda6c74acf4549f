// Finite extremes of a row matrix, medians by selection and the robust
// display range of an array (medians of the tails, three passes a side).
#include <cmath>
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

// (x + y) / 2 in float32; when the float32 sum of two finite values
// overflows, the mean is taken through double (two values near the float32
// limit would otherwise have an infinite median).
float mean_of_two(float x, float y) {
  const float mid = (x + y) / 2.0f;
  if (finite_value(x) && finite_value(y) && !finite_value(mid))
    return (float)(((double)x + (double)y) / 2.0);
  return mid;
}

// The median rule on a[0 .. m-1], reordering a; 0 for no value.
float median_in_place(float *a, int m) {
  if (m <= 0) return 0.0f;
  const int k = (m - 1) / 2;
  select_rank(a, m, k);
  if (m % 2 == 1) return a[k];
  float next = a[k + 1];
  for (int i = k + 2; i < m; ++i)
    if (a[i] < next) next = a[i];
  return mean_of_two(a[k], next);
}

// Gathers to the front of values, in order, every value that passes
// (exchanging it with the value at the front), and copies the finite ones
// among them into scratch as they come; returns how many were copied.
template <class Pass>
int gather(float *values, int n, float *scratch, Pass pass) {
  int c = 0, s = 0;
  for (int l = 0; l < n; ++l) {
    const float v = values[l];
    const bool take = pass(v);
    const float front = values[c];
    values[c] = take ? v : front;
    values[l] = take ? front : v;
    c += take;
    scratch[s] = v;
    s += take && finite_value(v);
  }
  return s;
}

// Three passes from med towards one tail; `beyond(v, bound)` tells whether v
// lies past bound on that side; a pass whose median is the extreme keeps
// the bound it had.
template <class Beyond>
float tail_bound(float *values, int n, float *scratch, float med, float extreme, Beyond beyond) {
  const bool inclusive = med == extreme;
  float bound = med;
  for (int pass = 0; pass < 3; ++pass) {
    const float b = bound;
    const int m = gather(values, n, scratch,
                         [&](float v) { return beyond(v, b) || (inclusive && v == b); });
    const float next = median_in_place(scratch, m);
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
  int m = 0;
  for (int i = 0; i < n; ++i) {
    scratch[m] = values[i];
    m += finite_value(values[i]);
  }
  const float med = median_in_place(scratch, m);
  free_vector_float(scratch);
  return med;
}

float MinMaxContrastMedianArray(float *values, int n) { return median_in_place(values, n); }

void MinMaxContrastMedian(float *values, float *min, float *max, int n) {
  if (n <= 0) {
    *min = 0.0f;
    *max = 0.0f;
    return;
  }
  float *scratch = vector_float(n);
  finite_extremes e;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const float v = values[i];
    scratch[m] = v;
    if (finite_value(v)) {
      e.add(v);
      ++m;
    }
  }
  e.none_to_sentinels();
  const float med = median_in_place(scratch, m);
  *min = tail_bound(values, n, scratch, med, e.lo, [](float v, float b) { return v < b; });
  *max = tail_bound(values, n, scratch, med, e.hi, [](float v, float b) { return v > b; });
  free_vector_float(scratch);
}

}  // extern "C"
