// Moments of vectors and row matrices: the worked values and edge cases, a
// double-precision reference on skewed samples, vector and matrix members
// that agree bit for bit, and a matrix of more values than an int holds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/statistics.h"

namespace {

typedef float (*vector_member)(float *, int);
typedef float (*matrix_member)(float **, int, int);

struct Member {
  const char *name;
  vector_member vec;
  matrix_member mat;
};

const Member kMembers[] = {
    {"mean", MeanVectorReal, MeanMatrixReal},
    {"variance", SecondOrderCenteredVectorReal, SecondOrderCenteredMatrixReal},
    {"raw2", SecondOrderNonCenteredVectorReal, SecondOrderNonCenteredMatrixReal},
    {"skewness", ThirdOrderCenteredVectorReal, ThirdOrderCenteredMatrixReal},
    {"raw3", ThirdOrderNonCenteredVectorReal, ThirdOrderNonCenteredMatrixReal},
    {"kurtosis", FourthOrderCenteredVectorReal, FourthOrderCenteredMatrixReal},
    {"raw4", FourthOrderNonCenteredVectorReal, FourthOrderNonCenteredMatrixReal},
};

// A rows x cols row matrix filled row by row from v, released when it goes.
struct Matrix {
  float **m;
  int rows, cols;
  Matrix(const std::vector<float> &v, int rows_, int cols_) : rows(rows_), cols(cols_) {
    m = matrix_float(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) m[i][j] = v[(size_t)i * cols + j];
  }
  ~Matrix() { free_matrix_float(m, rows); }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
};

TEST(StatsMoments, WorkedValuesOfOneToFour) {
  std::vector<float> x = {1, 2, 3, 4};
  Matrix m(x, 2, 2);
  const double want[] = {2.5, 5.0 / 3.0, 7.5, 0.0, 25.0, 369.0 / 400.0, 88.5};
  for (int s = 0; s < 7; ++s) {
    const Member &mb = kMembers[s];
    EXPECT_NEAR(mb.vec(x.data(), 4), want[s], 1e-6 * std::fabs(want[s]) + 1e-7) << mb.name;
    EXPECT_NEAR(mb.mat(m.m, 2, 2), want[s], 1e-6 * std::fabs(want[s]) + 1e-7) << mb.name;
  }
  EXPECT_EQ(MeanVectorReal(x.data(), 4), 2.5f);
  EXPECT_EQ(SecondOrderNonCenteredVectorReal(x.data(), 4), 7.5f);
  EXPECT_EQ(ThirdOrderNonCenteredVectorReal(x.data(), 4), 25.0f);
  EXPECT_EQ(FourthOrderNonCenteredVectorReal(x.data(), 4), 88.5f);
  EXPECT_EQ(ThirdOrderCenteredVectorReal(x.data(), 4), 0.0f);
  EXPECT_EQ(x, std::vector<float>({1, 2, 3, 4}));
}

TEST(StatsMoments, OneValueConstantDataAndNoValue) {
  // One value: the value and its powers; the centred statistics are 0/0.
  float one = -3.0f;
  float *row = &one;
  const float want_one[] = {-3, NAN, 9, NAN, -27, NAN, 81};
  // Constant data: variance 0, skewness and kurtosis 0/0.
  std::vector<float> same(6, 2.0f);
  Matrix same_m(same, 2, 3);
  const float want_same[] = {2, 0, 4, NAN, 8, NAN, 16};
  for (int s = 0; s < 7; ++s) {
    const Member &mb = kMembers[s];
    const float v1 = mb.vec(&one, 1), m1 = mb.mat(&row, 1, 1);
    const float vs = mb.vec(same.data(), 6), ms = mb.mat(same_m.m, 2, 3);
    if (std::isnan(want_one[s])) {
      EXPECT_TRUE(std::isnan(v1) && std::isnan(m1)) << mb.name;
    } else {
      EXPECT_EQ(v1, want_one[s]) << mb.name;
      EXPECT_EQ(m1, want_one[s]) << mb.name;
    }
    if (std::isnan(want_same[s])) {
      EXPECT_TRUE(std::isnan(vs) && std::isnan(ms)) << mb.name;
    } else {
      EXPECT_EQ(vs, want_same[s]) << mb.name;
      EXPECT_EQ(ms, want_same[s]) << mb.name;
    }
    // No value at all: NaN for every statistic, the variance included (not
    // a -0 that would pass for constant data).
    EXPECT_TRUE(std::isnan(mb.vec(&one, 0))) << mb.name;
    EXPECT_TRUE(std::isnan(mb.mat(&row, 0, 1))) << mb.name;
    EXPECT_TRUE(std::isnan(mb.mat(&row, 1, 0))) << mb.name;
  }
}

// Double reference: raw moments, the unbiased variance, and skewness and
// kurtosis as the textbook m3/m2^1.5 and m4/m2^2 (m2 biased) times
// ((n-1)/n)^(3/2) and ((n-1)/n)^2, since the statistics here normalise by
// the unbiased variance.
std::vector<double> reference(const std::vector<float> &x) {
  const double n = (double)x.size();
  double s1 = 0, r2 = 0, r3 = 0, r4 = 0;
  for (float v : x) {
    s1 += v;
    r2 += (double)v * v;
    r3 += (double)v * v * v;
    r4 += (double)v * v * v * v;
  }
  const double mean = s1 / n;
  double c2 = 0, c3 = 0, c4 = 0;
  for (float v : x) {
    const double d = v - mean;
    c2 += d * d;
    c3 += d * d * d;
    c4 += d * d * d * d;
  }
  const double m2 = c2 / n, m3 = c3 / n, m4 = c4 / n, f = (n - 1) / n;
  return {mean,          c2 / (n - 1),
          r2 / n,        m3 / std::pow(m2, 1.5) * std::pow(f, 1.5),
          r3 / n,        m4 / (m2 * m2) * f * f,
          r4 / n};
}

TEST(StatsMoments, AgreeWithDoubleReferenceAndMatrixEqualsVector) {
  std::mt19937 gen(11);
  struct Sample {
    const char *name;
    std::vector<float> x;
    int rows, cols;
  } samples[] = {{"exponential", {}, 40, 25}, {"gamma", {}, 7, 143}, {"shifted", {}, 1, 999}};
  std::exponential_distribution<float> e(0.5f);
  std::gamma_distribution<float> g(3.0f, 2.0f);
  for (int i = 0; i < 1000; ++i) samples[0].x.push_back(e(gen));
  for (int i = 0; i < 1001; ++i) samples[1].x.push_back(g(gen));
  for (int i = 0; i < 999; ++i) samples[2].x.push_back(100.0f - 3.0f * e(gen));
  for (auto &smp : samples) {
    const std::vector<double> want = reference(smp.x);
    const int n = smp.rows * smp.cols;
    Matrix m(smp.x, smp.rows, smp.cols);
    for (int s = 0; s < 7; ++s) {
      const Member &mb = kMembers[s];
      const float v = mb.vec(smp.x.data(), n);
      EXPECT_NEAR(v, want[s], 2e-5 * std::fabs(want[s])) << smp.name << " " << mb.name;
      // Row by row from column 0 is index order: the same sums, bit for bit.
      EXPECT_EQ(mb.mat(m.m, smp.rows, smp.cols), v) << smp.name << " " << mb.name;
    }
  }
}

// 46341 x 46341 values: the product of the two ints does not fit an int, and
// wrapped it would be negative. The rows share one buffer holding a single 1.
TEST(StatsMoments, MatrixCountBeyondInt) {
#if defined(__SANITIZE_ADDRESS__)
  // 2^31 reads take over half a minute in the unoptimised sanitizer build;
  // the arithmetic checked here does not depend on it.
  GTEST_SKIP() << "2^31 reads: run in the optimised build";
#endif
  const int side = 46341;
  std::vector<float> row(side, 0.0f);
  row[0] = 1.0f;
  std::vector<float *> rows(side, row.data());
  const float mean = MeanMatrixReal(rows.data(), side, side);
  EXPECT_EQ(mean, (float)side / (float)((long long)side * side));
  EXPECT_GT(mean, 0.0f);
}

}  // namespace
