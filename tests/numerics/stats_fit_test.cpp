// Chi-square and Kolmogorov-Smirnov tests: the worked values of chisq and
// its non-finite statistics, and both tests of a sample on samples of each
// law and a law code outside 0 to 3, against double-precision references
// (Boost.Math for the chi-square probability).
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "QuorvelinLib/numerics/statistics.h"
#include "tests/numerics/stats_support.h"

namespace {

using qvl_stats_test::accumulated_centres;
using qvl_stats_test::rule_counts;

const double kPi = 3.14159265358979323846;

// Takes the upper tail through the complement rather than 1 minus the CDF, so a small probability
// keeps its digits instead of being lost to cancellation.
double chi2_survival(double df, double chi2) {
  return boost::math::cdf(boost::math::complement(boost::math::chi_squared(df), chi2));
}

// Output slots for the library calls: degrees of freedom, statistic and probability for the
// chi-square calls, distance and significance (a and b) for the Kolmogorov-Smirnov ones. The -5
// start value is none of the results expected here, so a slot that a call leaves alone can be
// recognised.
struct Result {
  float a = -5.0f, b = -5.0f, c = -5.0f;
};

TEST(StatsFit, ChiSquareWorkedValues) {
  {  // observed = expected: chi2 0, prob Q(df/2, 0) = 1.
    std::vector<float> o = {3, 5, 8, 1}, e = o;
    Result r;
    chisq(o.data(), e.data(), 4, 1, &r.a, &r.b, &r.c);
    EXPECT_EQ(r.a, 3.0f);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_EQ(r.c, 1.0f);
  }
  {  // no expected count: 3e-7 in each bin.
    std::vector<float> o = {1, 2}, e = {0, 0};
    Result r;
    chisq(o.data(), e.data(), 2, 1, &r.a, &r.b, &r.c);
    EXPECT_EQ(r.a, 1.0f);
    // With 3e-7 in place of each 0, the sum is ((1 - 3e-7)^2 + (2 - 3e-7)^2) / 3e-7, about 1.67e7.
    // The cross terms take off only 6, well within the tolerance of about 17.
    EXPECT_NEAR(r.b, 5.0 / 3e-7, 1e-6 * 5.0 / 3e-7);
    EXPECT_EQ(r.c, 0.0f);
  }
}

TEST(StatsFit, ChiSquareStatisticThatIsNotFinite) {
  const struct {
    const char *name;
    std::vector<float> o, e;
  } cases[] = {
      {"infinite expected count (NaN statistic)", {1, 2, 3}, {1, INFINITY, 3}},
      {"NaN observed count", {1, NAN, 3}, {1, 2, 3}},
      {"overflowing statistic", {3e38f, 2, 3}, {1, 2, 3}},
      {"infinite observed count", {INFINITY, 2, 3}, {0, 2, 3}},
  };
  // A NaN and an overflow end the same way: degrees of freedom still 2, statistic -1 as the
  // marker, probability 0. In the first case (2 - inf)^2 / inf is inf/inf, hence NaN; in the third
  // (3e38 - 1)^2 exceeds the float range.
  for (const auto &c : cases) {
    std::vector<float> o = c.o, e = c.e;
    Result r;
    chisq(o.data(), e.data(), 3, 1, &r.a, &r.b, &r.c);
    EXPECT_EQ(r.a, 2.0f) << c.name;
    EXPECT_EQ(r.b, -1.0f) << c.name;
    EXPECT_EQ(r.c, 0.0f) << c.name;
  }
}

// Samples of each law with the range and bin count they are tested on.
struct Sample {
  const char *name;
  int law;
  float min, max;
  std::vector<float> x;
};

// Draws the four samples from one generator with a fixed seed, one value of each per round, so an
// added or reordered draw changes all of them. Each law code equals its position in the vector;
// tests pick all[1] and all[3] by that position.
std::vector<Sample> samples() {
  std::mt19937 gen(2024);
  std::normal_distribution<float> g(3.0f, 2.0f);
  std::exponential_distribution<float> e(0.5f);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Sample> s = {{"gauss", 0, -3, 9, {}},
                           {"exponential", 1, 0, 10, {}},
                           {"rayleigh", 2, 0, 6, {}},
                           {"uniform", 3, -1, 1, {}}};
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    s[0].x.push_back(g(gen));
    s[1].x.push_back(e(gen));
    // Inverts the Rayleigh CDF with sigma 1.5. Taking the logarithm of 1 - u, not of u, keeps its
    // argument above 0 for u in [0, 1).
    s[2].x.push_back((float)std::sqrt(-2.0 * 1.5 * 1.5 * std::log(1.0 - u(gen))));
    s[3].x.push_back(-1.0f + 2.0f * u(gen));
  }
  return s;
}

