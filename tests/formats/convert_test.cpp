// Converters from scattering (S2) and channel-pair (SPP) blocks: exact
// float32 values of the edge cases, modes and indices that are not listed,
// consistency between the operations, a double-precision reference of
// k k^H, and independence from the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/convert.h"

namespace {

using cd = std::complex<double>;

// A margin-padded geometry: data rows and columns with window margins.
struct Geom {
  // A block has nlig + nwinl rows and ncol + nwinc columns, and the data starts at ((nwinl - 1) /
  // 2, (nwinc - 1) / 2). For kPixel that is 4 x 4 with one margin row before the data and two
  // after it.
  int nlig, ncol, nwinl, nwinc;
  int rows() const { return nlig + nwinl; }
  int cols() const { return ncol + nwinc; }
};

// One pixel of data in a 3 x 3 window: 4 x 4 positions, the data at (1, 1).
const Geom kPixel = {1, 1, 3, 3};
// Several rows, and more columns than the converters form at once.
const Geom kWide = {6, 300, 3, 5};

// A float block of planes x rows x width, released when it goes.
struct Block {
  // Indexed by plane, row and float within the row. In a complex block one column takes two
  // floats, so width counts floats, not columns.
  float ***p;
  int planes, rows, width;
  Block(int planes_, int rows_, int width_) : planes(planes_), rows(rows_), width(width_) {
    // matrix3d_float hands out zeros. set_pixel and randomise rely on that, since they write just
    // the positions they choose.
    p = matrix3d_float(planes, rows, width);
  }
  // The release needs the same planes and rows as the allocation, so these two must not change
  // during the block's life.
  ~Block() { free_matrix3d_float(p, planes, rows); }
  // The block owns p, and a copy would release the same memory a second time.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  void fill(float v) {
    for (int k = 0; k < planes; ++k)
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < width; ++c) p[k][r][c] = v;
  }
  // Compares bits, not values: 0.0 and -0.0 count as different. The other block must have at least
  // this block's planes, rows and width.
  bool same(const Block &o) const {
    for (int k = 0; k < planes; ++k)
      for (int r = 0; r < rows; ++r)
        if (std::memcmp(p[k][r], o.p[k][r], sizeof(float) * width) != 0) return false;
    return true;
  }
  // Copies by this block's extents, so the source must be at least as large in each of them.
  void copy_from(const Block &o) {
    for (int k = 0; k < planes; ++k)
      for (int r = 0; r < rows; ++r) std::memcpy(p[k][r], o.p[k][r], sizeof(float) * width);
  }
  // Real and imaginary parts lie side by side: column 3 is floats 6 and 7. Meant for complex
  // blocks; the widening to double is exact.
  cd at(int ch, int r, int c) const { return cd(p[ch][r][2 * c], p[ch][r][2 * c + 1]); }
  void set(int ch, int r, int c, float re, float im) {
    p[ch][r][2 * c] = re;
    p[ch][r][2 * c + 1] = im;
  }
};

// A complex block of channels in geometry g.
struct Cmplx : Block {
  // Two floats a column: for kWide 9 rows of 2 * 305 = 610 floats.
  Cmplx(int channels, const Geom &g) : Block(channels, g.rows(), 2 * g.cols()) {}
};
// A plane block of planes in geometry g.
struct Planes : Block {
  Planes(int planes, const Geom &g) : Block(planes, g.rows(), g.cols()) {}
};

// Random channel values in the data area, zero margins (as the block
// readers leave them), except for a few margin positions kept random so the
// passes are seen to cover the margins too.
void randomise(Cmplx &b, const Geom &g, unsigned seed) {
  // A fixed seed gives the same block on each run, so a failure can be repeated.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  // First data row and column. For kWide these are 1 and 2, so the data covers rows 1 to 6 and
  // columns 2 to 301.
  const int r0 = (g.nwinl - 1) / 2, c0 = (g.nwinc - 1) / 2;
  for (int ch = 0; ch < b.planes; ++ch)
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) {
        const bool data = r >= r0 && r < r0 + g.nlig && c >= c0 && c < c0 + g.ncol;
        // Margin positions that get values too: every seventh column of row 0, and the whole last
        // column.
        const bool kept_margin = (r == 0 && c % 7 == 0) || c == g.cols() - 1;
        if (data || kept_margin) b.set(ch, r, c, u(gen), u(gen));
      }
}

// Two random blocks of the same geometry, for the operations on one
// acquisition (which read the first) or two.
struct Acquisitions {
  Cmplx a, b;
  Acquisitions(int channels, const Geom &g, unsigned seed) : a(channels, g), b(channels, g) {
    randomise(a, g, seed);
    // Another seed, so that the two acquisitions differ and a converter that mixed them up would
    // give other planes.
    randomise(b, g, seed + 1);
  }
};

// Pixel (1, 1) of a kPixel block set to the given channels, all else zero.
void set_pixel(Cmplx &b, std::initializer_list<cd> channels) {
  // Channels are filled in the order s11, s12, s21, s22, and those left out stay zero: {0.0, 1.0,
  // 1.0} sets s12 and s21.
  int ch = 0;
  for (cd v : channels) b.set(ch++, 1, 1, (float)v.real(), (float)v.imag());
}

// ---- Plane order and a double reference -----------------------------------

struct Elt {
  // Indices into the target vector with i <= j. A diagonal element is real, so it has no entry
  // with imag set.
  int i, j;
  bool imag;
};

