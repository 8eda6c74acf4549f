// In-place conversions of covariance and coherency blocks: every formula bit
// for bit against a transcription written here, the planes that must keep
// their input, modes that are not listed, empty extents, thread counts, and
// the changes of basis and reductions against double-precision references.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/matrix_convert.h"

namespace {

using cd = std::complex<double>;

// ---- Blocks ----------------------------------------------------------------

struct Block {
  // The plane and row counts are kept because the destructor must hand them back to
  // free_matrix3d_float; nc serves the loops below.
  int np, nr, nc;
  float ***m;
  Block(int planes, int rows, int cols)
      : np(planes), nr(rows), nc(cols), m(matrix3d_float(planes, rows, cols)) {}
  ~Block() { free_matrix3d_float(m, np, nr); }
  // Copying is deleted because m is a raw owning pointer: two Blocks sharing it would free the
  // same memory twice. Use copy_from to duplicate the values.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  // Returns the raw float32 patterns in plane, row, column order. Comparing these instead of
  // floats tells -0.0 from 0.0 and lets a NaN match itself. The plane-first order also matters to
  // first9 in the composition test, which truncates the vector to get the first nine planes.
  std::vector<uint32_t> bits() const {
    std::vector<uint32_t> b;
    for (int p = 0; p < np; p++)
      for (int r = 0; r < nr; r++)
        for (int c = 0; c < nc; c++) {
          uint32_t u;
          std::memcpy(&u, &m[p][r][c], 4);
          b.push_back(u);
        }
    return b;
  }
  // Loops over this block's own extents, so o must be at least as large in planes, rows and
  // columns.
  void copy_from(const Block &o) {
    for (int p = 0; p < np; p++)
      for (int r = 0; r < nr; r++)
        for (int c = 0; c < nc; c++) m[p][r][c] = o.m[p][r][c];
  }
  std::vector<float> pixel(int r, int c) const {
    std::vector<float> v(np);
    for (int p = 0; p < np; p++) v[p] = m[p][r][c];
    return v;
  }
  // Writes as many planes as v holds and leaves higher planes alone, so v may be shorter than np
  // but must not be longer.
  void set_pixel(int r, int c, const std::vector<float> &v) {
    for (size_t p = 0; p < v.size(); p++) m[p][r][c] = v[p];
  }
};

// Compares representations, so 0.0f and -0.0f count as different. That is what lets the tests
// notice a changed sign on a zero result.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Values that expose the grouping and order of the terms: large terms of
// either sign beside small ones, so that (a + b) + c and a + (b + c) differ
// in float32; and exact powers of two far beyond double's 53 bits (which
// cancel exactly against one another), so that the same holds for the
// formulas evaluated in double.
void fill_mixed(Block &b, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> frac(1.0f, 2.0f);
  // With kind drawn from 0 to 4, kinds 2 and 3 leave v in [1, 2), kind 0 scales it by 2^18 to
  // 2^26, kind 1 by 2^-7, and kind 4 replaces it by a pure power of two from 2^52 to 2^55. At 2^26
  // float32 values are 8 apart, so 2^26 + 1.5 rounds back to 2^26; at 2^55 the same spacing of 8
  // holds in double.
  std::uniform_int_distribution<int> kind(0, 4), big_exp(18, 26), huge_exp(52, 55), sign(0, 1);
  for (int p = 0; p < b.np; p++)
    for (int r = 0; r < b.nr; r++)
      for (int c = 0; c < b.nc; c++) {
        float v = frac(rng);
        int k = kind(rng);
        if (k == 0) v = std::ldexp(v, big_exp(rng));
        if (k == 1) v = std::ldexp(v, -7);
        // The mantissa is dropped so that two such terms with the same exponent and opposite signs
        // cancel to exactly zero. What remains then depends on the grouping: (2^55 + 1.5) - 2^55
        // gives 0, while (2^55 - 2^55) + 1.5 gives 1.5.
        if (k == 4) v = std::ldexp(1.0f, huge_exp(rng));
        b.m[p][r][c] = sign(rng) ? -v : v;
      }
}

// ---- Transcription of the formulas, plane by plane ------------------------

// Plane positions of the 2x2, 3x3 and 4x4 forms (C and T alike).
namespace n2 {
// The upper triangle is stored row by row: one plane for a real diagonal element, then a real (r)
// and an imaginary (i) plane for each element to its right, n * n planes in total. The enums sit
// in separate namespaces because the same name has a different position in each size: i22 is 3
// here, 5 in n3 and 7 in n4.
enum { i11, i12r, i12i, i22 };
}
namespace n3 {
enum { i11, i12r, i12i, i13r, i13i, i22, i23r, i23i, i33 };
}
namespace n4 {
enum { i11, i12r, i12i, i13r, i13i, i14r, i14i, i22, i23r, i23i, i24r, i24i, i33, i34r, i34i, i44 };
}

// Divides in double and rounds once to float; a float32 division could differ in the last bit. A
// sum passed as the argument has already been rounded to float32 by the parameter type, and the
// bit comparison depends on that too.
float rs2(float x) { return (float)((double)x / 1.4142135623730951); }
// Widens a float so that the division and additions around it are done in double, with one
// rounding at the final cast.
double D(float x) { return x; }
// Twice the square root of two, the divisor of the 12 and 23 cross terms in the C3 to C2 formulas.
const double k2r2 = 2.8284271247461903;

using Pixel = std::vector<float>;  // all planes of one pixel, in and out

// Element form of U3 C U3^H. The order of the terms is part of what is tested, so do not tidy the
// sums: 2 * C13r meets C11 before C33. With C11 = C33 = C13r = 1, o[0] is (2 + 1 + 1) / 2 = 2 and
// o[5] is (1 - 2 + 1) / 2 = 0. Input and output are separate vectors, so no result can overwrite a
// value still to be read.
void ref_c3_to_t3(Pixel &o, const Pixel &C) {
  using namespace n3;
  o[0] = (2.0f * C[i13r] + C[i11] + C[i33]) / 2.0f;
  o[1] = (C[i11] - C[i33]) / 2.0f;
  o[2] = -C[i13i];
  o[3] = rs2(C[i12r] + C[i23r]);
  o[4] = rs2(C[i12i] - C[i23i]);
  o[5] = (C[i11] - 2.0f * C[i13r] + C[i33]) / 2.0f;
  o[6] = rs2(C[i12r] - C[i23r]);
  o[7] = rs2(C[i12i] + C[i23i]);
  o[8] = C[i22];
}

// T3 to C3 with the nine T3 roles read from planes at[0..8].
void ref_t3_to_c3(Pixel &o, const Pixel &in, const int at[9]) {
  float T11 = in[at[0]], T12r = in[at[1]], T12i = in[at[2]], T13r = in[at[3]], T13i = in[at[4]],
        T22 = in[at[5]], T23r = in[at[6]], T23i = in[at[7]], T33 = in[at[8]];
  o[0] = (2.0f * T12r + T11 + T22) / 2.0f;
  o[1] = rs2(T13r + T23r);
  o[2] = rs2(T13i + T23i);
  o[3] = (T11 - T22) / 2.0f;
  o[4] = -T12i;
  o[5] = T33;
  o[6] = rs2(T13r - T23r);
  // The sign is turned relative to o[2] because C23 is built from the conjugates of T13 and T23:
  // its real part is T13r - T23r, its imaginary part T23i - T13i.
  o[7] = rs2(T23i - T13i);
  o[8] = (T11 - 2.0f * T12r + T22) / 2.0f;
}
const int kFirst9[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// Positions of the leading 3x3 block within the 16 planes of T4. Planes 5, 6 and 10, 11 are
// skipped because they hold the elements of the fourth column.
const int kT4in3[9] = {0, 1, 2, 3, 4, 7, 8, 9, 12};
// In a 6x6 matrix the first row takes 1 + 2 * 5 = 11 planes, so the second starts at 11; that one
// takes 9, so the third starts at 20. The gaps are the elements coupling to components 4 to 6.
const int kT6acq1[9] = {0, 1, 2, 3, 4, 11, 12, 13, 20};
// The trailing 3x3 block is contiguous: rows four to six start at planes 27, 32 and 35, and no
// further columns lie to their right.
const int kT6acq2[9] = {27, 28, 29, 30, 31, 32, 33, 34, 35};

// Element form of U4 C U4^H, with the float32 grouping spelled out term by term.
void ref_c4_to_t4(Pixel &o, const Pixel &C) {
  using namespace n4;
  o[0] = (2.0f * C[i14r] + C[i11] + C[i44]) / 2.0f;
  o[1] = (C[i11] - C[i44]) / 2.0f;
  o[2] = -C[i14i];
  o[3] = (C[i12r] + C[i13r] + C[i24r] + C[i34r]) / 2.0f;
  o[4] = (C[i12i] + C[i13i] - C[i24i] - C[i34i]) / 2.0f;
  // The fourth row of U4 carries a factor j, so real and imaginary parts trade places here: the
  // real part of T14 comes from imaginary planes of C, and its imaginary part in o[6] from real
  // ones.
  o[5] = (C[i12i] - C[i13i] - C[i24i] + C[i34i]) / 2.0f;
  o[6] = (C[i13r] - C[i12r] - C[i24r] + C[i34r]) / 2.0f;
  o[7] = (C[i11] - 2.0f * C[i14r] + C[i44]) / 2.0f;
  o[8] = (C[i12r] + C[i13r] - C[i24r] - C[i34r]) / 2.0f;
  o[9] = (C[i12i] + C[i13i] + C[i24i] + C[i34i]) / 2.0f;
  o[10] = (C[i12i] - C[i13i] + C[i24i] - C[i34i]) / 2.0f;
  o[11] = (C[i13r] - C[i12r] + C[i24r] - C[i34r]) / 2.0f;
  o[12] = (2.0f * C[i23r] + (C[i22] + C[i33])) / 2.0f;
  // C22 + C33 is rounded first, unlike the left-to-right sum in o[0]. With C23r = -2^25, C22 =
  // 2^26 and C33 = 1.5, the inner sum rounds to 2^26 and the result is 0; adding from the left
  // would give 0.75.
  o[13] = -C[i23i];
  o[14] = (C[i33] - C[i22]) / 2.0f;
  o[15] = ((C[i22] + C[i33]) - 2.0f * C[i23r]) / 2.0f;
}

// Element form of U4^H T U4, the inverse of ref_c4_to_t4 up to rounding. The factor j in the
// fourth component again mixes real and imaginary planes, now with the opposite signs.
void ref_t4_to_c4(Pixel &o, const Pixel &T) {
  using namespace n4;
  o[0] = (2.0f * T[i12r] + T[i11] + T[i22]) / 2.0f;
  o[1] = (T[i13r] + T[i23r] - T[i14i] - T[i24i]) / 2.0f;
  o[2] = (T[i13i] + T[i23i] + T[i14r] + T[i24r]) / 2.0f;
  o[3] = (T[i13r] + T[i23r] + T[i14i] + T[i24i]) / 2.0f;
  o[4] = (T[i13i] + T[i23i] - T[i14r] - T[i24r]) / 2.0f;
  o[5] = (T[i11] - T[i22]) / 2.0f;
  o[6] = -T[i12i];
  o[7] = (T[i33] - 2.0f * T[i34i] + T[i44]) / 2.0f;
  o[8] = (T[i33] - T[i44]) / 2.0f;
  o[9] = -T[i34r];
  o[10] = (T[i13r] - T[i23r] - T[i14i] + T[i24i]) / 2.0f;
  o[11] = (T[i23i] - T[i13i] - T[i14r] + T[i24r]) / 2.0f;
  o[12] = (2.0f * T[i34i] + (T[i33] + T[i44])) / 2.0f;
  o[13] = (T[i13r] - T[i23r] + T[i14i] - T[i24i]) / 2.0f;
  o[14] = (T[i23i] - T[i13i] + T[i14r] - T[i24r]) / 2.0f;
  o[15] = (T[i11] - 2.0f * T[i12r] + T[i22]) / 2.0f;
}

// Merges the two middle components into (s12 + s21) / sqrt(2), as the matrix V below does. It
// writes nine planes, so planes 9 to 15 of o keep the input that the caller copied in.
void ref_c4_to_c3(Pixel &o, const Pixel &C) {
  using namespace n4;
  o[0] = C[i11];
  o[1] = rs2(C[i12r] + C[i13r]);
  o[2] = rs2(C[i12i] + C[i13i]);
  o[3] = C[i14r];
  o[4] = C[i14i];
  o[5] = (2.0f * C[i23r] + (C[i22] + C[i33])) / 2.0f;
  o[6] = rs2(C[i24r] + C[i34r]);
  o[7] = rs2(C[i24i] + C[i34i]);
  o[8] = C[i44];
}

void ref_c4_to_t3(Pixel &o, const Pixel &C) {
  using namespace n4;
  // The 12 and 23 elements of the intermediate C3 are rounded to float32 here and divided by the
  // root of two again below. Folding both steps into one sum halved once would change last bits
  // and break the match with C4_to_C3 followed by C3_to_T3, which the composition test demands.
  float a12r = rs2(C[i12r] + C[i13r]), a12i = rs2(C[i12i] + C[i13i]);
  float a23r = rs2(C[i24r] + C[i34r]), a23i = rs2(C[i24i] + C[i34i]);
  o[0] = (2.0f * C[i14r] + C[i11] + C[i44]) / 2.0f;
  o[1] = (C[i11] - C[i44]) / 2.0f;
  o[2] = -C[i14i];
  o[3] = rs2(a12r + a23r);
  o[4] = rs2(a12i - a23i);
  o[5] = (C[i11] - 2.0f * C[i14r] + C[i44]) / 2.0f;
  o[6] = rs2(a12r - a23r);
  o[7] = rs2(a12i + a23i);
  o[8] = (2.0f * C[i23r] + (C[i22] + C[i33])) / 2.0f;
}

// One function serves C2 to T2 and T2 to C2 because U2 is its own inverse. For example {3, 1, -1,
// 4} becomes {4.5, -0.5, 1, 2.5}, and a second pass gives {3, 1, -1, 4} back.
void ref_u2(Pixel &o, const Pixel &a) {
  using namespace n2;
  o[0] = (2.0f * a[i12r] + a[i11] + a[i22]) / 2.0f;
  o[1] = (a[i11] - a[i22]) / 2.0f;
  o[2] = -a[i12i];
  o[3] = (a[i11] - 2.0f * a[i12r] + a[i22]) / 2.0f;
}

// Writes the 2x2 covariance of the pair that pair_of forms for the same mode. Planes 4 and up stay
// as they were, and a mode without a case leaves o untouched.
void ref_c4_to_c2(Pixel &o, const Pixel &C, int mode) {
  using namespace n4;
  switch (mode) {
    case 1: o[0] = C[i11], o[1] = C[i13r], o[2] = C[i13i], o[3] = C[i33]; break;
    // The pair is (s22, s12), so its cross term is C42, the conjugate of the stored C24; hence the
    // minus sign on the imaginary part.
    case 2: o[0] = C[i44], o[1] = C[i24r], o[2] = -C[i24i], o[3] = C[i22]; break;
    case 3: o[0] = C[i11], o[1] = C[i14r], o[2] = C[i14i], o[3] = C[i44]; break;
    case 4:
      // In modes 4 to 6 the diagonal terms are summed in double and rounded once, whereas the
      // cross terms o[1] and o[2] are plain float32 sums. The two precisions must be kept apart
      // for the bits to match.
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 2 + D(C[i12i]));
      o[1] = (C[i13r] + C[i24r] - C[i23i] + C[i14i]) / 2.0f;
      o[2] = (C[i13i] + C[i24i] + C[i23r] - C[i14r]) / 2.0f;
      o[3] = (float)(D(C[i33]) / 2 + D(C[i44]) / 2 + D(C[i34i]));
      break;
    case 5:
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 2 - D(C[i12i]));
      o[1] = (C[i13r] + C[i24r] + C[i23i] - C[i14i]) / 2.0f;
      o[2] = (C[i13i] + C[i24i] - C[i23r] + C[i14r]) / 2.0f;
      o[3] = (float)(D(C[i33]) / 2 + D(C[i44]) / 2 - D(C[i34i]));
      break;
    case 6:
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 2 + D(C[i12r]));
      o[1] = (C[i13r] + C[i14r] + C[i23r] + C[i24r]) / 2.0f;
      o[2] = (C[i13i] + C[i14i] + C[i23i] + C[i24i]) / 2.0f;
      o[3] = (float)(D(C[i33]) / 2 + D(C[i44]) / 2 + D(C[i34r]));
      break;
  }
}

