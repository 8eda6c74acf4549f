// The padded readers of several streams against a row-by-row reference walk:
// streams that share one FILE, and streams of unequal lengths, read row by
// row with the streams in index order for each row. Planes, stream
// positions and progress text in this process; the runs that end at a row a
// file does not hold in a driver process, whose whole console text is
// compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/avg_reference.h"
#include "tests/blockio/row_walk.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using qvl_test_rows::BlockRows;
using qvl_test_rows::Geometry;
using qvl_test_rows::RowWalk;

enum Reader { kTci, kS2, kS2Elt, kSpp, kSppElt, kTciAvg, kS2Avg };
const char *kReaderName[] = {"TCI_noavg",        "S2_noavg", "S2_TCIelt_noavg", "SPP_noavg",
                             "SPP_TCIelt_noavg", "TCI_avg",  "S2_avg"};

struct ReaderCase {
  Reader reader;
  const char *key;  // "" for the plane reader
  int arg;          // NpolarOut, or elt_index for the element readers
  int streams;
};

const ReaderCase kReaders[] = {
    {kTci, "", 0, 2},       {kTci, "", 0, 3},      {kS2, "S2", 4, 4},
    {kS2, "T3", 9, 4},      {kS2Elt, "T3", 4, 4},
    {kSpp, "SPPpp1", 2, 2},   {kSpp, "C2", 4, 2},      {kSppElt, "C2", 1, 2},
    // The averaged plane reader walks the same rows: its means are those of
    // the padded planes of the same rows.
    {kTciAvg, "", 0, 2},      {kTciAvg, "", 0, 3},
};

bool complex_streams(Reader r) { return r != kTci && r != kTciAvg; }
bool plane_reader(Reader r) { return r == kTci || r == kTciAvg; }

// Distinct values for file f, row y, float e of the row.
float file_value(int f, int64_t y, int e) { return (float)(f * 100000 + y * 100 + e) + 0.25f; }

std::vector<float> file_rows(int f, int64_t rows, int floats) {
  std::vector<float> v;
  for (int64_t y = 0; y < rows; ++y)
    for (int e = 0; e < floats; ++e) v.push_back(file_value(f, y, e));
  return v;
}

// Which file each stream reads, and how many rows each file holds (-1: the
// sub-window, a window and 3 rows more for each stream that reads it).
struct SetCase {
  const char *what;
  std::vector<int> stream_file;
  std::vector<int64_t> rows;
};

// Output planes and their width in floats for a reader case.
int out_planes(const ReaderCase &rc) {
  if (plane_reader(rc.reader)) return rc.streams;
  if (rc.reader == kS2Elt || rc.reader == kSppElt) return 1;
  return rc.arg;
}
bool copied(const ReaderCase &rc) {
  return (rc.reader == kS2 && std::string(rc.key) == "S2") ||
         (rc.reader == kSpp && std::string(rc.key) == "SPPpp1");
}

// The padded planes that the reader must give for the reference's rows.
std::vector<std::vector<std::vector<float>>> expected_planes(const ReaderCase &rc, const Geometry &g,
                                                             const BlockRows &rows, int R) {
  const int hC = (g.nwinc - 1) / 2, frows = R + g.nwinl, fcols = g.sub_ncol + g.nwinc;
  const int n = rc.streams, lanes = complex_streams(rc.reader) ? 2 : 1;
  // The padded frame of each stream: frows rows (the last one zero) of
  // fcols samples.
  float ***ch = matrix3d_float(n, frows, lanes * fcols);
  for (int k = 0; k < n; ++k)
    for (int r = 0; r < frows - 1; ++r)
      for (int c = 0; c < g.sub_ncol; ++c)
        for (int l = 0; l < lanes; ++l)
          ch[k][r][lanes * (hC + c) + l] = rows.row[k][r][lanes * (g.off_col + c) + l];
  std::vector<std::vector<std::vector<float>>> want;
  auto take = [&](float **plane, int width) {
    want.emplace_back();
    for (int r = 0; r < frows - 1; ++r) want.back().emplace_back(plane[r], plane[r] + width);
  };
  if (plane_reader(rc.reader) || copied(rc)) {
    for (int k = 0; k < n; ++k) take(ch[k], lanes * fcols);
  } else {
    float ***out = matrix3d_float(9, frows, fcols);
    if (rc.streams == 4)
      S2_to_T3(ch, out, R, g.sub_ncol, g.nwinl, g.nwinc);
    else
      SPP_to_C2(ch, out, R, g.sub_ncol, g.nwinl, g.nwinc);
    if (rc.reader == kS2Elt || rc.reader == kSppElt)
      take(out[rc.arg], fcols);
    else
      for (int p = 0; p < rc.arg; ++p) take(out[p], fcols);
    free_matrix3d_float(out, 9, frows);
  }
  free_matrix3d_float(ch, n, frows);
  return want;
}