// Elements in plane order for an n-component vector.
std::vector<Elt> plane_order(int n) {
  // Walks the upper triangle row by row, one plane for a diagonal element and two for each other,
  // n * n in all. For n = 3: plane 0 is (0,0), 1 and 2 are (0,1), 3 and 4 are (0,2), 5 is (1,1), 6
  // and 7 are (1,2), 8 is (2,2).
  std::vector<Elt> v;
  for (int i = 0; i < n; ++i) {
    v.push_back({i, i, false});
    for (int j = i + 1; j < n; ++j) {
      v.push_back({i, j, false});
      v.push_back({i, j, true});
    }
  }
  return v;
}

// The value of element e of k k^H.
double element(const std::vector<cd> &k, const Elt &e) {
  // The second factor is the conjugated one, which fixes the sign of the imaginary planes: k0 = i
  // and k1 = 1 give +1 for the imaginary part of (0,1).
  const cd z = k[e.i] * std::conj(k[e.j]);
  return e.imag ? z.imag() : z.real();
}

const double kR = 1.0 / std::sqrt(2.0);
const cd kJ(0.0, 1.0);

// Double-precision target vectors from the channels s (two blocks in turn).
std::vector<cd> ref_T3(const cd *s) {
  // Sum and difference of s11 and s22, then the sum of s12 and s21, each over sqrt 2. Reads four
  // channels from s on, so s + 4 gives the second acquisition.
  return {(s[0] + s[3]) * kR, (s[0] - s[3]) * kR, (s[1] + s[2]) * kR};
}
std::vector<cd> ref_T2(cd e1, cd e2) { return {(e1 + e2) * kR, (e1 - e2) * kR}; }
// The two channels that each reduction mode leaves. Modes 1 to 3 pick channels as they are, with
// s22 before s12 in mode 2. Modes 4 to 6 combine s11 with s12 and s21 with s22. Mode 6 is the
// default branch, so callers must stay within 1 to 6.
std::vector<cd> ref_pair(int mode, const cd *s) {
  switch (mode) {
    case 1: return {s[0], s[2]};
    case 2: return {s[3], s[1]};
    case 3: return {s[0], s[3]};
    case 4: return {(s[0] + kJ * s[1]) * kR, (s[2] + kJ * s[3]) * kR};
    case 5: return {(s[0] - kJ * s[1]) * kR, (s[2] - kJ * s[3]) * kR};
    default: return {(s[0] + s[1]) * kR, (s[2] + s[3]) * kR};
  }
}

// A whole-matrix operation on one or two input blocks.
struct MatrixOp {
  const char *name;
  int channels;  // per input block
  // When false, the second block passed to run is ignored and may be null.
  bool two_blocks;
  // Length of the target vector; the operation writes n * n planes in the order of plane_order.
  int n;         // components
  // Arguments: first input block, second input block, output planes, geometry.
  std::function<void(float ***, float ***, float ***, const Geom &)> run;
  // Gives the target vector of one position from its channels, those of the first block followed
  // by those of the second.
  std::function<std::vector<cd>(const cd *)> ref;
};

