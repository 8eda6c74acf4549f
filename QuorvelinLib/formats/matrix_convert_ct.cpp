/*
 * Changes of basis between covariance and coherency blocks, in place:
 * C4 <-> T4, C4 and T4 to the reciprocal 3x3 forms C3 and T3, C3 <-> T3, T6
 * to the C3 of one acquisition, and C2 <-> T2.
 *
 * Each pixel kernel below transcribes its formulas term by term: float32
 * terms added from left to right unless grouped, 2x written x + x, /2 a
 * float division, and x/sqrt2 a double division rounded to float. The
 * kernels are composed where one conversion is another one after a third
 * (C4 to T3 is C4 to C3 then C3 to T3), so each formula lives once.
 */
#include "QuorvelinLib/formats/matrix_convert.h"

#include "QuorvelinLib/formats/matrix_planes.h"

using namespace qvl_planes;

namespace {

inline float twice(float x) { return x + x; }

constexpr first_planes<2 * 2> k2x2;
constexpr first_planes<3 * 3> k3x3;
constexpr first_planes<4 * 4> k4x4;

/* Planes of a 3x3 coherency held inside a larger block, in the roles T11,
 * T12r, T12i, T13r, T13i, T22, T23r, T23i, T33. */
constexpr int kT4first3[9] = {m4::e11, m4::e12r, m4::e12i, m4::e13r, m4::e13i,
                              m4::e22, m4::e23r, m4::e23i, m4::e33};
constexpr int kT6first[9] = {plane(6, 1, 1), plane(6, 1, 2), plane(6, 1, 2) + 1,
                             plane(6, 1, 3), plane(6, 1, 3) + 1, plane(6, 2, 2),
                             plane(6, 2, 3), plane(6, 2, 3) + 1, plane(6, 3, 3)};
constexpr int kT6second[9] = {plane(6, 4, 4), plane(6, 4, 5), plane(6, 4, 5) + 1,
                              plane(6, 4, 6), plane(6, 4, 6) + 1, plane(6, 5, 5),
                              plane(6, 5, 6), plane(6, 5, 6) + 1, plane(6, 6, 6)};

/* C2 to T2, and T2 to C2: the basis (1, 1)/sqrt2, (1, -1)/sqrt2 is its own
 * inverse, so one kernel serves both directions. */
inline void u2_px(const float *a, float *b) {
  using namespace m2;
  b[e11] = (twice(a[e12r]) + a[e11] + a[e22]) / 2.0f;
  b[e12r] = (a[e11] - a[e22]) / 2.0f;
  b[e12i] = -a[e12i];
  b[e22] = (a[e11] - twice(a[e12r]) + a[e22]) / 2.0f;
}

inline void c3_to_t3_px(const float *C, float *T) {
  using namespace m3;
  T[e11] = (twice(C[e13r]) + C[e11] + C[e33]) / 2.0f;
  T[e12r] = (C[e11] - C[e33]) / 2.0f;
  T[e12i] = -C[e13i];
  T[e13r] = div_sqrt2(C[e12r] + C[e23r]);
  T[e13i] = div_sqrt2(C[e12i] - C[e23i]);
  T[e22] = (C[e11] - twice(C[e13r]) + C[e33]) / 2.0f;
  T[e23r] = div_sqrt2(C[e12r] - C[e23r]);
  T[e23i] = div_sqrt2(C[e12i] + C[e23i]);
  T[e33] = C[e22];
}

inline void t3_to_c3_px(const float *T, float *C) {
  using namespace m3;
  C[e11] = (twice(T[e12r]) + T[e11] + T[e22]) / 2.0f;
  C[e12r] = div_sqrt2(T[e13r] + T[e23r]);
  C[e12i] = div_sqrt2(T[e13i] + T[e23i]);
  C[e13r] = (T[e11] - T[e22]) / 2.0f;
  C[e13i] = -T[e12i];
  C[e22] = T[e33];
  C[e23r] = div_sqrt2(T[e13r] - T[e23r]);
  C[e23i] = div_sqrt2(T[e23i] - T[e13i]);
  C[e33] = (T[e11] - twice(T[e12r]) + T[e22]) / 2.0f;
}

/* C3 of the reciprocal vector [s11, (s12 + s21)/sqrt2, s22] from C4. */
inline void c4_to_c3_px(const float *C, float *c) {
  c[m3::e11] = C[m4::e11];
  c[m3::e12r] = div_sqrt2(C[m4::e12r] + C[m4::e13r]);
  c[m3::e12i] = div_sqrt2(C[m4::e12i] + C[m4::e13i]);
  c[m3::e13r] = C[m4::e14r];
  c[m3::e13i] = C[m4::e14i];
  c[m3::e22] = (twice(C[m4::e23r]) + (C[m4::e22] + C[m4::e33])) / 2.0f;
  c[m3::e23r] = div_sqrt2(C[m4::e24r] + C[m4::e34r]);
  c[m3::e23i] = div_sqrt2(C[m4::e24i] + C[m4::e34i]);
  c[m3::e33] = C[m4::e44];
}

/* C4 to T3 is C4 to C3 followed by C3 to T3, through float intermediates. */
inline void c4_to_t3_px(const float *C, float *T) {
  float c3[9];
  c4_to_c3_px(C, c3);
  c3_to_t3_px(c3, T);
}

inline void c4_to_t4_px(const float *C, float *T) {
  using namespace m4;
  T[e11] = (twice(C[e14r]) + C[e11] + C[e44]) / 2.0f;
  T[e12r] = (C[e11] - C[e44]) / 2.0f;
  T[e12i] = -C[e14i];
  T[e13r] = (C[e12r] + C[e13r] + C[e24r] + C[e34r]) / 2.0f;
  T[e13i] = (C[e12i] + C[e13i] - C[e24i] - C[e34i]) / 2.0f;
  T[e14r] = (C[e12i] - C[e13i] - C[e24i] + C[e34i]) / 2.0f;
  T[e14i] = (C[e13r] - C[e12r] - C[e24r] + C[e34r]) / 2.0f;
  T[e22] = (C[e11] - twice(C[e14r]) + C[e44]) / 2.0f;
  T[e23r] = (C[e12r] + C[e13r] - C[e24r] - C[e34r]) / 2.0f;
  T[e23i] = (C[e12i] + C[e13i] + C[e24i] + C[e34i]) / 2.0f;
  T[e24r] = (C[e12i] - C[e13i] + C[e24i] - C[e34i]) / 2.0f;
  T[e24i] = (C[e13r] - C[e12r] + C[e24r] - C[e34r]) / 2.0f;
  T[e33] = (twice(C[e23r]) + (C[e22] + C[e33])) / 2.0f;
  T[e34r] = -C[e23i];
  T[e34i] = (C[e33] - C[e22]) / 2.0f;
  T[e44] = ((C[e22] + C[e33]) - twice(C[e23r])) / 2.0f;
}

inline void t4_to_c4_px(const float *T, float *C) {
  using namespace m4;
  C[e11] = (twice(T[e12r]) + T[e11] + T[e22]) / 2.0f;
  C[e12r] = (T[e13r] + T[e23r] - T[e14i] - T[e24i]) / 2.0f;
  C[e12i] = (T[e13i] + T[e23i] + T[e14r] + T[e24r]) / 2.0f;
  C[e13r] = (T[e13r] + T[e23r] + T[e14i] + T[e24i]) / 2.0f;
  C[e13i] = (T[e13i] + T[e23i] - T[e14r] - T[e24r]) / 2.0f;
  C[e14r] = (T[e11] - T[e22]) / 2.0f;
  C[e14i] = -T[e12i];
  C[e22] = (T[e33] - twice(T[e34i]) + T[e44]) / 2.0f;
  C[e23r] = (T[e33] - T[e44]) / 2.0f;
  C[e23i] = -T[e34r];
  C[e24r] = (T[e13r] - T[e23r] - T[e14i] + T[e24i]) / 2.0f;
  C[e24i] = (T[e23i] - T[e13i] - T[e14r] + T[e24r]) / 2.0f;
  C[e33] = (twice(T[e34i]) + (T[e33] + T[e44])) / 2.0f;
  C[e34r] = (T[e13r] - T[e23r] + T[e14i] - T[e24i]) / 2.0f;
  C[e34i] = (T[e23i] - T[e13i] + T[e14r] - T[e24r]) / 2.0f;
  C[e44] = (T[e11] - twice(T[e12r]) + T[e22]) / 2.0f;
}

/* The planes T4 to T3 moves: T22, T23r, T23i, T33 of T4 down to planes 5
 * to 8; planes 0 to 4 already hold T11 .. T13i in both forms. */
constexpr int kT4moved[4] = {m4::e22, m4::e23r, m4::e23i, m4::e33};
constexpr int kT3moved[4] = {m3::e22, m3::e23r, m3::e23i, m3::e33};

}  // namespace

extern "C" {

int C4_to_T4(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, c4_to_t4_px>(block, k4x4.p, k4x4.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T4_to_C4(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, t4_to_c4_px>(block, k4x4.p, k4x4.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C4_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, c4_to_c3_px>(block, k4x4.p, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C4_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, c4_to_t3_px>(block, k4x4.p, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T4_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, t3_to_c3_px>(block, kT4first3, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T4_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, copy_px<4>>(block, kT4moved, kT3moved, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C3_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, c3_to_t3_px>(block, k3x3.p, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T3_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, t3_to_c3_px>(block, k3x3.p, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T6_to_C3(float ***block, int selector, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  if (selector == 1)
    convert_block<true, t3_to_c3_px>(block, kT6first, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  else if (selector == 2)
    convert_block<true, t3_to_c3_px>(block, kT6second, k3x3.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int C2_to_T2(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, u2_px>(block, k2x2.p, k2x2.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

int T2_to_C2(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  convert_block<true, u2_px>(block, k2x2.p, k2x2.p, NligBlock, Sub_Ncol, NwinL, NwinC);
  return 1;
}

}  // extern "C"
