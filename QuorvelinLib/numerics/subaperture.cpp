// Sub-aperture spectral processing: mean amplitude spectra, the Doppler
// offset, the correction vectors and band edges, the compensated spectra,
// the selected sub-band and the sub-aperture form of config.txt.
//
// Every step keeps the arithmetic of its definition: float32 sums and
// products, double only where a root, cosine, quotient or sum is taken in
// double, each value widened before the double function is called.
#include "QuorvelinLib/numerics/subaperture.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/core/dataset_text.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

bool power_of_two(int n) { return n >= 1 && (n & (n - 1)) == 0; }

void check_length(const char *op, int n) {
  if (!power_of_two(n))
    edit_error_format("Transform length is not a power of two : ", "%s with N = %d", op, n);
}

void check_width(const char *op, int nwin, int n) {
  if (nwin < 1 || nwin % 2 == 0 || nwin > n)
    edit_error_format("Smoothing width must be odd, at least 1 and at most the transform length : ",
                      "%s with Nwin = %d, N = %d", op, nwin, n);
}

// The limits of a channel read into a transform buffer: the samples of a
// buffer row fit in N, and every row that receives data is a buffer row.
void check_geometry(const char *op, int nlig, int ncol, int n, int nrow, bool columns) {
  check_length(op, n);
  if (nlig < 0 || ncol < 0 || nrow < 0)
    edit_error_format("Negative row, column or buffer row count : ",
                      "%s with Nlig = %d, Ncol = %d, Nrow = %d", op, nlig, ncol, nrow);
  const int samples = columns ? nlig : ncol, receiving = columns ? ncol : nlig;
  if (samples > n)
    edit_error_format("More samples for a buffer row than the transform length : ",
                      "%s along %s with %s = %d, N = %d", op, columns ? "columns" : "rows",
                      columns ? "Nlig" : "Ncol", samples, n);
  if (receiving > nrow)
    edit_error_format(
        "Fewer buffer rows than rows receiving data : ", "%s along %s with Nrow = %d, %s = %d", op,
        columns ? "columns" : "rows", nrow, columns ? "Ncol" : "Nlig", receiving);
}

// Along columns, file rows are gathered kGather at a time and then stored
// as kGather consecutive samples of each buffer row (two cache lines), rather
// than one sample of every buffer row per file row.
constexpr int kGather = 16;

// Reads the nlig rows of a channel stream into rows 0 .. nrow-1 of buf,
// zeroed first over 2n floats: file row k is buffer row k, or sample k of
// every buffer row c along columns. progress(k) runs at the start of row k,
// before it is read. A row that the file does not hold whole ends the run.
template <class Progress>
void read_channel(FILE *f, float **buf, int nlig, int ncol, int n, int nrow, bool columns,
                  const char *op, int ch, Progress progress) {
  // Along rows, the first 2*ncol floats of rows 0 .. nlig-1 are read whole
  // (or the run ends), so only what lies beyond them needs zeroing.
  for (int i = 0; i < nrow; ++i) {
    const size_t from = !columns && i < nlig ? 2 * (size_t)ncol : 0;
    memset(buf[i] + from, 0, sizeof(float) * (2 * (size_t)n - from));
  }
  const size_t want = 2 * (size_t)ncol;
  float *rows = nullptr;
  int gather = 1;
  if (columns) {
    const int64_t most = INT_MAX / (2 * (int64_t)(ncol > 0 ? ncol : 1));
    if (most < 1)
      edit_error_format("File rows too long for a read row : ", "%s with Ncol = %d", op, ncol);
    gather = most < kGather ? (int)most : kGather;
    rows = vector_float(gather * 2 * ncol);
  }
  for (int k = 0; k < nlig; ++k) {
    progress(k);
    float *dst = columns ? rows + (k % gather) * want : buf[k];
    const size_t got = fread(dst, sizeof(float), want, f);
    if (got < want) {
      if (ferror(f))
        edit_error_format("Could not read channel file : ", "%s, channel %d, row %d of %d", op, ch,
                          k, nlig);
      edit_error_format("The channel file ends before the rows to read : ",
                        "%s, channel %d, row %d of %d", op, ch, k, nlig);
    }
    if (columns && (k % gather == gather - 1 || k == nlig - 1)) {
      const int k0 = k - k % gather, count = k - k0 + 1;
      for (int c = 0; c < ncol; ++c) {
        float *out = buf[c] + 2 * k0;
        for (int r = 0; r < count; ++r) {
          out[2 * r] = rows[r * want + 2 * c];
          out[2 * r + 1] = rows[r * want + 2 * c + 1];
        }
      }
    }
  }
  if (rows != nullptr) free_vector_float(rows);
}

