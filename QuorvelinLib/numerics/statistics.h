/*
 * Moments, histograms and goodness-of-fit tests, complex correlation, extremes, medians and display ranges.
 *
 * Arithmetic: sums and products of float32 values are float32, one rounding
 * per operation, accumulated from 0 in index order (a matrix row by row, each
 * row from column 0); the math functions are the double ones, called on the
 * float32 values widened to double, and their results are stored as float32.
 * No operation here keeps state between calls or runs other threads.
 *
 * Refusals end the process through edit_error: a bin count below 1 for a
 * histogram or a Kolmogorov-Smirnov test, below 2 for an expected-count curve
 * or a chi-square test on a sample (these read the second centre), and a
 * matrix histogram of more values than an int counts.
 */
#ifndef QVL_NUMERICS_STATISTICS_H
#define QVL_NUMERICS_STATISTICS_H

#include "QuorvelinLib/core/core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Moments -------------------------------------------------------------
 * Vector members read x[0 .. n-1]; matrix members read x[i][j] for i < rows,
 * j < cols, N = rows * cols formed in 64 bits (0 when rows or cols is not
 * positive). Counts are converted to float32 before they divide. With m the
 * mean and v the variance:
 *   mean                  sum(x) / n
 *   variance              sum((x - m)^2) / (n - 1), d*d for each deviation
 *   raw second moment     sum(x*x) / n
 *   skewness              (sum(d*(d*d)) / n) / q, q = sqrt(v*v*v), the cube in
 *                         float32, the root in double
 *   raw third moment      sum(x*x*x) / n
 *   kurtosis              (sum(((d*d)*d)*d) / n) / (v*v), no subtraction of 3
 *   raw fourth moment     sum(x*x*x*x) / n
 * The centred members take m (and v) from the mean (and variance) member.
 * A count of 1 gives a variance of 0/0; no value (a count of 0 or less)
 * gives NaN for every statistic. Nothing is written. */
float MeanVectorReal(float *x, int n);
float SecondOrderCenteredVectorReal(float *x, int n);
float SecondOrderNonCenteredVectorReal(float *x, int n);
float ThirdOrderCenteredVectorReal(float *x, int n);
float ThirdOrderNonCenteredVectorReal(float *x, int n);
float FourthOrderCenteredVectorReal(float *x, int n);
float FourthOrderNonCenteredVectorReal(float *x, int n);

float MeanMatrixReal(float **x, int rows, int cols);
float SecondOrderCenteredMatrixReal(float **x, int rows, int cols);
float SecondOrderNonCenteredMatrixReal(float **x, int rows, int cols);
float ThirdOrderCenteredMatrixReal(float **x, int rows, int cols);
float ThirdOrderNonCenteredMatrixReal(float **x, int rows, int cols);
float FourthOrderCenteredMatrixReal(float **x, int rows, int cols);
float FourthOrderNonCenteredMatrixReal(float **x, int rows, int cols);

/* ---- Histograms ------------------------------------------------------------
 * nbins equal bins over [min, max): width w = (max - min) / nbins; edges
 * edge[0] = min, edge[k] = edge[k-1] + w, and centres centre[0] = w/2 + min,
 * centre[k] = centre[k-1] + w, all accumulated in float32. A value v counts
 * in bin k when edge[k] <= v < edge[k+1]; values below min and not below
 * edge[nbins] are not counted (so max itself counts only when the
 * accumulated edge[nbins] lies above it). Counts are exact whole numbers up
 * to 2^24 and the nearest float32 beyond. centres and counts receive nbins
 * values each. Refuses nbins < 1. */

/* qsort comparator of two float32: 1 if *a > *b, -1 if *a < *b, else 0
 * (NaN compares equal to everything). */
int comp_float(const void *a, const void *b);

/* Histogram of x[0 .. n-1]. x comes back sorted: the numbers in ascending
 * order by comp_float, then every NaN value (among which no order is kept);
 * NaN values are not counted and change no other count. */
void HistogramVectorReal(float *x, int n, float min, float max, int nbins, float *centres,
                         float *counts);

