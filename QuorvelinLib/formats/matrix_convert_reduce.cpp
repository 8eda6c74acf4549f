/*
 * Reductions of covariance blocks, in place: C4 or C3 to the C2 of one
 * channel pair (dual_pol_mode 1 pp1, 2 pp2, 3 pp3, 4 lhv, 5 rhv, 6 pi4), C4
 * or C3 to intensities (intensity_mode 0 full, 4 pp4, 5 pp5, 6 pp6, 7 pp7),
 * and C2 to the two intensities of its pair.
 *
 * C3 holds s12 and s21 only through (s12 + s21)/sqrt2, so its reductions
 * take s12 = s21: |s12|^2 = C22/2, s11 conj(s12) = C12/sqrt2 and
 * s12 conj(s22) = C23/sqrt2.
 *
 * Single-precision formulas add float32 terms from left to right; the
 * formulas of the compact modes from C3, and the diagonal terms of the
 * compact modes from C4, are evaluated wholly in double on the widened plane
 * values (a parenthesised sum of two planes is added in float first) and
 * rounded once. A kernel is picked per mode once, before the loop; where a
 * reduction only moves planes, only the planes that change are written.
 */
#include "QuorvelinLib/formats/matrix_convert.h"

#include "QuorvelinLib/formats/matrix_planes.h"

using namespace qvl_planes;

