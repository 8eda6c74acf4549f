/*
 * Data files and block I/O: whole-image element files, block planning and
 * the block readers and writers.
 *
 * Element files are headerless little-endian files of int32, float32 or
 * complex (float32 real, float32 imaginary) samples, row after row. Readers
 * fill margin-padded buffers: with hL = (NwinL-1)/2 and hC = (NwinC-1)/2,
 * data sample (r, c) lies at row r + hL and element c + hC (complex: floats
 * 2(c + hC) and 2(c + hC) + 1). Window sizes are odd and at least 1.
 *
 * Every operation here returns 1 (CheckFreeMemory*: the free memory in MB);
 * what fails ends the process through edit_error: a file that cannot be
 * opened, a data row that a file does not hold, a write that fails, and
 * arguments outside the limits that each contract states.
 */
#ifndef QVL_BLOCKIO_H
#define QVL_BLOCKIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Block planning and scratch rows --------------------------------- */

/* Splits Nlig rows into blocks for a budget of MemoryAlloc MB (one MB is
 * 250000 float32), NBlockA floats needed per row and NBlockB per block:
 * h = floor(((float)(MemoryAlloc*250000.0) - NBlockB) / NBlockA), the
 * subtraction and division in float32.
 * h >= Nlig gives one block of Nlig rows; otherwise Nlig/h blocks of h rows,
 * a rest below Nwin rows joining block 0 and a rest of Nwin rows or more
 * making a last block. Writes *NbBlock and NligBlock[0 .. *NbBlock-1].
 * h <= 1 writes the not-enough-memory report to file_memerr (to standard
 * output when it cannot be opened) and ends the process. Refuses NBlockA < 1,
 * Nlig < 0 and plans of more than QVL_MAX_BLOCKS blocks. */
int memory_alloc(const char *file_memerr, int Nlig, int Nwin, int *NbBlock, int *NligBlock,
                 int NBlockA, int NBlockB, int MemoryAlloc);

/* Re-plans rows into blocks whose heights are multiples of the step
 * s = factor1*factor2: when NligBlock[0] is a multiple of s nothing changes;
 * otherwise H = NligBlock[0] lowered to a multiple of s, rows/H blocks of H
 * rows and a last block of the rest lowered to a multiple of s (0 rows when
 * the rest is below s), counted in *NbBlock. Refuses factors below 1, a step
 * beyond the int range, rows < 0, a first height (not a multiple of s) below
 * one step, and plans of more than QVL_MAX_BLOCKS blocks. */
int block_alloc(int *NligBlock, int factor1, int factor2, int rows, int *NbBlock);

/* Free memory for processing in MB: three quarters of the memory that the
 * system reports as available (Windows: the wmic query; Linux: MemAvailable
 * of /proc/meminfo), in MB of 1024 KiB. */
int CheckFreeMemory(void);

/* The variant for Linux builds of the suite's tools: always 0. */
int CheckFreeMemoryLinux(void);

#ifdef _WIN32
/* Runs "wmic OS get FreePhysicalMemory" and returns floor(0.75*KiB/1024);
 * ends the process with exit status 1, silently, when the pipe fails. */
int CheckFreeMemoryWin32(void);
#endif

/* Allocates the block readers' scratch rows, in this order, and points the
 * globals at them: _VC_in (2*Ncol floats), _VF_in (Ncol floats), _MC_in
 * (4 rows of 2*Ncol floats) and _MF_in (NpolarOut planes of NwinL rows of
 * Ncol+NwinC floats). The readers refuse file rows wider than what was
 * allocated here. A second call allocates new buffers; the old ones live on. */
int init_matrix_block(int Ncol, int NpolarOut, int NwinL, int NwinC);

