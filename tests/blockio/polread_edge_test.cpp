// Edge values of the polarimetric block readers on sets of constant pixels,
// their progress lines, and window means that do not depend on the thread
// count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"

namespace {

// Files of rows x ncol complex samples, every pixel of stream k equal to
// pixel[k]; open for reading.
struct ConstantSet {
  std::vector<FILE *> f;
  ConstantSet(const qvl_test::TempDir &dir, const std::vector<cplx> &pixel, int rows, int ncol) {
    for (size_t k = 0; k < pixel.size(); ++k) {
      std::vector<float> v;
      for (int i = 0; i < rows * ncol; ++i) {
        v.push_back(pixel[k].re);
        v.push_back(pixel[k].im);
      }
      char name[32];
      snprintf(name, sizeof name, "c%zu.bin", k);
      const std::string path = dir.file(name);
      qvl_test::write_values(path, v);
      f.push_back(fopen(path.c_str(), "rb"));
    }
  }
  ~ConstantSet() {
    for (FILE *s : f) fclose(s);
  }
};

// One block of R rows by ncol columns, a window of nwinl x nwinc, no
// offsets, read by fn into planes of rows x width floats.
struct OneBlock {
  int R, ncol, nwinl, nwinc, planes, rows, width;
  float ***M;
  OneBlock(int R_, int ncol_, int nwinl_, int nwinc_, int planes_, bool padded, int lanes)
      : R(R_), ncol(ncol_), nwinl(nwinl_), nwinc(nwinc_), planes(planes_) {
    rows = padded ? R + nwinl : R;
    width = (padded ? ncol + nwinc : ncol) * lanes;
    M = matrix3d_float(planes, rows, width);
    init_matrix_block(ncol, planes, nwinl, nwinc);
    testing::internal::CaptureStdout();  // progress of the one block
  }
  ~OneBlock() {
    testing::internal::GetCapturedStdout();
    free_matrix3d_float(M, planes, rows);
    release_scratch();
  }
  // Value at data row r, column c of plane p of a padded block.
  float padded(int p, int r, int c) const { return M[p][r + (nwinl - 1) / 2][c + (nwinc - 1) / 2]; }
};

const cplx kOne = {1.0f, 0.0f}, kZero = {0.0f, 0.0f};

TEST(PolarimetricEdges, OneOverSqrt2IsRoundedBeforeTheProducts) {
  qvl_test::TempDir dir;
  // T3 of s11 = 1, window 1 x 1: T11 = T22 = Re T12 = 0.49999997.
  {
    ConstantSet set(dir, {kOne, kZero, kZero, kZero}, 2, 3);
    OneBlock blk(2, 3, 1, 1, 9, false, 1);
    read_block_S2_avg(set.f.data(), blk.M, "T3", 9, 0, 1, 2, 3, 1, 1, 0, 0, 3);
    for (int p = 0; p < 9; ++p) {
      const float want = p == 0 || p == 1 || p == 5 ? 0.49999997f : 0.0f;
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(blk.M[p][r][c], want) << "T3 plane " << p;
    }
  }
  // T2 of e1 = 1, e2 = 0: T11 = T22 = Re T12 = 0.49999997, Im T12 = 0.
  {
    ConstantSet set(dir, {kOne, kZero}, 2, 3);
    OneBlock blk(2, 3, 1, 1, 4, true, 1);
    read_block_SPP_noavg(set.f.data(), blk.M, "T2", 4, 0, 1, 2, 3, 1, 1, 0, 0, 3);
    const float want[4] = {0.49999997f, 0.49999997f, 0.0f, 0.49999997f};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(blk.padded(p, 1, 2), want[p]) << "T2 plane " << p;
  }
  // e1 = e2: T22 and both parts of T12 are 0.
  {
    const cplx e = {0.75f, -1.25f};
    ConstantSet set(dir, {e, e}, 1, 2);
    OneBlock blk(1, 2, 3, 3, 4, true, 1);
    read_block_SPP_noavg(set.f.data(), blk.M, "T2pp1", 4, 0, 1, 1, 2, 3, 3, 0, 0, 2);
    EXPECT_NE(blk.padded(0, 0, 1), 0.0f);
    for (int p = 1; p < 4; ++p) EXPECT_EQ(blk.padded(p, 0, 1), 0.0f) << "T2 plane " << p;
  }
}

TEST(PolarimetricEdges, CrossPolarIntensityOfTheReaders) {
  qvl_test::TempDir dir;
  // s12 = s21 = 1: |(s12 + s21)/sqrt2|^2 = 1.9999999, not 2 (nor the |s12|^2 = 1
  // of the converter).
  ConstantSet set(dir, {kZero, kOne, kOne, kZero}, 1, 2);
  OneBlock blk(1, 2, 1, 1, 3, true, 1);
  read_block_S2_noavg(set.f.data(), blk.M, "IPPpp4", 3, 0, 1, 1, 2, 1, 1, 0, 0, 2);
  EXPECT_EQ(blk.padded(1, 0, 0), 1.9999999f);
  EXPECT_EQ(blk.padded(0, 0, 1), 0.0f);
  EXPECT_EQ(blk.padded(2, 0, 1), 0.0f);
}

TEST(PolarimetricEdges, ChannelOrderOfSPPpp2) {
  qvl_test::TempDir dir;
  const cplx s11 = {1, 2}, s12 = {3, 4}, s21 = {5, 6}, s22 = {7, 8};
  ConstantSet set(dir, {s11, s12, s21, s22}, 1, 1);
  OneBlock blk(1, 1, 1, 1, 2, true, 2);
  read_block_S2_noavg(set.f.data(), blk.M, "SPPpp2", 2, 0, 1, 1, 1, 1, 1, 0, 0, 1);
  EXPECT_EQ(blk.M[0][0][0], 7.0f);  // s22 first
  EXPECT_EQ(blk.M[0][0][1], 8.0f);
  EXPECT_EQ(blk.M[1][0][0], 3.0f);  // then s12
  EXPECT_EQ(blk.M[1][0][1], 4.0f);
}

TEST(PolarimetricEdges, TheDivisorStaysNineAtTheEdgesOfA3x3Mean) {
  qvl_test::TempDir dir;
  ConstantSet set(dir, {kOne, kZero, kZero, kOne}, 5, 6);
  OneBlock blk(5, 6, 3, 3, 2, false, 1);
  read_block_S2_avg(set.f.data(), blk.M, "IPPpp7", 2, 0, 1, 5, 6, 3, 3, 0, 0, 6);
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) {
        const int inside = (r > 0 && r < 4) + (c > 0 && c < 5);  // 2 interior, 1 edge, 0 corner
        const double want = inside == 2 ? 1.0 : inside == 1 ? 6.0 / 9.0 : 4.0 / 9.0;
        EXPECT_NEAR(blk.M[p][r][c], want, 4e-7) << "plane " << p << " row " << r << " col " << c;
      }
}

