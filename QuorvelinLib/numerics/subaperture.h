/*
 * Sub-aperture spectral processing: the steps that split complex images into
 * sub-apertures along one image axis.
 *
 * Channel files are open streams of complex float32 rows (Ncol samples, 2*Ncol
 * floats a row). A transform buffer (buf) holds at least Nrow rows of at least
 * 2*N floats, N the transform length (a power of two). Orientation 1 stores
 * file row k as sample k of buffer row c for every file column c (transforms
 * along the image columns: Nlig <= N, Nrow >= Ncol); any other value stores
 * file row k as buffer row k (transforms along the image rows: Ncol <= N,
 * Nrow >= Nlig). Every buffer row is zeroed over 2*N floats before the rows
 * are read, so shorter rows are zero-padded.
 *
 * Spectra and correction vectors are rows of N floats in transform order
 * (index 0 is zero frequency). Smoothing widths Nwin are odd, with half width
 * h = (Nwin - 1)/2; the moving average runs over the spectrum repeated twice
 * (2*N values) so that it wraps round the period.
 *
 * Arguments outside these limits are refused through edit_error before
 * anything is read or written; a channel file that ends before its Nlig rows
 * ends the run. The transform and correction steps are parallel loops with
 * the static schedule; their results are the same bits for any thread count.
 */
#ifndef QVL_NUMERICS_SUBAPERTURE_H
#define QVL_NUMERICS_SUBAPERTURE_H

#include <stdio.h>

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Generalised Hamming window of odd width n and pedestal a into w[0 .. n-1]:
 * w[i] = cos((i - (n-1)/2) * 2pi / n) * (1 - a) + a, cosine and products in
 * double, 1 - a in float32, rounded to float32 (the centre sample is 1). An
 * even n (0 included) ends the process with "Hamming window width is not an
 * odd number of pixels". */
void hamming(float a, float *w, int n);

/* Mean amplitude spectrum of each of the Nch channels: for ch < Nch, reads
 * Nlig rows from files[ch] at its current position into buf (zeroed rows
 * 0 .. Nrow-1 first), transforms buffer rows 0 .. Nrow-1 forward in place and
 * sets spec[ch][j] to the sum over the rows, in row order, of
 * sqrt(re^2 + im^2) / Nrow (squares in float32, root and division in double,
 * each addition in double rounded to float32). On return buf holds the
 * transformed rows of the last channel. Prints progress at the start of row k
 * of channel ch (see PrintfRowProgress, pass ch of Nch). Refuses N not a power
 * of two, negative counts, rows that do not fit the buffer as the orientation
 * says, and a file that ends before its Nlig rows. The eighth argument is not
 * read. */
void estimate_spectrum(FILE **files, int Nch, float **spec, float **buf, int Nlig, int Ncol,
                       int N, int unused, int Nrow, int orientation);

/* Offset of the minimum of the smoothed spectrum of channel 0, searched over
 * one period from bin N/2: *shift = the first j in 0 .. N-1 where e[N/2 + j]
 * is the smallest value (strictly smaller values only replace it), e the
 * moving average of width Nwin of spec[0] repeated twice. Refuses Nwin even,
 * below 1 or above N. The first argument is not read. */
void estimate_dopplershift(int unused, float **spec, int *shift, int N, int Nwin);

/* Correction vectors and the usable band of the Nch channels. corr[ch][m] =
 * mx / e[N/2 + shift + ((m + N/2) mod N)], e the moving average of width Nwin
 * of spec[ch] repeated twice and mx its largest value over e[h+1 ..
 * 2N-h-1] (from 0): the smoothed envelope at bin (m + shift) mod N flattened.
 * With automatic != 0, the band of each channel runs from the bin of largest
 * coefficient of variation of e in the first half, plus h, to that of the
 * second half, minus h; *first and *last receive the intersection over the
 * channels. With automatic = 0, *first and *last are the bins cut at each
 * end: *last < 0 gives Nwin and N - Nwin - 1, otherwise *first and
 * N - *last - 1. Refuses Nwin even, below 1 or above N, and a shift outside
 * h - N/2 .. N/2 - h. */
void correction_function(int Nch, float **spec, float **corr, int automatic, int *first,
                         int *last, int N, int Nwin, int shift);

/* Shifted, corrected spectra of the rows of one channel: rewinds file, reads
 * Nlig rows into buf as estimate_spectrum does, transforms buffer rows
 * 0 .. Nrow-1 forward and replaces sample j of each by
 * corr[j] * X[(j + shift) mod N] (float32). Prints progress at the start of
 * row k (PrintfRowProgress). Refuses what estimate_spectrum refuses and a
 * shift outside -N .. N. The seventh argument is not read. */
void compensate_spectrum(FILE *file, float *corr, float **buf, int Nlig, int Ncol, int N,
                         int unused, int Nrow, int orientation, int shift);

/* One sub-band of Nrow spectra: w[0 .. N-1] = 0 but w[pos + i] = window[i]
 * for i < width (w is caller storage of N floats, centred order: w[N/2 + f]
 * weights bin f), then out[i] = inverse Fft of spectra[i] weighted by w with
 * its halves exchanged (sample j times w[(j + N/2) mod N], float32), for
 * i < Nrow. Refuses N not a power of two, pos < 0, width < 0, pos + width > N
 * and a negative Nrow. */
void select_sub_spectrum(float **spectra, float **out, int pos, float *window, int width,
                         float *w, int N, int Nrow);

/* Creates or replaces dir + "config.txt" with the sub-aperture description:
 * the eleven lines of write_config, then "---------", "Sub Aperture Number",
 * number ("%i"), "---------", "Total Sub Aperture Number", total,
 * "---------", "ResolutionFraction(pct)", resolution ("%7.3f"), "---------",
 * "FrequencyOffset(pct)", offset ("%7.3f"), each line ending with a new line.
 * A path longer than QVL_PATH_LEN - 1, a file that cannot be opened or a
 * write that fails ends the process. */
void write_config_sub(const char *dir, int Nlig, int Ncol, const char *PolarCase,
                      const char *PolarType, int number, int total, float resolution,
                      float offset);

#ifdef __cplusplus
}
#endif

#endif
