// Full-polarimetric and dual-polarisation block readers: every key and reader
// over a table of geometries, checked block by block against a reference
// made from the whole files (the padded frame converted by the
// representation converters, and the box mean transcribed over it), and the
// edge values of single pixels.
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
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/blockio/avg_reference.h"
#include "tests/blockio/scratch.h"
#include "tests/support/files.h"

namespace {

using qvl_test_avg::Frame;
using qvl_test_avg::Geometry;

enum Reader { kNoavg, kAvg, kElt };
const char *kReaderName[] = {"noavg", "avg", "elt"};


// A set of complex element files (4 for S2, 2 for a pair): sample(k, y, c)
// of stream k, and the rows each file holds.
struct Set {
  int streams, ncol;
  std::vector<int64_t> rows;
  std::vector<std::vector<float>> data;  // per stream, rows x ncol x 2
  std::vector<std::string> paths;
  cplx sample(int k, int64_t y, int c) const {
    const float *v = &data[k][(y * ncol + c) * 2];
    return cplx{v[0], v[1]};
  }
};

// Pseudo-random samples with a few decimals, distinct for every stream,
// row and column.
Set make_set(const qvl_test::TempDir &dir, const std::string &tag, int streams, int ncol,
             int64_t rows, uint32_t seed) {
  Set s{streams, ncol, {}, {}, {}};
  uint32_t x = seed * 2654435761u + 12345u;
  for (int k = 0; k < streams; ++k) {
    std::vector<float> v((size_t)rows * ncol * 2);
    for (float &f : v) {
      x = x * 1664525u + 1013904223u;
      f = (float)((int)(x >> 20) - 2048) / 512.0f + 0.1f * (float)(k + 1);
    }
    s.data.push_back(v);
    s.rows.push_back(rows);
    char name[64];
    snprintf(name, sizeof name, "%s_%d.bin", tag.c_str(), k);
    s.paths.push_back(dir.file(name));
    qvl_test::write_values(s.paths.back(), v);
  }
  return s;
}

// How a key comes out: complex channels copied from streams, or planes from
// a converter applied to the padded channels.
struct KeyCase {
  const char *key;
  int npolar;    // NpolarOut given to the readers
  int channels;  // > 0: complex, copied from stream[0 .. channels-1]
  int stream[4];
  int planes;    // converted planes (0: none, the key gives zeros)
};

// Planes of a converted key from a padded frame of channels (4 S2 channels
// or 2 of a pair), rows x cols samples, computed by the converters.
std::vector<Frame> converted(bool s2, const char *key, float ***ch, int rows, int cols, int nwinl,
                             int nwinc) {
  const int R = rows - nwinl, C = cols - nwinc;
  float ***out = matrix3d_float(16, rows, cols);
  const std::string k = key;
  int planes = 0;
  if (s2) {
    if (k == "T3") planes = 9, S2_to_T3(ch, out, R, C, nwinl, nwinc);
    if (k == "C3") planes = 9, S2_to_C3(ch, out, R, C, nwinl, nwinc);
    if (k == "T4") planes = 16, S2_to_T4(ch, out, R, C, nwinl, nwinc);
    if (k == "C4") planes = 16, S2_to_C4(ch, out, R, C, nwinl, nwinc);
    if (k == "IPPpp5") planes = 2, S2_to_IPP(ch, out, 5, R, C, nwinl, nwinc);
    if (k == "IPPpp6") planes = 2, S2_to_IPP(ch, out, 6, R, C, nwinl, nwinc);
    if (k == "IPPpp7") planes = 2, S2_to_IPP(ch, out, 7, R, C, nwinl, nwinc);
    if (k == "IPPpp4") {
      // |s11|^2, |(s12 + s21)/sqrt2|^2, |s22|^2: the diagonal of C3 (not the
      // |s12|^2 of S2_to_IPP).
      float ***c3 = matrix3d_float(9, rows, cols);
      S2_to_C3(ch, c3, R, C, nwinl, nwinc);
      planes = 3;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          out[0][r][c] = c3[0][r][c];
          out[1][r][c] = c3[5][r][c];
          out[2][r][c] = c3[8][r][c];
        }
      free_matrix3d_float(c3, 9, rows);
    }
  } else {
    if (k == "C2") planes = 4, SPP_to_C2(ch, out, R, C, nwinl, nwinc);
    if (k == "IPP") planes = 2, SPP_to_IPP(ch, out, R, C, nwinl, nwinc);
    if (k == "T2") {
      planes = 4;
      for (int p = 0; p < 4; ++p) SPP_to_T2elt(p, ch, out[p], R, C, nwinl, nwinc);
    }
  }
  std::vector<Frame> f;
  for (int p = 0; p < planes; ++p) {
    Frame one(1, rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) one.at(0, r, c) = out[p][r][c];
    f.push_back(one);
  }
  free_matrix3d_float(out, 16, rows);
  return f;
}

