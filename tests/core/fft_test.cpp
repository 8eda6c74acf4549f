#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/core/fft_internal.h"

namespace {

// The bit-reversal permutation as a plain counter: j runs through the
// reversed indices by carrying from the top bit down; samples i and j are
// exchanged once, when i < j.
void plain_bit_reverse(float *x, int N) {
  int j = 0;
  for (int i = 1; i < N; ++i) {
    int k = N / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
    if (i < j) {
      std::swap(x[2 * i], x[2 * j]);
      std::swap(x[2 * i + 1], x[2 * j + 1]);
    }
  }
}

// The stages written out plainly, operation by operation, as the reference
// for the bits of every output: float32 butterflies in the order partner
// outer, group inner; one cos and sin a stage; twiddle advanced by
// recurrence.
void reference_fft(float *x, int N, int dir) {
  plain_bit_reverse(x, N);
  for (int le = 1; le != N; le *= 2) {
    float theta = (float)(3.141592653589793 / le);
    float wr = (float)std::cos((double)theta), wi = (float)std::sin((double)theta);
    float ur = 1, ui = 0, d = (float)dir;
    for (int jj = 0; jj < le; ++jj) {
      for (int i = jj; i < N; i += 2 * le) {
        int p = i + le;
        float tr = x[2 * p] * ur - x[2 * p + 1] * ui;
        float ti = x[2 * p + 1] * ur + x[2 * p] * ui;
        x[2 * p] = x[2 * i] - tr;
        x[2 * p + 1] = x[2 * i + 1] - ti;
        x[2 * i] = x[2 * i] + tr;
        x[2 * i + 1] = x[2 * i + 1] + ti;
      }
      float nr = d * (ui * wi) + ur * wr;
      float ni = wr * ui - d * (wi * ur);
      ur = nr;
      ui = ni;
    }
  }
  if (dir == -1)
    for (int i = 0; i < 2 * N; ++i) x[i] /= (float)N;
}

std::vector<float> random_samples(int N, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  std::vector<float> x(2 * N + 4);
  for (auto &v : x) v = u(gen);
  return x;
}

TEST(Fft, BitForBitTheDefinedArithmetic) {
  for (int N = 1; N <= (1 << 16); N *= 2)
    for (int dir : {1, -1}) {
      std::vector<float> x = random_samples(N, N + dir), want = x;
      Fft(x.data(), N, dir);
      reference_fft(want.data(), N, dir);
      ASSERT_EQ(std::memcmp(x.data(), want.data(), x.size() * sizeof(float)), 0)
          << "N " << N << " dir " << dir;  // the 4 floats past 2N untouched too
    }
}

TEST(Fft, BitReversalOfEight) {
  float x[16];
  for (int i = 0; i < 8; ++i) {
    x[2 * i] = (float)i;
    x[2 * i + 1] = (float)-i;
  }
  fft_bit_reverse(x, 8);
  const int want[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // 1<->4, 3<->6; 0, 2, 5, 7 stay
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(x[2 * i], (float)want[i]) << i;
    EXPECT_EQ(x[2 * i + 1], (float)-want[i]) << i;
  }
}

// Every count up to 2^23: past 2^21 the halves of an index are too wide for
// the permutation's table of reversed halves and are reversed bit by bit.
TEST(Fft, BitReversalOfEveryCountAgainstThePlainCounter) {
  std::vector<float> x, want;
  for (int N = 1; N <= (1 << 23); N *= 2) {
    x.resize(2 * (size_t)N);
    for (int i = 0; i < N; ++i) {
      x[2 * i] = (float)i;  // exact: i < 2^24
      x[2 * i + 1] = (float)-i;
    }
    want = x;
    fft_bit_reverse(x.data(), N);
    plain_bit_reverse(want.data(), N);
    ASSERT_TRUE(x == want) << "N " << N;
  }
}

TEST(Fft, SmallCases) {
  float one[2] = {3.5f, -2.0f};
  Fft(one, 1, 1);
  EXPECT_EQ(one[0], 3.5f);
  Fft(one, 1, -1);
  EXPECT_EQ(one[1], -2.0f);

  float two[4] = {1.0f, 2.0f, 5.0f, -3.0f};  // a = 1+2i, b = 5-3i
  Fft(two, 2, 1);
  EXPECT_EQ(two[0], 6.0f);
  EXPECT_EQ(two[1], -1.0f);
  EXPECT_EQ(two[2], -4.0f);
  EXPECT_EQ(two[3], 5.0f);
  float two_inv[4] = {1.0f, 2.0f, 5.0f, -3.0f};
  Fft(two_inv, 2, -1);
  EXPECT_EQ(two_inv[0], 3.0f);
  EXPECT_EQ(two_inv[1], -0.5f);
  EXPECT_EQ(two_inv[2], -2.0f);
  EXPECT_EQ(two_inv[3], 2.5f);
}

TEST(Fft, KnownSpectra) {
  const int N = 64;
  std::vector<float> x(2 * N, 0.0f);
  x[0] = 1.0f;  // impulse: flat spectrum
  Fft(x.data(), N, 1);
  for (int k = 0; k < N; ++k) {
    EXPECT_EQ(x[2 * k], 1.0f);
    EXPECT_EQ(x[2 * k + 1], 0.0f);
  }
  for (int k = 0; k < N; ++k) {  // constant: N*c at 0
    x[2 * k] = 0.5f;
    x[2 * k + 1] = -0.25f;
  }
  Fft(x.data(), N, 1);
  EXPECT_NEAR(x[0], 32.0f, 1e-5);
  EXPECT_NEAR(x[1], -16.0f, 1e-5);
  for (int k = 1; k < N; ++k) EXPECT_LT(std::hypot(x[2 * k], x[2 * k + 1]), 1e-4);

  for (int sign : {1, -1}) {  // exp(+-2 pi i a n / N): N at a, or at N - a
    const int a = 5;
    for (int n = 0; n < N; ++n) {
      x[2 * n] = (float)std::cos(sign * 2 * M_PI * a * n / N);
      x[2 * n + 1] = (float)std::sin(sign * 2 * M_PI * a * n / N);
    }
    Fft(x.data(), N, 1);
    const int peak = sign > 0 ? a : N - a;
    for (int k = 0; k < N; ++k) {
      const double m = std::hypot(x[2 * k], x[2 * k + 1]);
      if (k == peak)
        EXPECT_NEAR(m, N, 1e-3);
      else
        EXPECT_LT(m, 1e-3) << k;
    }
  }
}

TEST(Fft, ForwardAndInverseReturnTheInput) {
  for (int N : {8, 1024, 4096}) {
    // Rounding of the twiddle recurrence grows along each stage.
    const double tol = 1000.0 * (1e-5 + 2e-8 * N);
    std::vector<float> x = random_samples(N, 3), y = x;
    Fft(y.data(), N, 1);
    Fft(y.data(), N, -1);
    for (int i = 0; i < 2 * N; ++i) ASSERT_NEAR(y[i], x[i], tol) << N;
    y = x;
    Fft(y.data(), N, -1);
    Fft(y.data(), N, 1);
    for (int i = 0; i < 2 * N; ++i) ASSERT_NEAR(y[i], x[i], tol) << N;
  }
}

TEST(Fft, ConcurrentCallsOnDifferentArrays) {
  const int N = 4096, count = 32;
  std::vector<std::vector<float>> in(count), out(count);
  for (int i = 0; i < count; ++i) in[i] = out[i] = random_samples(N, 100 + i);
  omp_set_num_threads(8);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < count; ++i) Fft(out[i].data(), N, 1);
  for (int i = 0; i < count; ++i) {
    reference_fft(in[i].data(), N, 1);
    ASSERT_EQ(in[i], out[i]) << i;
  }
}

}  // namespace