// Same pairs as ref_c4_to_c2, but starting from C3, whose middle component is sqrt(2) * s12 on
// reciprocal pixels. That factor is why the 12 and 23 terms are divided by sqrt(2) and C22 by 2.
void ref_c3_to_c2(Pixel &o, const Pixel &C, int mode) {
  using namespace n3;
  switch (mode) {
    case 1: o[0] = C[i11], o[1] = rs2(C[i12r]), o[2] = rs2(C[i12i]), o[3] = C[i22] / 2.0f; break;
    case 2: o[0] = C[i33], o[1] = rs2(C[i23r]), o[2] = rs2(-C[i23i]), o[3] = C[i22] / 2.0f; break;
    case 3: o[0] = C[i11], o[1] = C[i13r], o[2] = C[i13i], o[3] = C[i33]; break;
    case 4:
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 4 + D(C[i12i]) / 1.4142135623730951);
      o[1] = (float)(D(C[i12r] + C[i23r]) / k2r2 + D(C[i13i]) / 2);
      // C22 / 4 leads this sum, while in mode 5 the cross term leads. The order is deliberate,
      // since with huge terms a different order can change the rounded double result. The inner
      // sum C12i + C23i is still taken in float32 before it is widened.
      o[2] = (float)(D(C[i22]) / 4 + D(C[i12i] + C[i23i]) / k2r2 - D(C[i13r]) / 2);
      o[3] = (float)(D(C[i22]) / 4 + D(C[i33]) / 2 + D(C[i23i]) / 1.4142135623730951);
      break;
    case 5:
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 4 - D(C[i12i]) / 1.4142135623730951);
      o[1] = (float)(D(C[i12r] + C[i23r]) / k2r2 - D(C[i13i]) / 2);
      o[2] = (float)(D(C[i12i] + C[i23i]) / k2r2 - D(C[i22]) / 4 + D(C[i13r]) / 2);
      o[3] = (float)(D(C[i22]) / 4 + D(C[i33]) / 2 - D(C[i23i]) / 1.4142135623730951);
      break;
    case 6:
      o[0] = (float)(D(C[i11]) / 2 + D(C[i22]) / 4 + D(C[i12r]) / 1.4142135623730951);
      o[1] = (float)(D(C[i12r] + C[i23r]) / k2r2 + D(C[i22]) / 4 + D(C[i13r]) / 2);
      o[2] = (float)(D(C[i12i] + C[i23i]) / k2r2 + D(C[i13i]) / 2);
      o[3] = (float)(D(C[i22]) / 4 + D(C[i33]) / 2 + D(C[i23r]) / 1.4142135623730951);
      break;
  }
}

