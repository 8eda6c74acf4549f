// Finite extremes, medians and the display range: the worked examples,
// medians exactly against sorting (duplicates, NaN, infinities), the
// selection's order, the display range against a reference built from value
// sets, values beyond +-1e30 and arrays without a finite value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/statistics.h"

namespace {

const float kBig = 1e30f;

bool finite(float v) { return v == v && v - v == 0.0f; }

// The median rule by sorting the finite values.
float sorted_median(std::vector<float> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](float x) { return !finite(x); }), v.end());
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  const size_t k = (v.size() - 1) / 2;
  if (v.size() % 2) return v[k];
  return (float)(((double)v[k] + v[k + 1]) / 2.0);
}

bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool same_multiset(std::vector<float> a, std::vector<float> b) {
  auto key = [](float x, float y) {
    uint32_t i, j;
    std::memcpy(&i, &x, 4);
    std::memcpy(&j, &y, 4);
    return i < j;
  };
  std::sort(a.begin(), a.end(), key);
  std::sort(b.begin(), b.end(), key);
  return same_bits(a, b);
}

void minmax2d(const std::vector<std::vector<float>> &rows, float *mn, float *mx) {
  std::vector<float *> p;
  std::vector<std::vector<float>> copy = rows;
  for (auto &r : copy) p.push_back(r.data());
  MinMaxArray2D(p.data(), mn, mx, (int)rows.size(), rows.empty() ? 0 : (int)rows[0].size());
}

TEST(StatsExtremes, FiniteMinimumAndMaximumOfARowMatrix) {
  const struct {
    const char *name;
    std::vector<std::vector<float>> rows;
    float min, max;
  } cases[] = {
      {"plain", {{3, -2, 7}, {0, 5, -4}}, -4, 7},
      {"with NaN and infinities", {{NAN, INFINITY, 2}, {-INFINITY, 1, NAN}}, 1, 2},
      {"no finite value", {{NAN, INFINITY}, {-INFINITY, NAN}}, kBig, -kBig},
      {"no element", {}, kBig, -kBig},
      // Beyond the sentinels: the values themselves, not 1e30 and -1e30.
      {"all above 1e30", {{2e30f, 3e30f}, {5e30f, 2.5e30f}}, 2e30f, 5e30f},
      {"all below -1e30", {{-2e30f, -3e38f}}, -3e38f, -2e30f},
      {"exactly the sentinels", {{1e30f, -1e30f}}, -1e30f, 1e30f},
  };
  for (const auto &c : cases) {
    float mn = 0, mx = 0;
    minmax2d(c.rows, &mn, &mx);
    EXPECT_EQ(mn, c.min) << c.name;
    EXPECT_EQ(mx, c.max) << c.name;
  }
}

TEST(StatsExtremes, MedianWorkedExamples) {
  const struct {
    std::vector<float> v;
    float want;
  } cases[] = {{{1, 2, 4, 3}, 2.5f}, {{1, 2, 3, 4}, 2.5f}, {{5, 1, 4, 2, 3}, 3.0f},
               {{7}, 7.0f},          {{7, 2}, 4.5f},       {{}, 0.0f},
               {{NAN, INFINITY}, 0}, {{3, NAN, 1}, 2.0f}};
  for (const auto &c : cases) {
    std::vector<float> v = c.v;
    EXPECT_EQ(MedianArray(v.data(), (int)v.size()), c.want);
    EXPECT_TRUE(same_bits(v, c.v)) << "the caller's array is not changed";
  }
  std::vector<float> v = {5, 1, 4, 2, 3};
  EXPECT_EQ(MinMaxContrastMedianArray(v.data(), 5), 3.0f);
  EXPECT_EQ(v, std::vector<float>({1, 2, 3, 4, 5}));
  // No value reads nothing.
  EXPECT_EQ(MedianArray(nullptr, 0), 0.0f);
  EXPECT_EQ(MinMaxContrastMedianArray(nullptr, 0), 0.0f);
}

// Arrays of many shapes: random, few distinct values, sorted, reversed,
// constant, with NaN and infinities; odd and even sizes.
std::vector<std::vector<float>> shapes() {
  std::mt19937 gen(17);
  std::vector<std::vector<float>> out;
  for (int n : {2, 3, 10, 101, 1000, 4097, 65536, 100003}) {
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    std::uniform_int_distribution<int> few(0, 4);
    std::vector<float> r(n), d(n), s(n), c(n, 3.5f), w(n);
    for (int i = 0; i < n; ++i) {
      r[i] = u(gen);
      d[i] = (float)few(gen);
      s[i] = (float)i;
      w[i] = i % 5 == 0 ? NAN : i % 7 == 0 ? INFINITY : i % 11 == 0 ? -INFINITY : u(gen);
    }
    std::vector<float> rev(s.rbegin(), s.rend());
    out.insert(out.end(), {r, d, s, rev, c, w});
  }
  return out;
}

