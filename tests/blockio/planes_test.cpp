// Element-plane block readers over sets of float32 files and the averaged
// two-acquisition T6 reader: the padded reader against the single-band
// reader of each file, the averaged readers against the mean of the whole
// image computed here from the file values, over a table of geometries.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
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
// blocks or wider than the sub-window, blocks shorter than half the window;
// row offsets 0 and 2 with files that end with the sub-window or go on 3
// rows (every pair, or only no offset with no rows after and an offset with
// rows after).
std::vector<PlaneGeometry> plane_geometries(bool every_offset = true) {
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
          for (int extra : {0, 3})
            if (every_offset || (off_lig == 0) == (extra == 0))
              g.push_back({plan, w.nwinl, w.nwinc, off_lig, c.off, c.sub, 6, extra});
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
      set_plan(g.plan);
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

// ---- Averaged readers ------------------------------------------------------

// Value of plane p at file row y, file column c, as the reader forms it.
using PlaneValue = std::function<float(int p, int64_t y, int c)>;

// Block b of the plan averaged over the window, plane by plane, from the
// whole image: window row y is zero above the sub-window's first row, below
// its last row, past the end of the file and, in the last block, below its
// last data row;
// window columns outside the sub-window are zero. The box mean as the
// readers run it: column 0 summed in full, rows outer, every value divided by
// n first; then the leaving column out and the entering one in, row by row.
std::vector<std::vector<float>> averaged_block(const PlaneGeometry &g, int b, int nplane,
                                               const PlaneValue &value) {
  const int nb = (int)g.plan.size(), R = g.plan[b], hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
  int64_t y0 = g.off_lig;
  for (int k = 0; k < b; ++k) y0 += g.plan[k];
  const bool last = b == nb - 1;
  const int64_t total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
  const float n = (float)(g.nwinl * g.nwinc);
  std::vector<std::vector<float>> out(nplane, std::vector<float>((size_t)R * g.sub_ncol));
  for (int p = 0; p < nplane; ++p)
    for (int i = 0; i < R; ++i) {
      auto w = [&](int r, int q) -> float {
        const int64_t y = y0 + i - hL + r;
        const int s = q - hC;
        if (s < 0 || s >= g.sub_ncol || y < g.off_lig || y >= g.file_rows() || (last && y >= y0 + R) ||
            y >= g.off_lig + total)
          return 0.0f;
        return value(p, y, g.off_col + s);
      };
      float *o = &out[p][(size_t)i * g.sub_ncol];
      float m = 0.0f;
      for (int r = 0; r < g.nwinl; ++r)
        for (int q = 0; q < g.nwinc; ++q) m = m + w(r, q) / n;
      if (g.sub_ncol > 0) o[0] = m;
      for (int c = 1; c < g.sub_ncol; ++c) {
        for (int r = 0; r < g.nwinl; ++r) {
          m = m - w(r, c - 1) / n;
          m = m + w(r, c + g.nwinc - 1) / n;
        }
        o[c] = m;
      }
    }
  return out;
}

// Runs read(b, M) for every block into M of nplane + 1 planes of R + 1 rows
// of Sub_Ncol + 2 floats, all sentinels: each block must equal its averaged
// reference bit for bit and leave the spare plane, row and columns alone;
// position(b) is checked after each block against where the walk leaves a
// stream of row_bytes rows.
void check_averaged(const PlaneGeometry &g, int nplane, const PlaneValue &value,
                    const std::function<void(int, float ***)> &read,
                    const std::function<int64_t()> &position, int64_t row_bytes,
                    const std::string &what) {
  const int nb = (int)g.plan.size(), hL = (g.nwinl - 1) / 2, cols = g.sub_ncol + 2;
  // Every value of the file once: a pixel's T6 serves all its planes.
  std::vector<float> values((size_t)g.file_rows() * g.ncol * nplane);
  for (int64_t y = 0; y < g.file_rows(); ++y)
    for (int c = 0; c < g.ncol; ++c)
      for (int p = 0; p < nplane; ++p) values[((size_t)y * g.ncol + c) * nplane + p] = value(p, y, c);
  const PlaneValue table = [&](int p, int64_t y, int c) {
    return values[((size_t)y * g.ncol + c) * nplane + p];
  };
  int64_t y0 = g.off_lig;
  set_plan(g.plan);
  for (int b = 0; b < nb; ++b) {
    const int R = g.plan[b];
    float ***M = sentinel_planes(nplane + 1, R + 1, cols);
    read(b, M);
    const auto want = averaged_block(g, b, nplane, table);
    int bad = 0;
    for (int p = 0; p <= nplane; ++p)
      for (int r = 0; r <= R; ++r)
        for (int c = 0; c < cols; ++c) {
          float w = kSentinel;
          if (p < nplane && r < R && c < g.sub_ncol) w = want[p][(size_t)r * g.sub_ncol + c];
          if (std::memcmp(&M[p][r][c], &w, sizeof w) != 0 && bad++ < 3)
            ADD_FAILURE() << what << ", " << describe(g) << ": block " << b << " plane " << p
                          << " row " << r << " column " << c << " " << M[p][r][c] << " instead of "
                          << w;
        }
    const bool last = b == nb - 1;
    EXPECT_EQ(position(), (y0 + R + (last ? 0 : hL)) * row_bytes) << what << ", " << describe(g)
                                                                   << ": block " << b;
    free_matrix3d_float(M, nplane + 1, R + 1);
    y0 += R;
  }
}

void run_averaged_planes(int nplane, const PlaneGeometry &g) {
  qvl_test::TempDir dir;
  const auto names = write_plane_files(dir, nplane, g);
  init_matrix_block(g.ncol, nplane, g.nwinl, g.nwinc);
  std::vector<FILE *> f;
  for (const auto &n : names) f.push_back(fopen(n.c_str(), "rb"));
  testing::internal::CaptureStdout();
  check_averaged(
      g, nplane, [](int p, int64_t y, int c) { return plane_value(p, (int)y, c); },
      [&](int b, float ***M) {
        read_block_TCI_avg(f.data(), M, nplane, b, (int)g.plan.size(), g.plan[b], g.sub_ncol,
                           g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol);
      },
      [&]() {
        const int64_t pos = qvl_tell64(f[0]);
        for (FILE *s : f)
          if (qvl_tell64(s) != pos) return (int64_t)-1;
        return pos;
      },
      (int64_t)g.ncol * 4,
      std::to_string(nplane) + " planes");
  testing::internal::GetCapturedStdout();
  for (FILE *s : f) fclose(s);
  release_scratch();
}

// The means run as parallel loops: the same bits with one thread and with a
// team (9 planes, the case that divides the planes among groups).
TEST(PlaneReaders, AveragedPlanesAreTheMeanOfTheWholeImage) {
  const int team = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (int nplane : {1, 3, 9}) {
      if (threads > 1 && nplane < 9) continue;
      for (const auto &g : plane_geometries(false)) {
        run_averaged_planes(nplane, g);
        if (HasFailure()) break;
      }
    }
  }
  omp_set_num_threads(team);
}

