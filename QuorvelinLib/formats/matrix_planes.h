/*
 * Element planes of the covariance and coherency blocks, and the one row
 * loop that every in-place matrix conversion runs.
 *
 * A plane block holds an n x n Hermitian matrix per pixel as real planes in
 * element order: each diagonal term, then the real and the imaginary part of
 * every term to its right, row by row. Internal to the formats library.
 */
#ifndef QVL_FORMATS_MATRIX_PLANES_H
#define QVL_FORMATS_MATRIX_PLANES_H

#include "QuorvelinLib/formats/target.h"

namespace qvl_planes {

/* Plane of element (p, q) of an n x n matrix, p <= q counted from 1: the
 * diagonal plane when p == q, otherwise the plane of the real part (the
 * imaginary part is the next plane). Row r of the matrix contributes one
 * diagonal and 2(n - 1 - r) off-diagonal planes. */
constexpr int plane(int n, int p, int q) {
  return (p - 1) * (2 * n - (p - 1)) + (p == q ? 0 : 2 * (q - p) - 1);
}

/* Plane names of the 2x2, 3x3 and 4x4 forms (C or T alike). */
namespace m2 {
enum : int { e11, e12r, e12i, e22, count };
}
namespace m3 {
enum : int { e11, e12r, e12i, e13r, e13i, e22, e23r, e23i, e33, count };
}
namespace m4 {
enum : int { e11, e12r, e12i, e13r, e13i, e14r, e14i, e22, e23r, e23i, e24r, e24i,
             e33, e34r, e34i, e44, count };
}

/* x / sqrt(2) exactly as every converter forms it, and its divisor. */
using qvl_target::div_sqrt2;
using qvl_target::kSqrt2;

/*
 * Converts a block with its window margins in place: rows 0 ..
 * NligBlock+NwinL-1 and columns 0 .. Sub_Ncol+NwinC-1, every row and column
 * of the padded buffer (an empty extent converts nothing). For each
 * pixel the NIN planes in_planes are read into v[0 .. NIN-1], pixel(v, r)
 * forms r[0 .. NOUT-1], and r[k] is written to plane out_planes[k]: every
 * input of a pixel is read before any of its outputs is written. Planes not
 * in out_planes are never written. The kernel is a template argument, so
 * that it is fixed before the loop and inlined into it.
 *
 * Pixels are independent: a column reads and writes only its own element of
 * each plane row, so the column loop is declared free of dependencies
 * between iterations and vectorised (the compiler cannot see that the plane
 * rows never overlap). Each lane does the same float operations as the
 * scalar code, so the results are bit for bit those of a plain loop.
 *
 * Parallel: rows split over the default team with the static schedule.
 * Otherwise the rows are converted on the calling thread in increasing order
 * and no parallel region is opened.
 */
template <bool Parallel, auto pixel, int NIN, int NOUT>
inline void convert_block(float ***block, const int (&in_planes)[NIN], const int (&out_planes)[NOUT],
                          int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  const int nrow = NligBlock + NwinL;
  const int ncol = Sub_Ncol + NwinC;
  auto row = [&](int lig) {
    const float *in[NIN];
    float *out[NOUT];
    for (int k = 0; k < NIN; k++) in[k] = block[in_planes[k]][lig];
    for (int k = 0; k < NOUT; k++) out[k] = block[out_planes[k]][lig];
#pragma GCC ivdep
    for (int col = 0; col < ncol; col++) {
      float v[NIN], r[NOUT];
      for (int k = 0; k < NIN; k++) v[k] = in[k][col];
      pixel(v, r);
      for (int k = 0; k < NOUT; k++) out[k][col] = r[k];
    }
  };
  if constexpr (Parallel) {
#pragma omp parallel for schedule(static)
    for (int lig = 0; lig < nrow; lig++) row(lig);
  } else {
    for (int lig = 0; lig < nrow; lig++) row(lig);
  }
}

/* r = v, for conversions that only move planes. */
template <int N>
inline void copy_px(const float *v, float *r) {
  for (int k = 0; k < N; k++) r[k] = v[k];
}

/* The identity list 0 .. N-1, for conversions that read or write a whole
 * representation in its own order. */
template <int N>
struct first_planes {
  int p[N];
  constexpr first_planes() : p() {
    for (int k = 0; k < N; k++) p[k] = k;
  }
};

}  // namespace qvl_planes

#endif
