// Sub-aperture steps against independent computations: the transforms of a
// reference FFT library (spectra as the mean |X| over the rows, compensated
// rows as corr[j] X[(j + shift) mod N], selected rows as the inverse
// transform of the weighted spectrum), and the moving average, coefficient
// of variation and band edges computed in double on spectra with a clear
// band.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "QuorvelinLib/numerics/subaperture.h"
#include "tests/numerics/subaperture_fixtures.h"

namespace {

using qvl_subaperture_test::ChannelFile;
using qvl_subaperture_test::random_image;
using qvl_subaperture_test::Rows;
using cd = std::complex<double>;

// The buffer rows of an image (zero-padded to N), transformed by FFTW.
std::vector<std::vector<cd>> reference_rows(const std::vector<float> &img, int nlig, int ncol,
                                            int N, bool columns, int sign = FFTW_FORWARD) {
  const int nrow = columns ? ncol : nlig;
  fftwf_complex *b = (fftwf_complex *)fftwf_malloc(sizeof(fftwf_complex) * N);
  fftwf_plan plan = fftwf_plan_dft_1d(N, b, b, sign, FFTW_ESTIMATE);
  std::vector<std::vector<cd>> rows(nrow, std::vector<cd>(N));
  for (int i = 0; i < nrow; ++i) {
    for (int j = 0; j < N; ++j) b[j][0] = b[j][1] = 0.0f;
    for (int j = 0; j < (columns ? nlig : ncol); ++j) {
      const float *s = qvl_subaperture_test::sample(img, ncol, columns ? j : i, columns ? i : j);
      b[j][0] = s[0];
      b[j][1] = s[1];
    }
    fftwf_execute(plan);
    for (int j = 0; j < N; ++j) rows[i][j] = cd(b[j][0], b[j][1]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(b);
  return rows;
}

// Largest modulus of a set of rows, the scale of the tolerances.
double largest(const std::vector<std::vector<cd>> &rows) {
  double m = 0;
  for (const auto &r : rows)
    for (const cd &v : r) m = std::max(m, std::abs(v));
  return m;
}

struct Geometry {
  int nlig, ncol, N, orientation;
};
const Geometry kGeometries[] = {{24, 100, 128, 0}, {100, 24, 128, 1}, {16, 256, 256, 0}, {7, 5, 8, 1}};

TEST(SubApertureReference, SpectraAreTheMeanAmplitudeOverTheRows) {
  for (const Geometry &g : kGeometries) {
    const bool columns = g.orientation == 1;
    const int nrow = columns ? g.ncol : g.nlig, nch = 2;
    std::vector<std::vector<float>> imgs = {random_image(g.nlig, g.ncol, 1),
                                            random_image(g.nlig, g.ncol, 2)};
    for (auto &v : imgs[1]) v *= 30.0f;
    ChannelFile f0(imgs[0]), f1(imgs[1]);
    FILE *files[2] = {f0.get(), f1.get()};
    Rows spec(nch, g.N), buf(nrow, 2 * g.N);
    estimate_spectrum(files, nch, spec.get(), buf.get(), g.nlig, g.ncol, g.N, 0, nrow, g.orientation);
    for (int ch = 0; ch < nch; ++ch) {
      auto ref = reference_rows(imgs[ch], g.nlig, g.ncol, g.N, columns);
      std::vector<double> mean(g.N, 0.0);
      for (const auto &r : ref)
        for (int j = 0; j < g.N; ++j) mean[j] += std::abs(r[j]) / nrow;
      const double tol = 1e-4 * *std::max_element(mean.begin(), mean.end());
      for (int j = 0; j < g.N; ++j) ASSERT_NEAR(spec[ch][j], mean[j], tol) << g.N << " " << ch << " " << j;
      if (ch == 1) {  // the buffer holds the transforms of the last channel
        // Its spectrum is the row-order sum of the amplitudes, to the bit:
        // squares and their sum in float32, root, quotient and sum in double.
        for (int j = 0; j < g.N; ++j) {
          float want = 0.0f;
          for (int i = 0; i < nrow; ++i) {
            const float re = buf[i][2 * j], im = buf[i][2 * j + 1];
            want = (float)((double)want + std::sqrt((double)(re * re + im * im)) / nrow);
          }
          ASSERT_EQ(spec[ch][j], want) << g.N << " " << j;
        }
        const double btol = 1e-4 * largest(ref);
        for (int i = 0; i < nrow; ++i)
          for (int j = 0; j < g.N; ++j) {
            ASSERT_NEAR(buf[i][2 * j], ref[i][j].real(), btol) << i << " " << j;
            ASSERT_NEAR(buf[i][2 * j + 1], ref[i][j].imag(), btol) << i << " " << j;
          }
      }
    }
  }
}

TEST(SubApertureReference, CompensatedAndSelectedRows) {
  for (const Geometry &g : kGeometries) {
    const bool columns = g.orientation == 1;
    const int nrow = columns ? g.ncol : g.nlig, N = g.N;
    const std::vector<float> img = random_image(g.nlig, g.ncol, 5);
    const auto ref = reference_rows(img, g.nlig, g.ncol, N, columns);
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> u(0.5f, 4.0f);
    std::vector<float> corr(N);
    for (auto &c : corr) c = u(gen);
    ChannelFile f(img);
    for (int shift : {0, 7, -13, N, -N + 1}) {
      if (std::abs(shift) > N) continue;
      Rows buf(nrow, 2 * N);
      compensate_spectrum(f.get(), corr.data(), buf.get(), g.nlig, g.ncol, N, 0, nrow, g.orientation,
                          shift);
      std::vector<std::vector<cd>> want(nrow, std::vector<cd>(N));
      for (int i = 0; i < nrow; ++i)
        for (int j = 0; j < N; ++j) want[i][j] = (double)corr[j] * ref[i][((j + shift) % N + N) % N];
      const double tol = 1e-4 * largest(want);
      for (int i = 0; i < nrow; ++i)
        for (int j = 0; j < N; ++j) {
          ASSERT_NEAR(buf[i][2 * j], want[i][j].real(), tol) << N << " " << shift << " " << i;
          ASSERT_NEAR(buf[i][2 * j + 1], want[i][j].imag(), tol) << N << " " << shift << " " << i;
        }

      // A Hamming window over part of the band, then the inverse transform.
      const int width = N / 2 + 1;  // odd: N is a power of two of at least 8
      const int pos = N / 8;
      std::vector<float> window(width), w(N);
      hamming(0.54f, window.data(), width);
      Rows out(nrow, 2 * N);
      select_sub_spectrum(buf.get(), out.get(), pos, window.data(), width, w.data(), N, nrow);
      fftwf_complex *b = (fftwf_complex *)fftwf_malloc(sizeof(fftwf_complex) * N);
      fftwf_plan plan = fftwf_plan_dft_1d(N, b, b, FFTW_BACKWARD, FFTW_ESTIMATE);
      std::vector<std::vector<cd>> inv(nrow, std::vector<cd>(N));
      for (int i = 0; i < nrow; ++i) {
        for (int j = 0; j < N; ++j) {
          // Bin j carries the weight of centred position N/2 + j (mod N).
          const double wt = (pos <= (j + N / 2) % N && (j + N / 2) % N < pos + width)
                                ? window[(j + N / 2) % N - pos]
                                : 0.0;
          b[j][0] = (float)wt * buf[i][2 * j];
          b[j][1] = (float)wt * buf[i][2 * j + 1];
        }
        fftwf_execute(plan);
        for (int j = 0; j < N; ++j) inv[i][j] = cd(b[j][0], b[j][1]) / (double)N;
      }
      fftwf_destroy_plan(plan);
      fftwf_free(b);
      const double itol = 1e-4 * largest(inv);
      for (int i = 0; i < nrow; ++i)
        for (int j = 0; j < N; ++j) {
          ASSERT_NEAR(out[i][2 * j], inv[i][j].real(), itol) << N << " " << shift << " " << i;
          ASSERT_NEAR(out[i][2 * j + 1], inv[i][j].imag(), itol) << N << " " << shift << " " << i;
        }
    }
  }
}

// Double computations of the smoothing and of the band search.
struct Smoothed {
  std::vector<double> e;  // 2N values, 0 outside h .. 2N-h-1
};

Smoothed smooth_double(const std::vector<float> &s, int nwin) {
  const int N = (int)s.size(), h = (nwin - 1) / 2;
  Smoothed r{std::vector<double>(2 * N, 0.0)};
  for (int j = h; j <= 2 * N - h - 1; ++j) {
    double sum = 0;
    for (int k = -h; k <= h; ++k) sum += s[(j + k) % N];
    r.e[j] = sum / nwin;
  }
  return r;
}

void band_double(const Smoothed &sm, int N, int nwin, int shift, int *f, int *l) {
  const int h = (nwin - 1) / 2;
  double best = 0;
  *f = *l = 0;
  for (int j = 0; j < N; ++j) {
    if (j == N / 2) best = 0;
    const int p = N / 2 + j + shift;
    double s1 = 0, s2 = 0;
    for (int k = -h; k <= h; ++k) {
      s1 += sm.e[p + k];
      s2 += sm.e[p + k] * sm.e[p + k];
    }
    const double mu = s1 / nwin, cv = std::sqrt(std::max(0.0, s2 / nwin - mu * mu)) / mu;
    if (cv > best) {
      best = cv;
      (j < N / 2 ? *f : *l) = j;
    }
  }
  *f += h;
  *l -= h;
}

// A spectrum in transform order that is high over the centred band
// -lo .. hi (around the shift) and low outside it, with a little noise, and
// a V-shaped notch at N/2 + shift.
std::vector<float> banded(int N, int lo, int hi, int shift, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> s(N);
  for (int j = 0; j < N; ++j) {
    int f = ((j - shift) % N + N) % N;  // centred frequency
    if (f >= N / 2) f -= N;
    const float notch = (float)std::abs(std::abs(f) - N / 2) / (N / 2);
    s[j] = (f >= -lo && f <= hi ? 2.0f + 0.2f * u(gen) : 0.05f + 0.01f * u(gen)) * (0.5f + notch);
  }
  return s;
}

TEST(SubApertureReference, SmoothingBandEdgesAndOffsetAgainstDouble) {
  const int N = 256;
  for (int nwin : {5, 9, 15})
    for (int shift : {0, 11, -23}) {
      std::vector<std::vector<float>> specs = {banded(N, 90, 80, shift, 1),
                                               banded(N, 70, 100, shift, 2)};
      Rows spec(2, N), corr(2, N);
      for (int ch = 0; ch < 2; ++ch) std::copy(specs[ch].begin(), specs[ch].end(), spec[ch]);
      int first = 0, last = 0;
      correction_function(2, spec.get(), corr.get(), 1, &first, &last, N, nwin, shift);
      int F = -1, L = 2 * N;
      for (int ch = 0; ch < 2; ++ch) {
        const Smoothed sm = smooth_double(specs[ch], nwin);
        int f, l;
        band_double(sm, N, nwin, shift, &f, &l);
        F = std::max(F, f);
        L = std::min(L, l);
        const int h = (nwin - 1) / 2;
        const double mx = *std::max_element(sm.e.begin() + h + 1, sm.e.end() - h);
        for (int m = 0; m < N; ++m) {
          const double want = mx / sm.e[N / 2 + shift + (m + N / 2) % N];
          ASSERT_NEAR(corr[ch][m], want, 1e-4 * want) << nwin << " " << shift << " " << ch << " " << m;
        }
      }
      EXPECT_EQ(first, F) << nwin << " " << shift;
      EXPECT_EQ(last, L) << nwin << " " << shift;
      EXPECT_GT(first, 0);
      EXPECT_LT(last, N);

      // The offset is where the smoothed spectrum of channel 0 is least,
      // searched from N/2 over one period (the notch near N/2 + shift).
      const Smoothed sm = smooth_double(specs[0], nwin);
      int want = 0;
      for (int j = 0; j < N; ++j)
        if (sm.e[N / 2 + j] < sm.e[N / 2 + want]) want = j;
      const int away = std::abs(want - (shift + N) % N);
      EXPECT_LE(std::min(away, N - away), 3) << nwin << " " << shift;
      int offset = -1;
      estimate_dopplershift(0, spec.get(), &offset, N, nwin);
      EXPECT_EQ(offset, want) << nwin << " " << shift;
    }
}

}  // namespace
