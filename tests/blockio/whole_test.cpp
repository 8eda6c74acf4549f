// Whole-image element files: the padded layout of the readers and the
// writers' windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "tests/support/files.h"

namespace {

// Reads small whole files into padded buffers, checks data and margins element by element, then
// writes a window of the buffer out and compares it with the input. Unlike the block walk, each
// call takes a path and handles the full image at once, so no stream position or plan carries over
// between calls. The float, complex, int and multi-plane forms follow the same layout, with the
// data starting (window - 1) / 2 rows and samples in.
const float kSentinel = -5.0f;

// The file values in the test that uses this start at 1, so an element still at the sentinel was
// not written by the reader. The caller frees the matrix with the same row count.
float **sentinel_matrix(int rows, int cols) {
  float **m = matrix_float(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m[r][c] = kSentinel;
  return m;
}

TEST(WholeImage, ReadersFillThePaddedLayout) {
  qvl_test::TempDir dir;
  const int nlig = 4, ncol = 3;
  struct Case {
    int nwinl, nwinc, lanes;
  } cases[] = {{1, 1, 1}, {3, 5, 1}, {1, 1, 2}, {3, 5, 2}, {5, 3, 2}};
  for (const auto &c : cases) {
    std::vector<float> file;
    for (int i = 0; i < nlig * ncol * c.lanes; ++i) file.push_back(1.0f + (float)i);
    const std::string path = dir.file("in.bin");
    qvl_test::write_values(path, file);
    const int hL = (c.nwinl - 1) / 2, hC = (c.nwinc - 1) / 2;
    const int rows = nlig + c.nwinl, width = (ncol + c.nwinc) * c.lanes;
    float **m = sentinel_matrix(rows, width);
    if (c.lanes == 2)
      read_matrix_cmplx(path.c_str(), m, nlig, ncol, c.nwinl, c.nwinc);
    else
      read_matrix_float(path.c_str(), m, nlig, ncol, c.nwinl, c.nwinc);
    for (int r = 0; r < rows; ++r)
      for (int e = 0; e < width; ++e) {
        // For the 3 x 5 complex case, row 2 element 9 is y = 1, s = 9 / 2 - 2 = 2, lane 1, which
        // is file[(1 * 3 + 2) * 2 + 1] = 12.
        const int y = r - hL, s = e / c.lanes - hC;
        float want = 0.0f;
        // With a taller window the spare last row is expected to be zero, like the margins.
        if (c.nwinl == 1 && r == nlig)
          want = kSentinel;  // without margins the spare row is not touched
        else if (y >= 0 && y < nlig && s >= 0 && s < ncol)
          want = file[(y * ncol + s) * c.lanes + e % c.lanes];
        EXPECT_EQ(m[r][e], want) << c.nwinl << "x" << c.nwinc << " lanes " << c.lanes << " row "
                                 << r << " element " << e;
      }
    // Written back from the data's offsets, the buffer gives the file again.
    const std::string back = dir.file("back.bin");
    if (c.lanes == 2)
      write_matrix_cmplx(back.c_str(), m, nlig, ncol, hL, hC);
    else
      write_matrix_float(back.c_str(), m, nlig, ncol, hL, hC);
    EXPECT_EQ(qvl_test::read_file(back), qvl_test::read_file(path));
    free_matrix_float(m, rows);
  }
}

TEST(WholeImage, IntFilesAndWindowsOfABuffer) {
  qvl_test::TempDir dir;
  const std::vector<int> file = {-1, 2, -3, 4, 5, -6};  // 2 rows of 3
  const std::string path = dir.file("in.bin");
  qvl_test::write_values(path, file);
  int **m = matrix_int(2 + 3, 3 + 3);
  read_matrix_int(path.c_str(), m, 2, 3, 3, 3);
  EXPECT_EQ(m[1][1], -1);
  // Row 2, column 3 less the margin of 1 is file row 1, sample 2, the last value.
  EXPECT_EQ(m[2][3], -6);
  EXPECT_EQ(m[0][1], 0);
  EXPECT_EQ(m[1][0], 0);
  // A window of 1 row x 2 samples from row 2, column 2.
  const std::string out = dir.file("out.bin");
  write_matrix_int(out.c_str(), m, 1, 2, 2, 2);
  EXPECT_EQ(qvl_test::read_values<int>(out), (std::vector<int>{5, -6}));
  free_matrix_int(m, 5);
}

TEST(WholeImage, ThreeDimensionalFormsPairPlanesWithNames) {
  qvl_test::TempDir dir;
  std::string names[2] = {dir.file("a.bin"), dir.file("b.bin")};
  char *cnames[2] = {names[0].data(), names[1].data()};
  for (int lanes : {1, 2}) {
    qvl_test::write_values(names[0], std::vector<float>(2 * 2 * lanes, 1.5f));
    qvl_test::write_values(names[1], std::vector<float>(2 * 2 * lanes, -2.5f));
    // Sized for the complex pass, 2 samples and a spare one at two floats each; the float pass
    // leaves the rest of each row unused.
    float ***m = matrix3d_float(2, 2 + 3, (2 + 1) * 2);
    if (lanes == 2)
      read_matrix3d_cmplx(2, cnames, m, 2, 2, 3, 1);
    else
      read_matrix3d_float(2, cnames, m, 2, 2, 3, 1);
    EXPECT_EQ(m[0][1][0], 1.5f);
    EXPECT_EQ(m[1][2][2 * lanes - 1], -2.5f);
    EXPECT_EQ(m[1][0][0], 0.0f);
    EXPECT_EQ(m[1][1][2 * lanes], 0.0f);  // right margin
    // Taken before the writers run, because they write over the very files that were read.
    const std::string orig[2] = {qvl_test::read_file(names[0]), qvl_test::read_file(names[1])};
    if (lanes == 2)
      write_matrix3d_cmplx(2, cnames, m, 2, 2, 1, 0);
    else
      write_matrix3d_float(2, cnames, m, 2, 2, 1, 0);
    EXPECT_EQ(qvl_test::read_file(names[0]), orig[0]);
    EXPECT_EQ(qvl_test::read_file(names[1]), orig[1]);
    free_matrix3d_float(m, 2, 5);
  }
}

}  // namespace
