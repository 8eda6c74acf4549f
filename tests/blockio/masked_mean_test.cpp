// The masked window mean of planes in memory, against a literal
// transcription of its running sum (products added as v*x + a, the count
// truncated after every update) and against plain means.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"

namespace {

const float kUntouched = -123.0f;

// Planes and mask of rows x cols, the output rows filled with kUntouched.
struct Fixture {
  int nplane, rows, cols, sub;
  float ***X;
  float **V;
  float **Y;
  Fixture(int nplane_, int rows_, int sub_, int nwinc)
      : nplane(nplane_), rows(rows_), cols(sub_ + nwinc), sub(sub_) {
    X = matrix3d_float(nplane, rows, cols);
    V = matrix_float(rows, cols);
    Y = matrix_float(nplane, sub > 0 ? sub : 1);
    reset_output();
  }
  ~Fixture() {
    free_matrix3d_float(X, nplane, rows);
    free_matrix_float(V, rows);
    free_matrix_float(Y, nplane);
  }
  void reset_output() {
    for (int p = 0; p < nplane; ++p)
      for (int c = 0; c < sub; ++c) Y[p][c] = kUntouched;
  }
};

// The running mean exactly as written: V*X + A for every position, masked
// ones included (for finite data the products of masked positions are 0).
void transcription(float ***X, float **V, int nplane, float **Y, int lig, int sub, int nwinc,
                   int hL, int hC, int c_first = 0) {
  std::vector<float> A(nplane, 0.0f);
  int n = 0;
  for (int r = lig; r <= lig + 2 * hL; ++r)
    for (int q = c_first; q <= c_first + 2 * hC; ++q) {
      for (int p = 0; p < nplane; ++p) A[p] = V[r][q] * X[p][r][q] + A[p];
      n = (int)((float)n + V[r][q]);
    }
  for (int c = c_first; c < sub; ++c) {
    if (c > c_first)
      for (int r = lig; r <= lig + 2 * hL; ++r) {
        for (int p = 0; p < nplane; ++p) {
          A[p] = A[p] - V[r][c - 1] * X[p][r][c - 1];
          A[p] = V[r][c + nwinc - 1] * X[p][r][c + nwinc - 1] + A[p];
        }
        n = (int)(((float)n - V[r][c - 1]) + V[r][c + nwinc - 1]);
      }
    if (n != 0)
      for (int p = 0; p < nplane; ++p) Y[p][c] = A[p] / (float)n;
  }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every mask kind over several windows, plane counts and rows: bit for bit
// the transcription, columns of wholly invalid windows untouched.
TEST(MaskedMean, MatchesTheRunningSumForFiniteData) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-50.0f, 50.0f);
  enum Mask { kAllValid, kZeroOne, kMostlyInvalid, kFractional };
  struct Window {
    int nwinl, nwinc, sub;
  } windows[] = {{1, 1, 6}, {3, 3, 9}, {5, 3, 7}, {3, 7, 4}, {7, 9, 3}, {3, 3, 1}};
  for (const auto &w : windows)
    for (int nplane : {1, 3, 9, 70})
      for (Mask mask : {kAllValid, kZeroOne, kMostlyInvalid, kFractional}) {
        const int hL = (w.nwinl - 1) / 2, hC = (w.nwinc - 1) / 2, lines = 3;
        Fixture f(nplane, lines + w.nwinl, w.sub, w.nwinc);
        Fixture want(nplane, lines + w.nwinl, w.sub, w.nwinc);
        for (int r = 0; r < f.rows; ++r)
          for (int q = 0; q < f.cols; ++q) {
            float v = 1.0f;
            const unsigned draw = rng() % 8;
            if (mask == kZeroOne) v = draw < 3 ? 0.0f : 1.0f;
            if (mask == kMostlyInvalid) v = draw < 7 ? 0.0f : 1.0f;
            if (mask == kFractional) v = (float)draw * 0.25f;
            f.V[r][q] = want.V[r][q] = v;
            for (int p = 0; p < nplane; ++p) f.X[p][r][q] = want.X[p][r][q] = value(rng);
          }
        for (int lig = 0; lig < lines; ++lig) {
          f.reset_output();
          want.reset_output();
          average_TCI(f.X, f.V, nplane, f.Y, lig, w.sub, 12345, w.nwinc, hL, hC);
          transcription(want.X, want.V, nplane, want.Y, lig, w.sub, w.nwinc, hL, hC);
          for (int p = 0; p < nplane; ++p)
            for (int c = 0; c < w.sub; ++c)
              ASSERT_TRUE(same_bits(f.Y[p][c], want.Y[p][c]))
                  << w.nwinl << "x" << w.nwinc << " planes " << nplane << " mask " << mask
                  << " row " << lig << " plane " << p << " column " << c << ": " << f.Y[p][c]
                  << " instead of " << want.Y[p][c];
        }
      }
}