TEST(PlaneReaders, AveragedOnesGiveTheEdgeFractions) {
  qvl_test::TempDir dir;
  const std::string name = dir.file("ones.bin");
  const int rows = 5, cols = 6;
  qvl_test::write_values(name, std::vector<float>(rows * cols, 1.0f));
  init_matrix_block(cols, 1, 3, 3);
  FILE *f = fopen(name.c_str(), "rb");
  float ***M = matrix3d_float(1, rows, cols);
  testing::internal::CaptureStdout();
  read_block_TCI_avg(&f, M, 1, 0, 1, rows, cols, 3, 3, 0, 0, cols);
  testing::internal::GetCapturedStdout();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int edges = (r == 0 || r == rows - 1) + (c == 0 || c == cols - 1);
      const float want = edges == 2 ? 4.0f / 9.0f : edges == 1 ? 6.0f / 9.0f : 1.0f;
      EXPECT_NEAR(M[0][r][c], want, 1e-6) << r << " " << c;
    }
  free_matrix3d_float(M, 1, rows);
  fclose(f);
  release_scratch();
}

// ---- Two acquisitions --------------------------------------------------------

// Sample of channel ch (s11, s12, s21, s22) of acquisition a at file row y,
// column c, part lane: small values with fractions, different everywhere.
float s2_value(int a, int ch, int64_t y, int c, int lane) {
  const uint32_t h = (uint32_t)((((a * 4 + ch) * 131 + y) * 977 + c) * 2 + lane) * 2654435761u;
  return (float)(int)(h >> 20) / 512.0f - 4.0f;
}

