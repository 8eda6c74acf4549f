// Histograms and expected-count curves: the worked examples, counts against
// the bin rule on the accumulated edges, NaN and infinite values, the matrix
// form on a copy, the scaled variants and the four laws' curves against a
// double-precision density.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/statistics.h"
#include "tests/numerics/stats_support.h"

namespace {

using qvl_stats_test::accumulated_centres;
using qvl_stats_test::rule_counts;

// Output arrays of one histogram call, one element per bin. No count can be -7, so a bin the call
// fails to write shows up in the comparisons.
struct Hist {
  std::vector<float> centres, counts;
  explicit Hist(int nbins) : centres(nbins, -7.0f), counts(nbins, -7.0f) {}
};

// Takes x by reference because the call sorts it in place and several tests check that order
// afterwards. A caller that still needs the original order must pass a copy.
Hist vector_hist(std::vector<float> &x, float min, float max, int nbins) {
  Hist h(nbins);
  HistogramVectorReal(x.data(), (int)x.size(), min, max, nbins, h.centres.data(),
                      h.counts.data());
  return h;
}

// Compares bytes, so a NaN equals an identical NaN and 0 differs from -0, unlike the == of
// vectors. The empty case returns before memcmp, as data() may then be null.
bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(StatsHistogram, WorkedExampleAndDataSorted) {
  std::vector<float> x = {2, 0.5f, 0, 1.5f, 1};
  Hist h = vector_hist(x, 0, 2, 2);
  EXPECT_EQ(h.centres, std::vector<float>({0.5f, 1.5f}));
  // The edges are 0, 1 and 2 and a value on an edge belongs to the bin above it: 0 and 0.5 go to
  // the first bin, 1 and 1.5 to the second, and 2, on the last edge, to none.
  EXPECT_EQ(h.counts, std::vector<float>({2, 2}));
  EXPECT_EQ(x, std::vector<float>({0, 0.5f, 1, 1.5f, 2}));
}

TEST(StatsHistogram, MaxCountsOnlyWhenTheAccumulatedLastEdgeLiesAbove) {
  const struct {
    int nbins;
    bool counted;
  } cases[] = {{10, true}, {20, true}, {4, false}, {100, false}};
  // The last edge is a running float sum, so its rounding decides whether the value 1 is counted.
  // Ten steps of 0.1f reach about 1.0000001, above 1; four steps of 0.25 reach exactly 1, and a
  // hundred of 0.01f stay just below it.
  for (const auto &c : cases) {
    std::vector<float> x = {1.0f, 0.0f};
    Hist h = vector_hist(x, 0, 1, c.nbins);
    EXPECT_EQ(h.counts[0], 1.0f) << c.nbins;
    EXPECT_EQ(h.counts[c.nbins - 1], c.counted ? 1.0f : 0.0f) << c.nbins;
  }
}

TEST(StatsHistogram, NothingCountedBelowMinEmptyOrInvertedRange) {
  const struct {
    std::vector<float> x;
    float min, max;
  } cases[] = {
      {{-3, -2, -1}, 0, 1},          // every value below min
      {{}, 0, 1},                    // no value
      {{0.5f, 1, 1.5f}, 2, 0},       // inverted range
      {{0.5f, 1, 1.5f}, 1, 1},       // empty range
  };
  for (const auto &c : cases) {
    std::vector<float> x = c.x;
    Hist h = vector_hist(x, c.min, c.max, 5);
    // Comparing with zeros also proves that the bins are cleared when nothing is counted;
    // otherwise the -7 from Hist would remain.
    EXPECT_EQ(h.counts, std::vector<float>(5, 0.0f)) << c.min << " " << c.max;
  }
}

TEST(StatsHistogram, CountsFollowTheBinRuleOnAccumulatedEdges) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-2.0f, 12.0f);
  const struct {
    float min, max;
    int nbins;
  } ranges[] = {{0, 10, 7}, {0.1f, 9.3f, 33}, {-1, 1, 1}, {0, 1, 10}, {2, 3, 100}};
  for (const auto &r : ranges) {
    std::vector<float> x(3000);
    // Drawing from -2 to 12 puts values below and above each of the ranges, so the test also
    // covers data that must be left out.
    for (float &v : x) v = u(gen);
    // Values on the edges and at max, where the rule decides most.
    for (int k = 0; k <= r.nbins; ++k) x.push_back(r.min + k * (r.max - r.min) / r.nbins);
    // Added on its own because the last edge value computed above can round to a float next to max
    // rather than max itself.
    x.push_back(r.max);
    std::vector<float> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<float> want = rule_counts(x, r.min, r.max, r.nbins);
    Hist h = vector_hist(x, r.min, r.max, r.nbins);
    // Exact equality holds only while the reference adds up its edges in the same way as the
    // library. Edges computed as min + k * width could differ in the last bit and move the values
    // placed on them.
    EXPECT_EQ(h.counts, want) << r.nbins;
    EXPECT_TRUE(same_bits(h.centres, accumulated_centres(r.min, r.max, r.nbins))) << r.nbins;
    EXPECT_EQ(x, sorted) << r.nbins;
  }
}