/* ---- Whole-image element files ----------------------------------------
 * Readers: open file_name ("rb"), fill the padded buffer M of Nlig+NwinL
 * rows of Ncol+NwinC elements (complex: twice the floats): top margin rows
 * zero, every data row with zero left and right margins, and, when NwinL > 1,
 * the bottom rows hL+Nlig .. Nlig+NwinL-1 zero (with NwinL = 1 row Nlig is
 * not touched). A file that cannot be opened ("Could not open input file :
 * "), that opens but cannot be read (a directory, a read error: "Could not
 * read input file : ") or that holds fewer than Nlig rows ("The input file
 * ends before the rows to read : ") ends the process naming the file.
 * Refuses even or non-positive window sizes.
 * Writers: create file_name ("wb") and write Nlig rows of Ncol samples taken
 * from row row_off and element col_off of M (complex: col_off counts
 * samples). A failed open or write ends the process naming the file.
 * The 3-D forms do the same for plane i of M with file_names[i], one file
 * after the other. */
int read_matrix_int(const char *file_name, int **M, int Nlig, int Ncol, int NwinL, int NwinC);
int read_matrix_float(const char *file_name, float **M, int Nlig, int Ncol, int NwinL, int NwinC);
int read_matrix_cmplx(const char *file_name, float **M, int Nlig, int Ncol, int NwinL, int NwinC);
int write_matrix_int(const char *file_name, int **M, int Nlig, int Ncol, int row_off, int col_off);
int write_matrix_float(const char *file_name, float **M, int Nlig, int Ncol, int row_off,
                       int col_off);
int write_matrix_cmplx(const char *file_name, float **M, int Nlig, int Ncol, int row_off,
                       int col_off);
int read_matrix3d_float(int nplane, char **file_names, float ***M, int Nlig, int Ncol, int NwinL,
                        int NwinC);
int read_matrix3d_cmplx(int nplane, char **file_names, float ***M, int Nlig, int Ncol, int NwinL,
                        int NwinC);
int write_matrix3d_float(int nplane, char **file_names, float ***M, int Nlig, int Ncol,
                         int row_off, int col_off);
int write_matrix3d_cmplx(int nplane, char **file_names, float ***M, int Nlig, int Ncol,
                         int row_off, int col_off);

/* ---- Single-band block readers ----------------------------------------
 * One call per block, Nb = 0, 1, ... NbBlock-1 in order, on a stream opened
 * at its first byte and read by nothing else in between. Fills rows
 * 0 .. NligBlock+NwinL-2 of the padded block M (rows of Sub_Ncol+NwinC
 * elements; complex: 2*(Sub_Ncol+NwinC) floats) with file columns
 * Off_col .. Off_col+Sub_Ncol-1 of the block's rows and their margins; the
 * last allocated row is never written. Block 0 starts Off_lig rows into the
 * file with a zero top margin; a later block steps the stream back NwinL-1
 * rows and reads its top margin from the file; the last block's bottom
 * margin is zero. Rows outside the sub-window are zero in every block: above
 * Off_lig, and below the sub-window's last row when the blocks that follow
 * hold fewer than hL rows (the plan is read from the globals NbBlock and
 * NligBlock[] when they hold this walk's plan; the stream still moves past
 * those rows), so that any plan gives the rows of the one-block plan.
 * Margin rows that the file does not hold (past its end or before its
 * start) read as zeros; a data row that it does not hold ends the
 * process. A stream that cannot be read ends the process naming the
 * stream's number in its set ("Could not read input file : (block stream
 * k)"): a directory at the start of each block, before any progress, a
 * failed read where it fails. Each file row is read whole into _VI_in
 * (int), _VF_in (float) or _VC_in (complex), or straight into its output
 * row when Off_col is 0 and Sub_Ncol is Ncol. When NbBlock <= 2,
 * PrintfLine(i, NligBlock+hL) runs at the start of every body row i.
 * Refuses: Nb outside 0 .. NbBlock-1, NligBlock < 0, even or non-positive
 * windows, Off_lig < 0, a column window outside 0 .. Ncol, a scratch row
 * that is missing or narrower than Ncol samples. */
int read_block_matrix_int(FILE *stream, int **M, int Nb, int NbBlock, int NligBlock, int Sub_Ncol,
                          int NwinL, int NwinC, int Off_lig, int Off_col, int Ncol);
