// Histograms of a vector or a row matrix over nbins equal bins, and the
// expected bin counts of the Gauss, exponential, Rayleigh and uniform laws,
// with their variants scaled to a largest value of 1.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>

#include "QuorvelinLib/numerics/statistics.h"
#include "QuorvelinLib/numerics/stats_internal.h"

namespace qvl_stats {

void refuse_bins(const char *op, long long nbins, int least) {
  if (nbins >= least) return;
  char message[160];
  snprintf(message, sizeof message, "%s: the bin count must be at least %d : ", op, least);
  edit_error_format(message, "%lld", nbins);
}

}  // namespace qvl_stats

namespace {

// Moves every NaN behind all numbers (numbers keep their order) and returns
// how many numbers there are. comp_float is no order once NaN is present, so
// only the numbers are handed to the sort.
int numbers_first(float *x, int n) {
  int w = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] == x[i]) {
      const float t = x[w];
      x[w] = x[i];
      x[i] = t;
      ++w;
    }
  return w;
}

// The histogram steps on x, which comes back sorted.
void histogram(const char *op, float *x, int n, float min, float max, int nbins, float *centres,
               float *counts) {
  qvl_stats::refuse_bins(op, nbins, 1);
  const float w = (max - min) / (float)nbins;
  float *edge = vector_float(nbins + 1);
  edge[0] = min;
  for (int k = 1; k <= nbins; ++k) edge[k] = edge[k - 1] + w;
  centres[0] = w / 2 + min;
  for (int k = 1; k < nbins; ++k) centres[k] = centres[k - 1] + w;

  const int m = numbers_first(x, n);
  if (m > 1) qsort(x, (size_t)m, sizeof(float), comp_float);

  int k = 0;
  while (k < m && min > x[k]) ++k;
  for (int j = 0; j < nbins; ++j) {
    // Counted in an integer: a float32 count would stop growing at 2^24.
    int64_t count = 0;
    while (k < m && x[k] >= edge[j] && x[k] < edge[j + 1]) {
      ++count;
      ++k;
    }
    counts[j] = (float)count;
  }
  free_vector_float(edge);
}

// Largest of v[0 .. n-1] by a scan from -10000 that takes every value not
// below the running one.
float largest(const float *v, int n) {
  float big = -10000.0f;
  for (int i = 0; i < n; ++i)
    if (v[i] >= big) big = v[i];
  return big;
}

void scale_to_largest(float *v, int n) {
  const float big = largest(v, n);
  for (int i = 0; i < n; ++i) v[i] = v[i] / big;
}

// Fills expected[i] with density(centres[i]) and scales every value by N and
// the width centres[1] - centres[0].
template <class Density>
void curve(const char *op, int N, int nbins, const float *centres, float *expected,
           Density density) {
  qvl_stats::refuse_bins(op, nbins, 2);
  for (int i = 0; i < nbins; ++i) expected[i] = density(centres[i]);
  const float width = centres[1] - centres[0];
  for (int i = 0; i < nbins; ++i) expected[i] = (float)N * expected[i] * width;
}

void gauss_curve(const char *op, float mean, float var, int N, int nbins, float *centres,
                 float *expected) {
  const float k = (float)(1.0 / std::sqrt((double)var * 6.283185307179586));
  curve(op, N, nbins, centres, expected, [=](float c) {
    const float d = c - mean;
    return (float)(std::exp((-0.5 * d) * d / var) * k);
  });
}

void exp_curve(const char *op, float mean, int N, int nbins, float *centres, float *expected) {
  curve(op, N, nbins, centres, expected, [=](float c) {
    return (float)(std::exp(-(double)c / mean) * (1.0 / mean));
  });
}

void ray_curve(const char *op, float mean, int N, int nbins, float *centres, float *expected) {
  const float s = (float)((2.0 * mean) * ((2.0 * mean) * 0.3183098861837907));
  curve(op, N, nbins, centres, expected, [=](float c) {
    return (float)(std::exp(-(double)c * c / s) * ((2.0 / s) * c));
  });
}

void unif_curve(const char *op, float min, float max, int N, int nbins, float *centres,
                float *expected) {
  const float density = 1.0f / (max - min);
  curve(op, N, nbins, centres, expected, [=](float) { return density; });
}

}  // namespace

extern "C" {

int comp_float(const void *a, const void *b) {
  const float x = *(const float *)a, y = *(const float *)b;
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}

void HistogramVectorReal(float *x, int n, float min, float max, int nbins, float *centres,
                         float *counts) {
  histogram("HistogramVectorReal", x, n, min, max, nbins, centres, counts);
}

void HistogramMatrixReal(float **x, int rows, int cols, float min, float max, int nbins,
                         float *centres, float *counts) {
  qvl_stats::refuse_bins("HistogramMatrixReal", nbins, 1);
  const int64_t total = rows > 0 && cols > 0 ? (int64_t)rows * cols : 0;
  if (total > INT_MAX)
    edit_error_format("HistogramMatrixReal: more values than an int can count : ", "%d x %d", rows,
                      cols);
  const int n = (int)total;
  float *copy = vector_float(n);
  for (int i = 0, k = 0; i < rows && n > 0; ++i)
    for (int j = 0; j < cols; ++j) copy[k++] = x[i][j];
  histogram("HistogramMatrixReal", copy, n, min, max, nbins, centres, counts);
  free_vector_float(copy);
}

void HistogramVectorRealNorm(float *x, int n, float min, float max, int nbins, float *centres,
                             float *counts) {
  histogram("HistogramVectorRealNorm", x, n, min, max, nbins, centres, counts);
  scale_to_largest(counts, nbins);
}

void GaussHist(float mean, float var, int N, int nbins, float *centres, float *expected) {
  gauss_curve("GaussHist", mean, var, N, nbins, centres, expected);
}
void ExpHist(float mean, int N, int nbins, float *centres, float *expected) {
  exp_curve("ExpHist", mean, N, nbins, centres, expected);
}
void RayHist(float mean, int N, int nbins, float *centres, float *expected) {
  ray_curve("RayHist", mean, N, nbins, centres, expected);
}
void UnifHist(float min, float max, int N, int nbins, float *centres, float *expected) {
  unif_curve("UnifHist", min, max, N, nbins, centres, expected);
}

void GaussHistNorm(float mean, float var, int N, int nbins, float *centres, float *expected) {
  gauss_curve("GaussHistNorm", mean, var, N, nbins, centres, expected);
  scale_to_largest(expected, nbins);
}
void ExpHistNorm(float mean, int N, int nbins, float *centres, float *expected) {
  exp_curve("ExpHistNorm", mean, N, nbins, centres, expected);
  scale_to_largest(expected, nbins);
}
void RayHistNorm(float mean, int N, int nbins, float *centres, float *expected) {
  ray_curve("RayHistNorm", mean, N, nbins, centres, expected);
  scale_to_largest(expected, nbins);
}
void UnifHistNorm(float min, float max, int N, int nbins, float *centres, float *expected) {
  unif_curve("UnifHistNorm", min, max, N, nbins, centres, expected);
  scale_to_largest(expected, nbins);
}

}  // extern "C"