// The class of a pair key as the reference computes it ("" for the complex
// class), for the readers of whole planes and for the element reader.
const char *pair_reference(const std::string &key, bool elt) {
  for (const char *k : {"IPPpp5", "IPPpp6", "IPPpp7"})
    if (key == k) return "IPP";
  for (const char *k : {"C2", "C2pp1", "C2pp2", "C2pp3"})
    if (key == k) return "C2";
  for (const char *k : {"T2", "T2pp1", "T2pp2", "T2pp3"})
    if (key == k) return "T2";
  return elt ? "IPP" : "";
}

int call_reader(Reader reader, bool s2, FILE **f, float ***M, const KeyCase &kc, int elt,
                const Geometry &g, int b) {
  const int nb = (int)g.plan.size(), R = g.plan[b];
  auto args = [&](auto fn, auto out, int arg) {
    return fn(f, out, kc.key, arg, b, nb, R, g.sub_ncol, g.nwinl, g.nwinc, g.off_lig, g.off_col,
              g.ncol);
  };
  if (s2) {
    if (reader == kNoavg) return args(read_block_S2_noavg, M, kc.npolar);
    if (reader == kAvg) return args(read_block_S2_avg, M, kc.npolar);
    return args(read_block_S2_TCIelt_noavg, M[0], elt);
  }
  if (reader == kNoavg) return args(read_block_SPP_noavg, M, kc.npolar);
  if (reader == kAvg) return args(read_block_SPP_avg, M, kc.npolar);
  return args(read_block_SPP_TCIelt_noavg, M[0], elt);
}

bool same(float got, float want) { return std::isnan(want) ? std::isnan(got) : got == want; }