// NaN values go behind the numbers and change no count; infinities sort to
// the ends and lie outside every finite range.
TEST(StatsHistogram, NaNAndInfinitiesCountedAsIfNaNWereAbsent) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> u(-1.0f, 5.0f);
  std::vector<float> numbers;
  std::vector<float> x;
  for (int i = 0; i < 500; ++i) {
    const float v = u(gen);
    numbers.push_back(v);
    x.push_back(v);
    // NaNs of both signs are mixed in, so an ordering that looked at the sign bit would send some
    // of them to the front.
    if (i % 7 == 0) x.push_back(NAN);
    if (i % 50 == 0) x.push_back(-NAN);
  }
  for (float inf : {INFINITY, -INFINITY}) {
    numbers.push_back(inf);
    x.insert(x.begin() + 3, inf);
  }
  x.insert(x.begin(), NAN);  // a NaN in front, where the scan starts
  const size_t nan_count = x.size() - numbers.size();
  std::vector<float> plain = numbers;
  // This call also sorts plain, which then serves below as the expected order of the numbers at
  // the front of x.
  Hist want = vector_hist(plain, 0, 4, 16);
  Hist got = vector_hist(x, 0, 4, 16);
  EXPECT_EQ(got.counts, want.counts);
  // The numbers come back sorted, then every NaN.
  EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + numbers.size()), plain);
  for (size_t i = numbers.size(); i < x.size(); ++i) EXPECT_TRUE(std::isnan(x[i])) << i;
  EXPECT_EQ(x.size() - numbers.size(), nan_count);
}

TEST(StatsHistogram, ComparatorKeepsItsResults) {
  const struct {
    float a, b;
    int want;
  } cases[] = {{1, 2, -1}, {2, 1, 1}, {3, 3, 0}, {0.0f, -0.0f, 0}, {NAN, 1, 0}, {1, NAN, 0},
               {-INFINITY, INFINITY, -1}};
  // NaN compares equal to every number here although 1 and 2 differ, so the comparator alone gives
  // no consistent order for data with NaN. The histogram's placing of NaN behind the numbers
  // cannot rest on it.
  for (const auto &c : cases) EXPECT_EQ(comp_float(&c.a, &c.b), c.want) << c.a << " " << c.b;
}

TEST(StatsHistogram, MatrixFormCountsACopy) {
  std::mt19937 gen(3);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const int rows = 13, cols = 29;
  float **m = matrix_float(rows, cols);
  std::vector<float> flat;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      // Every 17th element in row order is NaN, so the matrix path has to deal with NaN as well,
      // and the unchanged check below must compare bits.
      m[i][j] = (i * cols + j) % 17 == 0 ? NAN : g(gen);
      flat.push_back(m[i][j]);
    }
  Hist got(12);
  HistogramMatrixReal(m, rows, cols, -3, 3, 12, got.centres.data(), got.counts.data());
  std::vector<float> after;
  // Reads the matrix back row by row through its row pointers, in the order in which flat was
  // filled.
  for (int i = 0; i < rows; ++i) after.insert(after.end(), m[i], m[i] + cols);
  EXPECT_TRUE(same_bits(after, flat));
  // The vector form sorts its input, so it gets a copy of the same values as the reference for the
  // matrix form.
  std::vector<float> copy = flat;
  Hist want = vector_hist(copy, -3, 3, 12);
  EXPECT_EQ(got.counts, want.counts);
  EXPECT_EQ(got.centres, want.centres);
  free_matrix_float(m, rows);
}

// A bin of more than 2^24 values: a float32 count would stop at 2^24.
TEST(StatsHistogram, CountsBeyondTwoToTheTwentyFour) {
  const int n = (1 << 24) + 5;
  std::vector<float> x(n, 0.25f);
  Hist h = vector_hist(x, 0, 1, 2);
  // Adding 1 to a float of 16777216 gives 16777216 again. The expected value is n = 16777221
  // rounded once to float, 16777220, which a count kept in a wider type also gives when converted
  // at the end.
  EXPECT_EQ(h.counts[0], (float)n);
  EXPECT_EQ(h.counts[1], 0.0f);
}