// The number of planes written depends on the mode: four for 0, three for 4, two for 5 to 7. The
// rest keep the input, so plane 3 still holds C13r after mode 4.
void ref_c4_to_ipp(Pixel &o, const Pixel &C, int mode) {
  using namespace n4;
  switch (mode) {
    case 0: o[0] = C[i11], o[1] = C[i22], o[2] = C[i33], o[3] = C[i44]; break;
    case 4: o[0] = C[i11], o[1] = (C[i22] + C[i33]) / 2.0f, o[2] = C[i44]; break;
    case 5: o[0] = C[i11], o[1] = C[i33]; break;
    case 6: o[0] = C[i44], o[1] = C[i22]; break;
    case 7: o[0] = C[i11], o[1] = C[i44]; break;
  }
}

// C22 is halved because it is the power of sqrt(2) * s12. No case 0 exists: C3 holds a single
// cross-polar component, so s12 and s21 cannot be told apart.
void ref_c3_to_ipp(Pixel &o, const Pixel &C, int mode) {
  using namespace n3;
  switch (mode) {
    case 4: o[0] = C[i11], o[1] = C[i22] / 2.0f, o[2] = C[i33]; break;
    case 5: o[0] = C[i11], o[1] = C[i22] / 2.0f; break;
    case 6: o[0] = C[i33], o[1] = C[i22] / 2.0f; break;
    case 7: o[0] = C[i11], o[1] = C[i33]; break;
  }
}