void call_reader(const ReaderCase &rc, FILE **f, float ***M, const Geometry &g, int b) {
  const int nb = (int)g.plan.size(), R = g.plan[b];
  auto walk = [&](auto fn, auto out, auto first) {
    fn(f, out, first, rc.arg, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col, g.ncol);
  };
  switch (rc.reader) {
    case kTci:
      read_block_TCI_noavg(f, M, rc.streams, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig,
                           g.off_col, g.ncol);
      break;
    case kTciAvg:
      read_block_TCI_avg(f, M, rc.streams, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig,
                         g.off_col, g.ncol);
      break;
    case kS2Avg: break;  // run in the driver only
    case kS2: walk(read_block_S2_noavg, M, rc.key); break;
    case kS2Elt: walk(read_block_S2_TCIelt_noavg, M[0], rc.key); break;
    case kSpp: walk(read_block_SPP_noavg, M, rc.key); break;
    case kSppElt: walk(read_block_SPP_TCIelt_noavg, M[0], rc.key); break;
  }
}

const std::vector<Geometry> kGeometries = {
    // plan, NwinL, NwinC, Off_lig, Off_col, Sub_Ncol, Ncol
    {{4}, 1, 1, 0, 0, 6, 6},        // one block, no window
    {{3, 3}, 3, 3, 0, 1, 4, 6},     // two blocks, a sub-window of columns
    {{4, 4, 2}, 5, 3, 2, 0, 6, 6},  // whole rows read in place, a row offset
    {{9, 1}, 7, 1, 0, 0, 6, 6},     // a last block shorter than hL
    {{2, 1, 5}, 5, 1, 3, 2, 3, 6},  // blocks shorter than hL after the first
    {{0, 1, 2}, 3, 1, 0, 0, 6, 6},  // a first block of no rows
    {{1, 0, 0}, 7, 3, 0, 1, 4, 6},  // blocks of no rows after a short one
};

std::string describe(const Geometry &g) {
  std::string s = "plan";
  for (int h : g.plan) s.append(" ").append(std::to_string(h));
  char buf[96];
  snprintf(buf, sizeof buf, ", %dx%d, Off_lig %d, Off_col %d, Sub_Ncol %d", g.nwinl, g.nwinc,
           g.off_lig, g.off_col, g.sub_ncol);
  return s + buf;
}