int read_block_matrix_float(FILE *stream, float **M, int Nb, int NbBlock, int NligBlock,
                            int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col,
                            int Ncol);
/* As read_block_matrix_float, into plane M[plane]; other planes untouched. */
int read_block_matrix_matrix3d_float(FILE *stream, float ***M, int plane, int Nb, int NbBlock,
                                     int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                                     int Off_lig, int Off_col, int Ncol);
int read_block_matrix_cmplx(FILE *stream, float **M, int Nb, int NbBlock, int NligBlock,
                            int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col,
                            int Ncol);

/* ---- Polarimetric block readers ---------------------------------------
 * One call per block, Nb = 0, 1, ... NbBlock-1 in order, on complex streams
 * opened at their first byte: four for a scattering set (s11, s12, s21,
 * s22), two for a channel pair (e1, e2). The walk is that of the single-band
 * readers over every stream of the set (rows above Off_lig and margins past
 * the end of a file are zero; a data row that a read stream does not hold
 * ends the process; a stream that the key never reads may be short). The
 * padded readers and the copying branch read each file row into _MC_in (row
 * k for the k-th stream read); the window means read the rows of a batch
 * into storage of their own (48 MB a call, or the window and one row more
 * when the window alone is larger; released before return),
 * by the threads of the team where the files allow reads at offsets.
 * PolTypeOut is compared as a whole string.
 *
 * Scattering sets. Complex keys: "S2" (channels s11, s12, s21, s22),
 * "SPPpp1" (s11, s21), "SPPpp2" (s22, s12), "SPPpp3" (s11, s22): only the
 * key's streams are read after block 0 skips Off_lig rows of all four, so
 * the others stay Off_lig rows in. Converted keys, read from all four
 * streams: "IPPpp4" (|s11|^2, |(s12+s21)/sqrt2|^2, |s22|^2), "IPPpp5"
 * (|s11|^2, |s21|^2), "IPPpp6" (|s22|^2, |s12|^2), "IPPpp7" (|s11|^2,
 * |s22|^2), "T3", "C3" (9 planes), "T4", "C4" (16 planes) in element-plane
 * order. Any other key reads all four streams and gives planes
 * 0 .. NpolarOut-1 of zeros.
 *
 * Channel pairs: classes of PolTypeOut: IPP ("IPPpp5", "IPPpp6", "IPPpp7":
 * |e1|^2, |e2|^2), C2 ("C2", "C2pp1" .. "C2pp3": target vector [e1, e2]), T2
 * ("T2", "T2pp1" .. "T2pp3": [e1+e2, e1-e2]/sqrt2), 4 planes each, and the
 * complex class SPP (channels e1 and e2, whatever NpolarOut) for every other
 * key; in the element reader every other key is the IPP class.
 *
 * _noavg: padded planes as the single-band readers fill them, rows
 * 0 .. NligBlock+NwinL-2 of Sub_Ncol+NwinC floats (complex: twice that).
 * _avg: rows 0 .. NligBlock-1 of Sub_Ncol floats (complex: 2*Sub_Ncol),
 * no margins. Complex keys and the SPP class are copied (the plain
 * sub-window: block 0 skips Off_lig rows, no step back, no progress);
 * the other keys give the NwinL x NwinC window mean of every plane, the
 * divisor n = NwinL*NwinC kept at the edges of the sub-window, where the
 * window holds zero rows and columns (running sums in float32, a column
 * whose leaving window column holds a NaN or an infinity summed afresh),
 * formed by parallel loops over rows: the same bits for any thread count.
 * _TCIelt_noavg: one padded plane M, element elt_index of a converted key
 * (scattering sets: converted keys only); zero for any other key or index.
 * Progress (one block only): the body rows NligBlock + hL of the padded
 * readers, the output rows NligBlock of the window means.
 *
 * Refuses: what the single-band readers refuse; an NpolarOut other than the
 * plane count of a key of the tables (S2 4, SPP keys 2, "IPPpp4" 3, other
 * intensities 2, 3x3 matrices 9, 4x4 matrices 16; classes IPP 2, C2 and T2
 * 4); _MC_in missing or made by init_matrix_block with rows narrower than
 * 2*Ncol floats; for the window means, _MF_in missing or made by
 * init_matrix_block with fewer than NpolarOut planes, fewer than NwinL rows
 * or rows narrower than Sub_Ncol+NwinC floats. */
