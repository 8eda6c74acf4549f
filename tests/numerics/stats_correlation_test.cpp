// Amplitude, phase and the complex correlation coefficient: the worked
// values, the sample count as a float32, and a double-precision reference.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "QuorvelinLib/numerics/statistics.h"

namespace {

const float kPiF = 3.14159265358979323846f;

// Arguments are real part, then imaginary part: (0, -1) lies on the negative imaginary axis and
// gives -pi/2.
TEST(StatsCorrelation, AmplitudeAndPhase) {
  EXPECT_EQ(AmplitudeComplex(3, 4), 5.0f);
  EXPECT_EQ(AmplitudeComplex(0, 0), 0.0f);
  EXPECT_EQ(PhaseComplex(-1, 0), kPiF);
  EXPECT_EQ(PhaseComplex(0, -1), -kPiF / 2);
  EXPECT_EQ(PhaseComplex(1, 1), (float)std::atan2(1.0, 1.0));
}

// Parallel arrays of equal length: sample i of the first series is re1[i] + j im1[i], and likewise
// for the second.
struct Series {
  std::vector<float> re1, im1, re2, im2;
};

Series random_series(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> g(0.0f, 1.0f);
  Series s;
  for (int i = 0; i < n; ++i) {
    s.re1.push_back(g(gen));
    s.im1.push_back(g(gen));
    // Partly correlated with the first series, with a phase offset.
    s.re2.push_back(0.8f * s.re1[i] - 0.3f * s.im1[i] + 0.5f * g(gen));
    // Together with the line above this is z2 = (0.8 + 0.3j) z1 plus noise, so for many samples
    // the modulus tends to about 0.86 and the phase to about -0.36.
    s.im2.push_back(0.3f * s.re1[i] + 0.8f * s.im1[i] + 0.5f * g(gen));
  }
  return s;
}

void correlate(Series &s, float count, float *mod, float *ph) {
  CorrelationFactor(s.re1.data(), s.im1.data(), s.re2.data(), s.im2.data(), count, mod, ph);
}

TEST(StatsCorrelation, IdenticalAndQuarterTurnSeries) {
  Series s = random_series(64, 1);
  Series same = s;
  same.re2 = s.re1;
  same.im2 = s.im1;
  float mod, ph;
  correlate(same, 64, &mod, &ph);
  EXPECT_NEAR(mod, 1.0f, 1e-6f);
  // Exact, since each z times its own conjugate has no imaginary part; the modulus goes through
  // rounding and gets a tolerance.
  EXPECT_EQ(ph, 0.0f);
  // z2 = j z1: re2 = -im1, im2 = re1.
  Series turned = s;
  for (int i = 0; i < 64; ++i) {
    turned.re2[i] = -s.im1[i];
    turned.im2[i] = s.re1[i];
  }
  correlate(turned, 64, &mod, &ph);
  EXPECT_NEAR(mod, 1.0f, 1e-6f);
  // The sign shows that the second series is the conjugated one: z1 conj(j z1) = -j |z1|^2.
  EXPECT_EQ(ph, -kPiF / 2);
}

TEST(StatsCorrelation, NoSampleOrNoPowerIsNaN) {
  Series s = random_series(4, 2);
  Series zero = {std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f),
                 std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f)};
  const struct {
    Series *s;
    float count;
  } cases[] = {{&s, 0.0f}, {&s, -3.0f}, {&zero, 4.0f}};
  for (const auto &c : cases) {
    // Starting from 0 shows that the call itself writes the NaNs.
    float mod = 0, ph = 0;
    correlate(*c.s, c.count, &mod, &ph);
    EXPECT_TRUE(std::isnan(mod) && std::isnan(ph)) << c.count;
  }
}

// The coefficient in double over the first m samples.
std::complex<double> reference(const Series &s, int m) {
  std::complex<double> c = 0;
  double p1 = 0, p2 = 0;
  for (int i = 0; i < m; ++i) {
    const std::complex<double> z1(s.re1[i], s.im1[i]), z2(s.re2[i], s.im2[i]);
    c += z1 * std::conj(z2);
    p1 += std::norm(z1);
    p2 += std::norm(z2);
  }
  return c / std::sqrt(p1 * p2);
}

TEST(StatsCorrelation, AgreesWithDoubleReferenceAndCountsAsFloat) {
  Series s = random_series(2000, 3);
  // A count of 2.5 uses samples 0, 1 and 2; 1999.01 uses all 2000.
  const struct {
    float count;
    int used;
  } cases[] = {{2.5f, 3}, {3.0f, 3}, {1.0f, 1}, {0.5f, 1}, {1000.0f, 1000}, {1999.01f, 2000}};
  // used is count rounded up. With one sample the modulus is 1 whatever the values, so there the
  // phase tells whether the right sample was used.
  for (const auto &c : cases) {
    float mod, ph;
    correlate(s, c.count, &mod, &ph);
    const std::complex<double> want = reference(s, c.used);
    EXPECT_NEAR(mod, std::abs(want), 2e-5) << c.count;
    EXPECT_NEAR(ph, std::arg(want), 2e-5) << c.count;
  }
}

}  // namespace