std::vector<MatrixOp> matrix_ops() {
  std::vector<MatrixOp> ops = {
      {"S2_to_C3", 4, false, 3,
       [](float ***a, float ***, float ***o, const Geom &g) {
         S2_to_C3(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) { return std::vector<cd>{s[0], (s[1] + s[2]) * kR, s[3]}; }},
      {"S2_to_T3", 4, false, 3,
       [](float ***a, float ***, float ***o, const Geom &g) {
         S2_to_T3(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       ref_T3},
      {"S2_to_C4", 4, false, 4,
       [](float ***a, float ***, float ***o, const Geom &g) {
         S2_to_C4(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) { return std::vector<cd>{s[0], s[1], s[2], s[3]}; }},
      {"S2_to_T4", 4, false, 4,
       [](float ***a, float ***, float ***o, const Geom &g) {
         S2_to_T4(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) {
         std::vector<cd> k = ref_T3(s);
         // The fourth component is j (s12 - s21) / sqrt 2, which vanishes where s12 equals s21.
         k.push_back(kJ * (s[1] - s[2]) * kR);
         return k;
       }},
      {"S2_to_T6", 4, true, 6,
       [](float ***a, float ***b, float ***o, const Geom &g) {
         S2_to_T6(a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) {
         // Channels 4 to 7 belong to the second block, so the six components are one acquisition's
         // three followed by the other's.
         std::vector<cd> k = ref_T3(s), k2 = ref_T3(s + 4);
         k.insert(k.end(), k2.begin(), k2.end());
         return k;
       }},
      {"SPP_to_C2", 2, false, 2,
       [](float ***a, float ***, float ***o, const Geom &g) {
         SPP_to_C2(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) { return std::vector<cd>{s[0], s[1]}; }},
      {"SPP_to_T4", 2, true, 4,
       [](float ***a, float ***b, float ***o, const Geom &g) {
         SPP_to_T4(a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](const cd *s) {
         std::vector<cd> k = ref_T2(s[0], s[1]), k2 = ref_T2(s[2], s[3]);
         k.insert(k.end(), k2.begin(), k2.end());
         return k;
       }},
  };
  // The lambdas capture mode by value because they are called after this loop has ended. Twelve
  // entries join the seven above.
  for (int mode = 1; mode <= 6; ++mode) {
    ops.push_back({"S2_to_C2", 4, false, 2,
                   [mode](float ***a, float ***, float ***o, const Geom &g) {
                     S2_to_C2(a, o, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
                   },
                   [mode](const cd *s) { return ref_pair(mode, s); }});
    ops.push_back({"S2_to_T2", 4, false, 2,
                   [mode](float ***a, float ***, float ***o, const Geom &g) {
                     S2_to_T2(a, o, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
                   },
                   [mode](const cd *s) {
                     // The T2 vector is built from the reduced pair: its sum and its difference,
                     // over sqrt 2.
                     const std::vector<cd> e = ref_pair(mode, s);
                     return ref_T2(e[0], e[1]);
                   }});
  }
  return ops;
}

// Channels of all input blocks at (r, c), block a then block b.
std::vector<cd> channels_at(const Cmplx &a, const Cmplx *b, int r, int c) {
  // The order must match what MatrixOp::ref expects: all of block a, then all of block b.
  std::vector<cd> s;
  for (int ch = 0; ch < a.planes; ++ch) s.push_back(a.at(ch, r, c));
  if (b)
    for (int ch = 0; ch < b->planes; ++ch) s.push_back(b->at(ch, r, c));
  return s;
}

TEST(Convert, MatrixOperationsAgreeWithDoubleReference) {
  const Geom g = kWide;
  for (const MatrixOp &op : matrix_ops()) {
    Acquisitions in(op.channels, g, 11);
    Cmplx &a = in.a, &b = in.b;
    Planes out(op.n * op.n, g);
    // Operations on one acquisition get null for the second block, so that they cannot depend on
    // it.
    op.run(a.p, op.two_blocks ? b.p : nullptr, out.p, g);
    const std::vector<Elt> order = plane_order(op.n);
    // Mismatches are counted and checked once per operation, so a broken converter gives one
    // message instead of one for each position.
    int bad = 0;
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) {
        const std::vector<cd> s = channels_at(a, op.two_blocks ? &b : nullptr, r, c);
        const std::vector<cd> k = op.ref(s.data());
        // Float32 rounding of the channel sums is relative to the channels'
        // size, not to a component that cancels: tolerance on the span.
        double span = 0.0;
        // std::norm is the squared magnitude, so span is the total power of the input channels at
        // this position.
        for (cd v : s) span += std::norm(v);
        for (size_t p = 0; p < order.size(); ++p) {
          const double want = element(k, order[p]);
          if (std::abs(out.p[p][r][c] - want) > 1e-6 * span) ++bad;
        }
      }
    EXPECT_EQ(bad, 0) << op.name;
  }
}

TEST(Convert, IntensitiesAgreeWithDoubleReference) {
  struct Case {
    int mode;
    // The position in the list is the output plane: mode 6 writes |s22|^2 to plane 0 and |s12|^2
    // to plane 1.
    std::vector<int> channels;  // S2 channel of each plane
  };
  const Case cases[] = {{0, {0, 1, 2, 3}}, {4, {0, 1, 3}}, {5, {0, 2}}, {6, {3, 1}}, {7, {0, 3}}};
  const Geom g = kWide;
  Cmplx s2(4, g);
  randomise(s2, g, 21);
  for (const Case &t : cases) {
    Planes out(4, g);
    // An intensity cannot be negative, so -7 marks a position that was not written.
    out.fill(-7.0f);
    S2_to_IPP(s2.p, out.p, t.mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    int bad = 0;
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) {
        for (size_t p = 0; p < t.channels.size(); ++p) {
          const double want = std::norm(s2.at(t.channels[p], r, c));
          // A sum of two squares has no cancellation, so the tolerance can be relative to the
          // result itself. Where the input is zero, the output has to be exactly zero.
          if (std::abs(out.p[p][r][c] - want) > 4e-7 * want) ++bad;
        }
        for (size_t p = t.channels.size(); p < 4; ++p)
          if (out.p[p][r][c] != -7.0f) ++bad;  // planes beyond the mode's count
      }
    EXPECT_EQ(bad, 0) << "mode " << t.mode;
  }
}

// Outputs of fewer planes than the block holds leave the rest untouched.
TEST(Convert, PlanesBeyondTheOutputUntouched) {
  const Geom g = kWide;
  Cmplx s2(4, g), spp(2, g);
  randomise(s2, g, 31);
  randomise(spp, g, 32);
  const struct {
    const char *name;
    // How many planes the operation writes, counted from plane 0.
    int planes;
    std::function<void(float ***)> run;
  } cases[] = {
      {"S2_to_C2", 4, [&](float ***o) { S2_to_C2(s2.p, o, 3, g.nlig, g.ncol, g.nwinl, g.nwinc); }},
      {"S2_to_T2", 4, [&](float ***o) { S2_to_T2(s2.p, o, 6, g.nlig, g.ncol, g.nwinl, g.nwinc); }},
      {"SPP_to_C2", 4, [&](float ***o) { SPP_to_C2(spp.p, o, g.nlig, g.ncol, g.nwinl, g.nwinc); }},
      {"SPP_to_IPP", 2, [&](float ***o) { SPP_to_IPP(spp.p, o, g.nlig, g.ncol, g.nwinl, g.nwinc); }},
  };
  for (const auto &t : cases) {
    // Nine planes are more than any of these outputs has, so a write just past the output lands in
    // allocated memory and is seen.
    Planes out(9, g);
    out.fill(-7.0f);
    t.run(out.p);
    int bad = 0, written = 0;
    for (int p = 0; p < 9; ++p)
      for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
          if (p >= t.planes && out.p[p][r][c] != -7.0f) ++bad;
          if (p < t.planes && out.p[p][r][c] != -7.0f) ++written;
        }
    EXPECT_EQ(bad, 0) << t.name;
    // Without this check an operation that wrote nothing at all would pass.
    EXPECT_GT(written, 0) << t.name;
  }
}

// ---- Exact float32 values -------------------------------------------------

const float kHalfBelow = 0.49999997f;                // float32 just below 0.5
// The float32 of 2/sqrt2 squares to about 1.99999993, which is nearer to this value than to 2.
const double kTwoBelow = 1.9999998807907104;         // float32 just below 2
const float kSqrt2f = 1.4142135381698608f;           // float32 of 2/sqrt2

// Planes of a matrix operation run on one pixel; every plane not listed
// must be 0, at the pixel and at every margin position.
struct ExactCase {
  const char *name;
  // Sets channels in two zeroed blocks; positions and channels it leaves alone stay zero.
  std::function<void(Cmplx &, Cmplx &)> set;
  std::function<void(float ***, float ***, float ***)> run;
  int planes;
  // Pairs of plane number and expected value at pixel (1, 1).
  std::vector<std::pair<int, double>> values;
};

TEST(Convert, ExactValuesOfSinglePixels) {
  const Geom g = kPixel;
  // Adapts a converter of one input block to the three-block signature of run, with the extents of
  // kPixel filled in.
  auto one = [](auto f) {
    return [f](float ***a, float ***, float ***o) { f(a, o, 1, 1, 3, 3); };
  };
  // The values include the float32 rounding of each step. In "T2 pi4 s11=1" the pair is
  // (0.70710677, 0), both components round to 0.5, and planes 0, 1 and 3 are 0.25. In "C2 pp2" the
  // pair is s22 = 3 and s12 = 2, which gives 9, 6 and 4.
  const ExactCase cases[] = {
      {"C3 s11=1", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0}); }, one(S2_to_C3), 9, {{0, 1.0}}},
      {"T3 s11=1", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0}); }, one(S2_to_T3), 9,
       {{0, kHalfBelow}, {1, kHalfBelow}, {5, kHalfBelow}}},
      {"C3 s12=s21=1", [](Cmplx &a, Cmplx &) { set_pixel(a, {0.0, 1.0, 1.0}); }, one(S2_to_C3), 9,
       {{5, kTwoBelow}}},
      {"SPP_to_T4 a1=1", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0}); },
       [](float ***a, float ***b, float ***o) { SPP_to_T4(a, b, o, 1, 1, 3, 3); }, 16,
       {{0, kHalfBelow}, {1, kHalfBelow}, {7, kHalfBelow}}},
      {"T2 pi4 s11=1", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0}); },
       [](float ***a, float ***, float ***o) { S2_to_T2(a, o, 6, 1, 1, 3, 3); }, 4,
       {{0, 0.25}, {1, 0.25}, {3, 0.25}}},
      {"C2 pp2", [](Cmplx &a, Cmplx &) { set_pixel(a, {0.0, 2.0, 0.0, 3.0}); },
       [](float ***a, float ***, float ***o) { S2_to_C2(a, o, 2, 1, 1, 3, 3); }, 4,
       {{0, 9.0}, {1, 6.0}, {3, 4.0}}},
      {"SPP_to_C2 e2=0", [](Cmplx &a, Cmplx &) { set_pixel(a, {cd(1, 2)}); },
       [](float ***a, float ***, float ***o) { SPP_to_C2(a, o, 1, 1, 3, 3); }, 4, {{0, 5.0}}},
      {"SPP_to_IPP e2=0", [](Cmplx &a, Cmplx &) { set_pixel(a, {cd(1, 2)}); },
       [](float ***a, float ***, float ***o) { SPP_to_IPP(a, o, 1, 1, 3, 3); }, 2, {{0, 5.0}}},
      {"IPP pp4 s12=0", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0, 0.0, 3.0, 2.0}); },
       [](float ***a, float ***, float ***o) { S2_to_IPP(a, o, 4, 1, 1, 3, 3); }, 3,
       {{0, 1.0}, {2, 4.0}}},
      {"IPP pp6", [](Cmplx &a, Cmplx &) { set_pixel(a, {1.0, 2.0, 3.0, 4.0}); },
       [](float ***a, float ***, float ***o) { S2_to_IPP(a, o, 6, 1, 1, 3, 3); }, 2,
       {{0, 16.0}, {1, 4.0}}},
  };
  for (const ExactCase &t : cases) {
    Cmplx a(4, g), b(4, g);
    t.set(a, b);
    Planes out(t.planes, g);
    // Starting from -1 shows that zeros in the margins and in the unlisted planes were written,
    // not left over from the allocation.
    out.fill(-1.0f);
    t.run(a.p, b.p, out.p);
    for (int p = 0; p < t.planes; ++p) {
      double want = 0.0;
      for (auto [plane, v] : t.values)
        if (plane == p) want = v;
      for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
          EXPECT_EQ((double)out.p[p][r][c], (r == 1 && c == 1) ? want : 0.0)
              << t.name << " plane " << p << " at " << r << "," << c;
    }
  }
}