TEST(StatsExtremes, MediansEqualSortingAndSelectionPartitions) {
  for (const std::vector<float> &v : shapes()) {
    const float want = sorted_median(v);
    std::vector<float> copy = v;
    EXPECT_EQ(MedianArray(copy.data(), (int)copy.size()), want) << v.size();
    EXPECT_TRUE(same_bits(copy, v));
    // In place on finite values only: the value of rank k at k, nothing
    // above it before it and nothing below it after it.
    std::vector<float> fin;
    for (float x : v)
      if (finite(x)) fin.push_back(x);
    std::vector<float> a = fin;
    EXPECT_EQ(MinMaxContrastMedianArray(a.data(), (int)a.size()), want) << v.size();
    const size_t k = (a.size() - 1) / 2;
    for (size_t i = 0; i < a.size(); ++i) {
      if (i < k) {
        EXPECT_LE(a[i], a[k]);
      } else if (i > k) {
        EXPECT_GE(a[i], a[k]);
      }
    }
    EXPECT_TRUE(same_multiset(a, fin));
  }
}

TEST(StatsExtremes, DisplayRangeOfZeroToNinetyNine) {
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[i] = (float)((i * 37) % 100);
  const std::vector<float> in = v;
  float mn, mx;
  MinMaxContrastMedian(v.data(), &mn, &mx, 100);
  EXPECT_EQ(mn, 5.5f);
  EXPECT_EQ(mx, 93.5f);
  EXPECT_TRUE(same_multiset(v, in));
}

std::vector<float> finite_of(const std::vector<float> &v) {
  std::vector<float> fin;
  for (float x : v)
    if (finite(x)) fin.push_back(x);
  return fin;
}