// c[0 .. 2n-1] = the spectrum s repeated twice.
void doubled(const float *s, float *c, int n) {
  memcpy(c, s, sizeof(float) * (size_t)n);
  memcpy(c + n, s, sizeof(float) * (size_t)n);
}

// Running mean of width nwin over the doubled spectrum c into e: e[h] is
// the sum of c[0 .. 2h] each divided by nwin, every later e[j] (up to
// 2n-h-1) the previous one plus (c[j+h] - c[j-h-1]) / nwin, all in float32.
// e[0 .. h-1] and e[2n-h .. 2n-1] are left as they are (zero).
void moving_average(const float *c, float *e, int n, int nwin) {
  const int h = (nwin - 1) / 2;
  const float w = (float)nwin;
  float s = 0.0f;
  for (int k = (1 - nwin) / 2; k <= h; ++k) s = s + c[h + k] / w;
  e[h] = s;
  for (int j = h + 1; j <= 2 * n - h - 1; ++j) {
    s = s + (c[j + h] - c[j - h - 1]) / w;
    e[j] = s;
  }
}

// Smoothed, doubled spectrum of one channel into e (c is scratch).
void smoothed(const float *s, float *c, float *e, int n, int nwin) {
  doubled(s, c, n);
  memset(e, 0, sizeof(float) * 2 * (size_t)n);
  moving_average(c, e, n, nwin);
}

// Usable band of one smoothed spectrum: the bins of largest coefficient of
// variation of e over windows of nwin values, searched in each half of the
// period from N/2 + shift; returned moved h bins inwards.
void automatic_band(const float *e, int n, int nwin, int shift, int *f_out, int *l_out) {
  const int h = (nwin - 1) / 2;
  const float w = (float)nwin;
  int f = 0, l = 0;
  float best = 0.0f;
  for (int j = 0; j < n; ++j) {
    if (j == n / 2) best = 0.0f;
    const int p = n / 2 + j + shift;
    float s1 = 0.0f, s2 = 0.0f;
    for (int k = (1 - nwin) / 2; k <= h; ++k) {
      s1 = s1 + e[p + k];
      s2 = s2 + e[p + k] * e[p + k];
    }
    const float mu = s1 / w, q = s2 / w;
    const float var = q - mu * mu;
    const float cv = (float)(sqrt((double)var) / (double)mu);
    if (cv > best) {  // a NaN never counts as a maximum
      best = cv;
      if (j < n / 2)
        f = j;
      else
        l = j;
    }
  }
  *f_out = f + h;
  *l_out = l - h;
}

// s[j] += sqrt(re^2 + im^2) / nrow for the bins j0 .. j1-1 of the
// transformed row x: squares and their sum in float32, root, quotient and
// sum in double, the sum rounded to float32. Two bins at a time in the
// double lanes of SSE2 where the target has them (the same operations and
// roundings, lane by lane).
void add_amplitudes(const float *x, float *s, int j0, int j1, int nrow) {
  const double rows = (double)nrow;
  int j = j0;
#if defined(__SSE2__)
  const __m128d rows2 = _mm_set1_pd(rows);
  for (; j + 1 < j1; j += 2) {
    const __m128 v = _mm_loadu_ps(x + 2 * j);  // re0, im0, re1, im1
    const __m128 sq = _mm_mul_ps(v, v);
    const __m128 p = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 p01 = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128d amp = _mm_div_pd(_mm_sqrt_pd(_mm_cvtps_pd(p01)), rows2);
    const __m128 old = _mm_loadl_pi(_mm_setzero_ps(), (const __m64 *)(s + j));
    _mm_storel_pi((__m64 *)(s + j), _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(old), amp)));
  }