// Every block of g read by the reader over the set, against the reference.
void check_set(const ReaderCase &rc, const SetCase &sc, const Geometry &g) {
  char head[96];
  snprintf(head, sizeof head, "%s \"%s\", %s, ", kReaderName[rc.reader], rc.key, sc.what);
  const std::string what = std::string(head).append(describe(g));
  const int total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
  const int lanes = complex_streams(rc.reader) ? 2 : 1, floats = lanes * g.ncol;
  qvl_test::TempDir dir;
  std::vector<std::vector<float>> files;
  std::vector<FILE *> opened;
  for (size_t f = 0; f < sc.rows.size(); ++f) {
    int sharing = 0;
    for (int k : sc.stream_file) sharing += k == (int)f;
    const int64_t rows = sc.rows[f] < 0 ? sharing * (g.off_lig + total + g.nwinl + 3) : sc.rows[f];
    files.push_back(file_rows((int)f, rows, floats));
    const std::string path = dir.file("f" + std::to_string(f) + ".bin");
    qvl_test::write_values(path, files.back());
    opened.push_back(fopen(path.c_str(), "rb"));
  }
  std::vector<FILE *> streams;
  for (int f : sc.stream_file) streams.push_back(opened[f]);
  RowWalk ref(g, files, floats, sc.stream_file);
  set_plan(g.plan);
  init_matrix_block(g.ncol, 16, g.nwinl, g.nwinc);
  const int nb = (int)g.plan.size(), planes = out_planes(rc);
  const float sentinel = -77.0f;
  for (int b = 0; b < nb; ++b) {
    const int R = g.plan[b], rows = R + g.nwinl;
    const bool averaged = rc.reader == kTciAvg;
    const int width = averaged ? g.sub_ncol : (copied(rc) || rc.reader == kTci ? lanes : 1) * (g.sub_ncol + g.nwinc);
    float ***M = matrix3d_float(planes, rows, width);
    for (int p = 0; p < planes; ++p)
      for (int r = 0; r < rows; ++r)
        for (int e = 0; e < width; ++e) M[p][r][e] = sentinel;
    const BlockRows want = ref.block(b);
    ASSERT_FALSE(want.failed) << what;
    testing::internal::CaptureStdout();
    call_reader(rc, streams.data(), M, g, b);
    std::string console = want.console;
    if (averaged) {  // progress over the output rows
      console.clear();
      for (int i = 0; i < R && nb == 1; ++i) console += qvl_test_rows::progress_line(i, R);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), console) << what << " block " << b;
    auto planes_want = expected_planes(rc, g, want, R);
    if (averaged)  // row i: the box mean of padded rows i .. i+NwinL-1
      for (auto &plane : planes_want) {
        qvl_test_avg::Frame frame(1, R + g.nwinl, g.sub_ncol + g.nwinc);
        for (int r = 0; r < R + g.nwinl - 1; ++r)
          for (int c = 0; c < g.sub_ncol + g.nwinc; ++c) frame.at(0, r, c) = plane[r][c];
        std::vector<std::vector<float>> means;
        for (int i = 0; i < R; ++i)
          means.push_back(qvl_test_avg::box_mean(frame, 0, i, g.nwinl, g.nwinc, g.sub_ncol));
        means.resize(rows - 1);
        plane = means;
      }
    int bad = 0;
    for (int p = 0; p < planes; ++p)
      for (int r = 0; r < rows; ++r)
        for (int e = 0; e < width; ++e) {
          const bool written = averaged ? r < R : r < rows - 1;
          const float w = written ? planes_want[p][r][e] : sentinel;
          if (M[p][r][e] != w && bad++ < 3)
            ADD_FAILURE() << what << " block " << b << " plane " << p << " row " << r
                          << " element " << e << ": " << M[p][r][e] << " instead of " << w;
        }
    for (size_t k = 0; k < streams.size(); ++k)
      EXPECT_EQ(qvl_tell64(streams[k]), want.position[k]) << what << " block " << b << " stream " << k;
    free_matrix3d_float(M, planes, rows);
  }
  for (FILE *f : opened) fclose(f);
  release_scratch();
  set_plan({});
}

TEST(RowOrder, SharedFilesAndUnequalStreamsMatchTheRowByRowWalk) {
  for (const ReaderCase &rc : kReaders) {
    const int n = rc.streams;
    std::vector<SetCase> sets;
    // Files of their own; one file for every stream; the first file again
    // for the last stream; a file that ends with the sub-window beside
    // longer ones (its rows below are margin rows past its end).
    std::vector<int> own(n), one(n, 0), again(n);
    std::iota(own.begin(), own.end(), 0);
    std::iota(again.begin(), again.end(), 0);
    again.back() = 0;
    std::vector<int64_t> rows_own(n, -1), rows_again(n - 1, -1);
    sets.push_back({"files of their own", own, rows_own});
    sets.push_back({"one FILE for every stream", one, {-1}});
    sets.push_back({"the first FILE again for the last stream", again, rows_again});
    for (const Geometry &g : kGeometries) {
      std::vector<SetCase> with_ends = sets;
      std::vector<int64_t> ending(n, -1);
      ending[n - 1] = g.off_lig + std::accumulate(g.plan.begin(), g.plan.end(), 0);
      with_ends.push_back({"the last file ends with the sub-window", own, ending});
      for (const SetCase &sc : with_ends) {
        check_set(rc, sc, g);
        if (HasFailure()) return;
      }
    }
  }
}