namespace {

inline double d(float x) { return (double)x; }
constexpr double k2Sqrt2 = 2.8284271247461903;

constexpr first_planes<4> kC2;   // the C2 planes, written
constexpr first_planes<9> kC3;   // the C3 planes, read
constexpr first_planes<16> kC4;  // the C4 planes, read

/* ---- C4 to C2 ---------------------------------------------------------- */

/* pp2 (s22, s12): C44, C24r, -C24i, C22. */
constexpr int kC4pp2[4] = {m4::e44, m4::e24r, m4::e24i, m4::e22};
inline void c4_pp2_px(const float *v, float *r) {
  r[0] = v[0];
  r[1] = v[1];
  r[2] = -v[2];
  r[3] = v[3];
}

/* lhv ((s11 + j s12)/sqrt2, (s21 + j s22)/sqrt2) and rhv, the same with -j:
 * every term that j carries changes sign (x - y is x + (-y) exactly). */
template <bool Lhv>
inline void c4_circular_px(const float *C, float *r) {
  using namespace m4;
  auto j = [](float x) { return Lhv ? x : -x; };
  r[m2::e11] = (float)(d(C[e11]) / 2.0 + d(C[e22]) / 2.0 + d(j(C[e12i])));
  r[m2::e12r] = (C[e13r] + C[e24r] - j(C[e23i]) + j(C[e14i])) / 2.0f;
  r[m2::e12i] = (C[e13i] + C[e24i] + j(C[e23r]) - j(C[e14r])) / 2.0f;
  r[m2::e22] = (float)(d(C[e33]) / 2.0 + d(C[e44]) / 2.0 + d(j(C[e34i])));
}

/* pi4 ((s11 + s12)/sqrt2, (s21 + s22)/sqrt2). */
inline void c4_pi4_px(const float *C, float *r) {
  using namespace m4;
  r[m2::e11] = (float)(d(C[e11]) / 2.0 + d(C[e22]) / 2.0 + d(C[e12r]));
  r[m2::e12r] = (C[e13r] + C[e14r] + C[e23r] + C[e24r]) / 2.0f;
  r[m2::e12i] = (C[e13i] + C[e14i] + C[e23i] + C[e24i]) / 2.0f;
  r[m2::e22] = (float)(d(C[e33]) / 2.0 + d(C[e44]) / 2.0 + d(C[e34r]));
}

/* ---- C3 to C2 ---------------------------------------------------------- */

/* pp1 (s11, s21): C11, C12/sqrt2, C22/2; pp2 (s22, s12): C33, conj(C23)/sqrt2,
 * C22/2. The first plane is read in the role v[0]. */
constexpr int kC3pp1[4] = {m3::e11, m3::e12r, m3::e12i, m3::e22};
constexpr int kC3pp2[4] = {m3::e33, m3::e23r, m3::e23i, m3::e22};
template <bool Conj>
inline void c3_linear_px(const float *v, float *r) {
  r[0] = v[0];
  r[1] = div_sqrt2(v[1]);
  r[2] = div_sqrt2(Conj ? -v[2] : v[2]);
  r[3] = v[3] / 2.0f;
}

inline void c3_lhv_px(const float *C, float *r) {
  using namespace m3;
  r[m2::e11] = (float)(d(C[e11]) / 2.0 + d(C[e22]) / 4.0 + d(C[e12i]) / kSqrt2);
  r[m2::e12r] = (float)(d(C[e12r] + C[e23r]) / k2Sqrt2 + d(C[e13i]) / 2.0);
  r[m2::e12i] = (float)(d(C[e22]) / 4.0 + d(C[e12i] + C[e23i]) / k2Sqrt2 - d(C[e13r]) / 2.0);
  r[m2::e22] = (float)(d(C[e22]) / 4.0 + d(C[e33]) / 2.0 + d(C[e23i]) / kSqrt2);
}

inline void c3_rhv_px(const float *C, float *r) {
  using namespace m3;
  r[m2::e11] = (float)(d(C[e11]) / 2.0 + d(C[e22]) / 4.0 - d(C[e12i]) / kSqrt2);
  r[m2::e12r] = (float)(d(C[e12r] + C[e23r]) / k2Sqrt2 - d(C[e13i]) / 2.0);
  r[m2::e12i] = (float)(d(C[e12i] + C[e23i]) / k2Sqrt2 - d(C[e22]) / 4.0 + d(C[e13r]) / 2.0);
  r[m2::e22] = (float)(d(C[e22]) / 4.0 + d(C[e33]) / 2.0 - d(C[e23i]) / kSqrt2);
}

inline void c3_pi4_px(const float *C, float *r) {
  using namespace m3;
  r[m2::e11] = (float)(d(C[e11]) / 2.0 + d(C[e22]) / 4.0 + d(C[e12r]) / kSqrt2);
  r[m2::e12r] =
      (float)(d(C[e12r] + C[e23r]) / k2Sqrt2 + d(C[e22]) / 4.0 + d(C[e13r]) / 2.0);
  r[m2::e12i] = (float)(d(C[e12i] + C[e23i]) / k2Sqrt2 + d(C[e13i]) / 2.0);
  r[m2::e22] = (float)(d(C[e22]) / 4.0 + d(C[e33]) / 2.0 + d(C[e23r]) / kSqrt2);
}

/* ---- Intensities ------------------------------------------------------- */

/* Cross-polar intensity of pp4: from C4 the mean of |s12|^2 and |s21|^2,
 * from C3 |s12|^2 = C22/2. */
inline void c4_pp4_px(const float *v, float *r) {  // C22, C33, C44
  r[0] = (v[0] + v[1]) / 2.0f;
  r[1] = v[2];
}
inline void half_px(const float *v, float *r) { r[0] = v[0] / 2.0f; }
inline void c3_pp4_px(const float *v, float *r) {  // C22, C33
  r[0] = v[0] / 2.0f;
  r[1] = v[1];
}
inline void c3_pp6_px(const float *v, float *r) {  // C33, C22
  r[0] = v[0];
  r[1] = v[1] / 2.0f;
}

}  // namespace