int read_block_S2_noavg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                        int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                        int Off_lig, int Off_col, int Ncol);
int read_block_S2_avg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                      int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                      int Off_col, int Ncol);
int read_block_S2_TCIelt_noavg(FILE **streams, float **M, const char *PolTypeOut, int elt_index,
                               int Nb, int NbBlock, int NligBlock, int Sub_Ncol, int NwinL,
                               int NwinC, int Off_lig, int Off_col, int Ncol);
int read_block_SPP_noavg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                         int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                         int Off_lig, int Off_col, int Ncol);
int read_block_SPP_avg(FILE **streams, float ***M, const char *PolTypeOut, int NpolarOut, int Nb,
                       int NbBlock, int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                       int Off_col, int Ncol);
int read_block_SPP_TCIelt_noavg(FILE **streams, float **M, const char *PolTypeOut, int elt_index,
                                int Nb, int NbBlock, int NligBlock, int Sub_Ncol, int NwinL,
                                int NwinC, int Off_lig, int Off_col, int Ncol);

/* ---- Block writers -----------------------------------------------------
 * Append NligBlock rows of Sub_Ncol samples to the stream, taken from row
 * row_off and element col_off of M (complex: col_off counts samples, the
 * row's data begins at float 2*col_off), one write per row; the stream is
 * flushed before returning. The 3-D forms write plane i to streams[i] for
 * i = 0 .. nplane-1. A failed write (disk full) ends the process. */
int write_block_matrix_int(FILE *stream, int **M, int NligBlock, int Sub_Ncol, int row_off,
                           int col_off);
int write_block_matrix_float(FILE *stream, float **M, int NligBlock, int Sub_Ncol, int row_off,
                             int col_off);
int write_block_matrix_matrix3d_float(FILE *stream, float ***M, int plane, int NligBlock,
                                      int Sub_Ncol, int row_off, int col_off);
int write_block_matrix_cmplx(FILE *stream, float **M, int NligBlock, int Sub_Ncol, int row_off,
                             int col_off);
int write_block_matrix3d_float(FILE **streams, int nplane, float ***M, int NligBlock, int Sub_Ncol,
                               int row_off, int col_off);
int write_block_matrix3d_cmplx(FILE **streams, int nplane, float ***M, int NligBlock, int Sub_Ncol,
                               int row_off, int col_off);

/* ---- Element-plane readers and the masked window mean -----------------
 * Sets of float32 element files, stream p holding plane p (nplane streams),
 * read block by block with the walk of the single-band readers, called in
 * the same order (Nb = 0 .. NbBlock-1, nothing else reading the streams in
 * between). Margin rows that a file does not hold read as zeros; a data row
 * that it does not hold ends the process naming the stream's index.
 * Progress only when NbBlock = 1: at the start of row i of N counted rows,
 * 100*i/(N-1) with "%f\r" where i is a multiple of N/20 (N >= 20), or
 * PrintfLine's rule for fewer rows. */

/* Reads plane p of the padded block M from streams[p], p = 0 .. nplane-1,
 * with the walk of read_block_matrix_float: rows 0 .. NligBlock+NwinL-2 of
 * Sub_Ncol+NwinC floats, file columns Off_col .. Off_col+Sub_Ncol-1 at hC,
 * zero margins; each later block steps every stream back NwinL-1 rows. The
 * set is read row by row, the streams in index order for each row, so a
 * FILE given for several planes gives them its rows in turn, and the first
 * missing (row, stream) in that order ends the process after the progress
 * of the rows before it. Each file row passes through _VF_in, or is read
 * straight into its plane when Off_col is 0 and Sub_Ncol is Ncol (then many
 * rows a call when no FILE is given twice). Progress over the NligBlock+hL
 * body rows. Refuses what read_block_matrix_float refuses and nplane < 1. */
