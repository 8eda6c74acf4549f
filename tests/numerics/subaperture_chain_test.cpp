// The whole sub-aperture chain on synthetic images: two channels whose rows
// (or columns) have a chirped spectrum shifted by a Doppler offset f0, with a
// V-shaped notch at f0 + N/2. The offset found is f0, and every result of the
// chain is the same bits with 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "QuorvelinLib/numerics/subaperture.h"
#include "tests/numerics/subaperture_fixtures.h"

namespace {

using qvl_subaperture_test::ChannelFile;
using qvl_subaperture_test::Rows;

// One channel of nseq sequences of N samples, each the inverse transform (in
// double) of a spectrum of amplitude 0.2 + |distance to the notch| / (N/2),
// the notch at bin f0 + N/2, with a chirp phase and a random phase of its
// own. Sequence s is image row s (along rows) or image column s.
std::vector<float> chirped_channel(int N, int nseq, int f0, double gain, double rate, bool columns,
                                   unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 2 * M_PI);
  std::vector<float> img(2 * (size_t)N * nseq);
  const int notch = (f0 + N / 2) % N;
  std::vector<std::complex<double>> X(N);
  for (int s = 0; s < nseq; ++s) {
    const double phi = u(gen);
    for (int k = 0; k < N; ++k) {
      int d = std::abs(k - notch);
      d = std::min(d, N - d);
      const double a = gain * (0.2 + (double)d / (N / 2));
      const double fk = (double)(((k - f0) % N + N) % N);  // chirp around the shifted centre
      X[k] = std::polar(a, M_PI * rate * fk * fk / N + phi);
    }
    for (int n = 0; n < N; ++n) {
      std::complex<double> x = 0;
      for (int k = 0; k < N; ++k) x += X[k] * std::polar(1.0, 2 * M_PI * (double)k * n / N);
      x /= (double)N;
      const size_t at = columns ? (size_t)n * nseq + s : (size_t)s * N + n;
      img[2 * at] = (float)x.real();
      img[2 * at + 1] = (float)x.imag();
    }
  }
  return img;
}

struct ChainResult {
  int offset, shift, first, last;
  std::vector<float> spec, corr, compensated, selected;
};

ChainResult run_chain(const std::vector<float> &ch0, const std::vector<float> &ch1, int N, int nseq,
                      bool columns, int nwin) {
  const int nlig = columns ? N : nseq, ncol = columns ? nseq : N, nrow = nseq;
  ChannelFile f0(ch0), f1(ch1);
  FILE *files[2] = {f0.get(), f1.get()};
  Rows spec(2, N), corr(2, N), buf(nrow, 2 * N), out(nrow, 2 * N);
  ChainResult r;
  estimate_spectrum(files, 2, spec.get(), buf.get(), nlig, ncol, N, 0, nrow, columns ? 1 : 0);
  estimate_dopplershift(0, spec.get(), &r.offset, N, nwin);
  r.shift = r.offset <= N / 2 ? r.offset : r.offset - N;
  correction_function(2, spec.get(), corr.get(), 1, &r.first, &r.last, N, nwin, r.shift);
  compensate_spectrum(f0.get(), corr[0], buf.get(), nlig, ncol, N, 0, nrow, columns ? 1 : 0, r.shift);
  const int width = 2 * (N / 8) + 1;
  std::vector<float> window(width), w(N);
  hamming(0.54f, window.data(), width);
  select_sub_spectrum(buf.get(), out.get(), N / 2 - width / 2, window.data(), width, w.data(), N, nrow);
  r.spec = spec.all();
  r.corr = corr.all();
  r.compensated = buf.all();
  r.selected = out.all();
  return r;
}

TEST(SubApertureChain, DopplerOffsetFoundAndSameBitsForAnyThreadCount) {
  const int N = 128, nseq = 37, nwin = 7;
  const int threads = omp_get_max_threads();
  for (bool columns : {false, true})
    for (int f0 : {0, 9, 100}) {
      const auto ch0 = chirped_channel(N, nseq, f0, 1.0, 0.3, columns, 1 + f0);
      const auto ch1 = chirped_channel(N, nseq, f0, 4.0, 0.7, columns, 2 + f0);
      omp_set_num_threads(1);
      const ChainResult one = run_chain(ch0, ch1, N, nseq, columns, nwin);
      omp_set_num_threads(8);
      const ChainResult eight = run_chain(ch0, ch1, N, nseq, columns, nwin);
      EXPECT_EQ(one.offset, f0) << columns << " " << f0;
      EXPECT_EQ(eight.offset, f0) << columns << " " << f0;
      EXPECT_EQ(one.first, eight.first);
      EXPECT_EQ(one.last, eight.last);
      EXPECT_LT(one.first, one.last) << columns << " " << f0;
      EXPECT_TRUE(one.spec == eight.spec) << columns << " " << f0;
      EXPECT_TRUE(one.corr == eight.corr) << columns << " " << f0;
      EXPECT_TRUE(one.compensated == eight.compensated) << columns << " " << f0;
      EXPECT_TRUE(one.selected == eight.selected) << columns << " " << f0;

      // The mean amplitude of channel 0 is the V of its synthetic spectrum.
      for (int k = 0; k < N; ++k) {
        int d = std::abs(k - (f0 + N / 2) % N);
        d = std::min(d, N - d);
        EXPECT_NEAR(one.spec[k], 0.2 + (double)d / (N / 2), 1e-4) << k;
      }
    }
  omp_set_num_threads(threads);
}

}  // namespace