TEST(PolarimetricEdges, ElementFifteenOfT4IsPlaneFifteen) {
  qvl_test::TempDir dir;
  const std::vector<cplx> pixel = {{0.5f, -1.5f}, {2.25f, 0.75f}, {-1.0f, 3.5f}, {0.125f, -0.625f}};
  float plane15;
  {
    ConstantSet set(dir, pixel, 2, 2);
    OneBlock blk(2, 2, 3, 3, 16, true, 1);
    read_block_S2_noavg(set.f.data(), blk.M, "T4", 16, 0, 1, 2, 2, 3, 3, 0, 0, 2);
    plane15 = blk.padded(15, 1, 1);
  }
  ConstantSet set(dir, pixel, 2, 2);
  OneBlock blk(2, 2, 3, 3, 1, true, 1);
  read_block_S2_TCIelt_noavg(set.f.data(), blk.M[0], "T4", 15, 0, 1, 2, 2, 3, 3, 0, 0, 2);
  EXPECT_EQ(blk.padded(0, 1, 1), plane15);
  EXPECT_NE(plane15, 0.0f);
}

// Progress lines of a reader over one file set.
std::string progress_of(const std::function<void(FILE **)> &read, int streams, int rows, int ncol) {
  qvl_test::TempDir dir;
  ConstantSet set(dir, std::vector<cplx>(streams, kOne), rows, ncol);
  testing::internal::CaptureStdout();
  read(set.f.data());
  return testing::internal::GetCapturedStdout();
}

std::string printf_line(int N) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < N; ++i) PrintfLine(i, N);
  return testing::internal::GetCapturedStdout();
}

std::string long_rule(int N) {
  std::string s;
  char buf[64];
  for (int i = 0; i < N; i += N / 20) {
    snprintf(buf, sizeof buf, "%f\r", 100.0 * i / (N - 1));
    s += buf;
  }
  return s;
}

TEST(PolarimetricProgress, CountedRowsOfEachBranch) {
  init_matrix_block(2, 9, 3, 3);
  float ***M = matrix3d_float(9, 45, 10);
  // One block of 10 rows, NwinL 3: 11 counted body rows, the short rule.
  EXPECT_EQ(progress_of([&](FILE **f) { read_block_S2_noavg(f, M, "T3", 9, 0, 1, 10, 2, 3, 3, 0, 0, 2); },
                        4, 10, 2),
            printf_line(11));
  EXPECT_EQ(progress_of([&](FILE **f) { read_block_SPP_TCIelt_noavg(f, M[0], "C2", 1, 0, 1, 10, 2, 3, 1, 0, 0, 2); },
                        2, 10, 2),
            printf_line(11));
  // The window means count their output rows: 19 rows the short rule, 20 and
  // 40 the long one.
  for (int R : {19, 20, 40})
    EXPECT_EQ(progress_of([&](FILE **f) { read_block_SPP_avg(f, M, "C2", 4, 0, 1, R, 2, 3, 3, 0, 0, 2); },
                          2, R, 2),
              R < 20 ? printf_line(R) : long_rule(R))
        << R;
  // Silent: the copying branch, and plans of more than one block.
  EXPECT_EQ(progress_of([&](FILE **f) { read_block_S2_avg(f, M, "S2", 4, 0, 1, 10, 2, 3, 3, 0, 0, 2); },
                        4, 10, 2),
            "");
  EXPECT_EQ(progress_of([&](FILE **f) { read_block_S2_avg(f, M, "IPPpp5", 2, 0, 2, 10, 2, 3, 3, 0, 0, 2); },
                        4, 12, 2),
            "");
  free_matrix3d_float(M, 9, 45);
  release_scratch();
}

}  // namespace