// The example: one FILE for two planes, one block of 4 rows, window
// 1 x 1, file row r holding 1000 r: the planes take the rows in turn.
TEST(RowOrder, OneFileForTwoPlanesAlternatesItsRows) {
  qvl_test::TempDir dir;
  std::vector<float> v;
  for (int r = 0; r < 8; ++r) v.push_back(1000.0f * (float)r);
  const std::string path = dir.file("rows.bin");
  qvl_test::write_values(path, v);
  init_matrix_block(1, 2, 1, 1);
  set_plan({4});
  FILE *f = fopen(path.c_str(), "rb");
  FILE *streams[2] = {f, f};
  for (bool averaged : {false, true}) {
    rewind(f);
    float ***M = matrix3d_float(2, 5, 1);
    testing::internal::CaptureStdout();
    if (averaged)
      read_block_TCI_avg(streams, M, 2, 0, 1, 4, 1, 1, 1, 0, 0, 1);
    else
      read_block_TCI_noavg(streams, M, 2, 0, 1, 4, 1, 1, 1, 0, 0, 1);
    testing::internal::GetCapturedStdout();
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < 4; ++r)
        EXPECT_EQ(M[p][r][0], 1000.0f * (float)(2 * r + p)) << (averaged ? "avg" : "noavg");
    free_matrix3d_float(M, 2, 5);
  }
  fclose(f);
  release_scratch();
  set_plan({});
}