TEST(Convert, ReciprocalDataGivesZeroFourthT4Component) {
  const Geom g = kWide;
  Cmplx s2(4, g);
  randomise(s2, g, 31);
  // Makes s21 a bit-for-bit copy of s12, margins included, so that their difference is exactly
  // zero and not just small.
  for (int r = 0; r < g.rows(); ++r) std::memcpy(s2.p[2][r], s2.p[1][r], sizeof(float) * s2.width);
  Planes out(16, g);
  out.fill(-1.0f);
  S2_to_T4(s2.p, out.p, g.nlig, g.ncol, g.nwinl, g.nwinc);
  // The planes that involve component 3: (0,3) is 5 and 6, (1,3) is 10 and 11, (2,3) is 13 and 14,
  // (3,3) is 15.
  for (int p : {5, 6, 10, 11, 13, 14, 15})
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) ASSERT_EQ(out.p[p][r][c], 0.0f) << p;
}

TEST(Convert, ChannelPairsInPlace) {
  struct Case {
    int mode;
    cd s[4];
    // Expected contents of channels 0 and 1 after the call. In mode 4 with s11 = 1 and s12 = j, e1
    // is 1 + j * j = 0.
    cd e1, e2;
  };
  const cd j(0, 1);
  const Case cases[] = {
      {1, {1.0, 2.0, 3.0, 4.0}, 1.0, 3.0},
      {2, {1.0, 2.0, 3.0, 4.0}, 4.0, 2.0},
      {3, {1.0, 2.0, 3.0, 4.0}, 1.0, 4.0},
      {4, {1.0, j, 0.0, 0.0}, 0.0, 0.0},                  // lhv
      {5, {1.0, j, 0.0, 0.0}, cd(kSqrt2f, 0.0), 0.0},     // rhv
      {6, {1.0, 1.0, 0.0, 0.0}, cd(kSqrt2f, 0.0), 0.0},   // pi4
      {4, {cd(1, 2), cd(3, 5), cd(-1, 4), cd(2, -3)}, cd((float)((1.0f - 5.0f) / 1.4142135623730951), (float)((2.0f + 3.0f) / 1.4142135623730951)), cd((float)((-1.0f + 3.0f) / 1.4142135623730951), (float)((4.0f + 2.0f) / 1.4142135623730951))},
      {5, {cd(1, 2), cd(3, 5), cd(-1, 4), cd(2, -3)}, cd((float)((1.0f + 5.0f) / 1.4142135623730951), (float)((2.0f - 3.0f) / 1.4142135623730951)), cd((float)((-1.0f - 3.0f) / 1.4142135623730951), (float)((4.0f - 2.0f) / 1.4142135623730951))},
  };
  for (const Case &t : cases) {
    Cmplx s2(4, kPixel);
    set_pixel(s2, {t.s[0], t.s[1], t.s[2], t.s[3]});
    // The pair replaces channels 0 and 1 of the input block itself, so a caller that still needs
    // s11 and s12 must keep a copy.
    S2_to_SPP(s2.p, t.mode, 1, 1, 3, 3);
    EXPECT_EQ(s2.at(0, 1, 1), t.e1) << "mode " << t.mode;
    EXPECT_EQ(s2.at(1, 1, 1), t.e2) << "mode " << t.mode;
    // Channels 2 and 3 are inputs to some of the modes but must keep their values.
    EXPECT_EQ(s2.at(2, 1, 1), cd((float)t.s[2].real(), (float)t.s[2].imag()));
    EXPECT_EQ(s2.at(3, 1, 1), cd((float)t.s[3].real(), (float)t.s[3].imag()));
  }
}

