// The one definition of each shared global of the suite.
#include "QuorvelinLib/qvl_globals.h"

extern "C" {

// Shared state of the suite, kept as C-linkage variables; all but QVL_Threads lack an initialiser
// and so start as zero, empty text or null pointers.
int Nlig, Ncol;
int Nb;
int Sub_Nlig, Sub_Ncol;
int Off_lig, Off_col;
int NwinL, NwinC, Nwin;
int NligBlock[QVL_MAX_BLOCKS];
int NbBlock;
int NBlockA, NBlockB;
int MemoryAlloc;

// PolTypeConfig cuts a conversion code in place ("C3T3" leaves "C3"), so the full code must be
// copied beforehand if needed later.
char PolType[QVL_FORMAT_LEN];
char PolTypeIn[QVL_FORMAT_LEN];
char PolTypeOut[QVL_FORMAT_LEN];
int NpolarIn, NpolarOut;
char PolarCase[QVL_FORMAT_LEN];
char PolarType[QVL_FORMAT_LEN];

// init_file_name inserts no separator, so a directory passed to it must already end with one.
char in_dir[QVL_PATH_LEN], in_dir1[QVL_PATH_LEN], in_dir2[QVL_PATH_LEN], in_dir3[QVL_PATH_LEN];
char out_dir[QVL_PATH_LEN], out_dir1[QVL_PATH_LEN], out_dir2[QVL_PATH_LEN], out_dir3[QVL_PATH_LEN],
    out_dir4[QVL_PATH_LEN];
char tmp_dir[QVL_PATH_LEN];
char file_memerr[QVL_PATH_LEN];
FILE *in_datafile[QVL_MAX_STREAMS], *in_datafile1[QVL_MAX_STREAMS], *in_datafile2[QVL_MAX_STREAMS],
    *in_datafile3[QVL_MAX_STREAMS];
FILE *out_datafile[QVL_MAX_STREAMS], *out_datafile1[QVL_MAX_STREAMS],
    *out_datafile2[QVL_MAX_STREAMS], *out_datafile3[QVL_MAX_STREAMS],
    *out_datafile4[QVL_MAX_STREAMS];

char UsageHelp[QVL_USAGE_LEN];
// Help lines accumulate here by appending, and must be in place before PolTypeConfig refuses a
// code and shows them.
char UsageHelpDataFormat[QVL_HELP_LEN];

int QVL_Threads = 1;

float *_VC_in;
float *_VF_in;
int *_VI_in;
float **_MC_in;
float **_MC1_in;
float **_MC2_in;
float ***_MF_in;

}
