// Reference of the padded walk over a set of streams, row by row: the rows of
// every block as reading them one at a time gives them, the streams in index
// order for each row, over files held in memory. Streams may share a file
// (one FILE given for several streams: each read or step moves it for all of
// them). Gives, for each block, the row each stream delivers for every padded
// row, where each stream stands after it, the progress text of the
// polarimetric readers, and the first (row, stream) that a file does not
// hold.
#ifndef QVL_TESTS_BLOCKIO_ROW_WALK_H
#define QVL_TESTS_BLOCKIO_ROW_WALK_H

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace qvl_test_rows {

struct Geometry {
  std::vector<int> plan;
  int nwinl, nwinc, off_lig, off_col, sub_ncol, ncol;
};

// One block of the walk.
struct BlockRows {
  std::vector<std::vector<std::vector<float>>> row;  // [stream][padded row] -> row floats
  std::vector<int64_t> position;                     // bytes, each stream after the block
  std::string console;                               // progress lines printed
  bool failed = false;                               // a data row a file does not hold
  int who = -1, out_row = -1;                        // its stream and padded row
};

// Progress of the polarimetric readers at the start of row i of N counted rows.
inline std::string progress_line(int i, int N) {
  char buf[64];
  if (N >= 20) {
    if (i % (N / 20) != 0) return "";
    snprintf(buf, sizeof buf, "%f\r", 100.0 * (double)i / (double)(N - 1));
    return buf;
  }
  if (N < 2) return "";
  snprintf(buf, sizeof buf, "%f\r", (double)(i + 1) * 100.0 / (double)N);
  return buf;
}

class RowWalk {
 public:
  // files[f]: the rows of file f, `floats` floats a row, one after the other;
  // stream k reads file stream_file[k].
  RowWalk(const Geometry &g, const std::vector<std::vector<float>> &files, int floats,
          const std::vector<int> &stream_file)
      : g_(g), files_(files), floats_(floats), stream_file_(stream_file), pos_(files.size(), 0) {}

  BlockRows block(int b) {
    const int nb = (int)g_.plan.size(), R = g_.plan[b], hL = (g_.nwinl - 1) / 2;
    const int n = (int)stream_file_.size();
    const bool last = b == nb - 1;
    const int after = std::accumulate(g_.plan.begin() + b + 1, g_.plan.end(), 0);
    const int inside = last ? 0 : after < hL ? after : hL;  // bottom rows in the sub-window
    BlockRows out;
    out.row.assign(n, {});
    above_.assign(files_.size(), 0);
    // Start: block 0 moves every stream Off_lig rows on; a later block steps
    // each back NwinL-1 rows. A file stepped above Off_lig stays there, and
    // the rows it stands above are zero rows for whichever stream reads it
    // next.
    for (int k = 0; k < n; ++k) {
      const int f = stream_file_[k];
      int64_t &p = pos_[f];
      if (b == 0) {
        p += g_.off_lig;
      } else if (g_.nwinl > 1) {
        p -= above_[f] + g_.nwinl - 1;
        above_[f] = 0;
        if (p < g_.off_lig) {
          above_[f] = g_.off_lig - p;
          p = g_.off_lig;
        }
      }
    }
    const std::vector<float> zero(floats_, 0.0f);
    auto zeros = [&] {
      for (int k = 0; k < n; ++k) out.row[k].push_back(zero);
    };
    // One row of the set; false when a data row is missing.
    auto read = [&](bool data, int out_row) {
      for (int k = 0; k < n; ++k) {
        const int f = stream_file_[k];
        if (above_[f] > 0) {  // above the sub-window
          --above_[f];
          out.row[k].push_back(zero);
          continue;
        }
        const int64_t y = pos_[f], held = (int64_t)files_[f].size() / floats_;
        if (y < held) {
          out.row[k].emplace_back(files_[f].begin() + y * floats_,
                                  files_[f].begin() + (y + 1) * floats_);
        } else if (data) {
          out.failed = true;
          out.who = k;
          out.out_row = out_row;
          return false;
        } else {
          out.row[k].push_back(zero);
        }
        ++pos_[f];
      }
      return true;
    };
    for (int r = 0; r < hL; ++r)
      if (b == 0)
        zeros();
      else
        read(false, r);
    for (int i = 0; i < R + hL; ++i) {
      if (nb == 1) out.console += progress_line(i, R + hL);
      if (i < R) {
        if (!read(true, hL + i)) break;
      } else if (!last) {
        read(false, hL + i);
        if (i - R >= inside)  // below the sub-window: read, and zero
          for (int k = 0; k < n; ++k) out.row[k].back() = zero;
      } else {
        zeros();
      }
    }
    for (int k = 0; k < n; ++k) out.position.push_back(pos_[stream_file_[k]] * floats_ * 4);
    return out;
  }

 private:
  Geometry g_;
  std::vector<std::vector<float>> files_;
  int floats_;
  std::vector<int> stream_file_;
  std::vector<int64_t> pos_;    // rows, per file
  std::vector<int64_t> above_;  // rows above Off_lig still to deliver, per file
};

}  // namespace qvl_test_rows

#endif