// Runs that end at a row a file does not hold, in a driver process: the
// progress lines of the rows before it and the row itself, then the first
// missing (row, stream) in row order.
TEST(RowOrder, TheFirstMissingRowInRowOrderEndsTheRun) {
  struct Run {
    ReaderCase rc;
    Geometry g;
    std::vector<int> stream_file;
    std::vector<int64_t> rows;
  };
  const std::vector<Run> runs = {
      // Stream 0 holding 5 rows, stream 1 holding 3, one block of 8.
      {{kTci, "", 0, 2}, {{8}, 1, 1, 0, 0, 4, 4}, {0, 1}, {5, 3}},
      {{kTci, "", 0, 2}, {{8}, 1, 1, 0, 1, 2, 4}, {0, 1}, {5, 3}},
      // Full rows in place, window 3, the second of three files short.
      {{kTci, "", 0, 3}, {{4, 4}, 3, 3, 0, 0, 4, 4}, {0, 1, 2}, {10, 6, 10}},
      // One FILE read by two streams runs out where row order says.
      {{kTci, "", 0, 3}, {{6}, 3, 1, 0, 0, 4, 4}, {0, 1, 0}, {9, 9}},
      {{kS2, "T3", 9, 4}, {{7}, 3, 3, 1, 1, 2, 4}, {0, 1, 2, 3}, {9, 9, 5, 7}},
      {{kS2, "S2", 4, 4}, {{7}, 3, 1, 0, 0, 4, 4}, {0, 1, 2, 3}, {9, 4, 9, 6}},
      {{kSpp, "C2", 4, 2}, {{5}, 1, 1, 0, 0, 4, 4}, {0, 0}, {7}},
      {{kSppElt, "C2", 2, 2}, {{3, 3}, 3, 1, 0, 0, 4, 4}, {0, 1}, {9, 4}},
      // The copying branch of the averaged reader: no window, no progress,
      // the block that fails named.
      {{kS2Avg, "S2", 4, 4}, {{8}, 1, 1, 0, 0, 2, 2}, {0, 1, 2, 3}, {9, 9, 9, 1}},
      {{kS2Avg, "S2", 4, 4}, {{3, 3}, 1, 1, 1, 0, 2, 2}, {0, 1, 2, 3}, {9, 5, 9, 9}},
  };
  qvl_test::TempDir dir;
  int n = 0;
  for (const Run &run : runs) {
    const Geometry &g = run.g;
    const int floats = (complex_streams(run.rc.reader) ? 2 : 1) * g.ncol;
    std::vector<std::vector<float>> files;
    std::vector<std::string> paths;
    for (size_t f = 0; f < run.rows.size(); ++f) {
      files.push_back(file_rows((int)f, run.rows[f], floats));
      char name[64];
      snprintf(name, sizeof name, "r%d_%zu.bin", n, f);
      paths.push_back(dir.file(name));
      qvl_test::write_values(paths.back(), files.back());
    }
    // The reference: blocks until the first that fails.
    RowWalk ref(g, files, floats, run.stream_file);
    std::string console;
    BlockRows last;
    for (size_t b = 0; b < g.plan.size() && !last.failed; ++b) {
      last = ref.block((int)b);
      if (run.rc.reader != kS2Avg) console += last.console;
    }
    ASSERT_TRUE(last.failed) << n;
    int failed_block = 0;
    for (RowWalk again(g, files, floats, run.stream_file); !again.block(failed_block).failed;)
      ++failed_block;
    char message[200];
    snprintf(message, sizeof message,
             "\n A processing error occured ! \n The input file ends before the rows to read : "
             "(block stream %d) block %d needs a row that the file does not hold, output row %d\n",
             last.who, failed_block, last.out_row);
    // Stream k of the set: its file's path, or "=j" for the FILE of stream j.
    std::vector<std::string> argv = {qvl_test::built_program(run.rc.reader == kTci ? "planes_driver"
                                                                                  : "polread_driver")};
    std::vector<std::string> stream_args;
    for (size_t k = 0; k < run.stream_file.size(); ++k) {
      size_t j = 0;
      while (run.stream_file[j] != run.stream_file[k]) ++j;
      stream_args.push_back(j < k ? std::string("=").append(std::to_string(j)) : paths[run.stream_file[k]]);
    }
    std::string plan;
    for (int h : g.plan) plan.append(plan.empty() ? "" : ",").append(std::to_string(h));
    auto num = [](int v) { return std::to_string(v); };
    if (run.rc.reader == kTci) {
      argv.insert(argv.end(), {"tci", "noavg", num(g.ncol), plan, num(g.sub_ncol), num(g.nwinl),
                               num(g.nwinc), num(g.off_lig), num(g.off_col), num(g.ncol),
                               num(run.rc.streams), num(g.nwinl)});
      argv.insert(argv.end(), stream_args.begin(), stream_args.end());
    } else {
      std::string list;
      for (const auto &s : stream_args) list.append(list.empty() ? "" : ",").append(s);
      const char *reader = run.rc.reader == kS2      ? "S2_noavg"
                           : run.rc.reader == kS2Avg ? "S2_avg"
                           : run.rc.reader == kSpp   ? "SPP_noavg"
                                                     : "SPP_elt";
      argv.insert(argv.end(), {reader, run.rc.key, num(run.rc.arg), list, num(g.ncol), plan,
                               num(g.sub_ncol), num(g.nwinl), num(g.nwinc), num(g.off_lig),
                               num(g.off_col), num(g.ncol), "16", num(g.nwinl), num(g.nwinc)});
    }
    const auto res = qvl_test::run_process(argv);
    EXPECT_EQ(res.status, 1) << "run " << n << " " << res.out;
    // The polarimetric driver prints a line for each block it read whole.
    const std::string out = std::regex_replace(res.out, std::regex("block [0-9]+ hash [0-9a-f]{8}\n"), "");
    EXPECT_EQ(out, console + message) << "run " << n;
    ++n;
  }
}

}  // namespace
