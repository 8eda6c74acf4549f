/*
 * Shared declarations of the suite: the global variables that every tool of
 * the suite and the library share (geometry, format state, paths and
 * streams, usage texts, thread count and the block readers' scratch rows).
 *
 * The library defines each of them once (globals.cpp); a tool sets what it
 * uses and leaves the rest alone.
 */
#ifndef QVL_GLOBALS_H
#define QVL_GLOBALS_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities of the shared text buffers, terminator included. */
#define QVL_PATH_LEN 8192        /* paths and formed file names */
#define QVL_USAGE_LEN 2048       /* a tool's usage text */
#define QVL_HELP_LEN 8192        /* the format help text */
#define QVL_FORMAT_LEN 32        /* format codes, representation keys, PolarCase, PolarType */
#define QVL_MAX_BLOCKS 8192      /* entries of the block plan NligBlock */
#define QVL_MAX_STREAMS 64       /* element file streams of one file set */

/* Geometry */
extern int Nlig, Ncol;           /* image rows and columns */
extern int Nb;                   /* current block index */
extern int Sub_Nlig, Sub_Ncol;   /* sub-window rows and columns */
extern int Off_lig, Off_col;     /* sub-window offsets */
extern int NwinL, NwinC, Nwin;   /* sliding-window rows, columns, size */
extern int NligBlock[QVL_MAX_BLOCKS];
extern int NbBlock;
extern int NBlockA, NBlockB;     /* floats needed per row and per block */
extern int MemoryAlloc;          /* memory budget, MB */

/* Format state */
extern char PolType[QVL_FORMAT_LEN];
extern char PolTypeIn[QVL_FORMAT_LEN];
extern char PolTypeOut[QVL_FORMAT_LEN];
extern int NpolarIn, NpolarOut;
extern char PolarCase[QVL_FORMAT_LEN];
extern char PolarType[QVL_FORMAT_LEN];

/* Paths and streams */
extern char in_dir[QVL_PATH_LEN], in_dir1[QVL_PATH_LEN], in_dir2[QVL_PATH_LEN], in_dir3[QVL_PATH_LEN];
extern char out_dir[QVL_PATH_LEN], out_dir1[QVL_PATH_LEN], out_dir2[QVL_PATH_LEN],
    out_dir3[QVL_PATH_LEN], out_dir4[QVL_PATH_LEN];
extern char tmp_dir[QVL_PATH_LEN];
extern char file_memerr[QVL_PATH_LEN];
extern FILE *in_datafile[QVL_MAX_STREAMS], *in_datafile1[QVL_MAX_STREAMS],
    *in_datafile2[QVL_MAX_STREAMS], *in_datafile3[QVL_MAX_STREAMS];
extern FILE *out_datafile[QVL_MAX_STREAMS], *out_datafile1[QVL_MAX_STREAMS],
    *out_datafile2[QVL_MAX_STREAMS], *out_datafile3[QVL_MAX_STREAMS],
    *out_datafile4[QVL_MAX_STREAMS];

/* Usage texts */
extern char UsageHelp[QVL_USAGE_LEN];
extern char UsageHelpDataFormat[QVL_HELP_LEN];

/* Thread count of the parallel loops (the runtime's default team size). */
extern int QVL_Threads;

/* Block readers' scratch rows (allocated by init_matrix_block, or by the
 * tool for _VI_in, _MC1_in and _MC2_in), kept for the life of the process. */
extern float *_VC_in;
extern float *_VF_in;
extern int *_VI_in;
extern float **_MC_in;
extern float **_MC1_in;
extern float **_MC2_in;
extern float ***_MF_in;

#ifdef __cplusplus
}
#endif

#endif