// The selection step by step: median-of-three pivot at l, the scans from
// l + 1 and r, the pivot exchanged into j, then l = i and/or r = j - 1.
void model_select(std::vector<float> &a, int k) {
  int l = 0, r = (int)a.size() - 1;
  while (l < r) {
    if (r == l + 1) {
      if (a[r] < a[l]) std::swap(a[l], a[r]);
      return;
    }
    const int mid = (l + r) / 2;
    if (a[r] < a[mid]) std::swap(a[mid], a[r]);
    if (a[r] < a[l]) std::swap(a[l], a[r]);
    if (a[l] < a[mid]) std::swap(a[mid], a[l]);
    const float p = a[l];
    std::swap(a[mid], a[l + 1]);
    int i = l + 1, j = r;
    for (;;) {
      do ++i;
      while (a[i] < p);
      do --j;
      while (p < a[j]);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    std::swap(a[l], a[j]);
    if (j <= k) l = i;
    if (j >= k) r = j - 1;
  }
}

// The median rule on the model selection's order, of the finite values.
float model_median(std::vector<float> v) {
  std::vector<float> a = finite_of(v);
  if (a.empty()) return 0.0f;
  const int k = ((int)a.size() - 1) / 2;
  model_select(a, k);
  if (a.size() % 2) return a[k];
  float next = a[k + 1];
  for (size_t i = k + 2; i < a.size(); ++i)
    if (a[i] < next) next = a[i];
  return (a[k] + next) / 2.0f;
}

// The display range step by step, as a model of the order it leaves: each
// pass exchanges every value that passes with the one at the front position
// and advances it; the medians by sorting, or by the given rule.
void model_range(std::vector<float> &v, float *mn, float *mx,
                 float (*median)(std::vector<float>) = sorted_median) {
  std::vector<float> fin;
  for (float x : v)
    if (finite(x)) fin.push_back(x);
  float lo = kBig, hi = -kBig;
  for (float x : fin) lo = std::min(lo, x), hi = std::max(hi, x);
  const float med = median(fin);
  for (int side = 0; side < 2; ++side) {
    const float extreme = side == 0 ? lo : hi;
    const bool inclusive = med == extreme;
    float b = med;
    for (int pass = 0; pass < 3; ++pass) {
      size_t c = 0;
      for (size_t l = 0; l < v.size(); ++l) {
        const bool beyond = side == 0 ? v[l] < b : v[l] > b;
        if (beyond || (inclusive && v[l] == b)) std::swap(v[c++], v[l]);
      }
      const float next = median(std::vector<float>(v.begin(), v.begin() + c));
      if (next != extreme) b = next;
    }
    (side == 0 ? *mn : *mx) = b;
  }
}

// Against the model: the same bounds and, bit for bit, the same order.
TEST(StatsExtremes, DisplayRangeFollowsItsGatheringPasses) {
  std::mt19937 gen(23);
  std::exponential_distribution<float> e(1.0f);
  std::vector<std::vector<float>> cases = shapes();
  // A mostly empty image: more than half of the values are the minimum 0.
  std::vector<float> zeros(5000, 0.0f);
  for (int i = 0; i < 5000; i += 3) zeros[i] = e(gen);
  cases.push_back(zeros);
  // Mostly the maximum, with NaN.
  std::vector<float> top(999, 10.0f);
  for (int i = 0; i < 999; i += 4) top[i] = i % 3 ? 10.0f - e(gen) : NAN;
  cases.push_back(top);
  cases.push_back({1.0f});
  cases.push_back({NAN, 2.0f});
  for (const std::vector<float> &c : cases) {
    std::vector<float> got = c, want = c;
    float mn, mx, wmn, wmx;
    MinMaxContrastMedian(got.data(), &mn, &mx, (int)got.size());
    model_range(want, &wmn, &wmx);
    EXPECT_TRUE(same_bits(got, want)) << c.size();
    EXPECT_EQ(mn, wmn) << c.size();
    EXPECT_EQ(mx, wmx) << c.size();
  }
  // The mostly empty image: the inclusive test gathers the zeros and the
  // lower bound is the median, 0.
  std::vector<float> v = zeros;
  float mn, mx;
  MinMaxContrastMedian(v.data(), &mn, &mx, (int)v.size());
  EXPECT_EQ(mn, 0.0f);
  EXPECT_GT(mx, 0.0f);
}

TEST(StatsExtremes, DisplayRangeLeavesTheLastGatheredValuesFirst) {
  // 0 .. 99: the third upper pass gathers the values above 87 (the second
  // upper bound) to the front.
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[i] = (float)((i * 37) % 100);
  float mn, mx;
  MinMaxContrastMedian(v.data(), &mn, &mx, 100);
  for (int i = 0; i < 12; ++i) EXPECT_GT(v[i], 87.0f) << i;
  for (int i = 12; i < 100; ++i) EXPECT_LE(v[i], 87.0f) << i;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Zeros of both signs compare equal but are different values: which one a
// median is follows from the selection's order. Every median, of a working
// copy or in place, is the one the selection gives, and so are the bounds of
// the display range.
TEST(StatsExtremes, MediansAreTheSelectionsZeroOfEitherSign) {
  std::mt19937 gen(41);
  std::vector<std::vector<float>> cases;
  for (int n : {3, 4, 8, 9, 50, 601, 1000, 4001, 20000})
    for (int t = 0; t < 6; ++t) {
      std::vector<float> v(n);
      for (float &x : v) {
        const unsigned r = gen() % 16;
        x = r < 6 ? 0.0f : r < 12 ? -0.0f : r == 12 ? NAN : r == 13 ? -1.0f : (float)(gen() % 3);
      }
      cases.push_back(v);
    }
  int negative_medians = 0, positive_medians = 0;
  for (const std::vector<float> &v : cases) {
    const float want = model_median(v);
    (std::signbit(want) ? negative_medians : positive_medians) += want == 0.0f;
    std::vector<float> copy = v;
    EXPECT_TRUE(same_bits(MedianArray(copy.data(), (int)copy.size()), want)) << v.size();
    std::vector<float> a = v, b = v;
    model_select(b, ((int)b.size() - 1) / 2);
    MinMaxContrastMedianArray(a.data(), (int)a.size());
    EXPECT_TRUE(same_bits(a, b)) << v.size();
  }
  // Both kinds of zero occur among the medians.
  EXPECT_GT(negative_medians, 5);
  EXPECT_GT(positive_medians, 5);

  for (const std::vector<float> &v : cases) {
    // The display range with the model's medians.
    std::vector<float> w = v;
    float bounds[2];
    model_range(w, &bounds[0], &bounds[1], model_median);
    std::vector<float> got = v;
    float mn, mx;
    MinMaxContrastMedian(got.data(), &mn, &mx, (int)got.size());
    EXPECT_TRUE(same_bits(mn, bounds[0])) << v.size() << " " << mn << " " << bounds[0];
    EXPECT_TRUE(same_bits(mx, bounds[1])) << v.size() << " " << mx << " " << bounds[1];
    EXPECT_TRUE(same_bits(got, w)) << v.size();
  }
}

TEST(StatsExtremes, DisplayRangeOfConstantNonFiniteAndHugeValues) {
  const struct {
    const char *name;
    std::vector<float> v;
    float min, max;
  } cases[] = {
      {"constant", std::vector<float>(50, 4.25f), 4.25f, 4.25f},
      {"constant with NaN and infinities", {4.25f, NAN, 4.25f, INFINITY, -INFINITY, 4.25f},
       4.25f, 4.25f},
      {"no finite value", {NAN, INFINITY, -INFINITY}, 0.0f, 0.0f},
      {"no value", {}, 0.0f, 0.0f},
      // Beyond the sentinels: a constant 2e30 is the range 2e30 .. 2e30.
      {"constant 2e30", std::vector<float>(9, 2e30f), 2e30f, 2e30f},
      // Two values whose float32 sum overflows still have a finite median.
      {"constant -3e38", std::vector<float>(4, -3e38f), -3e38f, -3e38f},
      {"3e38 and 2e38", {3e38f, 2e38f, 3e38f, 2e38f}, 2.5e38f, 2.5e38f},
  };
  for (const auto &c : cases) {
    std::vector<float> v = c.v;
    float mn = -1, mx = -1;
    MinMaxContrastMedian(v.data(), &mn, &mx, (int)v.size());
    EXPECT_EQ(mn, c.min) << c.name;
    EXPECT_EQ(mx, c.max) << c.name;
  }
}

}  // namespace