// ---- The table of every conversion -----------------------------------------

using Convert = std::function<int(float ***, int, int, int, int)>;
// Writes the transcribed outputs into o (a copy of the input pixel), so that
// the planes an operation leaves alone stay as they were.
using Ref = std::function<void(Pixel &o, const Pixel &in)>;

// Pairs a conversion under test with its transcription. Selectors and modes are bound inside the
// closures, so the tests can run each entry with the same five arguments.
struct Op {
  std::string name;
  int planes;  // planes the block holds (the input representation)
  Convert run;
  Ref ref;
};

// Builds the 34 entries that the table-driven tests loop over. A new conversion or mode added here
// is picked up by the bit, thread and empty-extent tests at once.
std::vector<Op> all_ops() {
  std::vector<Op> ops = {
      {"C4_to_T4", 16, C4_to_T4, ref_c4_to_t4},
      {"T4_to_C4", 16, T4_to_C4, ref_t4_to_c4},
      {"C4_to_C3", 16, C4_to_C3, ref_c4_to_c3},
      {"C4_to_T3", 16, C4_to_T3, ref_c4_to_t3},
      {"T4_to_C3", 16, T4_to_C3, [](Pixel &o, const Pixel &i) { ref_t3_to_c3(o, i, kT4in3); }},
      {"T4_to_T3", 16, T4_to_T3,
       [](Pixel &o, const Pixel &i) {
         // A pure selection without arithmetic, so the planes must come through with their bits
         // unchanged.
         for (int k = 0; k < 9; k++) o[k] = i[kT4in3[k]];
       }},
      {"C3_to_T3", 9, C3_to_T3, ref_c3_to_t3},
      {"T3_to_C3", 9, T3_to_C3, [](Pixel &o, const Pixel &i) { ref_t3_to_c3(o, i, kFirst9); }},
      {"C2_to_T2", 4, C2_to_T2, ref_u2},
      {"T2_to_C2", 4, T2_to_C2, ref_u2},
      {"C2_to_IPP", 4, C2_to_IPP, [](Pixel &o, const Pixel &i) { o[1] = i[3]; }},
  };
  // The loop variables here and below are captured by value, because the closures outlive the
  // loops.
  for (int s = 1; s <= 2; s++)
    ops.push_back({"T6_to_C3 selector " + std::to_string(s), 36,
                   [s](float ***b, int a, int c, int d, int e) { return T6_to_C3(b, s, a, c, d, e); },
                   [s](Pixel &o, const Pixel &i) { ref_t3_to_c3(o, i, s == 1 ? kT6acq1 : kT6acq2); }});
  for (int m = 1; m <= 6; m++) {
    ops.push_back({"C4_to_C2 mode " + std::to_string(m), 16,
                   [m](float ***b, int a, int c, int d, int e) { return C4_to_C2(b, m, a, c, d, e); },
                   [m](Pixel &o, const Pixel &i) { ref_c4_to_c2(o, i, m); }});
    ops.push_back({"C3_to_C2 mode " + std::to_string(m), 9,
                   [m](float ***b, int a, int c, int d, int e) { return C3_to_C2(b, m, a, c, d, e); },
                   [m](Pixel &o, const Pixel &i) { ref_c3_to_c2(o, i, m); }});
  }
  for (int m : {0, 4, 5, 6, 7})
    ops.push_back({"C4_to_IPP mode " + std::to_string(m), 16,
                   [m](float ***b, int a, int c, int d, int e) { return C4_to_IPP(b, m, a, c, d, e); },
                   [m](Pixel &o, const Pixel &i) { ref_c4_to_ipp(o, i, m); }});
  for (int m : {4, 5, 6, 7})
    ops.push_back({"C3_to_IPP mode " + std::to_string(m), 9,
                   [m](float ***b, int a, int c, int d, int e) { return C3_to_IPP(b, m, a, c, d, e); },
                   [m](Pixel &o, const Pixel &i) { ref_c3_to_ipp(o, i, m); }});
  return ops;
}