#endif
  for (; j < j1; ++j) {
    const float re = x[2 * j], im = x[2 * j + 1];
    const float p = re * re + im * im;
    s[j] = (float)((double)s[j] + sqrt((double)p) / rows);
  }
}

}  // namespace

extern "C" void hamming(float a, float *w, int n) {
  if (n % 2 == 0) edit_error("Hamming window width is not an odd number of pixels", "");
  const float one_minus_a = 1.0f - a;
  for (int i = 0; i < n; ++i) {
    const int offset = i - (n - 1) / 2;
    const double c = cos((double)offset * 6.283185307179586 / (double)n);
    w[i] = (float)(c * (double)one_minus_a + (double)a);
  }
}

extern "C" void estimate_spectrum(FILE **files, int Nch, float **spec, float **buf, int nlig,
                                  int ncol, int N, int, int Nrow, int orientation) {
  const char *op = "estimate_spectrum";
  const bool columns = orientation == 1;
  check_geometry(op, nlig, ncol, N, Nrow, columns);
  // Bins are summed over the rows in row order, a block of bins to an
  // iteration, so that the sums are the same bits for any thread count.
  constexpr int kBins = 128;
  const int blocks = (N + kBins - 1) / kBins;
  for (int ch = 0; ch < Nch; ++ch) {
    float *s = spec[ch];
    memset(s, 0, sizeof(float) * (size_t)N);
    read_channel(files[ch], buf, nlig, ncol, N, Nrow, columns, op, ch,
                 [&](int k) { PrintfRowProgress(k, nlig, ch, Nch); });

#pragma omp parallel for schedule(static)
    for (int i = 0; i < Nrow; ++i) Fft(buf[i], N, 1);

#pragma omp parallel for schedule(static)
    for (int b = 0; b < blocks; ++b) {
      const int j0 = b * kBins, j1 = j0 + kBins < N ? j0 + kBins : N;
      for (int i = 0; i < Nrow; ++i) add_amplitudes(buf[i], s, j0, j1, Nrow);
    }
  }
}

extern "C" void estimate_dopplershift(int, float **spec, int *shift, int N, int Nwin) {
  check_width("estimate_dopplershift", Nwin, N);
  float *c = vector_float(2 * N);
  float *e = vector_float(2 * N);
  smoothed(spec[0], c, e, N, Nwin);
  float m = e[N / 2];
  int offset = 0;
  for (int j = 0; j < N; ++j)
    if (e[N / 2 + j] < m) {
      m = e[N / 2 + j];
      offset = j;
    }
  *shift = offset;
  free_vector_float(e);
  free_vector_float(c);
}

extern "C" void correction_function(int Nch, float **spec, float **corr, int automatic, int *first,
                                    int *last, int N, int Nwin, int shift) {
  const char *op = "correction_function";
  check_width(op, Nwin, N);
  const int h = (Nwin - 1) / 2;
  if (shift < h - N / 2 || shift > N / 2 - h)
    edit_error_format("Spectral shift outside the smoothed spectrum : ",
                      "%s with shift = %d, accepted %d .. %d (N = %d, Nwin = %d)", op, shift,
                      h - N / 2, N / 2 - h, N, Nwin);

  int F = -1, L = 2 * N;
  if (automatic != 0) {
    float *c = vector_float(2 * N);
    float *e = vector_float(2 * N);
    for (int ch = 0; ch < Nch; ++ch) {
      smoothed(spec[ch], c, e, N, Nwin);
      int f, l;
      automatic_band(e, N, Nwin, shift, &f, &l);
      if (f > F) F = f;
      if (l < L) L = l;
    }
    free_vector_float(e);
    free_vector_float(c);
  } else if (Nch > 0) {
    // The cut counts are the same for every channel.
    if (*last < 0) {
      F = Nwin;
      L = N - Nwin - 1;
    } else {
      F = *first;
      L = N - *last - 1;
    }
  }
  *first = F;
  *last = L;

#pragma omp parallel for schedule(static)
  for (int ch = 0; ch < Nch; ++ch) {
    float *c = vector_float(2 * N);
    float *e = vector_float(2 * N);
    smoothed(spec[ch], c, e, N, Nwin);
    float mx = 0.0f;
    for (int j = h + 1; j <= 2 * N - h - 1; ++j)
      if (e[j] > mx) mx = e[j];
    // Each quotient reads at or after the entry it replaces.
    for (int j = 0; j < N; ++j) e[j] = mx / e[N / 2 + shift + j];
    float *out = corr[ch];
    for (int l = 0; l < N / 2; ++l) {
      out[l] = e[l + N / 2];
      out[l + N / 2] = e[l];
    }
    free_vector_float(e);
    free_vector_float(c);
  }
}

