// The padded block walk of the single-band readers and the block writers,
// checked against the padded frame computed directly from the file rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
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

// Writes element files whose values follow a known formula, runs the block readers over them and
// compares each element of the padded buffers with what the formula gives. check_walk is the
// centre: for one geometry it makes the scratch rows and the plan, then reads, checks and writes
// block after block on one pair of streams, so the blocks must be taken in index order. The
// readers go on from where the previous block left the stream, which is why the position is
// checked too. Further tests compare the progress text and the writers that take several planes.
// The scratch rows and the plan are process-wide globals, so each user releases the scratch before
// another geometry is set up.
enum Kind { kFloat, kInt, kCmplx, kPlane };  // kPlane: plane 1 of a 3-plane block
const char *kKindName[] = {"float", "int", "cmplx", "plane"};

// Window sizes are odd here, which makes (nwinl - 1) / 2 the margin above and below a block and
// (nwinc - 1) / 2 the margin on either side. Offsets and sub_ncol count rows and samples of the
// file, not floats, and ncol is the full width of a file row.
struct Geometry {
  std::vector<int> plan;
  int nwinl, nwinc, off_lig, off_col, sub_ncol, ncol;
};

// An element file: rows of ncol samples, value(y, c, lane) each.
struct FileContents {
  int64_t rows;
  std::function<double(int64_t, int, int)> value;
};

// Gives each sample its own value as long as c * 2 + lane stays below 1000, so a row or column
// that is off by one shows up as a mismatch: y 3, c 2, lane 1 gives 3005.5. The values are never
// negative, so none equals the sentinel -77. The int files get the value with its half cut off.
double distinct(int64_t y, int c, int lane) { return (double)(y * 1000 + c * 2 + lane) + 0.5; }

template <class T>
void write_file(const std::string &path, const FileContents &f, int ncol, int lanes) {
  std::vector<T> v;
  for (int64_t y = 0; y < f.rows; ++y)
    for (int c = 0; c < ncol; ++c)
      for (int l = 0; l < lanes; ++l) v.push_back((T)f.value(y, c, l));
  qvl_test::write_values(path, v);
}

// T picks the reader family at compile time: the int branch has to be if constexpr, since an int**
// does not convert to the float** of the other readers. Within the float family kind decides at
// run time, and M3 is used only for kPlane.
template <class T>
void read_block(Kind kind, FILE *in, T **M, T ***M3, const Geometry &g, int b) {
  const int nb = (int)g.plan.size(), R = g.plan[b];
  if constexpr (std::is_same_v<T, int>) {
    read_block_matrix_int(in, M, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol);
  } else if (kind == kFloat) {
    read_block_matrix_float(in, M, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol);
  } else if (kind == kCmplx) {
    read_block_matrix_cmplx(in, M, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol);
  } else {
    read_block_matrix_matrix3d_float(in, M3, 1, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig,
                                     g.off_col, g.ncol);
  }
}

// Passes the margins as row and column offsets, so that only the R x sub_ncol data part of the
// padded buffer reaches the file. Successive calls append to the same stream.
template <class T>
void write_block(Kind kind, FILE *out, T **M, T ***M3, int R, const Geometry &g) {
  const int hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
  if constexpr (std::is_same_v<T, int>) {
    write_block_matrix_int(out, M, R, g.sub_ncol, hL, hC);
  } else if (kind == kFloat) {
    write_block_matrix_float(out, M, R, g.sub_ncol, hL, hC);
  } else if (kind == kCmplx) {
    write_block_matrix_cmplx(out, M, R, g.sub_ncol, hL, hC);
  } else {
    write_block_matrix_matrix3d_float(out, M3, 1, R, g.sub_ncol, hL, hC);
  }
}