// Every output bit as transcribed, every other plane bit for bit as it was,
// over all rows and columns of the padded extent.
TEST(MatrixConvert, EveryFormulaBitForBitAndOtherPlanesKept) {
  // Enough pixels that the rare exact cancellations of huge terms occur.
  const int NligBlock = 37, NwinL = 3, Sub_Ncol = 61, NwinC = 3;
  // A new seed per conversion, fixed by its place in the table, so a failure can be reproduced as
  // long as the order of all_ops stays the same.
  unsigned seed = 1;
  for (const Op &op : all_ops()) {
    // The block is exactly the padded size, 40 rows by 64 columns, so a conversion that skipped
    // the NwinL or NwinC margin would show up as mismatches.
    Block in(op.planes, NligBlock + NwinL, Sub_Ncol + NwinC), out(op.planes, in.nr, in.nc);
    fill_mixed(in, seed++);
    out.copy_from(in);
    EXPECT_EQ(op.run(out.m, NligBlock, Sub_Ncol, NwinL, NwinC), 1);
    // Counts for one conversion at a time; after five reported mismatches the rest are counted
    // silently, so a wrong formula does not flood the log.
    int mismatches = 0;
    for (int r = 0; r < in.nr; r++)
      for (int c = 0; c < in.nc; c++) {
        // want starts as a copy of the input and ref overwrites its outputs, so one comparison
        // over the planes checks both the formulas and the planes that must not change.
        Pixel src = in.pixel(r, c), want = src, got = out.pixel(r, c);
        op.ref(want, src);
        for (int p = 0; p < op.planes; p++)
          if (!same_bits(got[p], want[p]) && mismatches++ < 5)
            ADD_FAILURE() << op.name << " pixel (" << r << "," << c << ") plane " << p << ": got "
                          << got[p] << " want " << want[p];
      }
  }
}

TEST(MatrixConvert, SameBitsWithOneAndEightThreads) {
  // The thread count outlives this test, so it is saved here and restored at the end. The check
  // inside the loop is an EXPECT, not an ASSERT, so a mismatch does not return before the restore.
  const int saved = omp_get_max_threads();
  for (const Op &op : all_ops()) {
    Block a(op.planes, 37, 29), b(op.planes, 37, 29);
    fill_mixed(a, 7);
    b.copy_from(a);
    omp_set_num_threads(1);
    // 35 + 2 rows and 26 + 3 columns cover the whole 37 by 29 block in both runs.
    op.run(a.m, 35, 26, 2, 3);
    omp_set_num_threads(8);
    op.run(b.m, 35, 26, 2, 3);
    EXPECT_EQ(a.bits(), b.bits()) << op.name;
  }
  omp_set_num_threads(saved);
}

TEST(MatrixConvert, EmptyExtentAndZeroBlocks) {
  for (const Op &op : all_ops()) {
    Block b(op.planes, 4, 5);
    fill_mixed(b, 3);
    const auto before = b.bits();
    // NligBlock + NwinL <= 0, then Sub_Ncol + NwinC <= 0: nothing converted.
    EXPECT_EQ(op.run(b.m, -1, 4, 1, 1), 1);
    EXPECT_EQ(op.run(b.m, 3, -3, 1, 2), 1);
    EXPECT_EQ(op.run(b.m, -7, -7, 3, 3), 1);
    EXPECT_EQ(b.bits(), before) << op.name;

    Block z(op.planes, 4, 5);  // margins as the block readers leave them
    // The block is not filled first, so this counts on the allocator handing out zeros. The
    // comparison below is by value on purpose: a formula such as -C13i turns 0 into -0.0, which
    // must pass.
    op.run(z.m, 1, 2, 3, 3);
    for (int p = 0; p < z.np; p++)
      for (int r = 0; r < z.nr; r++)
        for (int c = 0; c < z.nc; c++) EXPECT_EQ(z.m[p][r][c], 0.0f) << op.name << " plane " << p;
  }
}

TEST(MatrixConvert, UnknownModesLeaveTheBlockUnchanged) {
  struct Case {
    const char *name;
    int planes;
    std::function<int(float ***, int)> run;
    std::vector<int> modes;
  };
  // The extents 2 + 1 by 2 + 1 span the full 3x3 block, so a stray write in any pixel would be
  // seen. The lists hold values just outside the valid range, and for the IPP conversions also the
  // gaps within it.
  const Case cases[] = {
      {"T6_to_C3", 36, [](float ***b, int m) { return T6_to_C3(b, m, 2, 2, 1, 1); }, {0, 3, -1}},
      {"C4_to_C2", 16, [](float ***b, int m) { return C4_to_C2(b, m, 2, 2, 1, 1); }, {0, 7, -1}},
      {"C3_to_C2", 9, [](float ***b, int m) { return C3_to_C2(b, m, 2, 2, 1, 1); }, {0, 7, 100}},
      {"C4_to_IPP", 16, [](float ***b, int m) { return C4_to_IPP(b, m, 2, 2, 1, 1); }, {1, 2, 3, 8, -4}},
      {"C3_to_IPP", 9, [](float ***b, int m) { return C3_to_IPP(b, m, 2, 2, 1, 1); }, {0, 1, 2, 3, 8}},
  };
  for (const Case &c : cases)
    for (int m : c.modes) {
      Block b(c.planes, 3, 3);
      fill_mixed(b, 11);
      const auto before = b.bits();
      EXPECT_EQ(c.run(b.m, m), 1);
      EXPECT_EQ(b.bits(), before) << c.name << " mode " << m;
    }
}

// ---- Exact values ----------------------------------------------------------