// The T6 planes of one pixel, written out from the definition: components
// divided by sqrt2 in double, products rounded to float32 one by one.
void t6_of_pixel(const float s[2][4][2], float out[36]) {
  auto d2 = [](float x) { return (float)((double)x / 1.4142135623730951); };
  float kr[6], ki[6];
  for (int a = 0; a < 2; ++a) {
    const float(*c)[2] = s[a];
    kr[3 * a] = d2(c[0][0] + c[3][0]);
    ki[3 * a] = d2(c[0][1] + c[3][1]);
    kr[3 * a + 1] = d2(c[0][0] - c[3][0]);
    ki[3 * a + 1] = d2(c[0][1] - c[3][1]);
    kr[3 * a + 2] = d2(c[1][0] + c[2][0]);
    ki[3 * a + 2] = d2(c[1][1] + c[2][1]);
  }
  int p = 0;
  for (int i = 0; i < 6; ++i) {
    out[p++] = ki[i] * ki[i] + kr[i] * kr[i];
    for (int j = i + 1; j < 6; ++j) {
      out[p++] = ki[i] * ki[j] + kr[i] * kr[j];
      out[p++] = ki[i] * kr[j] - kr[i] * ki[j];
    }
  }
}

using S2Value = std::function<float(int a, int ch, int64_t y, int c, int lane)>;

// The eight files of the pair (a * 4 + ch) and T6 plane p of a pixel.
struct PairFiles {
  std::vector<std::string> names;
  PairFiles(const qvl_test::TempDir &dir, const PlaneGeometry &g, const S2Value &v) {
    for (int a = 0; a < 2; ++a)
      for (int ch = 0; ch < 4; ++ch) {
        std::vector<float> data;
        for (int64_t y = 0; y < g.file_rows(); ++y)
          for (int c = 0; c < g.ncol; ++c)
            for (int l = 0; l < 2; ++l) data.push_back(v(a, ch, y, c, l));
        char name[16];
        snprintf(name, sizeof name, "s%d%d.bin", a, ch);
        names.push_back(dir.file(name));
        qvl_test::write_values(names.back(), data);
      }
  }
};

// Plane p of a pixel's T6; the last pixel's 36 planes are kept, so that
// asking for its planes in turn forms them once.
PlaneValue t6_plane(const S2Value &v) {
  struct Last {
    int64_t y = -1;
    int c = -1;
    float out[36];
  };
  auto last = std::make_shared<Last>();
  return [v, last](int p, int64_t y, int c) {
    if (last->y != y || last->c != c) {
      float s[2][4][2];
      for (int a = 0; a < 2; ++a)
        for (int ch = 0; ch < 4; ++ch)
          for (int l = 0; l < 2; ++l) s[a][ch][l] = v(a, ch, y, c, l);
      t6_of_pixel(s, last->out);
      last->y = y;
      last->c = c;
    }
    return last->out[p];
  };
}

// Opens the pair's streams, allocates _MC1_in and _MC2_in, and frees both.
struct PairStreams {
  FILE *s1[4], *s2[4];
  explicit PairStreams(const std::vector<std::string> &names, int ncol) {
    for (int k = 0; k < 4; ++k) {
      s1[k] = fopen(names[k].c_str(), "rb");
      s2[k] = fopen(names[4 + k].c_str(), "rb");
    }
    _MC1_in = matrix_float(4, 2 * ncol);
    _MC2_in = matrix_float(4, 2 * ncol);
  }
  ~PairStreams() {
    for (int k = 0; k < 4; ++k) {
      fclose(s1[k]);
      fclose(s2[k]);
    }
    free_matrix_float(_MC1_in, 4);
    free_matrix_float(_MC2_in, 4);
    _MC1_in = _MC2_in = nullptr;
  }
};

void run_t6(const PlaneGeometry &g, const S2Value &v, const std::string &what) {
  qvl_test::TempDir dir;
  PairFiles files(dir, g, v);
  init_matrix_block(g.ncol, 36, g.nwinl, g.nwinc);
  PairStreams st(files.names, g.ncol);
  testing::internal::CaptureStdout();
  check_averaged(
      g, 36, t6_plane(v),
      [&](int b, float ***M) {
        read_block_S2T6_avg(st.s1, st.s2, M, b, (int)g.plan.size(), g.plan[b], g.sub_ncol, g.nwinl,
                            g.nwinc, g.off_lig, g.off_col, g.ncol);
      },
      [&]() {
        const int64_t pos = qvl_tell64(st.s1[0]);
        for (int k = 0; k < 4; ++k)
          if (qvl_tell64(st.s1[k]) != pos || qvl_tell64(st.s2[k]) != pos) return (int64_t)-1;
        return pos;
      },
      (int64_t)g.ncol * 8, what);
  testing::internal::GetCapturedStdout();
  release_scratch();
}

TEST(TwoAcquisitions, AveragedT6IsTheMeanOfTheWholeImage) {
  const int team = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (const auto &g : plane_geometries(false)) {
      run_t6(g, s2_value, "T6 with " + std::to_string(threads) + " threads");
      if (HasFailure()) break;
    }
  }
  omp_set_num_threads(team);
}