// Walks every block of the plan over a file made from contents, checking each
// block, the stream position after it and, at the end, the file that the
// block writers made from the blocks.
template <class T>
void check_walk(Kind kind, const Geometry &g, const FileContents &contents, const std::string &path,
                const std::string &what) {
  const int lanes = kind == kCmplx ? 2 : 1;
  const int hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
  const int64_t row_bytes = (int64_t)g.ncol * lanes * 4;
  // Width in floats: the margins on both sides, the data and one spare sample, times the lanes.
  // With 3 samples, nwinc 5 and complex data that is (3 + 5) * 2 = 16.
  const int W = (g.sub_ncol + g.nwinc) * lanes;
  const T sentinel = (T)-77;
  init_matrix_block(g.ncol, 1, g.nwinl, g.nwinc);
  // release_scratch does not cover this int row, so it is made and freed here by hand.
  _VI_in = vector_int(g.ncol);
  const std::string out_path = path + ".out";
  FILE *in = fopen(path.c_str(), "rb");
  FILE *out = fopen(out_path.c_str(), "wb");
  ASSERT_TRUE(in != nullptr && out != nullptr);

  const int nb = (int)g.plan.size();
  const int total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
  set_plan(g.plan);
  int64_t y0 = g.off_lig;  // file row of the block's first data row
  for (int b = 0; b < nb; ++b) {
    // One row more than margin, data and margin need: R 4 with nwinl 5 gives 2 + 4 + 2 rows and a
    // spare ninth.
    const int R = g.plan[b], rows = R + g.nwinl;
    // The int walk borrows the float allocators through a cast, which relies on int and float
    // having the same size; the blocks must therefore go back through the float free functions.
    // For kPlane, M is only a view of plane 1.
    T ***M3 = (T ***)matrix3d_float(3, rows, W);
    T **M = kind == kPlane ? M3[1] : (T **)matrix_float(rows, W);
    for (int p = 0; p < 3; ++p)
      for (int r = 0; r < rows; ++r)
        for (int e = 0; e < W; ++e) M3[p][r][e] = sentinel;
    for (int r = 0; r < rows; ++r)
      for (int e = 0; e < W; ++e) M[r][e] = sentinel;

    read_block<T>(kind, in, M, M3, g, b);

    int bad = 0;
    for (int k = 0; k < rows && bad < 3; ++k) {
      // File row that padded row k stands for. With plan {4, 4, 3}, nwinl 5 and off_lig 2, block 1
      // has y0 = 6, so its row 0 is file row 4, which block 0 already delivered as data.
      const int64_t y = y0 - hL + k;
      // Rows outside the sub-window are zero even where the file holds data. For five blocks of 1
      // row, nwinl 7 and off_lig 2, block 1 starts at file row 0: rows 0 and 1 lie above the
      // sub-window and must be zero, and row 2 is the first with data.
      const bool zero_row = (b == 0 && k < hL) || (b == nb - 1 && k >= hL + R) || y < g.off_lig ||
                            y >= g.off_lig + total || y >= contents.rows;
      for (int e = 0; e < W; ++e) {
        // Both lanes of a complex sample share one index: with nwinc 3, elements 0 and 1 are
        // sample -1 in the left margin, and elements 2 and 3 are sample 0.
        const int sample = e / lanes - hC;
        T want = sentinel;  // the last allocated row is never written
        if (k < rows - 1)
          want = zero_row || sample < 0 || sample >= g.sub_ncol
                     ? (T)0
                     : (T)contents.value(y, g.off_col + sample, e % lanes);
        // At most three mismatches are reported per block, because one shifted row would otherwise
        // flood the log.
        if (M[k][e] != want && bad++ < 3)
          ADD_FAILURE() << what << " block " << b << " row " << k << " element " << e << ": "
                        << M[k][e] << " instead of " << want;
      }
    }
    // Reading into plane 1 must leave its neighbours 0 and 2 as they were.
    if (kind == kPlane)
      for (int p : {0, 2})
        for (int r = 0; r < rows; ++r)
          for (int e = 0; e < W; ++e)
            if (M3[p][r][e] != sentinel && bad++ < 3) ADD_FAILURE() << what << " plane " << p;
    const bool last = b == nb - 1;
    // A block that is not the last has also passed its bottom margin, even beyond the end of the
    // file: five blocks of 1 row with nwinl 7, off_lig 0 and no extra rows leave block 3 at row 3
    // + 1 + 3 = 7 of a 5-row file.
    EXPECT_EQ(qvl_tell64(in), (y0 + R + (last ? 0 : hL)) * row_bytes) << what << " block " << b;

    write_block<T>(kind, out, M, M3, R, g);
    // In the plane case M belongs to M3, and freeing it here as well would free it twice.
    if (kind != kPlane) free_matrix_float((float **)M, rows);
    free_matrix3d_float((float ***)M3, 3, rows);
    y0 += R;
  }
  fclose(in);
  fclose(out);

  // The written blocks make up the sub-window of the input, byte for byte.
  std::vector<T> want;
  // By now y0 has moved past the last block, to off_lig plus the sum of the plan.
  for (int64_t y = g.off_lig; y < y0; ++y)
    for (int c = g.off_col; c < g.off_col + g.sub_ncol; ++c)
      for (int l = 0; l < lanes; ++l) want.push_back((T)contents.value(y, c, l));
  EXPECT_TRUE(qvl_test::read_values<T>(out_path) == want) << what << ": written sub-window";
  free_vector_int(_VI_in);
  _VI_in = nullptr;
  release_scratch();
}