TEST(MatrixConvert, ExactPixels) {
  struct Case {
    const char *name;
    Pixel in;
    std::function<void(float ***)> run;
    Pixel out;
  };
  // s11 = s22 = 1, s12 = s21 = 0.
  const Pixel c4_diag = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // With s11 alone set, C11 is the single non-zero element, and it lies in plane 0 for C4 and C3
  // alike.
  Pixel c4_s11 = Pixel(16, 0.0f), c3_s11 = Pixel(9, 0.0f);  // s11 = 1 only
  c4_s11[0] = c3_s11[0] = 1;
  // For modes 4 to 6 the first channel is s11 / sqrt(2) and the second is 0, which gives a power
  // of 0.5 and no cross term.
  const Pixel half = {0.5f, 0, 0, 0};
  // Adapts a conversion without a mode to a single pixel: one row, one column and no margins.
  auto one = [](auto f) { return [f](float ***b) { f(b, 1, 1, 0, 0); }; };
  // The inputs are chosen so that the results are exact in float32. In the C4_to_C3 case the 1 in
  // plane 5 (C14r) must move to plane 3 while plane 5 becomes the new C22 = 0, which fails if an
  // input is overwritten before it is read. In the pp4 case plane 1 is (8 + 13) / 2 = 10.5.
  std::vector<Case> cases = {
      {"C4_to_T4 of s11 = s22 = 1", c4_diag, one(C4_to_T4),
       {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"C4_to_C3 of s11 = s22 = 1", c4_diag, one(C4_to_C3),
       {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"C3_to_IPP pp6", {7, 0, 0, 0, 0, 2, 0, 0, 5}, [](float ***b) { C3_to_IPP(b, 6, 1, 1, 0, 0); },
       {5, 1, 0, 0, 0, 2, 0, 0, 5}},
      {"C2_to_IPP", {3, 1, -1, 4}, one(C2_to_IPP), {3, 4, -1, 4}},
      {"C4_to_IPP pp4 keeps C13r in plane 3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       [](float ***b) { C4_to_IPP(b, 4, 1, 1, 0, 0); },
       {1, 10.5f, 16, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (int m = 4; m <= 6; m++) {
    // The first four planes are the expected C2; the remainder is taken from the input, since
    // those planes must be kept.
    Pixel c4 = half, c3 = half;
    c4.insert(c4.end(), c4_s11.begin() + 4, c4_s11.end());
    c3.insert(c3.end(), c3_s11.begin() + 4, c3_s11.end());
    cases.push_back({"C4_to_C2 of s11 = 1", c4_s11, [m](float ***b) { C4_to_C2(b, m, 1, 1, 0, 0); }, c4});
    cases.push_back({"C3_to_C2 of s11 = 1", c3_s11, [m](float ***b) { C3_to_C2(b, m, 1, 1, 0, 0); }, c3});
  }
  for (const Case &c : cases) {
    Block b((int)c.in.size(), 1, 1);
    b.set_pixel(0, 0, c.in);
    c.run(b.m);
    // Vector equality compares floats by value, so a -0.0 produced by a negation matches the 0
    // written in the table.
    EXPECT_EQ(b.pixel(0, 0), c.out) << c.name;
  }
}

// ---- Compositions, bit for bit ------------------------------------------------

TEST(MatrixConvert, CompositionsGiveTheSamePlanes) {
  const int rows = 6, cols = 7;
  auto run = [&](auto f, Block &b) { f(b.m, rows - 1, cols - 1, 1, 1); };
  // Cuts the plane-ordered bit vector down to planes 0 to 8, so a 36-plane block can be compared
  // with a 9-plane one.
  auto first9 = [&](const Block &b) {
    std::vector<uint32_t> v = b.bits();
    v.resize(9 * rows * cols);
    return v;
  };
  struct Chain {
    const char *name;
    int (*direct)(float ***, int, int, int, int), (*first)(float ***, int, int, int, int),
        (*then)(float ***, int, int, int, int);
  };
  const Chain chains[] = {{"C4_to_T3", C4_to_T3, C4_to_C3, C3_to_T3},
                          {"T4_to_C3", T4_to_C3, T4_to_T3, T3_to_C3}};
  for (const Chain &ch : chains) {
    Block a(16, rows, cols), b(16, rows, cols);
    fill_mixed(a, 21);
    b.copy_from(a);
    run(ch.direct, a);
    run(ch.first, b);
    run(ch.then, b);
    // The full 16 planes are compared, so besides the nine results the direct route and the
    // two-step route must leave planes 9 to 15 alike.
    EXPECT_EQ(a.bits(), b.bits()) << ch.name;
  }
  // T6_to_C3 = T3_to_C3 of each acquisition's 3x3 block; with the second
  // acquisition equal to the first, selector 2 gives selector 1's planes.
  Block t6(36, rows, cols);
  fill_mixed(t6, 23);
  for (int s = 1; s <= 2; s++) {
    const int *at = s == 1 ? kT6acq1 : kT6acq2;
    Block a(36, rows, cols), t3(9, rows, cols);
    a.copy_from(t6);
    // Gathers the chosen acquisition's block into a real T3, so T3_to_C3 can run on it separately.
    for (int k = 0; k < 9; k++)
      for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) t3.m[k][r][c] = t6.m[at[k]][r][c];
    T6_to_C3(a.m, s, rows - 1, cols - 1, 1, 1);
    run(T3_to_C3, t3);
    EXPECT_EQ(first9(a), t3.bits()) << "selector " << s;
  }
  Block twin1(36, rows, cols), twin2(36, rows, cols);
  twin1.copy_from(t6);
  for (int k = 0; k < 9; k++)
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) twin1.m[kT6acq2[k]][r][c] = twin1.m[kT6acq1[k]][r][c];
  twin2.copy_from(twin1);
  T6_to_C3(twin1.m, 1, rows - 1, cols - 1, 1, 1);
  T6_to_C3(twin2.m, 2, rows - 1, cols - 1, 1, 1);
  EXPECT_EQ(twin1.bits(), twin2.bits());
}

// ---- Double-precision references --------------------------------------------

using Mat = std::vector<std::vector<cd>>;

Mat mat(int r, int c) { return Mat(r, std::vector<cd>(c)); }
// Plain matrix product. It accumulates into the zeros from mat, needs as many columns in a as rows
// in b, and reads b[0], so b must not be empty.
Mat mul(const Mat &a, const Mat &b) {
  Mat m = mat((int)a.size(), (int)b[0].size());
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < b[0].size(); j++)
      for (size_t k = 0; k < b.size(); k++) m[i][j] += a[i][k] * b[k][j];
  return m;
}
Mat adj(const Mat &a) {
  Mat m = mat((int)a[0].size(), (int)a.size());
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a[0].size(); j++) m[j][i] = std::conj(a[i][j]);
  return m;
}
// Builds a matrix from literal rows and multiplies each entry by scale. With scale 1 / r2 an entry
// written as r2 ends up as 1, as in the last row of U3.
Mat rows_of(std::initializer_list<std::vector<cd>> r, double scale = 1) {
  Mat m(r);
  for (auto &row : m)
    for (auto &x : row) x *= scale;
  return m;
}
Mat select(int n, int from, int count) {  // picks components from .. from+count-1
  Mat m = mat(count, n);
  for (int i = 0; i < count; i++) m[i][from + i] = 1;
  return m;
}

// Planes of a Hermitian matrix in element order, and back.
Pixel to_planes(const Mat &m) {
  Pixel p;
  for (size_t i = 0; i < m.size(); i++) {
    p.push_back((float)m[i][i].real());
    for (size_t j = i + 1; j < m.size(); j++) {
      p.push_back((float)m[i][j].real());
      p.push_back((float)m[i][j].imag());
    }
  }
  return p;
}
// Rebuilds the lower triangle as the conjugate of the upper one, since just the upper one is
// stored. p must hold at least n * n values.
Mat from_planes(const Pixel &p, int n) {
  Mat m = mat(n, n);
  size_t k = 0;
  for (int i = 0; i < n; i++) {
    m[i][i] = p[k++];
    for (int j = i + 1; j < n; j++, k += 2) {
      m[i][j] = cd(p[k], p[k + 1]);
      m[j][i] = std::conj(m[i][j]);
    }
  }
  return m;
}

// A random Hermitian matrix k1 k1^H + k2 k2^H with float32 components.
Mat random_hermitian(int n, std::mt19937 &rng) {
  // Two vectors are summed so that the result is not a plain outer product, whose elements are all
  // tied to a single vector.
  std::normal_distribution<float> g;
  Mat m = mat(n, n);
  for (int t = 0; t < 2; t++) {
    std::vector<cd> k(n);
    for (auto &x : k) x = cd(g(rng), g(rng));
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) m[i][j] += k[i] * std::conj(k[j]);
  }
  return m;
}