// Identical acquisitions: the second T3 block equals the first and element
// 14 is |k1|^2 with no imaginary part. s11 = 1 alone in both, 1x1: the
// planes of k1 = k2 = k4 = k5 = 1/sqrt2 rounded to float32, squared.
TEST(TwoAcquisitions, EdgeCasesOfThePair) {
  qvl_test::TempDir dir;
  const PlaneGeometry g = {{4, 3}, 3, 3, 1, 1, 4, 6, 2};
  PairFiles files(dir, g, [](int, int ch, int64_t y, int c, int l) { return s2_value(0, ch, y, c, l); });
  init_matrix_block(g.ncol, 36, g.nwinl, g.nwinc);
  {
    PairStreams st(files.names, g.ncol);
    testing::internal::CaptureStdout();
    for (int b = 0; b < 2; ++b) {
      float ***M = matrix3d_float(36, g.plan[b], g.sub_ncol);
      read_block_S2T6_avg(st.s1, st.s2, M, b, 2, g.plan[b], g.sub_ncol, g.nwinl, g.nwinc,
                          g.off_lig, g.off_col, g.ncol);
      const int same[9][2] = {{27, 0}, {28, 1}, {29, 2}, {30, 3}, {31, 4},
                              {32, 11}, {33, 12}, {34, 13}, {35, 20}};
      for (int r = 0; r < g.plan[b]; ++r)
        for (int c = 0; c < g.sub_ncol; ++c) {
          for (const auto &s : same) EXPECT_EQ(M[s[0]][r][c], M[s[1]][r][c]) << s[0];
          EXPECT_EQ(M[5][r][c], M[0][r][c]);
          EXPECT_EQ(M[6][r][c], 0.0f);
        }
      free_matrix3d_float(M, 36, g.plan[b]);
    }
    testing::internal::GetCapturedStdout();
  }
  release_scratch();

  const PlaneGeometry one = {{3}, 1, 1, 0, 0, 4, 4, 0};
  PairFiles s11(dir, one, [](int, int ch, int64_t, int, int l) { return ch == 0 && l == 0 ? 1.0f : 0.0f; });
  init_matrix_block(one.ncol, 36, 1, 1);
  {
    PairStreams st(s11.names, one.ncol);
    float ***M = matrix3d_float(36, 3, 4);
    testing::internal::CaptureStdout();
    read_block_S2T6_avg(st.s1, st.s2, M, 0, 1, 3, 4, 1, 1, 0, 0, 4);
    testing::internal::GetCapturedStdout();
    const std::vector<int> half = {0, 1, 5, 7, 11, 14, 16, 27, 28, 32};
    for (int p = 0; p < 36; ++p) {
      const bool h = std::find(half.begin(), half.end(), p) != half.end();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(M[p][r][c], h ? 0.49999997f : 0.0f) << "plane " << p;
    }
    free_matrix3d_float(M, 36, 3);
  }
  release_scratch();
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

// The averaged readers count the output rows, with one block only.
TEST(PlaneReaders, AveragedProgressCountsTheOutputRows) {
  qvl_test::TempDir dir;
  const PlaneGeometry g = {{30}, 5, 3, 0, 0, 6, 6, 0};
  const auto names = write_plane_files(dir, 2, g);
  PairFiles pair(dir, g, s2_value);
  init_matrix_block(g.ncol, 36, g.nwinl, g.nwinc);
  auto run = [&](const std::vector<int> &plan, bool t6) {
    std::vector<FILE *> f;
    for (const auto &n : names) f.push_back(fopen(n.c_str(), "rb"));
    PairStreams st(pair.names, g.ncol);
    testing::internal::CaptureStdout();
    for (int b = 0; b < (int)plan.size(); ++b) {
      float ***m = matrix3d_float(36, plan[b], g.sub_ncol);
      if (t6)
        read_block_S2T6_avg(st.s1, st.s2, m, b, (int)plan.size(), plan[b], g.sub_ncol, g.nwinl,
                            g.nwinc, 0, 0, g.ncol);
      else
        read_block_TCI_avg(f.data(), m, 2, b, (int)plan.size(), plan[b], g.sub_ncol, g.nwinl,
                           g.nwinc, 0, 0, g.ncol);
      free_matrix3d_float(m, 36, plan[b]);
    }
    for (FILE *s : f) fclose(s);
    return testing::internal::GetCapturedStdout();
  };
  for (bool t6 : {false, true}) {
    EXPECT_EQ(run({30}, t6), polarimetric_lines(30));
    EXPECT_EQ(run({10}, t6), polarimetric_lines(10));
    EXPECT_EQ(run({15, 15}, t6), "");
  }
  release_scratch();
}

}  // namespace
