/*
 * Steps of the flat-earth estimate: grid sizing, the two FFT passes over the
 * zero-padded interferogram, the spectral peak, the fringe frequencies, the
 * phase ramps and the forming of one output row.
 */
#ifndef KELVASTOR_FLAT_EARTH_H
#define KELVASTOR_FLAT_EARTH_H

/* Output formats of "-fmt". */
enum fe_format { FE_CMPLX, FE_REALDEG, FE_REALRAD };

/* "cmplx" and "realdeg" exactly; every other text gives radians. */
enum fe_format fe_parse_format(const char *text);

/* Grid size for a window: 2^ceil(log2(4*nwin)) evaluated in double as
 * ceil(pow(2, ceil(log(4*nwin)/ln 2))). 4*nwin must fit an int. Returns the
 * size as a double so that a caller can refuse one beyond int range. */
double fe_grid_size(int nwin);

/* Forward FFT of grid rows 0 .. nrows-1 (ncols complex samples each), one
 * parallel iteration per row, each with its own scratch of scratch floats. */
void fe_row_pass(float **grid, int nrows, int ncols, int scratch);

/* Forward FFT of every grid column c < ncols over nrows rows, gathered into
 * a contiguous scratch buffer, one parallel iteration per column. */
void fe_column_pass(float **grid, int nrows, int ncols, int scratch);

/* Cell of greatest power re*re + im*im (float32) in row-major order: a power
 * greater than or equal to the running maximum wins (the last of equal
 * maxima), a NaN never does, and the search starts at (0, 0). */
void fe_peak(float **grid, int nrows, int ncols, int *peak_row, int *peak_col);

/* Cycles per sample of a peak index on a grid axis of nfft cells: an index
 * above nfft/2 counts as negative. float32 arithmetic. */
float fe_frequency(int peak, int nfft);

/* ramp sample i = (cos, sin) of 2*pi*f*i for i < n, in double, stored as
 * float32 pairs. */
void fe_ramp(float *ramp, int n, float f);

/* Row r of the phase screen: sample c = p * py[c] (p = row ramp sample r),
 * float32 complex products; for the real formats the phases atan2(im, re),
 * in degrees for FE_REALDEG, in the first ncol floats of out. */
void fe_form_row(const float *p, const float *py, int ncol, enum fe_format format, float *out);

#endif
