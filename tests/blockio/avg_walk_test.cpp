// The averaging walk and its running box mean, checked against a direct
// transcription of the mean over the padded frame of each block.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/avg_reference.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"

namespace {

using qvl_blockio::Block;
using qvl_test_avg::Frame;
using qvl_test_avg::Geometry;

// Plane p of a pixel whose sample is v.
float plane_value(float v, int p) {
  const float f = (float)(1 + p / 3);
  return p % 3 == 0 ? f * v : p % 3 == 1 ? -2.0f * v * f : v * v;
}


// Walks every block of g over a float file of distinct samples (or the
// given ones), with a filler of kPlanes planes, and checks each block against
// the transcribed mean of its padded frame, the stream position after it,
// and that nothing outside rows 0 .. R-1, columns 0 .. Sub_Ncol-1 is written.
void check_walk(const Geometry &g, const std::string &path, const std::string &what,
                const std::vector<float> *samples = nullptr, int kPlanes = 3) {
  const int total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
  const int64_t rows = (int64_t)g.off_lig + total + g.extra;
  std::vector<float> file;
  if (samples) {
    file = *samples;
  } else {
    for (int64_t y = 0; y < rows; ++y)
      for (int c = 0; c < g.ncol; ++c) file.push_back((float)(y * 37 + c * 11 % 23) * 0.37f);
  }
  qvl_test::write_values(path, file);
  init_matrix_block(g.ncol, kPlanes, g.nwinl, g.nwinc);
  FILE *in = fopen(path.c_str(), "rb");
  ASSERT_TRUE(in != nullptr);
  const int nb = (int)g.plan.size();
  set_plan(g.plan);
  int64_t y0 = g.off_lig;
  const float sentinel = -77.0f;
  for (int b = 0; b < nb; ++b) {
    const int R = g.plan[b];
    const Block blk = {b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol};
    float ***M = matrix3d_float(kPlanes + 1, R + 1, g.sub_ncol + 1);
    for (int p = 0; p <= kPlanes; ++p)
      for (int r = 0; r <= R; ++r)
        for (int c = 0; c <= g.sub_ncol; ++c) M[p][r][c] = sentinel;
    // Odd blocks read through a row of the walk's own.
    qvl_blockio::Stream s = {in, b % 2 ? nullptr : _VF_in, (int64_t)g.ncol * 4, 0};
    const int off = g.off_col;
    qvl_blockio::averaging_walk(blk, &s, 1, _MF_in, kPlanes, M,
                                [&](const float *const *row, const qvl_blockio::WindowRow &out) {
                                  for (int p = 0; p < kPlanes; ++p)
                                    for (int c = 0; c < g.sub_ncol; ++c)
                                      out[p][c] = plane_value(row[0][off + c], p);
                                });
    EXPECT_EQ(s.row, b % 2 ? nullptr : _VF_in);
    // The padded frame of the block: zero rows above Off_lig, below the
    // sub-window, past the file, at the top of block 0 and at the bottom of
    // the last block.
    const int hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
    Frame frame(kPlanes, R + g.nwinl - 1, g.sub_ncol + g.nwinc);
    for (int k = 0; k < R + g.nwinl - 1; ++k) {
      const int64_t y = y0 - hL + k;
      const bool zero = (b == 0 && k < hL) || (b == nb - 1 && k >= hL + R) || y < g.off_lig ||
                        y >= g.off_lig + total || y >= (int64_t)file.size() / g.ncol;
      if (zero) continue;
      for (int p = 0; p < kPlanes; ++p)
        for (int c = 0; c < g.sub_ncol; ++c)
          frame.at(p, k, hC + c) = plane_value(file[y * g.ncol + g.off_col + c], p);
    }
    int bad = 0;
    for (int p = 0; p <= kPlanes; ++p)
      for (int i = 0; i <= R; ++i) {
        const std::vector<float> want = p < kPlanes && i < R
                                            ? qvl_test_avg::box_mean(frame, p, i, g.nwinl, g.nwinc, g.sub_ncol)
                                            : std::vector<float>(g.sub_ncol, sentinel);
        for (int c = 0; c <= g.sub_ncol; ++c) {
          const float w = c < g.sub_ncol ? want[c] : sentinel;
          const float got = M[p][i][c];
          const bool same = std::isnan(w) ? std::isnan(got) : got == w;
          if (!same && bad++ < 3)
            ADD_FAILURE() << what << " block " << b << " plane " << p << " row " << i << " col "
                          << c << ": " << got << " instead of " << w;
          // A mean whose window holds only finite values is finite.
          if (p < kPlanes && i < R && c < g.sub_ncol &&
              qvl_test_avg::window_finite(frame, p, i, c, g.nwinl, g.nwinc) && !std::isfinite(got) &&
              bad++ < 3)
            ADD_FAILURE() << what << " block " << b << " plane " << p << " row " << i << " col "
                          << c << ": not finite";
        }
      }
    EXPECT_EQ(qvl_tell64(in), (y0 + R + (b == nb - 1 ? 0 : hL)) * g.ncol * 4)
        << what << " block " << b;
    free_matrix3d_float(M, kPlanes + 1, R + 1);
    y0 += R;
  }
  fclose(in);
  release_scratch();
}

TEST(AveragingWalk, EveryGeometryMatchesTheTranscribedMean) {
  qvl_test::TempDir dir;
  int n = 0;
  for (const Geometry &g : qvl_test_avg::geometries()) {
    char name[32], what[96];
    snprintf(name, sizeof name, "a%d.bin", n);
    snprintf(what, sizeof what, "geometry %d", n++);
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      testing::internal::CaptureStdout();  // progress lines of one-block plans
      check_walk(g, dir.file(name), std::string(what) + " threads " + std::to_string(threads));
      testing::internal::GetCapturedStdout();
    }
  }
  omp_set_num_threads(omp_get_num_procs());
}