extern "C" void compensate_spectrum(FILE *file, float *corr, float **buf, int nlig, int ncol,
                                    int N, int, int Nrow, int orientation, int shift) {
  const char *op = "compensate_spectrum";
  const bool columns = orientation == 1;
  check_geometry(op, nlig, ncol, N, Nrow, columns);
  if (shift < -N || shift > N)
    edit_error_format("Spectral shift outside the period : ", "%s with shift = %d, N = %d", op,
                      shift, N);

  rewind(file);
  read_channel(file, buf, nlig, ncol, N, Nrow, columns, op, 0,
               [&](int k) { PrintfRowProgress(k, nlig, 0, 1); });

  const int s = shift < 0 ? shift + N : shift;  // (j + s) mod N = (j + shift) mod N
#pragma omp parallel for schedule(static)
  for (int i = 0; i < Nrow; ++i) {
    float *x = buf[i];
    float *d = vector_float(2 * N);
    Fft(x, N, 1);
    memcpy(d, x, sizeof(float) * 2 * (size_t)N);
    for (int j = 0; j < N; ++j) {
      int src = j + s;
      if (src >= N) src -= N;
      x[2 * j] = d[2 * src] * corr[j];
      x[2 * j + 1] = d[2 * src + 1] * corr[j];
    }
    free_vector_float(d);
  }
}

extern "C" void select_sub_spectrum(float **spectra, float **out, int pos, float *window,
                                    int width, float *w, int N, int Nrow) {
  const char *op = "select_sub_spectrum";
  check_length(op, N);
  if (pos < 0 || width < 0 || (int64_t)pos + width > N)
    edit_error_format("Sub-band outside the band : ", "%s with pos = %d, width = %d, N = %d", op,
                      pos, width, N);
  if (Nrow < 0) edit_error_format("Negative buffer row count : ", "%s with Nrow = %d", op, Nrow);

  memset(w, 0, sizeof(float) * (size_t)N);
  for (int i = 0; i < width; ++i) w[pos + i] = window[i];

  const int half = N / 2;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < Nrow; ++i) {
    const float *x = spectra[i];
    float *y = out[i];
    for (int j = 0; j < half; ++j) {
      y[2 * j] = w[j + half] * x[2 * j];
      y[2 * j + 1] = w[j + half] * x[2 * j + 1];
      y[2 * (j + half)] = w[j] * x[2 * (j + half)];
      y[2 * (j + half) + 1] = w[j] * x[2 * (j + half) + 1];
    }
    Fft(y, N, -1);
  }
}

extern "C" void write_config_sub(const char *dir, int nlig, int ncol, const char *polar_case,
                                 const char *polar_type, int number, int total, float resolution,
                                 float offset) {
  char path[QVL_PATH_LEN];
  FILE *f = begin_config_text(path, dir, nlig, ncol, polar_case, polar_type);
  fprintf(f, "---------\nSub Aperture Number\n%i\n", number);
  fprintf(f, "---------\nTotal Sub Aperture Number\n%i\n", total);
  fprintf(f, "---------\nResolutionFraction(pct)\n%7.3f\n", (double)resolution);
  fprintf(f, "---------\nFrequencyOffset(pct)\n%7.3f\n", (double)offset);
  close_dataset_text(f, path);
}