TEST(Convert, ModesOutsideTablesChangeNothing) {
  const Geom g = kWide;
  Cmplx s2(4, g), keep(4, g);
  randomise(s2, g, 41);
  keep.copy_from(s2);
  Planes out(4, g), untouched(4, g);
  out.fill(-3.0f);
  untouched.fill(-3.0f);
  // The neighbours of the valid range 1 to 6 and one value further out on the upper side. The
  // return value is 1 here as well, so it does not tell a caller that planes were written.
  for (int mode : {-1, 0, 7, 8}) {
    EXPECT_EQ(S2_to_SPP(s2.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc), 1);
    EXPECT_EQ(S2_to_C2(s2.p, out.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc), 1);
    EXPECT_EQ(S2_to_T2(s2.p, out.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc), 1);
  }
  // S2_to_IPP has its own table, 0 and 4 to 7, so modes 1 to 3 are refused here although the other
  // reductions accept them.
  for (int mode : {-1, 1, 2, 3, 8})
    EXPECT_EQ(S2_to_IPP(s2.p, out.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc), 1);
  EXPECT_TRUE(s2.same(keep));
  EXPECT_TRUE(out.same(untouched));
}

TEST(Convert, EmptyExtentsWriteNothing) {
  Cmplx s2(4, kPixel);
  set_pixel(s2, {1.0, 2.0, 3.0, 4.0});
  Planes out(16, kPixel), untouched(16, kPixel);
  out.fill(-3.0f);
  untouched.fill(-3.0f);
  // Each set is nlig, ncol, nwinl, nwinc with a sum that is not positive: rows 0 + 0 = 0, columns
  // 0 + 0 = 0, rows -3 + 2 = -1, columns -5 + 3 = -2.
  const int extents[][4] = {{0, 1, 0, 3}, {1, 0, 3, 0}, {-3, 1, 2, 3}, {1, -5, 3, 3}};
  for (const auto &e : extents) {
    EXPECT_EQ(S2_to_C4(s2.p, out.p, e[0], e[1], e[2], e[3]), 1);
    EXPECT_EQ(S2_to_C4elt(0, s2.p, out.p[0], e[0], e[1], e[2], e[3]), 1);
  }
  EXPECT_TRUE(out.same(untouched));
}

