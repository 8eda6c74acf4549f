/*
 * Command line of kelvastor: the usage text, the options with their size
 * checks, and the memory check of the arrays that a run allocates. Every
 * refusal ends the run through edit_error after a line naming the option.
 */
#ifndef KELVASTOR_COMMAND_LINE_H
#define KELVASTOR_COMMAND_LINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Capacity of the "-fmt" value, terminator included. */
#define FE_FORMAT_LEN 16

/* Name of the output file, written in the "-od" directory. */
#define FE_OUTPUT_NAME "flat_earth_fft.bin"

/* Builds the usage text in UsageHelp. With "-help" anywhere among the
 * arguments, prints "\n Usage:\n<usage>\n" and returns 0. Otherwise reads the
 * eight required options into file_master, file_slave, output_dir (buffers of
 * QVL_PATH_LEN characters; the "-od" value holds at most QVL_PATH_LEN - 20 so
 * that the separator and FE_OUTPUT_NAME fit behind it), format_text
 * (FE_FORMAT_LEN characters), nwin_row, nwin_col, Nlig and Ncol, checks
 * their sizes (positive, the window inside the image, every count the run
 * derives within int range) and returns 1. Fewer than 16 arguments, an option
 * missing or refused end the run. Opens no file. */
int fe_read_command_line(int argc, char **argv, char *file_master, char *file_slave,
                         char *output_dir, char *format_text, int *nwin_row, int *nwin_col);

/* Rows of the phase screen formed in one parallel batch for an image of
 * nlig rows and ncol columns (ncol >= 1): about 2^22 floats, at least one
 * row, at most nlig. */
int fe_batch_rows(int nlig, int ncol);

/* Bytes that a run allocates for sizes that passed fe_read_command_line,
 * on a team of threads that each hold one FFT scratch buffer at a time: the
 * row buffers, the zero-padded grid, the scratch buffers, the two ramps and
 * the output batch, each heap block with the allocator's own bookkeeping.
 * *keyword (when not NULL) receives the option whose arrays need the most:
 * "-nwr" or "-nwc" for the grid (its longer axis), "-nr" or "-nc". */
uint64_t fe_memory_needed(int nlig, int ncol, int nwin_row, int nwin_col, int threads,
                          const char **keyword);

/* Refuses a run whose arrays need more than available bytes, with a line
 * naming the option and the memory needed and available in MB, before
 * anything is allocated. available 0 (the platform reports nothing) accepts
 * every run. */
void fe_check_memory(int nlig, int ncol, int nwin_row, int nwin_col, int threads,
                     int64_t available);

#ifdef __cplusplus
}
#endif

#endif
