// A block plan is only a way of holding the image in memory: every reader
// gives, for any plan of the sub-window, the rows that the one-block plan
// gives (the padded readers their margins too), and leaves its streams where
// the one-block plan leaves them. Plans whose last blocks are shorter than
// half the window, over a sub-window that ends before the file does.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"

namespace {

struct Walk {
  int nwinl, nwinc, off_lig, off_col, sub_ncol, ncol;
};

// A reader over its streams: reads block b of the plan into M (planes of
// rows x width floats, as the reader fills them).
struct ReaderCase {
  const char *name;
  int streams, lanes;  // lanes 2: complex files
  bool padded;
  int planes;
  std::function<void(FILE **, float ***, int b, int nb, int R, const Walk &)> read;
};

int width_of(const ReaderCase &rc, const Walk &w) {
  const int cols = rc.padded ? w.sub_ncol + w.nwinc : w.sub_ncol;
  return rc.planes == 0 ? 2 * cols : cols;  // planes 0: complex channels
}

#define WALK_ARGS b, nb, R, w.sub_ncol, w.nwinl, w.nwinc, w.off_lig, w.off_col, w.ncol

const std::vector<ReaderCase> &readers() {
  static const std::vector<ReaderCase> table = {
      {"read_block_matrix_float", 1, 1, true, 1,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_matrix_float(f[0], M[0], WALK_ARGS);
       }},
      {"read_block_matrix_int", 1, 1, true, 1,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_matrix_int(f[0], (int **)M[0], WALK_ARGS);
       }},
      {"read_block_matrix_cmplx", 1, 2, true, 0,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_matrix_cmplx(f[0], M[0], WALK_ARGS);
       }},
      {"read_block_TCI_noavg (3 planes)", 3, 1, true, 3,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_TCI_noavg(f, M, 3, WALK_ARGS);
       }},
      {"read_block_TCI_avg (3 planes)", 3, 1, false, 3,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_TCI_avg(f, M, 3, WALK_ARGS);
       }},
      {"read_block_S2_noavg T3", 4, 2, true, 9,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_S2_noavg(f, M, "T3", 9, WALK_ARGS);
       }},
      {"read_block_S2_noavg S2", 4, 2, true, 0,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_S2_noavg(f, M, "S2", 4, WALK_ARGS);
       }},
      {"read_block_S2_avg C4", 4, 2, false, 16,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_S2_avg(f, M, "C4", 16, WALK_ARGS);
       }},
      {"read_block_S2_TCIelt_noavg T4 15", 4, 2, true, 1,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_S2_TCIelt_noavg(f, M[0], "T4", 15, WALK_ARGS);
       }},
      {"read_block_SPP_noavg C2", 2, 2, true, 4,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_SPP_noavg(f, M, "C2", 4, WALK_ARGS);
       }},
      {"read_block_SPP_avg T2", 2, 2, false, 4,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_SPP_avg(f, M, "T2", 4, WALK_ARGS);
       }},
      {"read_block_SPP_TCIelt_noavg IPP 1", 2, 2, true, 1,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_SPP_TCIelt_noavg(f, M[0], "IPPpp5", 1, WALK_ARGS);
       }},
      {"read_block_S2T6_avg", 8, 2, false, 36,
       [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
         read_block_S2T6_avg(f, f + 4, M, WALK_ARGS);
       }},
  };
  return table;
}

#undef WALK_ARGS

// What a plan gives: the rows of the sub-window in the order of the plan
// (for padded readers, each block's padded rows at the sub-window row they
// stand for: row k of block b is padded row y0(b) - Off_lig + k of the
// one-block plan), and where each stream stands at the end.
struct Result {
  std::vector<std::vector<std::vector<float>>> row;  // [plane][padded or output row]
  std::vector<bool> seen;                            // rows that some block gave
  std::vector<int64_t> position;
};

Result run_plan(const ReaderCase &rc, const Walk &w, const std::vector<int> &plan,
                const std::vector<std::string> &paths, bool global_plan) {
  const int nb = (int)plan.size(), total = std::accumulate(plan.begin(), plan.end(), 0);
  const int planes = rc.planes == 0 ? rc.streams : rc.planes, width = width_of(rc, w);
  const int frame_rows = rc.padded ? total + w.nwinl - 1 : total;
  Result out;
  out.row.assign(planes, std::vector<std::vector<float>>(frame_rows));
  out.seen.assign(frame_rows, false);
  std::vector<FILE *> f;
  for (const auto &p : paths) f.push_back(fopen(p.c_str(), "rb"));
  set_plan(global_plan ? plan : std::vector<int>{});
  int y0 = 0;
  for (int b = 0; b < nb; ++b) {
    const int R = plan[b], rows = rc.padded ? R + w.nwinl : R;
    float ***M = matrix3d_float(planes, rows > 0 ? rows : 1, width);
    testing::internal::CaptureStdout();
    rc.read(f.data(), M, b, nb, R, w);
    testing::internal::GetCapturedStdout();
    const int given = rc.padded ? R + w.nwinl - 1 : R;  // the last padded row is not written
    for (int k = 0; k < given; ++k) {
      const int at = y0 + k;
      out.seen[at] = true;
      for (int p = 0; p < planes; ++p) {
        std::vector<float> r(M[p][k], M[p][k] + width);
        if (!out.row[p][at].empty() && out.row[p][at] != r) out.row[p][at] = {-1e30f};  // blocks disagree
        else out.row[p][at] = r;
      }
    }
    free_matrix3d_float(M, planes, rows > 0 ? rows : 1);
    y0 += R;
  }
  for (FILE *s : f) {
    out.position.push_back(qvl_tell64(s));
    fclose(s);
  }
  set_plan({});
  return out;
}

