/*
 * Representation converters from scattering (S2) and dual-polarisation (SPP)
 * blocks held in memory.
 *
 * Blocks are margin-padded: NligBlock data rows and Sub_Ncol data columns
 * surrounded by the margins of an NwinL x NwinC window. Every converter
 * processes all NligBlock + NwinL rows and Sub_Ncol + NwinC columns, margins
 * included, position by position with no window averaging, in one parallel
 * loop over rows (the result does not depend on the thread count).
 *
 * An S2 block is a complex block of channels s11, s12, s21, s22 (each row
 * 2 * (Sub_Ncol + NwinC) floats, real part of column c at 2c, imaginary at
 * 2c+1); an SPP block holds the channel pair e1, e2 the same way. Outputs are
 * plane blocks [element][row][col] in element order (each diagonal term, then
 * the real and imaginary part of every term to its right, row by row), or a
 * row matrix [row][col] for the one-element converters; they are distinct
 * from the inputs but for S2_to_SPP.
 *
 * Each converter returns 1, validates nothing and prints nothing. A mode or
 * element index outside an operation's values leaves its output unchanged.
 * Row or column counts of 0 or less process nothing.
 *
 * dual_pol_mode: 1 pp1 (s11, s21), 2 pp2 (s22, s12), 3 pp3 (s11, s22),
 * 4 lhv ((s11 + j s12)/sqrt2, (s21 + j s22)/sqrt2), 5 rhv (the same with -j),
 * 6 pi4 ((s11 + s12)/sqrt2, (s21 + s22)/sqrt2).
 * intensity_mode: 0 full (|s11|^2, |s12|^2, |s21|^2, |s22|^2), 4 pp4 (|s11|^2,
 * |s12|^2, |s22|^2), 5 pp5 (|s11|^2, |s21|^2), 6 pp6 (|s22|^2, |s12|^2),
 * 7 pp7 (|s11|^2, |s22|^2).
 */
#ifndef QVL_FORMATS_CONVERT_H
#define QVL_FORMATS_CONVERT_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Reductions of S2 to a channel pair or intensities ------------------ */

/* Replaces channels 0 and 1 of the S2 block by the pair (e1, e2) of the
 * dual_pol_mode (1 to 6); channels 2 and 3 keep their values. Every part of
 * the pair is formed from the unchanged channels before either is stored. */
int S2_to_SPP(float ***S2, int mode, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

/* Writes the intensity planes of the intensity_mode (0, 4, 5, 6, 7: 4, 3, 2,
 * 2 or 2 planes) into M_out. */
int S2_to_IPP(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
              int NwinC);

/* Writes the 4 planes (11, 12 real, 12 imag, 22) of the covariance matrix of
 * the pair [e1, e2] of the dual_pol_mode (1 to 6) into M_out. */
int S2_to_C2(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
             int NwinC);

/* Writes the 4 planes of the coherency matrix of [e1 + e2, e1 - e2]/sqrt2,
 * the pair (e1, e2) of the dual_pol_mode (1 to 6) formed first, into M_out. */
int S2_to_T2(float ***S2, float ***M_out, int mode, int NligBlock, int Sub_Ncol, int NwinL,
             int NwinC);

/* ---- Full-polarimetric matrices ------------------------------------------ */

/* Write the 9 (C3, T3) or 16 (C4, T4) planes of k k^H into M_out, with
 * C3 [s11, (s12 + s21)/sqrt2, s22], T3 [s11 + s22, s11 - s22, s12 + s21]/sqrt2,
 * C4 [s11, s12, s21, s22], T4 the T3 vector then j (s12 - s21)/sqrt2.
 * Planes beyond those counts are not touched. */
int S2_to_C3(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
int S2_to_T3(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
int S2_to_C4(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);
int S2_to_T4(float ***S2, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

/* Writes the 36 planes of the T6 matrix into M_out: the T3 vector of S2_1
 * (first acquisition) followed by that of S2_2 (second, same geometry). */
int S2_to_T6(float ***S2_1, float ***S2_2, float ***M_out, int NligBlock, int Sub_Ncol,
             int NwinL, int NwinC);

/* ---- Dual-polarisation conversions ---------------------------------------- */

/* Writes the 4 planes of the covariance matrix of [e1, e2] into M_out. */
int SPP_to_C2(float ***SPP, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

/* Writes the 2 planes |e1|^2, |e2|^2 into M_out. */
int SPP_to_IPP(float ***SPP, float ***M_out, int NligBlock, int Sub_Ncol, int NwinL, int NwinC);

/* Writes the 16 planes of the T4 matrix of [a1 + a2, a1 - a2, b1 + b2,
 * b1 - b2]/sqrt2 into M_out, (a1, a2) the pair of SPP_1 and (b1, b2) that of
 * SPP_2 (same geometry). */
int SPP_to_T4(float ***SPP_1, float ***SPP_2, float ***M_out, int NligBlock, int Sub_Ncol,
              int NwinL, int NwinC);

/* ---- One element at a time ------------------------------------------------ */

/* Write into the row matrix M_out the one element of plane `element` of the
 * representation's matrix (plane order as for the plane blocks): 0 to 8 for
 * C3 and T3, 0 to 15 for C4 and T4, 0 to 35 for T6 (S2_A first acquisition,
 * S2_B second), 0 to 3 for C2 and T2 of the channel pair. Another element
 * index writes nothing. */
int S2_to_C3elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC);
int S2_to_T3elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC);
int S2_to_C4elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC);
int S2_to_T4elt(int element, float ***S2, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                int NwinC);
int S2_to_T6elt(int element, float ***S2_A, float ***S2_B, float **M_out, int NligBlock,
                int Sub_Ncol, int NwinL, int NwinC);
int SPP_to_C2elt(int element, float ***SPP, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                 int NwinC);
int SPP_to_T2elt(int element, float ***SPP, float **M_out, int NligBlock, int Sub_Ncol, int NwinL,
                 int NwinC);

#ifdef __cplusplus
}
#endif

#endif
