// The masked window mean of element planes held in memory: one output row of
// the mean over the valid pixels of a window, with a running sum along the
// row and an int count of the valid pixels.
#include <limits.h>
#include <math.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"

namespace {

// The count of valid pixels is kept as an int, converted toward zero after
// every update; a value beyond the int range takes the nearest int and a
// NaN counts 0, so that no mask value makes the conversion undefined.
int count_of(float x) {
  if (x != x) return 0;
  if (x >= 2147483648.0f) return INT_MAX;
  if (x < -2147483648.0f) return INT_MIN;
  return (int)x;
}

// Sum of the valid products of one plane over rows r0 .. r0+rows-1 and
// columns c0 .. c0+cols-1 (rows outer, columns inner).
float window_sum(float **X, float **V, int r0, int rows, int c0, int cols) {
  float a = 0.0f;
  for (int r = r0; r < r0 + rows; ++r) {
    const float *x = X[r], *v = V[r];
    for (int q = c0; q < c0 + cols; ++q)
      if (v[q] != 0.0f) a = v[q] * x[q] + a;
  }
  return a;
}

// Local accumulators for the usual plane counts, heap ones beyond.
constexpr int kLocalPlanes = 64;

}  // namespace

extern "C" {

int average_TCI(float ***X, float **V, int nplane, float **Y, int lig, int Sub_Ncol, int unused,
                int NwinC, int NwinLM1S2, int NwinCM1S2) {
  (void)unused;
  const int hL = NwinLM1S2, hC = NwinCM1S2;
  if (hL < 0 || hC < 0 || (long long)NwinC != 2LL * hC + 1)
    edit_error_format("Window half sizes do not match the window : ",
                      "average_TCI with NwinC = %d, NwinLM1S2 = %d, NwinCM1S2 = %d", NwinC, hL, hC);
  if (nplane < 0) nplane = 0;
  const int rows = 2 * hL + 1;
  float local[kLocalPlanes];
  float *A = nplane <= kLocalPlanes ? local : vector_float(nplane);

  // Column 0: every position of the window, the planes of a position
  // together, then the count.
  int n = 0;
  for (int p = 0; p < nplane; ++p) A[p] = 0.0f;
  for (int r = lig; r < lig + rows; ++r) {
    const float *v = V[r];
    for (int q = 0; q < NwinC; ++q) {
      if (v[q] != 0.0f)
        for (int p = 0; p < nplane; ++p) A[p] = v[q] * X[p][r][q] + A[p];
      n = count_of((float)n + v[q]);
    }
  }
  for (int c = 0; c < Sub_Ncol; ++c) {
    if (c > 0) {
      // Each plane's sum sees the same operations, in the same order, as in
      // a pass that interleaves the planes row by row.
      const int out = c - 1, in = c + NwinC - 1;
      for (int p = 0; p < nplane; ++p) {
        if (!isfinite(A[p])) {
          // A non-finite value entered the sum: it cannot be subtracted out
          // again, so the window is summed afresh.
          A[p] = window_sum(X[p], V, lig, rows, c, NwinC);
          continue;
        }
        float a = A[p];
        for (int r = lig; r < lig + rows; ++r) {
          const float *v = V[r], *x = X[p][r];
          if (v[out] != 0.0f) a = a - v[out] * x[out];
          if (v[in] != 0.0f) a = v[in] * x[in] + a;
        }
        A[p] = a;
      }
      for (int r = lig; r < lig + rows; ++r) n = count_of(((float)n - V[r][out]) + V[r][in]);
    }
    if (n != 0) {
      const float count = (float)n;
      for (int p = 0; p < nplane; ++p) Y[p][c] = A[p] / count;
    }
  }
  if (A != local) free_vector_float(A);
  return 1;
}

}  // extern "C"
