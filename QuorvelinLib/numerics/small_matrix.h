// Small-matrix steps shared by the real, complex and Hermitian matrix
// routines (internal, C++ only).
//
// Each step is a template over the storage of its operands, so that one
// piece of arithmetic serves the caller's row matrices (float**, float***)
// and the fixed-size working blocks of the 4x4 routines (float[2][2],
// float[2][2][2]): anything indexed as m[i][j] (real) or m[i][j][part]
// (complex, real part 0, imaginary part 1) will do. Every operation is
// float32 unless it says double, in the order written, one rounding each.
#ifndef QVL_NUMERICS_SMALL_MATRIX_H
#define QVL_NUMERICS_SMALL_MATRIX_H

namespace qvl_numerics {

// The singularity guard added to a determinant (double).
constexpr double kDetGuard = 1e-30;

// Working blocks of the 4x4 routines.
typedef float Real2[2][2];
typedef float Cmplx2[2][2][2];

// C = A.B (n x n real), accumulating in C itself.
template <class A, class B, class C>
inline void product_real(A a, B b, C c, int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      c[i][j] = 0.0f;
      for (int k = 0; k < n; k++) c[i][j] += a[i][k] * b[k][j];
    }
}

// C = A.B (n x n complex), accumulating in C itself: the real part first,
// then the imaginary part, of each term.
template <class A, class B, class C>
inline void product_cmplx(A a, B b, C c, int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      c[i][j][0] = 0.0f;
      c[i][j][1] = 0.0f;
      for (int k = 0; k < n; k++) {
        c[i][j][0] += b[k][j][0] * a[i][k][0] - b[k][j][1] * a[i][k][1];
        c[i][j][1] += b[k][j][0] * a[i][k][1] + a[i][k][0] * b[k][j][1];
      }
    }
}

// Inv = inverse of the 2x2 real M: the float32 determinant widened to double
// with the guard added, each quotient in double. Inv must not be M.
template <class M, class I>
inline void inverse_real2(M m, I inv) {
  const float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double d = (double)det + kDetGuard;
  inv[0][0] = (float)((double)m[1][1] / d);
  inv[0][1] = (float)((double)-m[0][1] / d);
  inv[1][0] = (float)((double)-m[1][0] / d);
  inv[1][1] = (float)((double)m[0][0] / d);
}

// The complex product x.y of two elements, part by part in float32.
template <class X, class Y>
inline void cmul_parts(const X &x, const Y &y, float &re, float &im) {
  re = x[0] * y[0] - x[1] * y[1];
  im = x[0] * y[1] + x[1] * y[0];
}

// Inv = adjugate of the 2x2 complex M (both parts of every element).
template <class M, class I>
inline void adjugate_cmplx2(M m, I inv) {
  for (int k = 0; k < 2; k++) {
    inv[0][0][k] = m[1][1][k];
    inv[0][1][k] = -m[0][1][k];
    inv[1][0][k] = -m[1][0][k];
    inv[1][1][k] = m[0][0][k];
  }
}

// Inv = inverse of the 2x2 complex M: adjugate into Inv, determinant in
// double with the guard on both parts, every element divided in place in
// double. Inv must not be M.
template <class M, class I>
inline void inverse_cmplx2(M m, I inv) {
  adjugate_cmplx2(m, inv);
  float p1re, p1im, p2re, p2im;
  cmul_parts(m[0][0], m[1][1], p1re, p1im);
  cmul_parts(m[0][1], m[1][0], p2re, p2im);
  const double dre = ((double)p1re - (double)p2re) + kDetGuard;
  const double dim = ((double)p1im - (double)p2im) + kDetGuard;
  const double den = dre * dre + dim * dim;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      const double are = inv[i][j][0], aim = inv[i][j][1];
      inv[i][j][0] = (float)((dre * are + dim * aim) / den);
      inv[i][j][1] = (float)((dre * aim - dim * are) / den);
    }
}

// det = determinant of the 2x2 complex M, the guard added in double to both
// float32 parts.
template <class M>
inline void determinant_cmplx2(M m, float *det) {
  float p1re, p1im, p2re, p2im;
  cmul_parts(m[0][0], m[1][1], p1re, p1im);
  cmul_parts(m[0][1], m[1][0], p2re, p2im);
  det[0] = (float)((double)(p1re - p2re) + kDetGuard);
  det[1] = (float)((double)(p1im - p2im) + kDetGuard);
}

