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

constexpr int kPlanes = 3;

// Plane p of a pixel whose sample is v.
float plane_value(float v, int p) { return p == 0 ? v : p == 1 ? -2.0f * v : v * v; }


// Walks every block of g over a float file of distinct samples (or the
// given ones), with a filler of three planes, and checks each block against
// the transcribed mean of its padded frame, the stream position after it,
// and that nothing outside rows 0 .. R-1, columns 0 .. Sub_Ncol-1 is written.
void check_walk(const Geometry &g, const std::string &path, const std::string &what,
                const std::vector<float> *samples = nullptr) {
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
    // The padded frame of the block: zero rows above Off_lig, past the file,
    // at the top of block 0 and at the bottom of the last block.
    const int hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
    Frame frame(kPlanes, R + g.nwinl - 1, g.sub_ncol + g.nwinc);
    for (int k = 0; k < R + g.nwinl - 1; ++k) {
      const int64_t y = y0 - hL + k;
      const bool zero = (b == 0 && k < hL) || (b == nb - 1 && k >= hL + R) || y < g.off_lig ||
                        y >= (int64_t)file.size() / g.ncol;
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
}

}  // namespace