/* Histogram of the rows x cols values of x, taken on a working copy: x is
 * not changed. Refuses more than INT_MAX values. */
void HistogramMatrixReal(float **x, int rows, int cols, float min, float max, int nbins,
                         float *centres, float *counts);

/* As HistogramVectorReal, then every count divided by the largest one (a
 * histogram that counts nothing gives NaN in every bin). */
void HistogramVectorRealNorm(float *x, int n, float min, float max, int nbins, float *centres,
                             float *counts);

/* ---- Expected-count curves -------------------------------------------------
 * expected[i] = N * density(centres[i]) * (centres[1] - centres[0]), the
 * density in double and stored as float32, the scaling in float32:
 *   GaussHist  exp((-0.5*d)*d/var) * k, d = c - mean (float32),
 *              k = 1/sqrt(var * 2 pi) stored as float32
 *   ExpHist    exp(-c/mean) * (1/mean)
 *   RayHist    exp(-c*c/s) * ((2/s)*c), s = 4 mean^2/pi stored as float32
 *   UnifHist   1/(max - min) in float32
 * The ...Norm twins then divide every value by the largest one. Each reads
 * centres[0 .. nbins-1] and writes expected[0 .. nbins-1]; refuses nbins < 2. */
void GaussHist(float mean, float var, int N, int nbins, float *centres, float *expected);
void ExpHist(float mean, int N, int nbins, float *centres, float *expected);
void RayHist(float mean, int N, int nbins, float *centres, float *expected);
void UnifHist(float min, float max, int N, int nbins, float *centres, float *expected);
void GaussHistNorm(float mean, float var, int N, int nbins, float *centres, float *expected);
void ExpHistNorm(float mean, int N, int nbins, float *centres, float *expected);
void RayHistNorm(float mean, int N, int nbins, float *centres, float *expected);
void UnifHistNorm(float min, float max, int N, int nbins, float *centres, float *expected);

/* ---- Special functions -------------------------------------------------- */

/* ln Gamma(x) for x > 0 by the six-term Lanczos approximation in double. */
float gammln(float x);

/* P(a, x) by its series into *gamser and ln Gamma(a) into *gln. x = 0 gives
 * 0. The series runs until a term falls below 3e-7 of the sum, for at most
 * 100 + 10 sqrt(a) terms (a capped at 2^24 in that bound; 100 terms when a is
 * not positive). Ends the run with "x less than 0 in routine gser" for
 * x < 0 and "a too large, ITMAX too small in routine gser" when the series
 * does not settle (a = 0, NaN). */
void gser(float *gamser, float a, float x, float *gln);

/* Q(a, x) by the continued fraction (modified Lentz) into *gammcf and
 * ln Gamma(a) into *gln, within the iteration limit of gser; ends the run
 * with "a too large, ITMAX too small in gcf" when it does not settle. */
void gcf(float *gammcf, float a, float x, float *gln);

/* P(a, x): the series for x < a + 1, else 1 - the continued fraction. Ends
 * the run with "Invalid arguments in routine gammp" for x < 0 or a <= 0. */
float gammp(float a, float x);

/* Q(a, x) = 1 - P(a, x) by the same two evaluations. For x < 0 or a <= 0 it
 * prints the line "Error " on standard output and evaluates anyway (the
 * series still ends the run for x < 0). */
float gammq(float a, float x);

/* The error function, 1 - gammq(0.5, x*x) (for x < 0 its negative). Not
 * named erff, so that the math library's erff stays what callers get. */
float qvl_erff(float x);

/* Cumulative distributions: the standard normal law through qvl_erff
 * ((qvl_erff(x / sqrt2) + 1) * 0.5), the exponential and Rayleigh laws of
 * mean 1, and the uniform law on [0, 1] (x itself). */
float GaussCDF(float x);
float ExpCDF(float x);
float RayCDF(float x);
float UnifCDF(float x);

/* The Kolmogorov-Smirnov significance 2 sum (-1)^(j-1) exp(-2 j^2 lambda^2),
 * summed until a term falls to 0.001 of the previous one or 1e-8 of the
 * sum; 1 when that does not happen within 100 terms. */
float probks(float lambda);

