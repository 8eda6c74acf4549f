/*
 * Core runtime of the suite: the fatal-error exit, path normalisation,
 * console progress, the command-line option reader, the allocator family,
 * the radix-2 FFT, rounding and random draws and the pixel list. No
 * operation here returns an error: a failure ends the process through
 * edit_error with exit status 1.
 */
#ifndef QVL_CORE_H
#define QVL_CORE_H

#include <stdarg.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A complex number: two float32 fields, re then im (8 bytes). */
typedef struct {
  float re;
  float im;
} cplx;

/* Value kinds of the option reader. */
#define prm_type_flag 0
#define prm_type_int 1
#define prm_type_float 2
#define prm_type_string 3

/* ---- Fatal exit, paths, console ------------------------------------- */

/* Prints "\n A processing error occured ! \n <message><detail>\n" on standard
 * output and ends the process with exit status 1 (streams are flushed and
 * closed). Both texts are printed as data. Callable from any thread: when
 * several threads fail at once, one banner is printed and one exit made.
 * Never returns. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void edit_error(const char *message, const char *detail);

/* As edit_error, with the detail formed from detail_format and args (room
 * for a path of QVL_PATH_LEN characters and 256 more; a longer detail is
 * cut). Never returns. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void edit_error_vformat(const char *message, const char *detail_format, va_list args);

/* As edit_error_vformat, with the arguments given in the call. The format
 * is the library's own, never a text from outside. Never returns. */
#if defined(__GNUC__)
__attribute__((noreturn, format(printf, 2, 3)))
#endif
void edit_error_format(const char *message, const char *detail_format, ...);

/* Ends the process through edit_error(message, path) when stream, a file
 * opened for reading, cannot be read: its file is a directory (fopen opens
 * one on POSIX, and every read of it fails) or a read of it has failed
 * (ferror). A reader calls it once the file is open, and after its reads
 * where it does not test each read itself; a file that only ends early
 * passes. */
void check_readable(FILE *stream, const char *message, const char *path);

/* Turns every foreign separator of path into the platform's, in place. */
void check_file(char *path);

/* As check_file, then appends one separator, whatever the last character
 * was. The buffer must hold two characters more than the path's length. */
void check_dir(char *dir);

/* Progress of line lig (from 0) of a loop over N lines, printed with "%f\r"
 * and flushed: for N > 20 only where lig is a multiple of N/20, value
 * 100*lig/(N-1); for 2 <= N <= 20 on every line, value 100*(lig+1)/N;
 * nothing for N < 2. Returns 1. */
int PrintfLine(int lig, int N);

/* Progress at the start of row i of a loop over N rows with a rule of its
 * own (the block readers, the spectral steps): for N >= 20, where i is a
 * multiple of N/20, prints ((part + 1) * (100 * i)) / (N - 1) / parts,
 * computed in double, with "%f\r" and flushes standard output; for fewer
 * rows it follows PrintfLine. part of parts (0 of 1 for a single pass)
 * places the loop as pass part of a run of parts passes, whose values run
 * towards 100 * (part + 1) / parts. */
void PrintfRowProgress(int i, int N, int part, int parts);

/* Looks for keyword among argv[1 .. argc-1] (exact match, first occurrence
 * wins). For every kind but prm_type_flag the next argument is the value; a
 * value that begins with "-" is valid only when at least two characters long
 * and made of digits and points after the "-". A valid value is stored by
 * kind: an int (read with "%d"; a number outside int range is refused), a
 * float (read with "%f"), or a string copied into a buffer of QVL_PATH_LEN
 * characters (a longer value is refused). A missing or refused value, or an
 * absent required keyword, prints its line and ends through edit_error with
 * "Usage:\n" and usage. Returns 1 when found, 0 when absent and optional. */
int get_commandline_prm(int argc, char **argv, const char *keyword, int type, void *value,
                        int required, const char *usage);

/* As get_commandline_prm with prm_type_string, into a buffer of capacity
 * characters (terminator included): a longer value is refused. */
int get_commandline_prm_string(int argc, char **argv, const char *keyword, char *value,
                               int capacity, int required, const char *usage);

/* Ends the run for a command-line value that a tool refuses: prints line
 * (a format with one %s, given keyword) and ends through edit_error with
 * "Usage:\n" and usage. Never returns. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void commandline_prm_error(const char *line, const char *keyword, const char *usage);

/* Reads one character from standard input and discards the rest of its
 * line; returns that character (EOF at the end of input). */
int get_one_char_only(void);

/* ---- Allocators --------------------------------------------------------
 * Each returns storage or ends the process with its own message. Counts are
 * ints; byte counts are formed in 64 bits. Vectors hold n+1 elements, the
 * first n zero (vector_char: none set). Matrices: see each group. */