// r2 and J must stay above the matrices: globals in one source file are initialised from top to
// bottom, and U2 to V use them.
const double r2 = std::sqrt(2.0);
const cd J(0, 1);
const Mat U2 = rows_of({{1, 1}, {1, -1}}, 1 / r2);
const Mat U3 = rows_of({{1, 0, 1}, {1, 0, -1}, {0, r2, 0}}, 1 / r2);
const Mat U4 = rows_of({{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 1, 0}, {0, J, -J, 0}}, 1 / r2);
const Mat V = rows_of({{1, 0, 0, 0}, {0, 1 / r2, 1 / r2, 0}, {0, 0, 0, 1}});

// The tolerance is absolute and scaled by the caller to the input's largest element. A relative
// bound per plane would fail where large terms cancel and leave a small result. Planes of got
// beyond want are ignored.
void expect_near_planes(const Pixel &got, const Pixel &want, double scale, const std::string &what) {
  for (size_t p = 0; p < want.size(); p++)
    EXPECT_NEAR(got[p], want[p], 2e-6 * scale) << what << " plane " << p;
}

double norm_max(const Mat &m) {
  double s = 0;
  for (auto &r : m)
    for (auto &x : r) s = std::max(s, std::abs(x));
  return s;
}

// Each change of basis is out = A in A^H for its matrix A (n_out x n_in).
TEST(MatrixConvert, ChangesOfBasisMatchDoubleReference) {
  struct Case {
    const char *name;
    int n_in;
    Convert run;
    Mat A;
  };
  auto t6 = [](int s) { return [s](float ***b, int a, int c, int d, int e) { return T6_to_C3(b, s, a, c, d, e); }; };
  // The matrices are written for the scattering components, with the rightmost factor applied
  // first: mul(adj(U3), select(4, 0, 3)) drops the fourth component of T4 and then goes from the T
  // basis to the C basis.
  const Case cases[] = {
      {"C4_to_T4", 4, C4_to_T4, U4},
      {"T4_to_C4", 4, T4_to_C4, adj(U4)},
      {"C4_to_C3", 4, C4_to_C3, V},
      {"C4_to_T3", 4, C4_to_T3, mul(U3, V)},
      {"T4_to_T3", 4, T4_to_T3, select(4, 0, 3)},
      {"T4_to_C3", 4, T4_to_C3, mul(adj(U3), select(4, 0, 3))},
      {"C3_to_T3", 3, C3_to_T3, U3},
      {"T3_to_C3", 3, T3_to_C3, adj(U3)},
      {"T6_to_C3 selector 1", 6, t6(1), mul(adj(U3), select(6, 0, 3))},
      {"T6_to_C3 selector 2", 6, t6(2), mul(adj(U3), select(6, 3, 3))},
      {"C2_to_T2", 2, C2_to_T2, U2},
      {"T2_to_C2", 2, T2_to_C2, U2},
  };
  std::mt19937 rng(5);
  for (const Case &c : cases) {
    const int n_in = c.n_in, np = n_in * n_in, n_out = (int)c.A.size();
    Block b(np, 3, 4);
    std::vector<Mat> in;
    for (int r = 0; r < 3; r++)
      for (int col = 0; col < 4; col++) {
        in.push_back(random_hermitian(n_in, rng));
        b.set_pixel(r, col, to_planes(in.back()));
      }
    c.run(b.m, 2, 3, 1, 1);
    for (int r = 0, k = 0; r < 3; r++)
      for (int col = 0; col < 4; col++, k++) {
        // The input goes through to_planes and back so that the reference starts from the same
        // float32 values the conversion received; otherwise the input rounding would count as an
        // error of the conversion.
        Mat want = mul(mul(c.A, from_planes(to_planes(in[k]), n_in)), adj(c.A));
        Pixel got = b.pixel(r, col);
        // Keeps the n_out * n_out result planes; what follows them in a reducing conversion is
        // left-over input.
        got.resize(n_out * n_out);
        expect_near_planes(got, to_planes(want), norm_max(in[k]), c.name);
      }
  }
}

TEST(MatrixConvert, RoundTripsGiveBackTheInput) {
  struct Case {
    const char *name;
    int n;
    Convert there, back;
  };
  // Just the square changes of basis are listed, because the reductions to fewer components lose
  // information and have no inverse. The C4 pair is run from both ends, so both matrices are tried
  // on random input first.
  const Case cases[] = {{"C2 T2", 2, C2_to_T2, T2_to_C2},
                        {"C3 T3", 3, C3_to_T3, T3_to_C3},
                        {"C4 T4", 4, C4_to_T4, T4_to_C4},
                        {"T4 C4", 4, T4_to_C4, C4_to_T4}};
  std::mt19937 rng(9);
  for (const Case &c : cases) {
    Block b(c.n * c.n, 2, 3);
    std::vector<Pixel> in;
    for (int r = 0; r < 2; r++)
      for (int col = 0; col < 3; col++) {
        Mat m = random_hermitian(c.n, rng);
        in.push_back(to_planes(m));
        b.set_pixel(r, col, in.back());
      }
    c.there(b.m, 1, 2, 1, 1);
    c.back(b.m, 1, 2, 1, 1);
    for (int r = 0, k = 0; r < 2; r++)
      for (int col = 0; col < 3; col++, k++)
        expect_near_planes(b.pixel(r, col), in[k], norm_max(from_planes(in[k], c.n)), c.name);
  }
}

