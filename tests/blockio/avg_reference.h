// Reference of the window mean for the averaging readers' tests: a padded
// frame of converted rows, and the running box mean transcribed directly
// over it (the window shifted row by row, each value divided by n where it
// is added or subtracted).
#ifndef QVL_TESTS_BLOCKIO_AVG_REFERENCE_H
#define QVL_TESTS_BLOCKIO_AVG_REFERENCE_H

#include <cmath>
#include <vector>

namespace qvl_test_avg {

// Geometry of a walk over a file of Ncol columns that holds the plan's rows
// after Off_lig rows, and `extra` rows more.
struct Geometry {
  std::vector<int> plan;
  int nwinl, nwinc, off_lig, off_col, sub_ncol, ncol, extra;
};

// The geometries that every averaging reader is run through.
inline const std::vector<Geometry> &geometries() {
  // plan, NwinL, NwinC, Off_lig, Off_col, Sub_Ncol, Ncol, rows after the plan
  static const std::vector<Geometry> table = {
      {{7}, 3, 3, 0, 0, 5, 5, 0},              // one block
      {{4, 4, 3}, 3, 5, 2, 1, 4, 6, 3},        // several blocks, row and column offsets
      {{5, 5, 0}, 5, 3, 0, 0, 4, 4, 0},        // a last block of 0 rows at the file end
      {{5, 5, 0}, 5, 3, 1, 1, 3, 5, 4},        // ... inside a longer file
      {{6, 1}, 5, 3, 0, 2, 3, 6, 2},           // a last block of 1 row below half the window
      {{6, 2}, 7, 1, 0, 0, 4, 4, 5},           // ... of 2 rows
      {{4, 3}, 1, 1, 3, 1, 4, 6, 1},           // 1 x 1
      {{5, 4}, 3, 9, 0, 1, 3, 5, 0},           // window wider than Sub_Ncol
      {{3, 3, 3}, 9, 3, 0, 0, 4, 4, 2},        // window taller than the blocks
      {{4, 4}, 3, 3, 7, 0, 4, 4, 3},           // Off_lig larger than the window
      {{1, 1, 1, 1, 2}, 7, 3, 2, 1, 3, 5, 3},  // blocks shorter than hL, rows above Off_lig
      {{2}, 5, 5, 0, 0, 3, 3, 0},              // one block shorter than hL
      {{0}, 3, 3, 0, 0, 4, 4, 2},              // one block of no rows
  };
  return table;
}

// planes x rows x cols floats, zero unless set.
struct Frame {
  int planes, rows, cols;
  std::vector<float> v;
  Frame(int p, int r, int c) : planes(p), rows(r), cols(c), v((size_t)p * r * c, 0.0f) {}
  float &at(int p, int r, int c) { return v[((size_t)p * rows + r) * cols + c]; }
  float at(int p, int r, int c) const { return v[((size_t)p * rows + r) * cols + c]; }
};

// True when every value of the window of output row i, column c is finite.
inline bool window_finite(const Frame &f, int p, int i, int c, int nwinl, int nwinc) {
  for (int r = 0; r < nwinl; ++r)
    for (int q = 0; q < nwinc; ++q)
      if (!std::isfinite(f.at(p, i + r, c + q))) return false;
  return true;
}

// Output row i of plane p: the window holds frame rows i .. i+nwinl-1.
// Column 0 is summed in full; each further column starts from the one
// before and, row by row, subtracts the leaving and adds the entering value;
// a column whose leaving column holds a non-finite value is summed afresh.
inline std::vector<float> box_mean(const Frame &f, int p, int i, int nwinl, int nwinc, int ncol) {
  const float n = (float)(nwinl * nwinc);
  std::vector<float> out(ncol > 0 ? ncol : 0);
  auto fresh = [&](int c) {
    float m = 0.0f;
    for (int r = 0; r < nwinl; ++r)
      for (int q = 0; q < nwinc; ++q) m = m + f.at(p, i + r, c + q) / n;
    return m;
  };
  for (int c = 0; c < ncol; ++c) {
    bool leaving_finite = true;
    if (c > 0)
      for (int r = 0; r < nwinl; ++r) leaving_finite = leaving_finite && std::isfinite(f.at(p, i + r, c - 1));
    if (c == 0 || !leaving_finite) {
      out[c] = fresh(c);
      continue;
    }
    float m = out[c - 1];
    for (int r = 0; r < nwinl; ++r) {
      m = m - f.at(p, i + r, c - 1) / n;
      m = m + f.at(p, i + r, c + nwinc - 1) / n;
    }
    out[c] = m;
  }
  return out;
}

}  // namespace qvl_test_avg

#endif