int read_block_TCI_noavg(FILE **streams, float ***M, int nplane, int Nb, int NbBlock,
                         int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                         int Off_col, int Ncol);

/* Reads plane p of the block averaged over the NwinL x NwinC window into
 * rows 0 .. NligBlock-1, columns 0 .. Sub_Ncol-1 of M[p], p = 0 .. nplane-1:
 * the running box mean of every value divided by NwinL*NwinC, the divisor
 * kept at the edges, where the window holds zero rows (above the
 * sub-window's first row, below its last) and zero columns (left and right
 * of Sub_Ncol); running sums in float32, a column whose leaving window
 * column holds a NaN or an infinity summed afresh. The streams are read as
 * by read_block_TCI_noavg (the same rows and positions); the window rows
 * are kept for the call, and _MF_in is checked as the suite's window.
 * Progress over the NligBlock output rows.
 * Refuses what read_block_TCI_noavg refuses, more than QVL_MAX_STREAMS
 * planes, and _MF_in missing or made by init_matrix_block with fewer than
 * nplane planes or NwinL rows, or for rows narrower than the files (Ncol)
 * or the window (Sub_Ncol+NwinC). */
int read_block_TCI_avg(FILE **streams, float ***M, int nplane, int Nb, int NbBlock, int NligBlock,
                       int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col, int Ncol);

/* Reads the 6x6 coherency matrix T6 of two scattering data sets, averaged
 * as read_block_TCI_avg averages, into the 36 planes of M (rows
 * 0 .. NligBlock-1 of Sub_Ncol floats), in plane order: for i = 1 .. 6 the
 * diagonal element ii, then the real and imaginary parts of ij for j > i.
 * streams1 and streams2 are the s11, s12, s21, s22 complex files of the two
 * acquisitions, all eight walked as read_block_TCI_avg walks its streams,
 * with _MC1_in and _MC2_in (four rows of 2*Ncol floats each, allocated by
 * the caller) as their scratch rows; k1..k3 = (s11+s22, s11-s22,
 * s12+s21)/sqrt2 of the first, k4..k6 the same of the second, formed once
 * a pixel. In messages the streams are numbered 0..3 (first set) and 4..7
 * (second set). Progress over the NligBlock output rows.
 * Refuses the walk's limits, _MC1_in or _MC2_in not allocated, and _MF_in
 * missing or made by init_matrix_block with fewer than 36 planes or NwinL
 * rows, or with rows narrower than Sub_Ncol+NwinC. */
int read_block_S2T6_avg(FILE **streams1, FILE **streams2, float ***M, int Nb, int NbBlock,
                        int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                        int Off_col, int Ncol);

/* One output row lig of the window mean of the planes X[0 .. nplane-1] that
 * counts only the valid pixels of the mask V (1 valid, 0 invalid), both
 * margin-padded around the same data: for data column c, the window is rows
 * lig .. lig+2*hL and columns c .. c+2*hC of X and V (hL = NwinLM1S2,
 * hC = NwinCM1S2, NwinC = 2*hC+1). Column 0 is summed in full (rows, then
 * columns, then planes); every further column subtracts the leaving column
 * and adds the entering one, row by row, in float32. The valid count is an
 * int truncated toward zero after every update (nine values 0.5 count 0).
 * Writes Y[p][c] = sum / count where the count is not 0 and leaves the
 * column of Y as it was where it is 0. A position whose mask is 0 adds
 * nothing (a NaN there spoils nothing); a plane whose running sum is no
 * longer finite is summed afresh over the column's window, so that a
 * non-finite value spoils only the columns whose window holds it. The
 * seventh argument is not read. Uses no storage beyond the call. Refuses
 * negative half sizes and NwinC other than 2*hC+1. */
int average_TCI(float ***X, float **V, int nplane, float **Y, int lig, int Sub_Ncol, int unused,
                int NwinC, int NwinLM1S2, int NwinCM1S2);

#ifdef __cplusplus
}
#endif

#endif