TEST(BlockWalk, EveryGeometryMatchesThePaddedFrame) {
  qvl_test::TempDir dir;
  // These include an empty last block, blocks smaller than the margin (1 row against up to 3) and
  // a plan without any rows.
  const std::vector<std::vector<int>> plans = {
      {10}, {4, 4, 3}, {5, 5, 0}, {1, 1, 1, 1, 1}, {2, 7}, {0}};
  struct Cols {
    int off, sub;
  } cols[] = {{0, 6}, {2, 3}};
  int n = 0;
  for (int nwinl : {1, 3, 5, 7})
    for (int nwinc : {1, 3, 5})
      for (const auto &plan : plans)
        for (int off_lig : {0, 2})
          for (const auto &c : cols)
            for (int extra : {0, 3})
              for (Kind kind : {kFloat, kInt, kCmplx, kPlane}) {
                const Geometry g = {plan, nwinl, nwinc, off_lig, c.off, c.sub, 6};
                const int sum = std::accumulate(plan.begin(), plan.end(), 0);
                // The extra rows lie below the sub-window and hold nonzero values, so a reader
                // that lets them into the bottom margin is caught.
                const FileContents contents = {off_lig + sum + extra, distinct};
                char name[32], what[160];
                snprintf(name, sizeof name, "f%d.bin", n++);
                const std::string path = dir.file(name);
                const int lanes = kind == kCmplx ? 2 : 1;
                snprintf(what, sizeof what,
                         "%s NwinL %d NwinC %d plan of %zu Off_lig %d Off_col %d extra %d",
                         kKindName[kind], nwinl, nwinc, plan.size(), off_lig, c.off, extra);
                testing::internal::CaptureStdout();  // progress lines
                if (kind == kInt) {
                  write_file<int>(path, contents, g.ncol, lanes);
                  check_walk<int>(kind, g, contents, path, what);
                } else {
                  write_file<float>(path, contents, g.ncol, lanes);
                  check_walk<float>(kind, g, contents, path, what);
                }
                testing::internal::GetCapturedStdout();
                // Stops at the first failing geometry; the capture has to end before this, since
                // gtest allows only one at a time.
                if (HasFailure()) return;
              }
}

TEST(BlockWalk, AcrossTheFourGibibyteMarkOfASparseFile) {
  qvl_test::TempDir dir;
  const std::string path = dir.file("sparse.bin");
  const int ncol = 512;  // complex: 4096-byte rows, 2^20 rows to 4 GiB
  const int64_t mark = int64_t(1) << 20, tail = mark - 16, rows = mark + 16;
  // Counting from tail keeps the values small enough for a float to hold exactly, half included;
  // rows before tail are holes that read as zero.
  const FileContents contents = {rows, [tail](int64_t y, int c, int l) {
                           return y >= tail ? distinct(y - tail, c, l) : 0.0;
                         }};
  {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, rows * ncol * 8), 0);
    std::vector<float> v;
    for (int64_t y = tail; y < rows; ++y)
      for (int c = 0; c < ncol; ++c)
        for (int l = 0; l < 2; ++l) v.push_back((float)contents.value(y, c, l));
    ASSERT_EQ(pwrite(fd, v.data(), v.size() * 4, tail * ncol * 8), (ssize_t)(v.size() * 4));
    close(fd);
  }
  // Block 0 starts 8 rows before the mark; the blocks walk over it to the end.
  const Geometry g = {{6, 6, 6, 6}, 5, 3, (int)(mark - 8), 3, 500, ncol};
  check_walk<float>(kCmplx, g, contents, path, "sparse");
}