TEST(MaskedMean, PlainMeanCountsAndUntouchedColumns) {
  const int nwinl = 3, nwinc = 3, sub = 4;
  Fixture f(2, nwinl, sub, nwinc);
  for (int r = 0; r < f.rows; ++r)
    for (int q = 0; q < f.cols; ++q) {
      f.V[r][q] = 1.0f;
      f.X[0][r][q] = (float)(r * 10 + q);
      f.X[1][r][q] = 2.0f;
    }
  // Every position valid: the plain mean of the nine values.
  average_TCI(f.X, f.V, 2, f.Y, 0, sub, 0, nwinc, 1, 1);
  for (int c = 0; c < sub; ++c) {
    EXPECT_FLOAT_EQ(f.Y[0][c], (float)(10 + c + 1)) << c;
    EXPECT_EQ(f.Y[1][c], 2.0f) << c;
  }
  // Left margin column invalid: column 0 counts six values.
  for (int r = 0; r < f.rows; ++r) f.V[r][0] = 0.0f;
  f.reset_output();
  average_TCI(f.X, f.V, 2, f.Y, 0, sub, 0, nwinc, 1, 1);
  EXPECT_FLOAT_EQ(f.Y[0][0], (float)(11 + 12) / 2.0f);
  EXPECT_FLOAT_EQ(f.Y[0][1], 12.0f);
  // A window of nine values 0.5 counts 0 (each update truncates 0.5 to 0):
  // the output keeps what it held; so does a wholly invalid window.
  for (float m : {0.5f, 0.0f}) {
    for (int r = 0; r < f.rows; ++r)
      for (int q = 0; q < f.cols; ++q) f.V[r][q] = m;
    f.reset_output();
    average_TCI(f.X, f.V, 2, f.Y, 0, sub, 0, nwinc, 1, 1);
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < sub; ++c) EXPECT_EQ(f.Y[p][c], kUntouched) << m;
  }
  // 1x1: each value where it is valid.
  Fixture one(1, 1, 3, 1);
  for (int q = 0; q < 4; ++q) {
    one.X[0][0][q] = (float)q + 0.5f;
    one.V[0][q] = q == 1 ? 0.0f : 1.0f;
  }
  average_TCI(one.X, one.V, 1, one.Y, 0, 3, 0, 1, 0, 0);
  EXPECT_EQ(one.Y[0][0], 0.5f);
  EXPECT_EQ(one.Y[0][1], kUntouched);
  EXPECT_EQ(one.Y[0][2], 2.5f);
}

// NaN and infinity at masked positions change nothing; at a valid position
// they reach only the columns whose window holds them, and the columns after
// are the running sum started afresh after them.
TEST(MaskedMean, NonFiniteValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const int nwinc = 5, hL = 1, hC = 2, sub = 20, rows = 6, nplane = 3;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-9.0f, 9.0f);
  for (float bad : {nan, inf, -inf}) {
    Fixture f(nplane, rows, sub, nwinc);
    for (int r = 0; r < rows; ++r)
      for (int q = 0; q < f.cols; ++q) {
        f.V[r][q] = rng() % 4 == 0 ? 0.0f : 1.0f;
        for (int p = 0; p < nplane; ++p) f.X[p][r][q] = value(rng);
      }
    // Masked: the same output as with a finite value there.
    Fixture clean(nplane, rows, sub, nwinc);
    for (int r = 0; r < rows; ++r)
      for (int q = 0; q < f.cols; ++q) {
        clean.V[r][q] = f.V[r][q];
        for (int p = 0; p < nplane; ++p) clean.X[p][r][q] = f.X[p][r][q];
      }
    f.V[2][6] = 0.0f;
    f.X[1][2][6] = bad;
    clean.V[2][6] = 0.0f;
    average_TCI(f.X, f.V, nplane, f.Y, 1, sub, 0, nwinc, hL, hC);
    transcription(clean.X, clean.V, nplane, clean.Y, 1, sub, nwinc, hL, hC);
    for (int p = 0; p < nplane; ++p)
      for (int c = 0; c < sub; ++c)
        EXPECT_TRUE(same_bits(f.Y[p][c], clean.Y[p][c])) << "masked " << bad << " column " << c;

    // Valid at padded column k of plane 1: output columns k-2hC .. k hold it.
    const int k = 8;
    f.V[2][k] = clean.V[2][k] = 1.0f;
    f.X[1][2][k] = bad;
    f.reset_output();
    clean.reset_output();
    average_TCI(f.X, f.V, nplane, f.Y, 1, sub, 0, nwinc, hL, hC);
    transcription(clean.X, clean.V, nplane, clean.Y, 1, sub, nwinc, hL, hC);
    // Afresh from column k+1: the transcription started at that column.
    Fixture after(nplane, rows, sub, nwinc);
    for (int r = 0; r < rows; ++r)
      for (int q = 0; q < f.cols; ++q) {
        after.V[r][q] = f.V[r][q];
        for (int p = 0; p < nplane; ++p) after.X[p][r][q] = f.X[p][r][q];
      }
    transcription(after.X, after.V, nplane, after.Y, 1, sub, nwinc, hL, hC, k + 1);
    for (int c = 0; c < sub; ++c) {
      const bool holds = c >= k - 2 * hC && c <= k;
      for (int p = 0; p < nplane; ++p) {
        if (p != 1) {
          EXPECT_TRUE(same_bits(f.Y[p][c], clean.Y[p][c])) << "other plane " << p << " " << c;
        } else if (holds) {
          EXPECT_FALSE(std::isfinite(f.Y[p][c])) << bad << " column " << c;
          if (std::isnan(bad)) {
            EXPECT_TRUE(std::isnan(f.Y[p][c]));
          }
          if (bad == inf) {
            EXPECT_EQ(f.Y[p][c], inf);
          }
        } else if (c < k - 2 * hC) {
          EXPECT_TRUE(same_bits(f.Y[p][c], clean.Y[p][c])) << "before " << c;
        } else {
          EXPECT_TRUE(std::isfinite(f.Y[p][c])) << bad << " column " << c;
          EXPECT_TRUE(same_bits(f.Y[p][c], after.Y[p][c])) << "after " << c;
        }
      }
    }
  }
}

}  // namespace
