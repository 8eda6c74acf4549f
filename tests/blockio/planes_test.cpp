// Element-plane block readers over sets of float32 files: the padded reader
// against the single-band reader of each file, over a table of geometries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"

namespace {

const float kSentinel = -77.0f;

struct PlaneGeometry {
  std::vector<int> plan;
  int nwinl, nwinc, off_lig, off_col, sub_ncol, ncol;
  int extra;  // file rows after the sub-window
  int file_rows() const {
    return off_lig + std::accumulate(plan.begin(), plan.end(), 0) + extra;
  }
};

// The geometries of the block walk: one block, several blocks with row and
// column offsets, last blocks of 0, 1 and 2 rows, windows taller than the
// blocks or wider than the sub-window, blocks shorter than half the window.
std::vector<PlaneGeometry> plane_geometries() {
  std::vector<PlaneGeometry> g;
  const std::vector<std::vector<int>> plans = {{9}, {4, 4, 3}, {5, 5, 0}, {6, 1},
                                               {6, 2}, {1, 1, 1, 1, 1}, {2, 7}};
  struct Win {
    int nwinl, nwinc;
  } wins[] = {{1, 1}, {3, 3}, {5, 3}, {7, 9}};
  struct Cols {
    int off, sub;
  } cols[] = {{0, 6}, {2, 3}};
  for (const auto &plan : plans)
    for (const auto &w : wins)
      for (const auto &c : cols)
        for (int off_lig : {0, 2})
          for (int extra : {0, 3}) g.push_back({plan, w.nwinl, w.nwinc, off_lig, c.off, c.sub, 6, extra});
  return g;
}

std::string describe(const PlaneGeometry &g) {
  std::string s = "plan";
  for (int h : g.plan) s.append(" ").append(std::to_string(h));
  char buf[128];
  snprintf(buf, sizeof buf, ", %dx%d, Off_lig %d, Off_col %d, Sub_Ncol %d, extra rows %d", g.nwinl,
           g.nwinc, g.off_lig, g.off_col, g.sub_ncol, g.extra);
  return s + buf;
}

// Distinct values for plane p, file row y, column c.
float plane_value(int p, int y, int c) { return (float)(p * 100000 + y * 100 + c) + 0.25f; }

std::vector<std::string> write_plane_files(const qvl_test::TempDir &dir, int nplane,
                                           const PlaneGeometry &g) {
  std::vector<std::string> names;
  for (int p = 0; p < nplane; ++p) {
    std::vector<float> v;
    for (int y = 0; y < g.file_rows(); ++y)
      for (int c = 0; c < g.ncol; ++c) v.push_back(plane_value(p, y, c));
    names.push_back(dir.file("plane" + std::to_string(p) + ".bin"));
    qvl_test::write_values(names.back(), v);
  }
  return names;
}

float ***sentinel_planes(int nplane, int rows, int cols) {
  float ***m = matrix3d_float(nplane, rows, cols);
  for (int p = 0; p < nplane; ++p)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) m[p][r][c] = kSentinel;
  return m;
}

// Every plane of every block is the block that read_block_matrix_float reads
// from the same file, every stream stands where that reader leaves it, and
// the plane after the count is untouched.
TEST(PlaneReaders, PaddedPlanesAreTheSingleBandBlocks) {
  for (int nplane : {1, 3, 9})
    for (const auto &g : plane_geometries()) {
      qvl_test::TempDir dir;
      const auto names = write_plane_files(dir, nplane, g);
      init_matrix_block(g.ncol, nplane, g.nwinl, g.nwinc);
      std::vector<FILE *> set, single;
      for (const auto &n : names) {
        set.push_back(fopen(n.c_str(), "rb"));
        single.push_back(fopen(n.c_str(), "rb"));
      }
      const int nb = (int)g.plan.size(), cols = g.sub_ncol + g.nwinc;
      testing::internal::CaptureStdout();
      for (int b = 0; b < nb; ++b) {
        const int R = g.plan[b], rows = R + g.nwinl;
        float ***got = sentinel_planes(nplane + 1, rows, cols);
        float ***want = sentinel_planes(nplane, rows, cols);
        read_block_TCI_noavg(set.data(), got, nplane, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc,
                             g.off_lig, g.off_col, g.ncol);
        for (int p = 0; p < nplane; ++p)
          read_block_matrix_float(single[p], want[p], b, nb, R, g.sub_ncol, g.nwinl, g.nwinc,
                                  g.off_lig, g.off_col, g.ncol);
        for (int p = 0; p <= nplane; ++p) {
          for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
              const float w = p < nplane ? want[p][r][c] : kSentinel;
              if (got[p][r][c] != w) {
                testing::internal::GetCapturedStdout();
                FAIL() << nplane << " planes, " << describe(g) << ": block " << b << " plane " << p
                       << " row " << r << " column " << c << " " << got[p][r][c] << " instead of "
                       << w;
              }
            }
          if (p < nplane) {
            EXPECT_EQ(qvl_tell64(set[p]), qvl_tell64(single[p])) << describe(g);
          }
        }
        free_matrix3d_float(got, nplane + 1, rows);
        free_matrix3d_float(want, nplane, rows);
      }
      testing::internal::GetCapturedStdout();
      for (FILE *f : set) fclose(f);
      for (FILE *f : single) fclose(f);
      release_scratch();
      if (HasFailure()) return;
    }
}

// What progress_polarimetric prints over N rows.
std::string polarimetric_lines(int N) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < N; ++i) qvl_blockio::progress_polarimetric(i, N);
  return testing::internal::GetCapturedStdout();
}

// Progress once over the body rows of the set (not once a stream), and only
// when the plan has one block.
TEST(PlaneReaders, PaddedProgressCountsTheBodyRowsOnce) {
  qvl_test::TempDir dir;
  const PlaneGeometry g = {{30}, 5, 3, 0, 0, 6, 6, 0};
  const auto names = write_plane_files(dir, 3, g);
  init_matrix_block(g.ncol, 3, g.nwinl, g.nwinc);
  auto run = [&](const std::vector<int> &plan) {
    std::vector<FILE *> f;
    for (const auto &n : names) f.push_back(fopen(n.c_str(), "rb"));
    testing::internal::CaptureStdout();
    for (int b = 0; b < (int)plan.size(); ++b) {
      float ***m = matrix3d_float(3, plan[b] + g.nwinl, g.sub_ncol + g.nwinc);
      read_block_TCI_noavg(f.data(), m, 3, b, (int)plan.size(), plan[b], g.sub_ncol, g.nwinl,
                           g.nwinc, 0, 0, g.ncol);
      free_matrix3d_float(m, 3, plan[b] + g.nwinl);
    }
    for (FILE *s : f) fclose(s);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(run({30}), polarimetric_lines(32));
  EXPECT_EQ(run({10}), polarimetric_lines(12));
  EXPECT_EQ(run({15, 15}), "");
  release_scratch();
}

}  // namespace