char *vector_char(int n);
short int *vector_short_int(int n);
int *vector_int(int n);
float *vector_float(int n);
double *vector_double_float(int n);
cplx *cplx_vector(int n);

/* As vector_char for a count formed in 64 bits (image buffers beyond the
 * int range): n+1 bytes, none set; released with free_vector_char. */
char *vector_char_64(long long n);

void free_vector_char(char *v);
void free_vector_short_int(short int *v);
void free_vector_int(int *v);
void free_vector_float(float *v);
void free_vector_double_float(double *v);
void cplx_free_vector(cplx *v);

/* nrow rows of exactly ncol zeroed elements, exactly nrow row pointers. */
short int **matrix_short_int(int nrow, int ncol);
int **matrix_int(int nrow, int ncol);
float **matrix_float(int nrow, int ncol);
double **matrix_double_float(int nrow, int ncol);
/* nrow+1 row pointers (the last spare), rows of ncol+1 elements:
 * matrix_char sets nothing, cplx_matrix zeroes nrow x ncol. */
char **matrix_char(int nrow, int ncol);
cplx **cplx_matrix(int nrow, int ncol);

/* Release rows nrow-1 down to 0, then the row-pointer array. */
void free_matrix_char(char **m, int nrow);
void free_matrix_short_int(short int **m, int nrow);
void free_matrix_int(int **m, int nrow);
void free_matrix_float(float **m, int nrow);
void free_matrix_double_float(double **m, int nrow);
void cplx_free_matrix(cplx **m, int nrow);

/* nplane+1 plane pointers, nrow+1 row pointers a plane, ncol+1 elements a
 * row; nplane x nrow x ncol zeroed. */
short int ***matrix3d_short_int(int nplane, int nrow, int ncol);
int ***matrix3d_int(int nplane, int nrow, int ncol);
float ***matrix3d_float(int nplane, int nrow, int ncol);
cplx ***cplx_matrix3d(int nplane, int nrow, int ncol);

void free_matrix3d_short_int(short int ***m, int nplane, int nrow);
void free_matrix3d_int(int ***m, int nplane, int nrow);
void free_matrix3d_float(float ***m, int nplane, int nrow);

/* ---- FFT ---------------------------------------------------------------
 * In-place radix-2 FFT of the N complex samples interleaved in x (real part
 * of sample n at 2n, imaginary at 2n+1). dir = +1: forward, kernel
 * e^(-2 pi i nk/N), unscaled; dir = -1: kernel e^(+2 pi i nk/N), then every
 * part divided by N. Single precision with a per-stage twiddle recurrence.
 * Refuses (edit_error) an N that is not a power of two and a dir other than
 * +1 and -1. Touches only x: calls on different arrays may run at once. */
void Fft(float *x, int N, int dir);

/* ---- Rounding and random draws -----------------------------------------
 * The draws take the values of the runtime's one pseudo-random generator
 * (qvl_random_draw: 0 ... 32767), one value a call; they keep no state of
 * their own and are called from one thread at a time. */

/* Half-up rounding: (float)floor((double)x + 0.5). */
float my_round(float x);

/* Seeds the runtime's generator with the current calendar time in whole
 * seconds, as srand(time(NULL)). */
void my_randomize(void);

/* With r the next draw: p = (float)r * x in float32, result
 * (float)((double)p / 32768.0); for x >= 0 uniform over [0, x*32767/32768]
 * in steps of x/32768. */
float my_random(float x);

/* A tiny positive value from the next draw r: u = (float)(r / 32768.0),
 * v = (float)((u * 9.0 + 1.0) * 1e-30 / 10.0), result (float)(v - 5e-32),
 * each step in double; from about 5e-32 (r = 0) to about 9.5e-31. */
float my_eps_random(void);

/* ---- Pixel list ----------------------------------------------------------
 * A singly linked list of pixel coordinates reached through its first node;
 * it ends at the node whose next is NULL. Nodes are heap blocks of one node,
 * created into an empty link, so lists grow at their end. */
typedef struct Pix {
  float x;
  float y;
  struct Pix *next;
} Pix;

/* Allocates one node (x, y, next = NULL) for the empty link given and
 * returns it; the caller stores it into that link. A non-NULL link ends the
 * process through edit_error with "Error Create Pix"; so does a failed
 * allocation, with "allocation failure in Create_Pix()". */
Pix *Create_Pix(Pix *link, float x, float y);

/* Unlinks node P from the list that starts at head and releases it. When P
 * is the head, returns its successor (the new head, NULL when P was the only
 * node); otherwise returns P's predecessor, now linked to P's successor. A
 * NULL P ends the process through edit_error with "Error Create Pix"; a P
 * that is not on the list (an empty list included) with "Error Remove Pix"
 * and " : the node is not on the list", before anything is changed. */
Pix *Remove_Pix(Pix *head, Pix *P);

#ifdef __cplusplus
}
#endif

#endif