TEST(BlockWalk, ProgressOfTheSingleBandReaders) {
  qvl_test::TempDir dir;
  const std::string path = dir.file("p.bin");
  qvl_test::write_values(path, std::vector<float>(4 * 40, 1.0f));
  init_matrix_block(4, 1, 3, 1);
  auto progress = [&](const std::vector<int> &plan, int nwinl) {
    FILE *f = fopen(path.c_str(), "rb");
    testing::internal::CaptureStdout();
    for (int b = 0; b < (int)plan.size(); ++b) {
      float **m = matrix_float(plan[b] + nwinl, 5);
      read_block_matrix_float(f, m, b, (int)plan.size(), plan[b], 4, nwinl, 1, 0, 0, 4);
      free_matrix_float(m, plan[b] + nwinl);
    }
    fclose(f);
    return testing::internal::GetCapturedStdout();
  };
  // The expected text comes from the library's own PrintfLine, so what is tested is which rows are
  // counted and how often, not the number format.
  auto printf_line = [](int N, int times) {
    testing::internal::CaptureStdout();
    for (int t = 0; t < times; ++t)
      for (int i = 0; i < N; ++i) PrintfLine(i, N);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(progress({10}, 3), printf_line(11, 1));       // one block: 10 data + 1 margin row
  EXPECT_EQ(progress({15, 15}, 3), printf_line(16, 2));  // two blocks: each counts its body rows
  EXPECT_EQ(progress({30}, 1), printf_line(30, 1));
  EXPECT_EQ(progress({10, 10, 10}, 3), "");              // three blocks: silent
  release_scratch();
}

TEST(BlockWalk, ProgressOfThePolarimetricReaders) {
  auto run = [](int N) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < N; ++i) qvl_blockio::progress_polarimetric(i, N);
    return testing::internal::GetCapturedStdout();
  };
  // Long-loop rule with every = N / 20. For 40 rows the last line is for row 38, 100 * 38 / 39 =
  // 97.435897, so the text does not end at 100.
  auto lines = [](int N, int every) {
    std::string s;
    char buf[64];
    for (int i = 0; i < N; i += every) {
      snprintf(buf, sizeof buf, "%f\r", 100.0 * i / (N - 1));
      s += buf;
    }
    return s;
  };
  EXPECT_EQ(run(20), lines(20, 1));  // 20 rows: the long-loop rule, 100*i/19
  EXPECT_EQ(run(40), lines(40, 2));
  EXPECT_EQ(run(11), "9.090909\r18.181818\r27.272727\r36.363636\r45.454545\r54.545455\r63.636364\r"
                     "72.727273\r81.818182\r90.909091\r100.000000\r");
  EXPECT_EQ(run(1), "");
}

TEST(BlockWriters, ThreeDimensionalFormsWriteOnePlanePerStream) {
  qvl_test::TempDir dir;
  const int R = 3, sub = 2, planes = 2;
  float ***m = matrix3d_float(planes, R + 2, 2 * (sub + 2));
  // Plane, row and element can each be told apart in the value, since e stays below 10. The buffer
  // is wide enough for complex samples; the float pass uses only the front of each row.
  for (int p = 0; p < planes; ++p)
    for (int r = 0; r < R + 2; ++r)
      for (int e = 0; e < 2 * (sub + 2); ++e) m[p][r][e] = (float)(p * 1000 + r * 10 + e);
  for (bool cmplx : {false, true}) {
    const std::string names[2] = {dir.file("w0"), dir.file("w1")};
    FILE *streams[2];
    for (int p = 0; p < planes; ++p) streams[p] = fopen(names[p].c_str(), "wb");
    // Two blocks, each from row offset 1, column offset 1.
    for (int b = 0; b < 2; ++b) {
      if (cmplx)
        write_block_matrix3d_cmplx(streams, planes, m, R, sub, 1, 1);
      else
        write_block_matrix3d_float(streams, planes, m, R, sub, 1, 1);
    }
    for (int p = 0; p < planes; ++p) {
      fclose(streams[p]);
      std::vector<float> want;
      const int lanes = cmplx ? 2 : 1;
      for (int b = 0; b < 2; ++b)
        for (int r = 1; r <= R; ++r)
          for (int e = lanes; e < lanes * (sub + 1); ++e) want.push_back(m[p][r][e]);
      EXPECT_EQ(qvl_test::read_values<float>(names[p]), want)
          << "plane " << p << (cmplx ? " complex" : "");
    }
  }
  free_matrix3d_float(m, planes, R + 2);
}

}  // namespace
