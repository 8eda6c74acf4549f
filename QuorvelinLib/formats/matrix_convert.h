/*
 * In-place conversions of covariance (C2, C3, C4) and coherency (T2, T3, T4,
 * T6) blocks: changes of basis between the matrix forms, and reductions to
 * the covariance of one channel pair or to intensities.
 *
 * Every operation takes a plane block [plane][row][col] holding the input
 * representation in planes 0 .. n_in-1 in element order, and converts rows
 * 0 .. NligBlock+NwinL-1 and columns 0 .. Sub_Ncol+NwinC-1 (the data with
 * its window margins); an empty extent converts nothing. The output goes to
 * the first planes of the same block; every other plane keeps its input
 * value. All inputs of a pixel are read before any output is written. The
 * extents are not checked against the block's allocation. Every operation
 * returns 1 and prints nothing; a mode or selector outside an operation's
 * values leaves the block unchanged.
 *
 * All run as a parallel loop over rows, but for C4_to_IPP and C3_to_IPP,
 * which run on the calling thread.
 */
#ifndef QVL_FORMATS_MATRIX_CONVERT_H
#define QVL_FORMATS_MATRIX_CONVERT_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Changes of basis ------------------------------------------------ */

/* 16 C4 planes to 16 T4 planes. */
int C4_to_T4(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 T4 planes to 16 C4 planes. */
int T4_to_C4(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 C4 planes to 9 C3 planes (reciprocal vector [s11, (s12+s21)/sqrt2,
 * s22]); planes 9 to 15 keep their C4 values. */
int C4_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 C4 planes to 9 T3 planes, value for value C4_to_C3 then C3_to_T3;
 * planes 9 to 15 keep their C4 values. */
int C4_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 T4 planes to 9 C3 planes: T3_to_C3 applied to the first 3x3 block of
 * T4; planes 9 to 15 keep their T4 values. */
int T4_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 T4 planes to 9 T3 planes: the first 3x3 block of T4; planes 9 to 15
 * keep their T4 values. */
int T4_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 9 C3 planes to 9 T3 planes. */
int C3_to_T3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 9 T3 planes to 9 C3 planes. */
int T3_to_C3(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 36 T6 planes to the 9 C3 planes of acquisition 1 (selector 1) or 2
 * (selector 2); planes 9 to 35 are never written. Any other selector leaves
 * the block unchanged. */
int T6_to_C3(float ***block, int selector, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 4 C2 planes to 4 T2 planes. */
int C2_to_T2(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 4 T2 planes to 4 C2 planes. */
int T2_to_C2(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

/* ---- Reductions ------------------------------------------------------ */

/* 16 C4 planes to the 4 C2 planes of the channel pair of dual_pol_mode mode
 * (1 pp1, 2 pp2, 3 pp3, 4 lhv, 5 rhv, 6 pi4); planes 4 to 15 keep their
 * values. Any other mode leaves the block unchanged. */
int C4_to_C2(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 9 C3 planes to the 4 C2 planes of dual_pol_mode mode (1 to 6), taking
 * s12 = s21; planes 4 to 8 keep their values. Any other mode leaves the
 * block unchanged. */
int C3_to_C2(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 16 C4 planes to the intensities of intensity_mode mode (0 full, 4 pp4
 * with the cross-polar term (C22+C33)/2, 5 pp5, 6 pp6, 7 pp7) in planes 0 to
 * 3, 2 or 1; the other planes keep their values. Any other mode leaves the
 * block unchanged. On the calling thread. */
int C4_to_IPP(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 9 C3 planes to the intensities of intensity_mode mode (4 pp4 with the
 * cross-polar term C22/2, 5 pp5, 6 pp6, 7 pp7); the other planes keep their
 * values. Any other mode, 0 included, leaves the block unchanged. On the
 * calling thread. */
int C3_to_IPP(float ***block, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
/* 4 C2 planes to the two intensities of the pair: plane 0 keeps C11, plane
 * 1 receives C22; planes 2 and 3 keep C12 real and imaginary. */
int C2_to_IPP(float ***block, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

#ifdef __cplusplus
}
#endif

#endif
