// In-place radix-2 decimation-in-time FFT on interleaved float32 samples.
//
// The arithmetic is fixed to the last bit: float32 butterflies, one cosine
// and one sine per stage (in double, from the float32 angle), and a twiddle
// factor that advances by complex multiplication along each stage.
//
// The butterflies of one stage touch disjoint pairs of samples, so the order
// in which they run does not change any result. Wide stages therefore run
// group by group with the twiddle factors of a run of partners taken from a
// small table on the stack (filled by the same recurrence, in the same
// order), which lets the inner loop run over contiguous samples.
#include <math.h>
#include <stdio.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/core/fft_internal.h"

namespace {

void refuse_count(int N) {
  char detail[32];
  snprintf(detail, sizeof detail, "%d", N);
  edit_error("Fft: the sample count is not a power of two : ", detail);
}

// The twiddle factor u advanced by one partner: u * (wr - i*d*wi).
struct Twiddle {
  float re, im;
  void advance(float wr, float wi, float d) {
    const float nr = d * (im * wi) + re * wr;
    const float ni = wr * im - d * (wi * re);
    re = nr;
    im = ni;
  }
};

// One butterfly of samples i and p = i + le with twiddle (ur, ui).
inline void butterfly(float *xi, float *xp, float ur, float ui) {
  const float tr = xp[0] * ur - xp[1] * ui;
  const float ti = xp[1] * ur + xp[0] * ui;
  const float ar = xi[0], ai = xi[1];
  xp[0] = ar - tr;
  xp[1] = ai - ti;
  xi[0] = ar + tr;
  xi[1] = ai + ti;
}

// Narrow stages: partner by partner, every group for each.
void stage_by_partner(float *x, int N, int le, float wr, float wi, float d) {
  Twiddle u{1.0f, 0.0f};
  for (int j = 0; j < le; ++j) {
    for (int i = j; i < N; i += 2 * le) butterfly(x + 2 * i, x + 2 * (i + le), u.re, u.im);
    u.advance(wr, wi, d);
  }
}

constexpr int kRun = 512;  // twiddle factors held at once

// Wide stages: a run of partners at a time, group by group.
void stage_by_group(float *x, int N, int le, float wr, float wi, float d) {
  float tre[kRun], tim[kRun];
  Twiddle u{1.0f, 0.0f};
  for (int j0 = 0; j0 < le; j0 += kRun) {
    const int n = le - j0 < kRun ? le - j0 : kRun;
    for (int k = 0; k < n; ++k) {
      tre[k] = u.re;
      tim[k] = u.im;
      u.advance(wr, wi, d);
    }
    for (int g = 0; g < N; g += 2 * le) {
      float *__restrict a = x + 2 * (g + j0);
      float *__restrict b = x + 2 * (g + j0 + le);
      for (int k = 0; k < n; ++k) {
        const float br = b[2 * k], bi = b[2 * k + 1];
        const float tr = br * tre[k] - bi * tim[k];
        const float ti = bi * tre[k] + br * tim[k];
        const float ar = a[2 * k], ai = a[2 * k + 1];
        b[2 * k] = ar - tr;
        b[2 * k + 1] = ai - ti;
        a[2 * k] = ar + tr;
        a[2 * k + 1] = ai + ti;
      }
    }
  }
}

}  // namespace

void fft_bit_reverse(float *x, int N) {
  int j = 0;
  for (int i = 1; i < N; ++i) {
    int k = N / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
    if (i < j) {
      const float re = x[2 * i], im = x[2 * i + 1];
      x[2 * i] = x[2 * j];
      x[2 * i + 1] = x[2 * j + 1];
      x[2 * j] = re;
      x[2 * j + 1] = im;
    }
  }
}

extern "C" void Fft(float *x, int N, int dir) {
  if (N < 1 || (N & (N - 1)) != 0) refuse_count(N);
  if (dir != 1 && dir != -1) edit_error("Fft: the direction must be +1 or -1", "");

  fft_bit_reverse(x, N);

  // le is the distance between butterfly partners.
  const float d = (float)dir;
  for (int le = 1; le != N; le *= 2) {
    const float theta = (float)(3.141592653589793 / (double)le);
    const float wr = (float)cos((double)theta);
    const float wi = (float)sin((double)theta);
    if (le < 4)
      stage_by_partner(x, N, le, wr, wi, d);
    else
      stage_by_group(x, N, le, wr, wi, d);
  }

  if (dir == -1) {
    const float n = (float)N;
    for (long long i = 0; i < 2LL * N; ++i) x[i] /= n;
  }
}