TEST(AveragingWalk, PlaneCountsAndBatchesOfRowsWithAnyTeam) {
  qvl_test::TempDir dir;
  // Blocks taller than a batch of rows, windows taller than the rows whose
  // addresses are tabled, plane counts of one, two and three groups.
  const Geometry table[] = {
      {{70, 75, 0}, 5, 3, 1, 2, 17, 19, 2},
      {{40, 30}, 67, 5, 0, 0, 9, 9, 1},
  };
  int n = 0;
  for (const Geometry &g : table)
    for (int planes : {1, 2, 5, 13, 21, 36})
      for (int threads : {1, 5}) {
        omp_set_num_threads(threads);
        char what[96];
        snprintf(what, sizeof what, "geometry %d, %d planes, %d threads", n, planes, threads);
        check_walk(g, dir.file("b.bin"), what, nullptr, planes);
        if (HasFailure()) break;
      }
  omp_set_num_threads(omp_get_num_procs());
}

TEST(BoxMeanRow, APlanarRingOfWindowRows) {
  // Rows of a ring of 7, logical row r at (3 + r) mod 7; values already
  // divided by n, as the walk stores them.
  const int L = 5, C = 3, ncol = 11, ring = 7, base = 3, planes = 14;
  const float n = (float)(L * C);
  float ***w = matrix3d_float(planes, ring, ncol + C);
  Frame frame(planes, L, ncol + C);
  uint32_t x = 7;
  for (int p = 0; p < planes; ++p)
    for (int r = 0; r < L; ++r)
      for (int q = 0; q < ncol + C - 1; ++q) {
        x = x * 1664525u + 1013904223u;
        float v = (float)((int)(x >> 22) - 512) / 64.0f;
        if (p == 3 && r == 2 && q == 4) v = std::numeric_limits<float>::quiet_NaN();
        if (p == 12 && r == 0 && q == 8) v = std::numeric_limits<float>::infinity();
        frame.at(p, r, q) = v;
        w[p][(base + r) % ring][q] = v / n;
      }
  const Block blk = {0, 1, 1, ncol, L, C, 0, 0, ncol};
  float ***M = matrix3d_float(planes, 1, ncol);
  qvl_blockio::box_mean_row(w, ring, base, planes, blk, M, 0);
  for (int p = 0; p < planes; ++p) {
    const std::vector<float> want = qvl_test_avg::box_mean(frame, p, 0, L, C, ncol);
    for (int c = 0; c < ncol; ++c)
      EXPECT_TRUE(std::isnan(want[c]) ? std::isnan(M[p][0][c]) : M[p][0][c] == want[c])
          << "plane " << p << " col " << c << ": " << M[p][0][c] << " instead of " << want[c];
  }
  free_matrix3d_float(M, planes, 1);
  free_matrix3d_float(w, planes, ring);
}