// Runs one reader with one key over every block of g and checks every block.
void check_reader(Reader reader, const Set &set, const KeyCase &kc, int elt, const Geometry &g,
                  const std::string &what) {
  const bool s2 = set.streams == 4;
  const int nb = (int)g.plan.size(), hL = (g.nwinl - 1) / 2, hC = (g.nwinc - 1) / 2;
  const float sentinel = -77.0f;
  FILE *f[4];
  for (int k = 0; k < set.streams; ++k) f[k] = fopen(set.paths[k].c_str(), "rb");
  // The plane count of what comes out, its kind and its key for the reference.
  std::string ref_key = kc.key;
  int channels = kc.channels;
  if (!s2) {
    ref_key = pair_reference(kc.key, reader == kElt);
    channels = ref_key.empty() ? 2 : 0;
  } else if (reader == kElt) {
    channels = 0;  // the element reader knows only converted keys
  }
  const bool copied = channels > 0;
  const int out_planes = reader == kElt ? 1 : copied ? channels : kc.npolar;
  int64_t y0 = g.off_lig;
  const int total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
  set_plan(g.plan);
  for (int b = 0; b < nb; ++b) {
    const int R = g.plan[b];
    const bool last = b == nb - 1;
    const bool padded = reader != kAvg;
    const int rows = padded ? R + g.nwinl : R + 1;  // one row past what is written
    const int lanes = copied ? 2 : 1;
    const int width = (padded ? g.sub_ncol + g.nwinc : g.sub_ncol) * lanes;
    float ***M = matrix3d_float(out_planes + 1, rows, width + 1);
    for (int p = 0; p <= out_planes; ++p)
      for (int r = 0; r < rows; ++r)
        for (int e = 0; e <= width; ++e) M[p][r][e] = sentinel;
    EXPECT_EQ(call_reader(reader, s2, f, M, kc, elt, g, b), 1);

    // Padded frame of the block's channels: R + NwinL rows, the last one zero.
    const int frows = R + g.nwinl, fcols = g.sub_ncol + g.nwinc;
    float ***ch = matrix3d_float(set.streams, frows, 2 * fcols);
    auto frame_row = [&](int k) {
      const int64_t y = y0 - hL + k;
      const bool zero = (b == 0 && k < hL) || (last && k >= hL + R) || y < g.off_lig ||
                        y >= g.off_lig + total || y >= set.rows[0] || k == frows - 1;
      return zero ? (int64_t)-1 : y;
    };
    for (int k = 0; k < frows; ++k) {
      const int64_t y = frame_row(k);
      if (y < 0) continue;
      for (int m = 0; m < set.streams; ++m)
        for (int c = 0; c < g.sub_ncol; ++c) {
          const cplx v = set.sample(m, y, g.off_col + c);
          ch[m][k][2 * (hC + c)] = v.re;
          ch[m][k][2 * (hC + c) + 1] = v.im;
        }
    }
    // Expected values: want(p, r, e), sentinel where nothing is written.
    std::vector<Frame> planes;
    if (!copied) planes = converted(s2, ref_key.c_str(), ch, frows, fcols, g.nwinl, g.nwinc);
    auto value = [&](int p, int k, int e) -> float {  // padded frame value of output plane p
      if (copied) {
        const int stream = s2 ? kc.stream[p] : p;
        return ch[stream][k][e];
      }
      if (reader == kElt) return elt >= 0 && elt < (int)planes.size() ? planes[elt].at(0, k, e) : 0.0f;
      return p < (int)planes.size() ? planes[p].at(0, k, e) : 0.0f;
    };
    int bad = 0;
    for (int p = 0; p <= out_planes; ++p) {
      Frame mean_src(1, frows, fcols);
      if (reader == kAvg && !copied && p < out_planes)
        for (int k = 0; k < frows; ++k)
          for (int e = 0; e < fcols; ++e) mean_src.at(0, k, e) = value(p, k, e);
      for (int r = 0; r < rows; ++r) {
        std::vector<float> means;
        if (reader == kAvg && !copied && p < out_planes && r < R)
          means = qvl_test_avg::box_mean(mean_src, 0, r, g.nwinl, g.nwinc, g.sub_ncol);
        for (int e = 0; e <= width; ++e) {
          float want = sentinel;
          if (p < out_planes && r < rows - 1 && e < width) {
            if (padded)
              want = value(p, r, e);
            else if (copied) {
              const cplx v = set.sample(s2 ? kc.stream[p] : p, y0 + r, g.off_col + e / 2);
              want = e % 2 ? v.im : v.re;
            } else
              want = means[e];
          }
          if (!same(M[p][r][e], want) && bad++ < 3)
            ADD_FAILURE() << what << " block " << b << " plane " << p << " row " << r
                          << " element " << e << ": " << M[p][r][e] << " instead of " << want;
        }
      }
    }
    // Where the streams stand: the read ones as the padded walk leaves them
    // (the copying branch: just after the block), the unread ones Off_lig
    // rows in.
    const int64_t after = copied && reader == kAvg ? y0 + R : y0 + R + (last ? 0 : hL);
    for (int k = 0; k < set.streams; ++k) {
      bool read = true;
      if (s2 && copied) {
        read = false;
        for (int m = 0; m < channels; ++m) read = read || kc.stream[m] == k;
      }
      EXPECT_EQ(qvl_tell64(f[k]), (read ? after : g.off_lig) * g.ncol * 8)
          << what << " block " << b << " stream " << k;
    }
    free_matrix3d_float(ch, set.streams, frows);
    free_matrix3d_float(M, out_planes + 1, rows);
    y0 += R;
  }
  for (int k = 0; k < set.streams; ++k) fclose(f[k]);
}

