// Special functions against Boost.Math (ln Gamma, P and Q, erf), the
// cumulative distributions against their closed forms, and the
// Kolmogorov-Smirnov significance against stored values of the Kolmogorov
// survival function; the worked values and edge cases.
#include <gtest/gtest.h>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QuorvelinLib/numerics/statistics.h"

namespace {

TEST(StatsSpecial, LogGammaAgainstBoost) {
  const float xs[] = {0.01f, 0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.7f, 5.0f, 10.0f,
                      33.3f, 100.0f, 511.5f, 1e4f, 1e6f};
  for (float x : xs) {
    const double want = boost::math::lgamma((double)x);
    EXPECT_NEAR(gammln(x), want, 1e-6 * std::fmax(1.0, std::fabs(want))) << x;
  }
  EXPECT_EQ(gammln(5.0f), (float)std::log(24.0));
}

// P and Q over a from 0.5 to 5000, x on both sides of a + 1 (series and
// continued fraction), near x = a where the most terms are needed.
TEST(StatsSpecial, IncompleteGammaAgainstBoost) {
  const float as[] = {0.5f, 1.0f, 2.5f, 10.0f, 37.0f, 100.0f, 400.0f, 511.5f, 1000.0f, 5000.0f};
  const double ratios[] = {0.05, 0.5, 0.9, 0.98, 1.0, 1.02, 1.1, 1.5, 3.0};
  for (float a : as)
    for (double r : ratios) {
      const float x = (float)(a * r);
      const double p = boost::math::gamma_p((double)a, (double)x);
      const double q = boost::math::gamma_q((double)a, (double)x);
      const double tol = a <= 100.0f ? 2e-5 : 2e-3;
      EXPECT_NEAR(gammp(a, x), p, tol) << a << " " << x;
      EXPECT_NEAR(gammq(a, x), q, tol) << a << " " << x;
      float g, gln;
      if (x < a + 1) {
        gser(&g, a, x, &gln);
        EXPECT_NEAR(g, p, tol) << a << " " << x;
      } else {
        gcf(&g, a, x, &gln);
        EXPECT_NEAR(g, q, tol) << a << " " << x;
      }
      EXPECT_EQ(gln, gammln(a));
    }
}

TEST(StatsSpecial, WorkedValuesAtZero) {
  EXPECT_EQ(gammq(1.0f, 0.0f), 1.0f);
  EXPECT_EQ(gammp(1.0f, 0.0f), 0.0f);
  float g = -1.0f, gln;
  gser(&g, 3.0f, 0.0f, &gln);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(qvl_erff(0.0f), 0.0f);
  EXPECT_EQ(GaussCDF(0.0f), 0.5f);
  EXPECT_EQ(qvl_erff(1.0f), (float)std::erf(1.0));
  EXPECT_NEAR(GaussCDF(1.96f), 0.975, 5e-4);
}

TEST(StatsSpecial, ErrorFunctionAndDistributionsAgainstReferences) {
  const float xs[] = {-4.0f, -2.2f, -1.0f, -0.3f, -1e-3f, 0.0f, 1e-4f, 0.05f, 0.5f,
                      0.7071f, 1.0f, 1.5f, 1.96f, 2.5f, 3.3f, 5.0f, 9.0f};
  for (float x : xs) {
    const double xd = x;
    EXPECT_NEAR(qvl_erff(x), boost::math::erf(xd), 3e-7) << x;
    EXPECT_NEAR(GaussCDF(x), 0.5 * boost::math::erfc(-xd / std::sqrt(2.0)), 3e-7) << x;
    if (x >= 0) {
      EXPECT_NEAR(ExpCDF(x), -std::expm1(-xd), 3e-7) << x;
      EXPECT_NEAR(RayCDF(x), -std::expm1(-3.14159265358979323846 * xd * xd / 4), 3e-7) << x;
    }
    EXPECT_EQ(UnifCDF(x), x);
  }
  // The error function is odd.
  for (float x : xs) EXPECT_EQ(qvl_erff(-x), -qvl_erff(x)) << x;
}

std::string fixture(const std::string &name) {
  std::string path = std::string(__FILE__);
  return path.substr(0, path.rfind('/')) + "/stats_fixtures/" + name;
}

TEST(StatsSpecial, KolmogorovSignificanceAgainstStoredValues) {
  std::ifstream in(fixture("kolmogorov.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    float lambda;
    double q;
    fields >> lambda >> q;
    EXPECT_NEAR(probks(lambda), q, 1e-6) << lambda;
    ++rows;
  }
  EXPECT_GE(rows, 20);
  // At 0 the series never settles and the result is 1; at 3 two terms.
  EXPECT_EQ(probks(0.0f), 1.0f);
  EXPECT_NEAR(probks(3.0f), 3.05e-8, 0.01e-8);
}

}  // namespace