// ---- Reductions against the scattering vector -------------------------------

struct Scatter {
  cd s11, s12, s21, s22;
};

// The channel pair (e1, e2) of dual_pol_mode mode.
void pair_of(const Scatter &s, int mode, cd &e1, cd &e2) {
  switch (mode) {
    case 1: e1 = s.s11, e2 = s.s21; break;
    case 2: e1 = s.s22, e2 = s.s12; break;
    case 3: e1 = s.s11, e2 = s.s22; break;
    case 4: e1 = (s.s11 + J * s.s12) / r2, e2 = (s.s21 + J * s.s22) / r2; break;
    case 5: e1 = (s.s11 - J * s.s12) / r2, e2 = (s.s21 - J * s.s22) / r2; break;
    case 6: e1 = (s.s11 + s.s12) / r2, e2 = (s.s21 + s.s22) / r2; break;
  }
}

Mat outer(const std::vector<cd> &k) {
  Mat m = mat((int)k.size(), (int)k.size());
  for (size_t i = 0; i < k.size(); i++)
    for (size_t j = 0; j < k.size(); j++) m[i][j] = k[i] * std::conj(k[j]);
  return m;
}

// The intensities of intensity_mode mode, the pp4 cross-polar term the mean
// of |s12|^2 and |s21|^2.
Pixel intensities(const Scatter &s, int mode) {
  const double i11 = std::norm(s.s11), i12 = std::norm(s.s12), i21 = std::norm(s.s21),
               i22 = std::norm(s.s22);
  switch (mode) {
    case 0: return {(float)i11, (float)i12, (float)i21, (float)i22};
    case 4: return {(float)i11, (float)((i12 + i21) / 2), (float)i22};
    case 5: return {(float)i11, (float)i21};
    case 6: return {(float)i22, (float)i12};
    // Stands for mode 7, the one remaining mode in the list used by the test.
    default: return {(float)i11, (float)i22};
  }
}

// Each reduction of C4 on random pixels, and of C3 on reciprocal pixels
// (s12 = s21), against the pair or the intensities formed from the
// scattering vector in double; on reciprocal pixels C3 and C4 agree.
TEST(MatrixConvert, ReductionsMatchTheScatteringVector) {
  using Reduce = int (*)(float ***, int, int, int, int, int);
  struct Case {
    const char *name;
    std::vector<int> modes;
    Reduce from_c4, from_c3;
    std::function<Pixel(const Scatter &, int)> want;
  };
  const Case cases[] = {
      {"to C2", {1, 2, 3, 4, 5, 6}, C4_to_C2, C3_to_C2,
       [](const Scatter &s, int mode) {
         cd e1, e2;
         pair_of(s, mode, e1, e2);
         return to_planes(outer({e1, e2}));
       }},
      {"to IPP", {0, 4, 5, 6, 7}, C4_to_IPP, C3_to_IPP, intensities},
  };
  const int rows = 3, cols = 4;
  std::mt19937 rng(13);
  std::normal_distribution<float> g;
  auto z = [&] { return cd(g(rng), g(rng)); };
  for (bool reciprocal : {false, true}) {
    std::vector<Scatter> px;
    for (int k = 0; k < rows * cols; k++) {
      Scatter s{z(), z(), z(), z()};
      // Sets s21 equal to s12, the condition under which C3 still holds what the reductions need.
      // Without it C3 knows just the sum of the two, and the comparison with C4 would not hold.
      if (reciprocal) s.s21 = s.s12;
      px.push_back(s);
    }
    for (const Case &c : cases)
      for (int mode : c.modes) {
        const std::string what = std::string(c.name) + " mode " + std::to_string(mode);
        const bool c3_mode = reciprocal && mode != 0;  // C3_to_IPP has no mode 0
        Block b4(16, rows, cols), b3(9, rows, cols);
        for (int r = 0, k = 0; r < rows; r++)
          for (int col = 0; col < cols; col++, k++) {
            const Scatter &s = px[k];
            b4.set_pixel(r, col, to_planes(outer({s.s11, s.s12, s.s21, s.s22})));
            // The middle component is (s12 + s21) / sqrt(2), which equals sqrt(2) * s12 on
            // reciprocal pixels; this matches the factors divided out in ref_c3_to_c2 and
            // ref_c3_to_ipp.
            b3.set_pixel(r, col, to_planes(outer({s.s11, (s.s12 + s.s21) / r2, s.s22})));
          }
        c.from_c4(b4.m, mode, rows - 1, cols - 1, 1, 1);
        if (c3_mode) c.from_c3(b3.m, mode, rows - 1, cols - 1, 1, 1);
        for (int r = 0, k = 0; r < rows; r++)
          for (int col = 0; col < cols; col++, k++) {
            const Pixel want = c.want(px[k], mode);
            const double scale = norm_max(outer({px[k].s11, px[k].s12, px[k].s21, px[k].s22}));
            Pixel from4 = b4.pixel(r, col), from3 = b3.pixel(r, col);
            // Cuts both pixels to the result planes, two to four depending on the mode, so that
            // from4 can also serve as the expected value in the last comparison.
            from4.resize(want.size()), from3.resize(want.size());
            expect_near_planes(from4, want, scale, "C4 " + what);
            if (!c3_mode) continue;
            expect_near_planes(from3, want, scale, "C3 " + what);
            expect_near_planes(from3, from4, scale, "C3 against C4, " + what);
          }
      }
  }
  // C2_to_IPP gives the pair's intensities of a C2 formed from (e1, e2).
  Block c2(4, 1, 2);
  cd e1(0.5, -1.25), e2(2, 0.75);
  c2.set_pixel(0, 0, to_planes(outer({e1, e2})));
  // The extents are 0 + 1 rows and 1 + 1 columns, the whole block, reached here through the
  // margins alone. The powers are 0.25 + 1.5625 = 1.8125 and 4 + 0.5625 = 4.5625; the second moves
  // from plane 3 to plane 1.
  C2_to_IPP(c2.m, 0, 1, 1, 1);
  EXPECT_FLOAT_EQ(c2.m[0][0][0], (float)std::norm(e1));
  EXPECT_FLOAT_EQ(c2.m[1][0][0], (float)std::norm(e2));
}

}  // namespace
