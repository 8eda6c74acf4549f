// Spectral steps of the flat-earth estimate.
#include "kelvastor/flat_earth.h"

#include <math.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"

// Turns a zero-padded complex grid into its 2-D spectrum, finds the strongest cell and forms the
// phase screen of that frequency. Complex samples lie as interleaved re, im floats throughout.
// Both FFT passes work in place and come before the peak search; each peak index then becomes a
// frequency, a ramp, and finally a factor of the output rows.
enum fe_format fe_parse_format(const char *text) {
  if (strcmp(text, "cmplx") == 0) return FE_CMPLX;
  if (strcmp(text, "realdeg") == 0) return FE_REALDEG;
  return FE_REALRAD;
}

// A window of 5 gives 20, log2 about 4.32, rounded up to 5, so 32 cells.
double fe_grid_size(int nwin) {
  const int four = 4 * nwin;
  return ceil(pow(2.0, ceil(log((double)four) / 0.6931471805599453)));
}

// main passes only the window rows: the padding rows are zero and stay so until the column pass
// fills them. scratch must be at least 2 * ncols.
void fe_row_pass(float **grid, int nrows, int ncols, int scratch) {
#pragma omp parallel for schedule(static)
  for (int r = 0; r < nrows; ++r) {
    float *buf = vector_float(scratch);
    memcpy(buf, grid[r], sizeof(float) * 2 * (size_t)ncols);
    Fft(buf, ncols, 1);
    memcpy(grid[r], buf, sizeof(float) * 2 * (size_t)ncols);
    free_vector_float(buf);
  }
}

void fe_column_pass(float **grid, int nrows, int ncols, int scratch) {
#pragma omp parallel for schedule(static)
  // Iterations touch disjoint floats of the shared rows, so they need no lock.
  for (int c = 0; c < ncols; ++c) {
    float *buf = vector_float(scratch);
    for (int r = 0; r < nrows; ++r) {
      buf[2 * r] = grid[r][2 * c];
      buf[2 * r + 1] = grid[r][2 * c + 1];
    }
    Fft(buf, nrows, 1);
    for (int r = 0; r < nrows; ++r) {
      grid[r][2 * c] = buf[2 * r];
      grid[r][2 * c + 1] = buf[2 * r + 1];
    }
    free_vector_float(buf);
  }
}

void fe_peak(float **grid, int nrows, int ncols, int *peak_row, int *peak_col) {
  float best = grid[0][0] * grid[0][0] + grid[0][1] * grid[0][1];
  int br = 0, bc = 0;
  for (int r = 0; r < nrows; ++r) {
    const float *row = grid[r];
    for (int c = 0; c < ncols; ++c) {
      const float power = row[2 * c] * row[2 * c] + row[2 * c + 1] * row[2 * c + 1];
      // If cell (0, 0) is NaN, every comparison fails and the result stays (0, 0).
      if (power >= best) {
        best = power;
        br = r;
        bc = c;
      }
    }
  }
  *peak_row = br;
  *peak_col = bc;
}

float fe_frequency(int peak, int nfft) {
  // With nfft 32, peak 20 gives -12/32 = -0.375, while peak 16 stays at +0.5.
  if (peak > nfft / 2) return (float)(peak - nfft) / (float)nfft;
  return (float)peak / (float)nfft;
}

void fe_ramp(float *ramp, int n, float f) {
  const double b = 6.283185307179586 * (double)f;
  for (int i = 0; i < n; ++i) {
    const double a = (double)(float)i;
    ramp[2 * i] = (float)cos(a * b);
    ramp[2 * i + 1] = (float)sin(a * b);
  }
}

// out needs 2 * ncol floats in every format, because the complex products are formed there first.
void fe_form_row(const float *p, const float *py, int ncol, enum fe_format format, float *out) {
  const float pr = p[0], pi = p[1];
  for (int c = 0; c < ncol; ++c) {
    const float qr = py[2 * c], qi = py[2 * c + 1];
    out[2 * c] = pr * qr - pi * qi;
    out[2 * c + 1] = pi * qr + pr * qi;
  }
  if (format == FE_CMPLX) return;
  // Ascending c: phase c overwrites float c, which sample c/2 no longer needs.
  for (int c = 0; c < ncol; ++c) out[c] = (float)atan2((double)out[2 * c + 1], (double)out[2 * c]);
  if (format == FE_REALDEG)
    for (int c = 0; c < ncol; ++c) out[c] = (float)((double)out[c] * 180.0 / 3.141592653589793);
}