// ---- Consistency between operations ----------------------------------------

// The reduction to a pair then the pair's conversion equals the direct
// reduction, mode by mode.
TEST(Convert, PairThenSppEqualsDirectReduction) {
  const Geom g = kWide;
  Cmplx s2(4, g);
  randomise(s2, g, 51);
  // Indexed by reduction mode, with entry 0 as filler: pair (s11, s21) is intensity mode 5, (s22,
  // s12) is 6 and (s11, s22) is 7.
  const int ipp_of_pair[] = {0, 5, 6, 7};  // intensity mode of the copied pairs
  for (int mode = 1; mode <= 6; ++mode) {
    Cmplx spp(4, g);
    // S2_to_SPP overwrites its block, so the reduction works on a copy and s2 stays intact for the
    // direct route.
    spp.copy_from(s2);
    S2_to_SPP(spp.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    Planes direct(4, g), via(4, g);
    S2_to_C2(s2.p, direct.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    // spp still has four channels; the pair converters take the first two.
    SPP_to_C2(spp.p, via.p, g.nlig, g.ncol, g.nwinl, g.nwinc);
    // Equality is bit for bit, so both routes have to round in the same places.
    EXPECT_TRUE(direct.same(via)) << "C2 mode " << mode;

    Planes t2(4, g);
    S2_to_T2(s2.p, t2.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    // The T2 planes are compared one element at a time, through the converter that writes a single
    // plane.
    for (int e = 0; e < 4; ++e) {
      Planes elt(1, g);
      SPP_to_T2elt(e, spp.p, elt.p[0], g.nlig, g.ncol, g.nwinl, g.nwinc);
      for (int r = 0; r < g.rows(); ++r)
        EXPECT_EQ(std::memcmp(elt.p[0][r], t2.p[e][r], sizeof(float) * g.cols()), 0)
            << "T2 mode " << mode << " element " << e;
    }

    // Modes 4 to 6 form new channels, which no intensity mode takes straight from the S2 block.
    if (mode <= 3) {
      Planes ipp_direct(2, g), ipp_via(2, g);
      S2_to_IPP(s2.p, ipp_direct.p, ipp_of_pair[mode], g.nlig, g.ncol, g.nwinl, g.nwinc);
      SPP_to_IPP(spp.p, ipp_via.p, g.nlig, g.ncol, g.nwinl, g.nwinc);
      EXPECT_TRUE(ipp_direct.same(ipp_via)) << "IPP mode " << mode;
    }
  }
}

// A per-element converter with the matrix operation that it matches.
struct EltOp {
  const char *name;
  int channels, n;
  bool two_blocks;
  // The first argument is the element's number in plane order, and the output is one plane of rows
  // instead of a block of planes.
  std::function<void(int, float ***, float ***, float **, const Geom &)> elt;
  std::function<void(float ***, float ***, float ***, const Geom &)> matrix;
};

std::vector<EltOp> elt_ops() {
  // Wraps a per-element converter and its matrix operation in the signatures of EltOp. Both
  // wrappers ignore the second input block.
  auto single = [](auto elt, auto matrix) {
    return std::make_pair(
        std::function<void(int, float ***, float ***, float **, const Geom &)>(
            [elt](int e, float ***a, float ***, float **o, const Geom &g) {
              elt(e, a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
            }),
        std::function<void(float ***, float ***, float ***, const Geom &)>(
            [matrix](float ***a, float ***, float ***o, const Geom &g) {
              matrix(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
            }));
  };
  auto c3 = single(S2_to_C3elt, S2_to_C3), t3 = single(S2_to_T3elt, S2_to_T3);
  auto c4 = single(S2_to_C4elt, S2_to_C4), t4 = single(S2_to_T4elt, S2_to_T4);
  auto c2 = single(SPP_to_C2elt, SPP_to_C2);
  return {
      {"S2_to_C3elt", 4, 3, false, c3.first, c3.second},
      {"S2_to_T3elt", 4, 3, false, t3.first, t3.second},
      {"S2_to_C4elt", 4, 4, false, c4.first, c4.second},
      {"S2_to_T4elt", 4, 4, false, t4.first, t4.second},
      {"SPP_to_C2elt", 2, 2, false, c2.first, c2.second},
      {"SPP_to_T2elt", 2, 2, false,
       [](int e, float ***a, float ***, float **o, const Geom &g) {
         SPP_to_T2elt(e, a, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       // The T2 planes of a pair: the pp1 reduction of an S2 block whose
       // channels s11 and s21 are e1 and e2.
       [](float ***a, float ***, float ***o, const Geom &g) {
         // Nothing is copied: the array holds the pair's own row pointers, with e2 at index 2,
         // where mode 1 takes its second channel. The other two entries just fill up the four.
         float **s2[4] = {a[0], a[1], a[1], a[0]};
         S2_to_T2(s2, o, 1, g.nlig, g.ncol, g.nwinl, g.nwinc);
       }},
      {"S2_to_T6elt", 4, 6, true,
       [](int e, float ***a, float ***b, float **o, const Geom &g) {
         S2_to_T6elt(e, a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       },
       [](float ***a, float ***b, float ***o, const Geom &g) {
         S2_to_T6(a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc);
       }},
  };
}

TEST(Convert, ElementConvertersEqualMatrixPlanes) {
  const Geom g = kWide;
  for (const EltOp &op : elt_ops()) {
    Acquisitions in(op.channels, g, 61);
    Cmplx &a = in.a, &b = in.b;
    Planes planes(op.n * op.n, g);
    // The second block is passed to each operation; those on one acquisition ignore it.
    op.matrix(a.p, b.p, planes.p, g);
    Planes elt(1, g), untouched(1, g);
    for (int e = 0; e < op.n * op.n; ++e) {
      // The same plane is reused, so an element that wrote nothing would leave the previous
      // element's values to be compared.
      op.elt(e, a.p, b.p, elt.p[0], g);
      for (int r = 0; r < g.rows(); ++r)
        ASSERT_EQ(std::memcmp(elt.p[0][r], planes.p[e][r], sizeof(float) * g.cols()), 0)
            << op.name << " element " << e << " row " << r;
    }
    elt.fill(-5.0f);
    untouched.fill(-5.0f);
    // One below the range, the first past it and one far out. For n = 3 the valid elements are 0
    // to 8, so 9 must leave the plane alone.
    for (int e : {-1, op.n * op.n, 1000}) op.elt(e, a.p, b.p, elt.p[0], g);
    EXPECT_TRUE(elt.same(untouched)) << op.name;
  }
}

TEST(Convert, ElementExactValues) {
  struct Case {
    const char *name;
    std::vector<cd> channels;
    int element;
    double want;
  };
  // Several cases fix the sign of an imaginary part. Element 6 of C4 is the imaginary part of s11
  // conj(s22): (1 + 2i)(3 - 5i) = 13 + i gives 1. Element 2 of C2 with e1 = 1 and e2 = i gives -1.
  const Case cases[] = {
      {"S2_to_C4elt", {cd(3, 4)}, 0, 25.0},
      {"S2_to_C4elt", {cd(0, 1), 1.0}, 2, 1.0},
      {"S2_to_C4elt", {cd(1, 2), 0.0, 0.0, cd(3, 5)}, 6, 2.0 * 3.0 - 1.0 * 5.0},
      {"SPP_to_C2elt", {0.0, cd(2, -1)}, 3, 5.0},
      {"SPP_to_C2elt", {1.0, cd(0, 1)}, 2, -1.0},
      {"S2_to_T3elt", {1.0, 0.0, 0.0, 1.0}, 0, kTwoBelow},
      {"S2_to_C3elt", {0.0, 1.0, 1.0, 0.0}, 5, kTwoBelow},
      {"S2_to_T4elt", {0.0, 1.0, -1.0, 0.0}, 15, kTwoBelow},
  };
  // A case finds its operation by name, so the name must match an EltOp entry exactly or the case
  // checks nothing.
  for (const Case &t : cases)
    for (const EltOp &op : elt_ops())
      if (std::string(op.name) == t.name) {
        Cmplx a(op.channels, kPixel);
        int ch = 0;
        for (cd v : t.channels) a.set(ch++, 1, 1, (float)v.real(), (float)v.imag());
        Planes out(1, kPixel);
        out.fill(-1.0f);
        // The block stands in for both acquisitions; the operations listed here read the first.
        op.elt(t.element, a.p, a.p, out.p[0], kPixel);
        for (int r = 0; r < kPixel.rows(); ++r)
          for (int c = 0; c < kPixel.cols(); ++c)
            EXPECT_EQ((double)out.p[0][r][c], (r == 1 && c == 1) ? t.want : 0.0)
                << t.name << " element " << t.element;
      }
}

// The same block given as both acquisitions: the second acquisition's
// matrix and the cross block repeat the first acquisition's matrix.
TEST(Convert, SameBlockTwiceShowsTheBlockStructure) {
  const Geom g = kWide;
  struct Case {
    const char *name;
    // half is the number of components that one acquisition contributes to the target vector.
    int channels, half;
    std::function<void(float ***, float ***, float ***)> twice;
    std::function<void(float ***, float ***)> single;
  };
  const Case cases[] = {
      {"S2_to_T6", 4, 3,
       [&](float ***a, float ***b, float ***o) { S2_to_T6(a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc); },
       [&](float ***a, float ***o) { S2_to_T3(a, o, g.nlig, g.ncol, g.nwinl, g.nwinc); }},
      {"SPP_to_T4", 2, 2,
       [&](float ***a, float ***b, float ***o) { SPP_to_T4(a, b, o, g.nlig, g.ncol, g.nwinl, g.nwinc); },
       [&](float ***a, float ***o) {
         float **s2[4] = {a[0], a[1], a[1], a[0]};  // pp1 pair (a1, a2)
         S2_to_T2(s2, o, 1, g.nlig, g.ncol, g.nwinl, g.nwinc);
       }},
  };
  for (const Case &t : cases) {
    Cmplx a(t.channels, g);
    randomise(a, g, 71);
    // With equal acquisitions the long vector is the short one twice, so element (i, half + j)
    // equals element (i, j) of the small matrix.
    const int n = 2 * t.half;
    Planes big(n * n, g), small(t.half * t.half, g);
    t.twice(a.p, a.p, big.p);
    t.single(a.p, small.p);
    // plane of element (i, j, imag) in the big and the small order
    auto index = [](int n, int i, int j, bool imag) {
      // Looks up the plane number by search. In T6 the real part of (0,3) is plane 5, which must
      // repeat plane 0 of T3. The result is -1 for i > j or for an imaginary diagonal, which the
      // loops below do not ask for.
      const std::vector<Elt> order = plane_order(n);
      for (size_t p = 0; p < order.size(); ++p)
        if (order[p].i == i && order[p].j == j && order[p].imag == imag) return (int)p;
      return -1;
    };
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c)
        for (int i = 0; i < t.half; ++i)
          for (int j = 0; j < t.half; ++j) {
            // The small matrix stores just its upper triangle, while the cross block is a full
            // square. For i > j the mirrored element is read and conjugated: the real part stays
            // and the imaginary part changes sign. With i = 1 and j = 0 in T6, that is plane 1 and
            // minus plane 2 of T3.
            const int lo = std::min(i, j), hi = std::max(i, j);
            const float re = small.p[index(t.half, lo, hi, false)][r][c];
            const float im = lo == hi ? 0.0f : (i < j ? 1.0f : -1.0f) *
                                                   small.p[index(t.half, lo, hi, true)][r][c];
            // cross block (i, half + j)
            ASSERT_EQ(big.p[index(n, i, t.half + j, false)][r][c], re) << t.name;
            ASSERT_EQ(big.p[index(n, i, t.half + j, true)][r][c], im) << t.name;
            // This block lies on the diagonal of the large matrix, so just its upper triangle has
            // planes.
            if (i <= j) {  // second acquisition's block
              ASSERT_EQ(big.p[index(n, t.half + i, t.half + j, false)][r][c], re) << t.name;
              if (i < j) {
                ASSERT_EQ(big.p[index(n, t.half + i, t.half + j, true)][r][c], im) << t.name;
              }
            }
          }
  }
}

// ---- Threads -----------------------------------------------------------------

TEST(Convert, SamePlanesWithOneAndEightThreads) {
  // 47 rows in all, more than the eight threads, so the rows can be shared out among the whole
  // team.
  const Geom g = {40, 290, 7, 7};
  // The thread count outlives this test, so it is put back at the end for the tests that follow.
  const int saved = omp_get_max_threads();
  for (const MatrixOp &op : matrix_ops()) {
    Acquisitions in(op.channels, g, 81);
    Cmplx &a = in.a, &b = in.b;
    Planes one(op.n * op.n, g), eight(op.n * op.n, g);
    omp_set_num_threads(1);
    op.run(a.p, b.p, one.p, g);
    omp_set_num_threads(8);
    op.run(a.p, b.p, eight.p, g);
    // Bit equality means that the way the work is split must not change the order of the
    // arithmetic on any position.
    EXPECT_TRUE(one.same(eight)) << op.name;
  }
  for (const EltOp &op : elt_ops()) {
    Acquisitions in(op.channels, g, 83);
    Cmplx &a = in.a, &b = in.b;
    Planes one(1, g), eight(1, g);
    // The last diagonal element, (n - 1, n - 1); for T6 this is element 35.
    const int last = op.n * op.n - 1;
    omp_set_num_threads(1);
    op.elt(last, a.p, b.p, one.p[0], g);
    omp_set_num_threads(8);
    op.elt(last, a.p, b.p, eight.p[0], g);
    EXPECT_TRUE(one.same(eight)) << op.name;
  }
  for (int mode = 1; mode <= 6; ++mode) {
    Cmplx s2(4, g), one(4, g), eight(4, g);
    randomise(s2, g, 85 + mode);
    // The operation changes its input, so each run starts from its own copy of the same data.
    one.copy_from(s2);
    eight.copy_from(s2);
    omp_set_num_threads(1);
    S2_to_SPP(one.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    omp_set_num_threads(8);
    S2_to_SPP(eight.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    EXPECT_TRUE(one.same(eight)) << "S2_to_SPP mode " << mode;
  }
  for (int mode : {0, 4, 5, 6, 7}) {
    Cmplx s2(4, g);
    randomise(s2, g, 95 + mode);
    // Modes with fewer than four planes leave the rest as allocated, zero in both blocks, so the
    // whole blocks can be compared.
    Planes one(4, g), eight(4, g);
    omp_set_num_threads(1);
    S2_to_IPP(s2.p, one.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    omp_set_num_threads(8);
    S2_to_IPP(s2.p, eight.p, mode, g.nlig, g.ncol, g.nwinl, g.nwinc);
    EXPECT_TRUE(one.same(eight)) << "S2_to_IPP mode " << mode;
  }
  {
    Cmplx spp(2, g);
    randomise(spp, g, 103);
    Planes one(2, g), eight(2, g);
    omp_set_num_threads(1);
    SPP_to_IPP(spp.p, one.p, g.nlig, g.ncol, g.nwinl, g.nwinc);
    omp_set_num_threads(8);
    SPP_to_IPP(spp.p, eight.p, g.nlig, g.ncol, g.nwinl, g.nwinc);
    EXPECT_TRUE(one.same(eight)) << "SPP_to_IPP";
  }
  // Reached even when a comparison fails, because the checks above are EXPECT and do not leave the
  // test.
  omp_set_num_threads(saved);
}

}  // namespace