// det = determinant of the N x N complex M (N = 3 or 4) by cofactors of the
// first column: for each row r, the minor of the other rows (ascending) and
// columns 1 .. N-1, its determinant (2x2 minors by determinant_cmplx2, so
// each carries the guard), the product with M[r][0] in float32, added for
// even r and subtracted for odd r.
template <int N, class M>
inline void determinant_cofactors(M m, float *det) {
  det[0] = 0.0f;
  det[1] = 0.0f;
  for (int r = 0; r < N; r++) {
    float minor[N - 1][N - 1][2];
    for (int i = 0, row = 0; row < N; row++) {
      if (row == r) continue;
      for (int j = 0; j < N - 1; j++)
        for (int k = 0; k < 2; k++) minor[i][j][k] = m[row][j + 1][k];
      i++;
    }
    float md[2];
    if constexpr (N == 3)
      determinant_cmplx2(minor, md);
    else
      determinant_cofactors<N - 1>(minor, md);
    const float pre = md[0] * m[r][0][0] - md[1] * m[r][0][1];
    const float pim = md[0] * m[r][0][1] + m[r][0][0] * md[1];
    if (r % 2 == 1) {
      det[0] -= pre;
      det[1] -= pim;
    } else {
      det[0] += pre;
      det[1] += pim;
    }
  }
}

// The 2x2 block algebra of the 4x4 inverses, real and complex: the block
// type, its product, its guarded inverse, c = a - b element by element, 1
// added to the (real part of the) diagonal, and the negation of every part.
struct RealBlocks {
  typedef Real2 Block;
  static constexpr int kParts = 1;
  static float &part(Block b, int i, int j, int) { return b[i][j]; }
  static void product(const Block a, const Block b, Block c) { product_real(a, b, c, 2); }
  static void inverse(const Block m, Block inv) { inverse_real2(m, inv); }
  static void add_identity(Block q) {
    q[0][0] += 1.0f;
    q[1][1] += 1.0f;
  }
};

struct CmplxBlocks {
  typedef Cmplx2 Block;
  static constexpr int kParts = 2;
  static float &part(Block b, int i, int j, int k) { return b[i][j][k]; }
  static void product(const Block a, const Block b, Block c) { product_cmplx(a, b, c, 2); }
  static void inverse(const Block m, Block inv) { inverse_cmplx2(m, inv); }
  static void add_identity(Block q) {
    q[0][0][0] += 1.0f;
    q[1][1][0] += 1.0f;
  }
};

// c = a - b, or c = -a when b is null, element by element.
template <class Ops>
inline void block_minus(typename Ops::Block a, typename Ops::Block b, typename Ops::Block c) {
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < Ops::kParts; k++)
        Ops::part(c, i, j, k) = b == nullptr ? -Ops::part(a, i, j, k)
                                             : Ops::part(a, i, j, k) - Ops::part(b, i, j, k);
}

// Inverse of the 4x4 matrix held as the 2x2 blocks m[0][0] = A (rows and
// columns 0-1), m[0][1] = B, m[1][0] = C, m[1][1] = D, through the Schur
// complement of D, into the blocks of inv (distinct from m):
//   Di = D^-1, S = A - (B.Di).C, Si = S^-1, upper left Si,
//   P = (Si.B).Di, upper right -P, Q = C.P + I, lower right Di.Q,
//   R = (Di.C).Si, lower left -R.
// Every 2x2 inverse carries the guard of its block type.
template <class Ops>
inline void schur_inverse4(typename Ops::Block m[2][2], typename Ops::Block inv[2][2]) {
  typedef typename Ops::Block Block;
  Block di, t1, t2, s, p;
  Ops::inverse(m[1][1], di);
  Ops::product(m[0][1], di, t1);
  Ops::product(t1, m[1][0], t2);
  block_minus<Ops>(m[0][0], t2, s);
  Ops::inverse(s, inv[0][0]);
  Ops::product(inv[0][0], m[0][1], t1);
  Ops::product(t1, di, p);
  block_minus<Ops>(p, nullptr, inv[0][1]);
  Ops::product(m[1][0], p, t1);
  Ops::add_identity(t1);
  Ops::product(di, t1, inv[1][1]);
  Ops::product(di, m[1][0], t1);
  Ops::product(t1, inv[0][0], t2);
  block_minus<Ops>(t2, nullptr, inv[1][0]);
}

// Part k of element (i, j) of a real (k = 0) or complex row matrix.
inline float &element(float **m, int i, int j, int) { return m[i][j]; }
inline float &element(float ***m, int i, int j, int k) { return m[i][j][k]; }

// Copies a 4x4 matrix (m[i][j] real or m[i][j][k] complex) into its four
// 2x2 blocks, and back.
template <class Ops, class M>
inline void split_blocks(M m, typename Ops::Block blocks[2][2]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < Ops::kParts; k++)
        Ops::part(blocks[i / 2][j / 2], i % 2, j % 2, k) = element(m, i, j, k);
}

template <class Ops, class M>
inline void join_blocks(typename Ops::Block blocks[2][2], M m) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < Ops::kParts; k++)
        element(m, i, j, k) = Ops::part(blocks[i / 2][j / 2], i % 2, j % 2, k);
}

}  // namespace qvl_numerics

#endif