// Files of 20 rows of 6 samples: row r of file k holds distinct values that
// grow with r.
std::vector<std::string> make_files(const qvl_test::TempDir &dir, const ReaderCase &rc, int ncol) {
  std::vector<std::string> paths;
  for (int k = 0; k < rc.streams; ++k) {
    char name[16];
    snprintf(name, sizeof name, "s%d.bin", k);
    const std::string path = dir.file(name);
    if (std::string(rc.name).find("_int") != std::string::npos) {
      std::vector<int> v;
      for (int r = 0; r < 20; ++r)
        for (int c = 0; c < ncol; ++c) v.push_back(1000 * k + 10 * r + c + 1);
      qvl_test::write_values(path, v);
    } else {
      std::vector<float> v;
      for (int r = 0; r < 20; ++r)
        for (int c = 0; c < ncol * rc.lanes; ++c)
          v.push_back((float)(r + 1) + 0.125f * (float)c - 0.5f * (float)k);
      qvl_test::write_values(path, v);
    }
    paths.push_back(path);
  }
  return paths;
}

TEST(PlanRows, EveryPlanGivesTheRowsOfTheOneBlockPlan) {
  const std::vector<std::vector<int>> plans = {{9, 1}, {8, 2}, {4, 4, 1, 1}, {5, 5}, {10, 0}};
  const Walk walks[] = {
      // NwinL, NwinC, Off_lig, Off_col, Sub_Ncol, Ncol: 10 rows of a 20-row file
      {7, 1, 0, 0, 6, 6}, {7, 3, 4, 1, 4, 6}, {5, 3, 0, 2, 3, 6}, {9, 1, 4, 0, 6, 6}};
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (const ReaderCase &rc : readers())
      for (const Walk &w : walks) {
        qvl_test::TempDir dir;
        const auto paths = make_files(dir, rc, w.ncol);
        init_matrix_block(w.ncol, 36, w.nwinl, w.nwinc);
        _VI_in = vector_int(w.ncol);
        _MC1_in = matrix_float(4, 2 * w.ncol);
        _MC2_in = matrix_float(4, 2 * w.ncol);
        const Result one = run_plan(rc, w, {10}, paths, true);
        for (const auto &plan : plans) {
          char head[96];
          snprintf(head, sizeof head, "%s, NwinL %d, Off_lig %d, %d threads, plan", rc.name, w.nwinl,
                   w.off_lig, threads);
          std::string what = head;
          for (int h : plan) what.append(" ").append(std::to_string(h));
          const Result got = run_plan(rc, w, plan, paths, true);
          EXPECT_EQ(got.position, one.position) << what;
          EXPECT_EQ(got.seen, one.seen) << what;
          for (size_t p = 0; p < one.row.size(); ++p)
            for (size_t r = 0; r < one.row[p].size(); ++r)
              if (got.row[p][r] != one.row[p][r]) {
                ADD_FAILURE() << what << ": plane " << p << " row " << r << " differs";
                break;
              }
        }
        free_vector_int(_VI_in);
        free_matrix_float(_MC1_in, 4);
        free_matrix_float(_MC2_in, 4);
        _VI_in = nullptr;
        _MC1_in = _MC2_in = nullptr;
        release_scratch();
        if (HasFailure()) {
          omp_set_num_threads(omp_get_num_procs());
          return;
        }
      }
  }
  omp_set_num_threads(omp_get_num_procs());
}

// The measured case: a 20-row file of one plane (row r holding r + 1), a
// sub-window of rows 0 to 9, window 7 x 1: output rows 7 to 9 are the same
// for the plans [10], [5, 5] and [9, 1]. A plan that the globals do not hold
// cannot show the walk where the sub-window ends: the file rows below it then
// enter the last block's neighbour, as they are read.
TEST(PlanRows, RowsBelowTheSubWindowAreZeroInEveryBlock) {
  qvl_test::TempDir dir;
  std::vector<float> v;
  for (int r = 0; r < 20; ++r) v.push_back((float)(r + 1));
  const std::string path = dir.file("rows.bin");
  qvl_test::write_values(path, v);
  init_matrix_block(1, 1, 7, 1);
  const ReaderCase one_plane = {"read_block_TCI_avg", 1, 1, false, 1,
                          [](FILE **f, float ***M, int b, int nb, int R, const Walk &w) {
                            read_block_TCI_avg(f, M, 1, b, nb, R, w.sub_ncol, w.nwinl, w.nwinc,
                                               w.off_lig, w.off_col, w.ncol);
                          }};
  const Walk w = {7, 1, 0, 0, 1, 1};
  auto rows_7_to_9 = [&](const std::vector<int> &plan, bool global) {
    const Result r = run_plan(one_plane, w, plan, {path}, global);
    return std::vector<float>{r.row[0][7][0], r.row[0][8][0], r.row[0][9][0]};
  };
  const std::vector<float> whole = rows_7_to_9({10}, true);
  EXPECT_NEAR(whole[0], 45.0f / 7.0f, 1e-5f);  // rows 4 .. 9 and one zero row: 6.43
  EXPECT_NEAR(whole[1], 40.0f / 7.0f, 1e-5f);  // 5.71
  EXPECT_NEAR(whole[2], 34.0f / 7.0f, 1e-5f);  // 4.86
  EXPECT_EQ(rows_7_to_9({5, 5}, true), whole);
  EXPECT_EQ(rows_7_to_9({9, 1}, true), whole);
  const std::vector<float> unseen = rows_7_to_9({9, 1}, false);
  EXPECT_NEAR(unseen[0], 8.0f, 1e-5f);  // file rows 10 and 11 entered the mean
  EXPECT_NEAR(unseen[1], 9.0f, 1e-5f);
  EXPECT_EQ(unseen[2], whole[2]);
  release_scratch();
}

}  // namespace