double mean_of(const std::vector<float> &x) {
  double s = 0;
  for (float v : x) s += v;
  return s / x.size();
}

double variance_of(const std::vector<float> &x) {
  const double m = mean_of(x);
  double s = 0;
  for (float v : x) s += (v - m) * (v - m);
  return s / (x.size() - 1);
}

// The law's density in double, with the parameters taken from the sample.
double density(const Sample &s, double c) {
  const double m = mean_of(s.x);
  switch (s.law) {
    case 0: {
      const double v = variance_of(s.x);
      return std::exp(-0.5 * (c - m) * (c - m) / v) / std::sqrt(2 * kPi * v);
    }
    case 1: return std::exp(-c / m) / m;
    case 2: {
      // A Rayleigh law has mean sigma * sqrt(pi / 2), so 4 m^2 / pi is 2 sigma^2. For sigma 1.5
      // the mean is about 1.88 and q about 4.5.
      const double q = 4 * m * m / kPi;
      return 2 * c / q * std::exp(-c * c / q);
    }
    default: return 1.0 / ((double)s.max - s.min);
  }
}

TEST(StatsFit, ChiSquareTestOfSamplesOfEachLaw) {
  const int nbins = 30;
  for (Sample &s : samples()) {
    const int n = (int)s.x.size();
    const std::vector<float> counts = rule_counts(s.x, s.min, s.max, nbins);
    const std::vector<float> c = accumulated_centres(s.min, s.max, nbins);
    double want = 0;
    for (int i = 0; i < nbins; ++i) {
      // Expected count is density at the centre times sample size times bin width. The width is
      // the difference of the first two float centres, so it carries their rounding.
      const double e = density(s, c[i]) * n * ((double)c[1] - c[0]);
      want += (counts[i] - e) * (counts[i] - e) / e;
    }
    std::vector<float> x = s.x, sorted = s.x;
    std::sort(sorted.begin(), sorted.end());
    Result r;
    chisq_testVector(x.data(), n, s.min, s.max, nbins, s.law, &r.a, &r.b, &r.c);
    // 30 bins give 29 degrees of freedom for each law; none are taken off for the mean or variance
    // estimated from the sample.
    EXPECT_EQ(r.a, (float)(nbins - 1)) << s.name;
    EXPECT_NEAR(r.b, want, 1e-4 * want) << s.name;
    // The reference probability is computed from the returned statistic, not from want, so an
    // error in the statistic cannot hide or mimic one in the probability.
    EXPECT_NEAR(r.c, chi2_survival(r.a, r.b), 1e-5 + 1e-7 * r.a) << s.name;
    EXPECT_GT(r.c, 1e-3) << s.name << ": a sample of the law fits";
    EXPECT_EQ(x, sorted) << s.name;
  }
}

TEST(StatsFit, ChiSquareTestRejectsAnotherLawAndExpectsNothingForUnknownCodes) {
  std::vector<Sample> all = samples();
  {  // exponential data tested as Gauss
    std::vector<float> x = all[1].x;
    Result r;
    chisq_testVector(x.data(), (int)x.size(), 0, 10, 30, 0, &r.a, &r.b, &r.c);
    EXPECT_GT(r.b, 1000.0f);
    EXPECT_LT(r.c, 1e-6f);
  }
  // About 2000 of the 20000 values fall in each of the 10 bins, so each adds roughly 2000^2 / 3e-7
  // and the statistic is near 1.3e14; its probability is exactly 0 in float.
  for (int law : {4, -1}) {  // every bin compared with 3e-7
    std::vector<float> x = all[3].x;
    const std::vector<float> counts = rule_counts(x, -1, 1, 10);
    double want = 0;
    for (float o : counts) want += (o - 3e-7) * (o - 3e-7) / 3e-7;
    Result r;
    chisq_testVector(x.data(), (int)x.size(), -1, 1, 10, law, &r.a, &r.b, &r.c);
    EXPECT_EQ(r.a, 9.0f) << law;
    EXPECT_NEAR(r.b, want, 1e-6 * want) << law;
    EXPECT_EQ(r.c, 0.0f) << law;
  }
}