TEST(AveragingWalk, NonFiniteSamplesReachOnlyTheMeansThatHoldThem) {
  qvl_test::TempDir dir;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Geometry g = {{6, 4}, 3, 3, 0, 0, 12, 12, 0};
  for (float bad : {nan, inf, -inf}) {
    std::vector<float> samples(10 * 12);
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = (float)(k % 7) * 0.25f + 1.0f;
    samples[2 * 12 + 3] = bad;  // row 2, column 3
    samples[7 * 12 + 8] = bad;  // row 7 (block 1), column 8
    samples[7 * 12 + 9] = -bad;
    check_walk(g, dir.file("nf.bin"), "non-finite", &samples);
  }
  // Rows of several tiles of columns, non-finite values at tile edges and in
  // planes of every lane.
  const Geometry wide = {{7}, 3, 5, 0, 0, 100, 100, 0};
  std::vector<float> samples(7 * 100);
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = (float)(k % 11) * 0.125f - 0.5f;
  samples[2 * 100 + 31] = nan;
  samples[3 * 100 + 64] = inf;
  samples[3 * 100 + 65] = -inf;
  samples[6 * 100 + 99] = nan;
  samples[0 * 100 + 0] = inf;
  testing::internal::CaptureStdout();
  for (int planes : {3, 6})
    check_walk(wide, dir.file("nf.bin"), "non-finite, wide rows", &samples, planes);
  testing::internal::GetCapturedStdout();
}

}  // namespace

// Two streams of one set on the same FILE: the averaging walk reads the rows
// in the order of the padded walk (row by row, the streams in index order
// for each row), so the two walks see the same file rows.
TEST(AveragingWalk, AFileGivenTwiceIsReadRowByRow) {
  qvl_test::TempDir dir;
  const int ncol = 3, L = 3, C = 3;
  const std::vector<int> plan = {5, 4, 0};
  std::vector<float> samples(40 * ncol);
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = (float)k * 0.5f;
  const std::string path = dir.file("twice.bin");
  qvl_test::write_values(path, samples);
  FILE *avg = fopen(path.c_str(), "rb"), *pad = fopen(path.c_str(), "rb");
  ASSERT_TRUE(avg != nullptr && pad != nullptr);
  std::vector<float> row0(ncol), row1(ncol);
  const int nb = (int)plan.size(), hC = (C - 1) / 2;
  for (int b = 0; b < nb; ++b) {
    const int R = plan[b];
    const Block blk = {b, nb, R, ncol, L, C, 0, 0, ncol};
    // The padded walk's rows of both streams, as frame planes 0 and 1.
    qvl_blockio::Stream p[2] = {{pad, row0.data(), ncol * 4, 0}, {pad, row1.data(), ncol * 4, 0}};
    Frame frame(2, R + L - 1, ncol + C);
    qvl_blockio::padded_walk(
        blk, p, 2,
        [&](int k) {
          for (int c = 0; c < ncol; ++c) {
            frame.at(0, k, hC + c) = row0[c];
            frame.at(1, k, hC + c) = row1[c];
          }
        },
        [](int) {});
    qvl_blockio::Stream s[2] = {{avg, nullptr, ncol * 4, 0}, {avg, nullptr, ncol * 4, 0}};
    float ***M = matrix3d_float(2, R + 1, ncol);
    qvl_blockio::averaging_walk(blk, s, 2, _MF_in, 2, M,
                                [&](const float *const *in, const qvl_blockio::WindowRow &out) {
                                  for (int m = 0; m < 2; ++m)
                                    for (int c = 0; c < ncol; ++c) out[m][c] = in[m][c];
                                });
    for (int m = 0; m < 2; ++m)
      for (int i = 0; i < R; ++i) {
        const std::vector<float> want = qvl_test_avg::box_mean(frame, m, i, L, C, ncol);
        for (int c = 0; c < ncol; ++c)
          EXPECT_EQ(M[m][i][c], want[c]) << "block " << b << " stream " << m << " row " << i
                                         << " col " << c;
      }
    EXPECT_EQ(qvl_tell64(avg), qvl_tell64(pad)) << "block " << b;
    free_matrix3d_float(M, 2, R + 1);
  }
  fclose(avg);
  fclose(pad);
}