const KeyCase kS2Keys[] = {
    {"S2", 4, 4, {0, 1, 2, 3}, 0},   {"SPPpp1", 2, 2, {0, 2}, 0}, {"SPPpp2", 2, 2, {3, 1}, 0},
    {"SPPpp3", 2, 2, {0, 3}, 0},     {"IPPpp4", 3, 0, {}, 3},     {"IPPpp5", 2, 0, {}, 2},
    {"IPPpp6", 2, 0, {}, 2},         {"IPPpp7", 2, 0, {}, 2},     {"T3", 9, 0, {}, 9},
    {"T4", 16, 0, {}, 16},           {"C3", 9, 0, {}, 9},         {"C4", 16, 0, {}, 16},
    {"C2pp1", 3, 0, {}, 0},          {"T3 ", 2, 0, {}, 0},  // keys compared whole
};
const KeyCase kPairKeys[] = {
    {"SPPpp1", 2, 0, {}, 0}, {"SPP", 7, 0, {}, 0},    {"IPPpp5", 2, 0, {}, 2},
    {"IPPpp7", 2, 0, {}, 2}, {"C2", 4, 0, {}, 4},     {"C2pp2", 4, 0, {}, 4},
    {"T2", 4, 0, {}, 4},     {"T2pp3", 4, 0, {}, 4},  {"C2lhv", 2, 0, {}, 0},
    {"IPP", 2, 0, {}, 0},
};


void run_table(int streams, const KeyCase *keys, size_t nkeys,
               const std::vector<Geometry> &geometries = qvl_test_avg::geometries(),
               int threads = 2) {
  qvl_test::TempDir dir;
  omp_set_num_threads(threads);
  int n = 0;
  for (const Geometry &g : geometries) {
    const int total = std::accumulate(g.plan.begin(), g.plan.end(), 0);
    char tag[16];
    snprintf(tag, sizeof tag, "g%d", n);
    Set set = make_set(dir, tag, streams, g.ncol, g.off_lig + total + g.extra, (uint32_t)n + 1);
    if (n == 1 && g.ncol > 3) {
      // Non-finite samples inside the sub-window of the blocks.
      set.data[1][(5 * g.ncol + 2) * 2] = std::numeric_limits<float>::quiet_NaN();
      set.data[streams - 1][(9 * g.ncol + 3) * 2 + 1] = std::numeric_limits<float>::infinity();
      for (int k = 0; k < streams; ++k) qvl_test::write_values(set.paths[k], set.data[k]);
    }
    init_matrix_block(g.ncol, 16, g.nwinl, g.nwinc);
    for (size_t k = 0; k < nkeys; ++k)
      for (Reader reader : {kNoavg, kAvg, kElt}) {
        // Element reader: the first and last plane, the first one past the
        // representation, and -1.
        std::vector<int> elts = {0};
        if (reader == kElt) {
          int planes = keys[k].planes;
          if (streams == 2) {
            const std::string cls = pair_reference(keys[k].key, true);
            planes = cls == "IPP" ? 2 : 4;
          }
          elts = {0, planes - 1, planes, -1};
        }
        for (int elt : elts) {
          char what[160];
          snprintf(what, sizeof what, "geometry %d %s key \"%s\" elt %d, %d threads", n,
                   kReaderName[reader], keys[k].key, elt, threads);
          testing::internal::CaptureStdout();
          check_reader(reader, set, keys[k], elt, g, what);
          testing::internal::GetCapturedStdout();
          if (testing::Test::HasFailure()) return;
        }
      }
    release_scratch();
    ++n;
  }
  omp_set_num_threads(omp_get_num_procs());
}

TEST(PolarimetricReaders, ScatteringSetsMatchTheWholeImageReference) {
  run_table(4, kS2Keys, sizeof kS2Keys / sizeof kS2Keys[0]);
}

TEST(PolarimetricReaders, ChannelPairsMatchTheWholeImageReference) {
  run_table(2, kPairKeys, sizeof kPairKeys / sizeof kPairKeys[0]);
}

// Blocks of several batches of rows, read by one thread and by several: the
// same values, bit for bit (those of the reference).
TEST(PolarimetricReaders, TallBlocksWithAnyTeam) {
  const std::vector<Geometry> tall = {{{75, 70, 0}, 5, 3, 2, 1, 21, 23, 3}};
  const KeyCase s2[] = {kS2Keys[4], kS2Keys[8], kS2Keys[9], kS2Keys[0]};  // IPPpp4, T3, T4, S2
  const KeyCase pairs[] = {kPairKeys[4], kPairKeys[6], kPairKeys[2]};     // C2, T2, IPPpp5
  for (int threads : {1, 5}) {
    run_table(4, s2, 4, tall, threads);
    run_table(2, pairs, 3, tall, threads);
  }
}

}  // namespace