// Q_KS(lambda) = 2 sum (-1)^(j-1) exp(-2 j^2 lambda^2) in double.
double kolmogorov_q(double lambda) {
  // Below 0.2 the true value differs from 1 by less than 1e-12, while the alternating series
  // settles ever more slowly: at 0 its 200 terms of +2 and -2 would cancel to 0.
  if (lambda < 0.2) return 1.0;
  double sum = 0;
  for (int j = 1; j <= 200; ++j) sum += (j % 2 ? 2.0 : -2.0) * std::exp(-2.0 * j * j * lambda * lambda);
  return sum;
}

// The distance from the counts of the normalised sample (normalised in
// double), the law's CDF at the bin centres in double.
double ks_distance(const Sample &s, int nbins) {
  const double m = mean_of(s.x), sd = std::sqrt(variance_of(s.x));
  std::vector<double> y;
  float lo = 0, hi = 10;
  for (float v : s.x) {
    if (s.law == 0) y.push_back((v - m) / sd);
    if (s.law == 1 || s.law == 2) y.push_back(v / m);
    // Maps the range onto 0 to 1 only when it is symmetric about 0, as -1 to 1 is: -1 gives 0 and
    // 1 gives 1. A range of 0 to 2 would land on 0.5 to 1.5.
    if (s.law == 3) y.push_back(v / ((double)s.max - s.min) + 0.5);
  }
  if (s.law == 0) lo = -10;
  if (s.law == 3) hi = 1;
  const std::vector<float> counts = rule_counts(y, lo, hi, nbins);
  const std::vector<float> c = accumulated_centres(lo, hi, nbins);
  double cum = 0, d = 0;
  for (int i = 0; i < nbins; ++i) {
    // Divides by the full sample size, so values outside lo to hi are missing from the sum and the
    // last cumulative frequency can stay below 1.
    cum += counts[i] / y.size();
    double f = c[i];
    if (s.law == 0) f = 0.5 * std::erfc(-c[i] / std::sqrt(2.0));
    if (s.law == 1) f = 1 - std::exp(-(double)c[i]);
    if (s.law == 2) f = 1 - std::exp(-kPi * c[i] * c[i] / 4);
    // The CDF is taken at the bin centre but cum already includes the whole bin, so even a perfect
    // uniform sample in 50 bins shows a distance of about 0.01, half a bin.
    d = std::max(d, std::fabs(f - cum));
  }
  return d;
}

TEST(StatsFit, KolmogorovSmirnovTestOfSamplesOfEachLaw) {
  for (int nbins : {50, 400}) {
    for (Sample &s : samples()) {
      const int n = (int)s.x.size();
      std::vector<float> x = s.x;
      Result r;
      ks_testVector(x.data(), n, s.min, s.max, nbins, s.law, &r.a, &r.b);
      EXPECT_TRUE(std::memcmp(x.data(), s.x.data(), n * sizeof(float)) == 0) << s.name;
      // The slack of 3 / n lets three of the 20000 values fall on the other side of an edge, since
      // the reference normalises in double.
      EXPECT_NEAR(r.a, ks_distance(s, nbins), 3.0 / n + 1e-6) << s.name << " " << nbins;
      // The significance takes the bin count, not the sample size.
      const double sq = std::sqrt((double)nbins);
      EXPECT_NEAR(r.b, kolmogorov_q(r.a * (sq + 0.12 + 0.11 / sq)), 1e-6) << s.name;
    }
  }
}

TEST(StatsFit, KolmogorovSmirnovTestWritesNothingForUnknownCodes) {
  std::vector<float> x = samples()[3].x;
  for (int law : {4, -2}) {
    Result r;
    ks_testVector(x.data(), (int)x.size(), -1, 1, 20, law, &r.a, &r.b);
    EXPECT_EQ(r.a, -5.0f);
    EXPECT_EQ(r.b, -5.0f);
  }
}

TEST(StatsFit, KolmogorovSmirnovDistanceOfGivenCumulativeFrequencies) {
  std::vector<float> cum = {0.1f, 0.5f, 0.55f, 1.0f}, centres = {0.125f, 0.375f, 0.625f, 0.875f};
  Result r;
  ksks(cum.data(), centres.data(), 4, UnifCDF, &r.a, &r.b);
  // UnifCDF returns its argument, so the gaps are 0.025, 0.125, 0.075 and 0.125; the largest is
  // exact in float and can be compared for equality.
  EXPECT_EQ(r.a, std::fabs(0.375f - 0.5f));
  // Four bins give a square root of 2, so the argument is 0.125 * 2.175, about 0.272.
  EXPECT_EQ(r.b, probks((float)(r.a * (2.0 + 0.12 + 0.11 / 2.0))));
}

}  // namespace