extern "C" {

int C4_to_C2(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  using namespace m4;
  /* pp1 and pp3 keep C11 in plane 0 and move three planes. */
  static constexpr int pp1_in[3] = {e13r, e13i, e33}, pp3_in[3] = {e14r, e14i, e44};
  static constexpr int moved_out[3] = {m2::e12r, m2::e12i, m2::e22};
  switch (mode) {
    case 1:
      convert_block<true, copy_px<3>>(block, pp1_in, moved_out, NligBlock, Sub_Ncol, NwinL, NwinC);
      break;
    case 2:
      convert_block<true, c4_pp2_px>(block, kC4pp2, kC2.p, NligBlock, Sub_Ncol, NwinL, NwinC);
      break;
    case 3:
      convert_block<true, copy_px<3>>(block, pp3_in, moved_out, NligBlock, Sub_Ncol, NwinL, NwinC);
      break;
    case 4:
      convert_block<true, c4_circular_px<true>>(block, kC4.p, kC2.p, NligBlock,
                                                Sub_Ncol, NwinL, NwinC);
      break;
    case 5:
      convert_block<true, c4_circular_px<false>>(block, kC4.p, kC2.p, NligBlock,
                                                 Sub_Ncol, NwinL, NwinC);
      break;
    case 6:
      convert_block<true, c4_pi4_px>(block, kC4.p, kC2.p, NligBlock, Sub_Ncol,
                                     NwinL, NwinC);
      break;
    default:
      break;
  }
  return 1;
}

int C3_to_C2(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  using namespace m3;
  static constexpr int pp3_in[3] = {e13r, e13i, e33};
  static constexpr int moved_out[3] = {m2::e12r, m2::e12i, m2::e22};
  switch (mode) {
    case 1:
      convert_block<true, c3_linear_px<false>>(block, kC3pp1, kC2.p, NligBlock, Sub_Ncol, NwinL,
                                               NwinC);
      break;
    case 2:
      convert_block<true, c3_linear_px<true>>(block, kC3pp2, kC2.p, NligBlock, Sub_Ncol, NwinL,
                                              NwinC);
      break;
    case 3:
      convert_block<true, copy_px<3>>(block, pp3_in, moved_out, NligBlock, Sub_Ncol, NwinL, NwinC);
      break;
    case 4:
      convert_block<true, c3_lhv_px>(block, kC3.p, kC2.p, NligBlock, Sub_Ncol, NwinL,
                                     NwinC);
      break;
    case 5:
      convert_block<true, c3_rhv_px>(block, kC3.p, kC2.p, NligBlock, Sub_Ncol, NwinL,
                                     NwinC);
      break;
    case 6:
      convert_block<true, c3_pi4_px>(block, kC3.p, kC2.p, NligBlock, Sub_Ncol, NwinL,
                                     NwinC);
      break;
    default:
      break;
  }
  return 1;
}

int C4_to_IPP(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  using namespace m4;
  /* Plane 0 keeps C11 in modes full, pp4, pp5 and pp7. */
  static constexpr int full_in[3] = {e22, e33, e44}, full_out[3] = {1, 2, 3};
  static constexpr int pp4_out[2] = {1, 2};
  static constexpr int pp5_in[1] = {e33}, pp7_in[1] = {e44}, plane1[1] = {1};
  static constexpr int pp6_in[2] = {e44, e22}, pp6_out[2] = {0, 1};
  if (mode == 0)
    convert_block<false, copy_px<3>>(block, full_in, full_out, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 4)
    convert_block<false, c4_pp4_px>(block, full_in, pp4_out, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 5)
    convert_block<false, copy_px<1>>(block, pp5_in, plane1, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 6)
    convert_block<false, copy_px<2>>(block, pp6_in, pp6_out, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 7)
    convert_block<false, copy_px<1>>(block, pp7_in, plane1, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C3_to_IPP(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  using namespace m3;
  /* Plane 0 keeps C11 in modes pp4, pp5 and pp7. */
  static constexpr int pp4_in[2] = {e22, e33}, pp4_out[2] = {1, 2};
  static constexpr int pp5_in[1] = {e22}, pp7_in[1] = {e33}, plane1[1] = {1};
  static constexpr int pp6_in[2] = {e33, e22}, pp6_out[2] = {0, 1};
  if (mode == 4)
    convert_block<false, c3_pp4_px>(block, pp4_in, pp4_out, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 5)
    convert_block<false, half_px>(block, pp5_in, plane1, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 6)
    convert_block<false, c3_pp6_px>(block, pp6_in, pp6_out, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (mode == 7)
    convert_block<false, copy_px<1>>(block, pp7_in, plane1, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C2_to_IPP(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  static constexpr int in[1] = {m2::e22}, out[1] = {1};
  convert_block<true, copy_px<1>>(block, in, out, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

}  // extern "C"