/* ---- Goodness-of-fit tests ---------------------------------------------- */

/* Chi-square statistic of observed against expected counts over nbins bins
 * (an expected count of 0 or less is replaced by 3e-7), df = nbins -
 * constraints, prob = gammq(df/2, chi2/2). A statistic that is not finite
 * (infinite or NaN) is reported as chi2 = -1 and prob = 0. */
void chisq(float *observed, float *expected, int nbins, int constraints, float *df, float *chi2,
           float *prob);

/* Chi-square test of x[0 .. n-1] against the law (0 Gauss with the sample's
 * mean and variance, 1 exponential and 2 Rayleigh with its mean, 3 uniform
 * on [min, max]; any other code expects nothing in every bin) over nbins bins
 * of [min, max), with one constraint. x comes back sorted as by
 * HistogramVectorReal. Refuses nbins < 2. */
void chisq_testVector(float *x, int n, float min, float max, int nbins, int law, float *df,
                      float *chi2, float *prob);

/* Kolmogorov-Smirnov distance d = max |cdf(centres[i]) - cumulative[i]| over
 * nbins bins and prob = probks(d (s + 0.12 + 0.11/s)), s = sqrt(nbins).
 * Refuses nbins = 0. */
void ksks(float *cumulative, float *centres, unsigned int nbins, float (*cdf)(float), float *d,
          float *prob);

/* Kolmogorov-Smirnov test of x[0 .. n-1] against the law (0 Gauss: (x - m) /
 * sqrt(v) over [-10, 10); 1 exponential and 2 Rayleigh: x/m over [0, 10);
 * 3 uniform: x/(max - min) + 0.5 over [0, 1)) on a histogram of nbins bins of
 * the normalised copy. x is not changed; any other law code writes neither
 * d nor prob. Refuses nbins < 1. */
void ks_testVector(float *x, int n, float min, float max, int nbins, int law, float *d,
                   float *prob);

/* ---- Complex amplitude, phase and correlation --------------------------- */

/* sqrt(re*re + im*im), the sum in float32, the root in double. */
float AmplitudeComplex(float re, float im);

/* atan2(im, re) in double, in [-pi, pi]. */
float PhaseComplex(float re, float im);

/* Complex correlation coefficient of z1 = re1 + j im1 and z2 = re2 + j im2
 * over the samples i = 0, 1, ... whose index as a float32 is below count:
 * sum z1 conj(z2) / sqrt(sum |z1|^2 * sum |z2|^2), float32 accumulators and
 * the root kept in double. Writes its modulus and phase; no sample or no
 * power gives NaN for both. */
void CorrelationFactor(float *re1, float *im1, float *re2, float *im2, float count,
                       float *modulus, float *phase);

/* ---- Extremes, median and display range ----------------------------------
 * A finite value is one with x == x and x - x == 0. The median of m values
 * is the value of rank (m-1)/2 for odd m, the float32 mean of the values of
 * ranks (m-1)/2 and (m-1)/2 + 1 for even m, and 0 for no value. Medians are
 * found by selection (expected linear time). */

/* Smallest and greatest finite value of the Nlig x Ncol row matrix M, or
 * 1e30 and -1e30 when it holds no finite value. */
void MinMaxArray2D(float **M, float *min, float *max, int Nlig, int Ncol);

/* Median of the finite values among values[0 .. n-1], found on a working
 * copy: values is not changed. */
float MedianArray(float *values, int n);

/* Median of all n values (no finite test), found in place by a
 * median-of-three quickselect: values comes back reordered as the selection
 * leaves it. Allocates nothing. */
float MinMaxContrastMedianArray(float *values, int n);

/* Robust display range of the n values: from the median med of the finite
 * values, three passes a side gather the values below (above) the bound to
 * the front of values, inclusively when med equals the smallest (greatest)
 * finite value, and take the median of the finite ones gathered as the next
 * bound, unless it equals that extreme. *min and *max receive the bounds
 * (0 and 0 without a finite value); values comes back reordered by the
 * gathering. */
void MinMaxContrastMedian(float *values, float *min, float *max, int n);

#ifdef __cplusplus
}
#endif

#endif
