// In-place radix-2 decimation-in-time FFT on interleaved float32 samples.
//
// The arithmetic is fixed to the last bit: float32 butterflies, one cosine
// and one sine per stage (in double, from the float32 angle), and a twiddle
// factor that advances by complex multiplication along each stage.
#include <math.h>
#include <stdio.h>

#include "QuorvelinLib/core/core.h"

namespace {

void refuse_count(int N) {
  char detail[32];
  snprintf(detail, sizeof detail, "%d", N);
  edit_error("Fft: the sample count is not a power of two : ", detail);
}

inline void swap_samples(float *x, int i, int j) {
  float re = x[2 * i], im = x[2 * i + 1];
  x[2 * i] = x[2 * j];
  x[2 * i + 1] = x[2 * j + 1];
  x[2 * j] = re;
  x[2 * j + 1] = im;
}

}  // namespace

extern "C" void Fft(float *x, int N, int dir) {
  if (N < 1 || (N & (N - 1)) != 0) refuse_count(N);
  if (dir != 1 && dir != -1) edit_error("Fft: the direction must be +1 or -1", "");

  // Bit-reversal permutation.
  int j = 0;
  for (int i = 1; i < N; ++i) {
    int k = N / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
    if (i < j) swap_samples(x, i, j);
  }

  // Stages: le is the distance between butterfly partners.
  const float d = (float)dir;
  for (int le = 1; le != N; le *= 2) {
    const int le2 = 2 * le;
    const float theta = (float)(3.141592653589793 / (double)le);
    const float wr = (float)cos((double)theta);
    const float wi = (float)sin((double)theta);
    float ur = 1.0f, ui = 0.0f;
    for (int jj = 0; jj < le; ++jj) {
      for (int i = jj; i < N; i += le2) {
        const int p = i + le;
        const float tr = x[2 * p] * ur - x[2 * p + 1] * ui;
        const float ti = x[2 * p + 1] * ur + x[2 * p] * ui;
        const float xr = x[2 * i], xi = x[2 * i + 1];
        x[2 * p] = xr - tr;
        x[2 * p + 1] = xi - ti;
        x[2 * i] = xr + tr;
        x[2 * i + 1] = xi + ti;
      }
      const float nr = d * (ui * wi) + ur * wr;
      const float ni = wr * ui - d * (wi * ur);
      ur = nr;
      ui = ni;
    }
  }

  if (dir == -1) {
    const float n = (float)N;
    for (long long i = 0; i < 2LL * N; ++i) x[i] /= n;
  }
}
