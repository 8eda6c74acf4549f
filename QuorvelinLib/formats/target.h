// Target vectors and element products of the polarimetric representations,
// shared by the representation converters and the block readers.
//
// A pixel's channels come in as cplx values (S2: s11, s12, s21, s22; a
// channel pair: e1, e2; two acquisitions: the first block's channels, then
// the second's). A target vector k is formed from them, and the matrix
// element (i, j) is k_i * conj(k_j).
//
// The arithmetic is fixed bit for bit:
//   - a component (a +- b)/sqrt2 is formed part by part: the two float32
//     parts are added or subtracted in float32, the result is widened to
//     double, divided by the double nearest sqrt2 and rounded to float32;
//   - |k|^2 = re*re + im*im, Re(a conj b) = a.re*b.re + a.im*b.im,
//     Im(a conj b) = a.im*b.re - a.re*b.im: each product is rounded to float32
//     before the two are added or subtracted in float32 (the build forbids
//     contraction into fused multiply-adds).
//
// Element planes come in plane order: for i from 0 to n-1 the diagonal
// element (i, i), then for each j > i the real and the imaginary part of
// (i, j).
//
// The row helpers at the end work on one row of interleaved complex channel
// rows (real part of column c at 2c, imaginary at 2c+1) in column chunks:
// the components of a chunk are formed first into small local arrays, then
// the outputs are produced from them, each step a plain loop that the
// compiler vectorises without changing any rounding. Everything here is inline,
// header-only and free of global state.
#ifndef QVL_FORMATS_TARGET_H
#define QVL_FORMATS_TARGET_H

#include <utility>

#include "QuorvelinLib/core/core.h"