TEST(StatsHistogram, ScaledHistogramHasLargestOne) {
  std::vector<float> x = {0.1f, 0.2f, 0.3f, 1.2f, 2.5f, 2.6f, 2.7f, 2.8f};
  Hist h(3);
  HistogramVectorRealNorm(x.data(), (int)x.size(), 0, 3, 3, h.centres.data(), h.counts.data());
  // The raw counts are 3, 1 and 4; divided by the largest they become 0.75, 0.25 and 1, all exact
  // in float.
  EXPECT_EQ(h.counts, std::vector<float>({0.75f, 0.25f, 1.0f}));
  // Nothing counted: 0/0 in every bin.
  std::vector<float> none = {5, 6};
  HistogramVectorRealNorm(none.data(), 2, 0, 3, 3, h.centres.data(), h.counts.data());
  for (float c : h.counts) EXPECT_TRUE(std::isnan(c));
}

// Parameters of the curves: N values, 40 bins over [0, 8).
constexpr int kN = 5000, kBins = 40;
// The uniform law spans -1 to 9, wider than the bins' 0 to 8, so its density is 0.1 and each bin
// of width 0.2 expects 5000 * 0.1 * 0.2 = 100 values.
constexpr float kMean = 2.5f, kVar = 1.7f, kLo = -1.0f, kHi = 9.0f;
constexpr double kPi = 3.14159265358979323846;

TEST(StatsHistogram, ExpectedCountsFollowEachLawsDensity) {
  // The curves read the centres as input, whereas the histogram calls write them, so they must be
  // filled before any curve is called.
  std::vector<float> c = accumulated_centres(0.0f, 8.0f, kBins);
  const double w = (double)c[1] - c[0];
  // A plain function pointer type gives the four laws one signature although their parameters
  // differ. The lambdas convert to it only because they capture nothing; the parameters are
  // namespace constants.
  typedef void (*curve)(float *, float *);
  const struct {
    const char *name;
    curve plain, norm;
    double (*density)(double);
  } laws[] = {
      {"gauss", [](float *cs, float *e) { GaussHist(kMean, kVar, kN, kBins, cs, e); },
       [](float *cs, float *e) { GaussHistNorm(kMean, kVar, kN, kBins, cs, e); },
       [](double x) {
         const double d = x - kMean;
         return std::exp(-0.5 * d * d / kVar) / std::sqrt(2 * kPi * kVar);
       }},
      {"exp", [](float *cs, float *e) { ExpHist(kMean, kN, kBins, cs, e); },
       [](float *cs, float *e) { ExpHistNorm(kMean, kN, kBins, cs, e); },
       [](double x) { return std::exp(-x / kMean) / kMean; }},
      {"rayleigh", [](float *cs, float *e) { RayHist(kMean, kN, kBins, cs, e); },
       [](float *cs, float *e) { RayHistNorm(kMean, kN, kBins, cs, e); },
       [](double x) {
         // Twice sigma squared expressed through the mean, 4 * 2.5^2 / pi, about 7.96.
         const double s = 4.0 * kMean * kMean / kPi;
         return 2 * x / s * std::exp(-x * x / s);
       }},
      {"uniform", [](float *cs, float *e) { UnifHist(kLo, kHi, kN, kBins, cs, e); },
       [](float *cs, float *e) { UnifHistNorm(kLo, kHi, kN, kBins, cs, e); },
       [](double) { return 1.0 / ((double)kHi - kLo); }},
  };
  for (const auto &law : laws) {
    std::vector<float> e(kBins, -1.0f), en(kBins, -1.0f);
    law.plain(c.data(), e.data());
    law.norm(c.data(), en.data());
    const float big = *std::max_element(e.begin(), e.end());
    for (int i = 0; i < kBins; ++i) {
      const double want = law.density(c[i]) * kN * w;
      EXPECT_NEAR(e[i], want, 1e-6 * want) << law.name << " " << i;
      // The scaled curve must equal the plain float curve divided by its float maximum, to the
      // last bit; scaling before rounding to float could break this.
      EXPECT_EQ(en[i], e[i] / big) << law.name << " " << i;
    }
    EXPECT_EQ(*std::max_element(en.begin(), en.end()), 1.0f) << law.name;
  }
}

}  // namespace