namespace qvl_target {

// ---- Components ----------------------------------------------------------

// The double nearest sqrt2, the divisor of every (a +- b)/sqrt2.
constexpr double kSqrt2 = 1.4142135623730951;
inline float div_sqrt2(float x) { return (float)((double)x / kSqrt2); }

// (a + b)/sqrt2
inline cplx sum_sqrt2(cplx a, cplx b) {
  return cplx{div_sqrt2(a.re + b.re), div_sqrt2(a.im + b.im)};
}
// (a - b)/sqrt2
inline cplx diff_sqrt2(cplx a, cplx b) {
  return cplx{div_sqrt2(a.re - b.re), div_sqrt2(a.im - b.im)};
}
// (a + j*b)/sqrt2
inline cplx plus_j_sqrt2(cplx a, cplx b) {
  return cplx{div_sqrt2(a.re - b.im), div_sqrt2(a.im + b.re)};
}
// (a - j*b)/sqrt2
inline cplx minus_j_sqrt2(cplx a, cplx b) {
  return cplx{div_sqrt2(a.re + b.im), div_sqrt2(a.im - b.re)};
}
// j*(a - b)/sqrt2
inline cplx j_diff_sqrt2(cplx a, cplx b) {
  return cplx{div_sqrt2(b.im - a.im), div_sqrt2(a.re - b.re)};
}

// ---- Element products ----------------------------------------------------

// |a|^2
inline float elt_diag(cplx a) { return a.re * a.re + a.im * a.im; }
// Re(a * conj(b))
inline float elt_re(cplx a, cplx b) { return a.re * b.re + a.im * b.im; }
// Im(a * conj(b))
inline float elt_im(cplx a, cplx b) { return a.im * b.re - a.re * b.im; }

// ---- Target vectors --------------------------------------------------------
// Each takes the pixel's channels s and writes the components k.

typedef void (*target_form)(const cplx *s, cplx *k);

// C3 = [s11, (s12 + s21)/sqrt2, s22]
inline void target_C3(const cplx *s, cplx *k) {
  k[0] = s[0];
  k[1] = sum_sqrt2(s[1], s[2]);
  k[2] = s[3];
}
// T3 = [s11 + s22, s11 - s22, s12 + s21]/sqrt2
inline void target_T3(const cplx *s, cplx *k) {
  k[0] = sum_sqrt2(s[0], s[3]);
  k[1] = diff_sqrt2(s[0], s[3]);
  k[2] = sum_sqrt2(s[1], s[2]);
}
// C4 = [s11, s12, s21, s22]
inline void target_C4(const cplx *s, cplx *k) {
  for (int i = 0; i < 4; ++i) k[i] = s[i];
}
// T4 = T3, then j*(s12 - s21)/sqrt2
inline void target_T4(const cplx *s, cplx *k) {
  target_T3(s, k);
  k[3] = j_diff_sqrt2(s[1], s[2]);
}
// T6 = T3 of the first acquisition (s[0..3]), then T3 of the second (s[4..7])
inline void target_T6(const cplx *s, cplx *k) {
  target_T3(s, k);
  target_T3(s + 4, k + 3);
}
// C2 = [e1, e2]
inline void target_C2(const cplx *e, cplx *k) {
  k[0] = e[0];
  k[1] = e[1];
}
// T2 = [e1 + e2, e1 - e2]/sqrt2
inline void target_T2(const cplx *e, cplx *k) {
  k[0] = sum_sqrt2(e[0], e[1]);
  k[1] = diff_sqrt2(e[0], e[1]);
}
// T4 of two channel pairs: T2 of the first (e[0..1]), then T2 of the second
inline void target_SPPT4(const cplx *e, cplx *k) {
  target_T2(e, k);
  target_T2(e + 2, k + 2);
}

// ---- Channel pairs of the dual-polarisation modes --------------------------
// From S2 channels s to the pair e = (e1, e2).

inline void pair_pp1(const cplx *s, cplx *e) {  // (s11, s21)
  e[0] = s[0];
  e[1] = s[2];
}
inline void pair_pp2(const cplx *s, cplx *e) {  // (s22, s12)
  e[0] = s[3];
  e[1] = s[1];
}
inline void pair_pp3(const cplx *s, cplx *e) {  // (s11, s22)
  e[0] = s[0];
  e[1] = s[3];
}
inline void pair_lhv(const cplx *s, cplx *e) {  // (s11 + j s12, s21 + j s22)/sqrt2
  e[0] = plus_j_sqrt2(s[0], s[1]);
  e[1] = plus_j_sqrt2(s[2], s[3]);
}
inline void pair_rhv(const cplx *s, cplx *e) {  // (s11 - j s12, s21 - j s22)/sqrt2
  e[0] = minus_j_sqrt2(s[0], s[1]);
  e[1] = minus_j_sqrt2(s[2], s[3]);
}
inline void pair_pi4(const cplx *s, cplx *e) {  // (s11 + s12, s21 + s22)/sqrt2
  e[0] = sum_sqrt2(s[0], s[1]);
  e[1] = sum_sqrt2(s[2], s[3]);
}

// T2 vector of the pair of a mode: the pair first (already divided by sqrt2
// and rounded in the compact modes), then its T2 components.
template <target_form Pair>
inline void target_pair_T2(const cplx *s, cplx *k) {
  cplx e[2];
  Pair(s, e);
  target_T2(e, k);
}

// ---- Plane order ----------------------------------------------------------

enum elt_part { ELT_DIAG, ELT_RE, ELT_IM };

// The element held by a plane: row i and column j of the matrix (from 0,
// i <= j) and the part; `valid` is false for a plane outside 0 .. n*n-1.
struct plane_elt {
  bool valid;
  int i, j;
  elt_part part;
};

constexpr plane_elt plane_element(int n, int plane) {
  if (plane < 0) return plane_elt{false, 0, 0, ELT_DIAG};
  for (int p = 0; p < n; ++p) {
    if (plane == 0) return plane_elt{true, p, p, ELT_DIAG};
    plane -= 1;
    if (plane < 2 * (n - 1 - p)) return plane_elt{true, p, p + 1 + plane / 2, plane % 2 ? ELT_IM : ELT_RE};
    plane -= 2 * (n - 1 - p);
  }
  return plane_elt{false, 0, 0, ELT_DIAG};
}

// ---- Row helpers -------------------------------------------------------------

// Columns formed at once: the components of a chunk stay in the first-level
// cache (12 KB for the six components of T6).
constexpr int kChunk = 256;

// Components of a chunk, by component then column.
template <int N>
struct target_chunk {
  alignas(64) float re[N][kChunk];
  alignas(64) float im[N][kChunk];
};

// Forms components 0 .. N-1 of columns c0 .. c0+len-1 from the NCH
// interleaved channel rows `in`.
template <int NCH, int N, target_form Form>
inline void form_chunk(const float *const *in, int c0, int len, target_chunk<N> *k) {
  const float *__restrict ch[NCH];
  for (int m = 0; m < NCH; ++m) ch[m] = in[m] + 2 * (long)c0;
  for (int c = 0; c < len; ++c) {
    cplx s[NCH];
    for (int m = 0; m < NCH; ++m) s[m] = cplx{ch[m][2 * c], ch[m][2 * c + 1]};
    cplx v[N];
    Form(s, v);
    for (int m = 0; m < N; ++m) {
      k->re[m][c] = v[m].re;
      k->im[m][c] = v[m].im;
    }
  }
}

// out[c] = element (i, j, part) of the chunk's columns 0 .. len-1.
template <int N>
inline void chunk_element(const target_chunk<N> *k, int i, int j, elt_part part, int len,
                          float *__restrict out) {
  const float *__restrict ar = k->re[i];
  const float *__restrict ai = k->im[i];
  const float *__restrict br = k->re[j];
  const float *__restrict bi = k->im[j];
  switch (part) {
    case ELT_DIAG:
      for (int c = 0; c < len; ++c) out[c] = elt_diag(cplx{ar[c], ai[c]});
      break;
    case ELT_RE:
      for (int c = 0; c < len; ++c) out[c] = elt_re(cplx{ar[c], ai[c]}, cplx{br[c], bi[c]});
      break;
    case ELT_IM:
      for (int c = 0; c < len; ++c) out[c] = elt_im(cplx{ar[c], ai[c]}, cplx{br[c], bi[c]});
      break;
  }
}

// Walks a row of ncol columns chunk by chunk: forms the components, then
// hands them to store(chunk, c0, len).
template <int NCH, int N, target_form Form, class Store>
inline void target_row(const float *const *in, int ncol, Store store) {
  target_chunk<N> k;
  for (int c0 = 0; c0 < ncol; c0 += kChunk) {
    const int len = ncol - c0 < kChunk ? ncol - c0 : kChunk;
    form_chunk<NCH, N, Form>(in, c0, len, &k);
    store(&k, c0, len);
  }
}

// Element planes 0 .. N*N-1 of a chunk's columns, all in one loop: each
// component is loaded once for all the planes that it enters, the element of
// each plane is fixed at compile time, and each output row is a distinct
// restrict pointer so that the loop vectorises.
template <int N, int P>
inline float chunk_plane_value(const target_chunk<N> *k, int c) {
  constexpr plane_elt e = plane_element(N, P);
  const cplx a{k->re[e.i][c], k->im[e.i][c]};
  const cplx b{k->re[e.j][c], k->im[e.j][c]};
  if constexpr (e.part == ELT_DIAG) return elt_diag(a);
  if constexpr (e.part == ELT_RE) return elt_re(a, b);
  return elt_im(a, b);
}

template <int>
using plane_row = float *__restrict;

template <int N, int... P>
inline void chunk_planes(const target_chunk<N> *k, int len, float *const *out, int c0,
                         std::integer_sequence<int, P...>) {
  [k, len](plane_row<P>... o) {
    for (int c = 0; c < len; ++c) ((o[c] = chunk_plane_value<N, P>(k, c)), ...);
  }((out[P] + c0)...);
}

// One row of every element plane: out[p] is row r of plane p, p in plane order.
template <int NCH, int N, target_form Form>
inline void target_row_planes(const float *const *in, float *const *out, int ncol) {
  target_row<NCH, N, Form>(in, ncol, [out](const target_chunk<N> *k, int c0, int len) {
    chunk_planes<N>(k, len, out, c0, std::make_integer_sequence<int, N * N>{});
  });
}

// One row of the intensities |k_m|^2, m = 0 .. N-1, into out[m].
template <int NCH, int N, target_form Form>
inline void target_row_intensities(const float *const *in, float *const *out, int ncol) {
  target_row<NCH, N, Form>(in, ncol, [out](const target_chunk<N> *k, int c0, int len) {
    for (int m = 0; m < N; ++m) chunk_element<N>(k, m, m, ELT_DIAG, len, out[m] + c0);
  });
}

// One row of the single element (i, j, part) into out.
template <int NCH, int N, target_form Form>
inline void target_row_element(const float *const *in, int i, int j, elt_part part, float *out,
                               int ncol) {
  target_row<NCH, N, Form>(in, ncol, [=](const target_chunk<N> *k, int c0, int len) {
    chunk_element<N>(k, i, j, part, len, out + c0);
  });
}

// One row of the N complex components, interleaved, into the complex rows
// out[m]. A chunk is formed whole before it is stored, so out may be rows of
// the input itself.
template <int NCH, int N, target_form Form>
inline void target_row_complex(const float *const *in, float *const *out, int ncol) {
  target_row<NCH, N, Form>(in, ncol, [out](const target_chunk<N> *k, int c0, int len) {
    for (int m = 0; m < N; ++m) {
      float *__restrict o = out[m] + 2 * (long)c0;
      const float *__restrict re = k->re[m];
      const float *__restrict im = k->im[m];
      for (int c = 0; c < len; ++c) {
        o[2 * c] = re[c];
        o[2 * c + 1] = im[c];
      }
    }
  });
}

// ---- Passes over a padded block ------------------------------------------

// Rows and columns that a converter's pass covers. A block of NligBlock data
// rows and Sub_Ncol data columns with the margins of an NwinL x NwinC window
// is held in NligBlock + NwinL rows of Sub_Ncol + NwinC columns (twice the
// floats for complex channels), data sample (r, c) at row r + (NwinL-1)/2 and
// column c + (NwinC-1)/2; a pass covers every one of those rows and columns,
// margins included.
struct padded_extent {
  int rows, cols;
};

inline padded_extent block_extent(int NligBlock, int Sub_Ncol, int NwinL, int NwinC) {
  return padded_extent{NligBlock + NwinL, Sub_Ncol + NwinC};
}

// Each pass is one parallel loop over the rows with the static schedule; an
// iteration reads only its row of the inputs and writes only its row of the
// outputs, so the result does not depend on the number of threads.

// Runs row_fn(r, in) for every row r, in holding the NCH channel rows of row
// r: all from block a, or the first half from a and the second from b.
template <int NCH, class RowFn>
inline void target_pass(float ***a, float ***b, int nrow, RowFn row_fn) {
  const int from_a = b ? NCH / 2 : NCH;
#pragma omp parallel for schedule(static)
  for (int r = 0; r < nrow; ++r) {
    const float *in[NCH];
    for (int m = 0; m < NCH; ++m) in[m] = m < from_a ? a[m][r] : b[m - from_a][r];
    row_fn(r, in);
  }
}

// Every element plane (N*N planes of out, in plane order).
template <int NCH, int N, target_form Form>
inline void pass_planes(float ***a, float ***b, float ***out, padded_extent x) {
  target_pass<NCH>(a, b, x.rows, [=](int r, const float *const *in) {
    float *o[N * N];
    for (int p = 0; p < N * N; ++p) o[p] = out[p][r];
    target_row_planes<NCH, N, Form>(in, o, x.cols);
  });
}

// The N intensities |k_m|^2 into planes 0 .. N-1 of out.
template <int NCH, int N, target_form Form>
inline void pass_intensities(float ***a, float ***b, float ***out, padded_extent x) {
  target_pass<NCH>(a, b, x.rows, [=](int r, const float *const *in) {
    float *o[N];
    for (int m = 0; m < N; ++m) o[m] = out[m][r];
    target_row_intensities<NCH, N, Form>(in, o, x.cols);
  });
}

// The one element of plane `plane` into the row matrix out; a plane outside
// 0 .. N*N-1 writes nothing.
template <int NCH, int N, target_form Form>
inline void pass_element(int plane, float ***a, float ***b, float **out, padded_extent x) {
  const plane_elt e = plane_element(N, plane);
  if (!e.valid) return;
  target_pass<NCH>(a, b, x.rows, [=](int r, const float *const *in) {
    target_row_element<NCH, N, Form>(in, e.i, e.j, e.part, out[r], x.cols);
  });
}

// The N complex components into complex channels 0 .. N-1 of out, which may
// be the input block itself.
template <int NCH, int N, target_form Form>
inline void pass_complex(float ***a, float ***out, padded_extent x) {
  target_pass<NCH>(a, nullptr, x.rows, [=](int r, const float *const *in) {
    float *o[N];
    for (int m = 0; m < N; ++m) o[m] = out[m][r];
    target_row_complex<NCH, N, Form>(in, o, x.cols);
  });
}

}  // namespace qvl_target

#endif
