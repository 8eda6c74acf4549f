// Block planning from a memory budget, the free-memory query and the block
// readers' scratch rows.
#include <limits.h>
#include <math.h>
#include <stdio.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

// The budget allows no block of more than one row: the report goes to the
// report file, or to standard output when that cannot be opened.
[[noreturn]] void not_enough_memory(const char *file_memerr, int MemoryAlloc, int h) {
  FILE *report = qvl_fopen_text(file_memerr, "w");
  if (report != NULL) {
    fprintf(report, "ERROR : NOT ENOUGH MEMORY SPACE\n");
    fprintf(report, "THE AVALAIBLE PROCESSING MEMORY\n");
    fprintf(report, "MUST BE HIGHER THAN %i Mb\n", MemoryAlloc);
    fclose(report);
    edit_error("ERROR : NOT ENOUGH MEMORY SPACE", "");
  }
  printf("ERROR : NOT ENOUGH MEMORY SPACE\n");
  printf("THE AVALAIBLE PROCESSING MEMORY\n");
  printf("MUST BE HIGHER THAN %i Mb\n", MemoryAlloc);
  printf("NligBlockSize = %i\n", h);
  edit_error("Could not open configuration file : ", file_memerr);
}

void require_table_room(const char *op, long long blocks) {
  if (blocks > QVL_MAX_BLOCKS)
    edit_error_format("The block plan needs more blocks than the block table holds : ",
                      "%s needs %lld blocks, at most %d", op, blocks, QVL_MAX_BLOCKS);
}

}  // namespace

extern "C" {

int memory_alloc(const char *file_memerr, int Nlig, int Nwin, int *NbBlock, int *NligBlock,
                 int NBlockA, int NBlockB, int MemoryAlloc) {
  if (NBlockA < 1)
    edit_error_format("memory_alloc needs at least one float a row : ", "NBlockA = %d", NBlockA);
  if (Nlig < 0)
    edit_error_format("memory_alloc needs a row count of 0 or more : ", "Nlig = %d", Nlig);

  // The budget in float32, as the suite's tools have always computed it.
  const float budget = (float)((double)MemoryAlloc * 250000.0);
  const float per_row = (budget - (float)NBlockB) / (float)NBlockA;
  const double height = floor((double)per_row);
  if (height <= 1.0) {
    const int h = height < (double)INT_MIN ? INT_MIN : (int)height;
    not_enough_memory(file_memerr, MemoryAlloc, h);
  }
  // Compared before any conversion: a height beyond the int range is still
  // one block of the whole image.
  if (height >= (double)Nlig) {
    *NbBlock = 1;
    NligBlock[0] = Nlig;
    return 1;
  }
  const int h = (int)height;
  const int n = Nlig / h;
  const int rest = Nlig - n * h;
  const int blocks = rest < Nwin ? n : n + 1;
  require_table_room("memory_alloc", blocks);
  for (int b = 0; b < n; ++b) NligBlock[b] = h;
  if (rest < Nwin)
    NligBlock[0] = h + rest;  // a rest smaller than the window joins block 0
  else
    NligBlock[n] = rest;
  *NbBlock = blocks;
  return 1;
}

int block_alloc(int *NligBlock, int factor1, int factor2, int rows, int *NbBlock) {
  if (factor1 < 1 || factor2 < 1)
    edit_error_format("block_alloc needs factors of 1 or more : ", "factors %d and %d", factor1,
                      factor2);
  const long long step64 = (long long)factor1 * factor2;
  if (step64 > INT_MAX)
    edit_error_format("block_alloc step beyond the int range : ", "factors %d and %d", factor1,
                      factor2);
  const int step = (int)step64;
  if (floor(fmod((double)NligBlock[0], (double)step)) == 0.0) return 1;
  if (NligBlock[0] < step)
    edit_error_format("block_alloc needs a first block of at least one step : ",
                      "first height %d, step %d", NligBlock[0], step);
  if (rows < 0)
    edit_error_format("block_alloc needs a row count of 0 or more : ", "rows = %d", rows);

  const int height = step * (NligBlock[0] / step);
  const int n = rows / height;
  require_table_room("block_alloc", (long long)n + 1);
  for (int b = 0; b < n; ++b) NligBlock[b] = height;
  const int rest = rows - n * height;
  NligBlock[n] = step * (rest / step);  // always appended, 0 rows when rest < step
  *NbBlock = n + 1;
  return 1;
}

int CheckFreeMemory(void) { return qvl_free_memory_mb(); }

int CheckFreeMemoryLinux(void) { return 0; }

#ifdef _WIN32
int CheckFreeMemoryWin32(void) { return qvl_free_memory_mb(); }
#endif

int init_matrix_block(int Ncol, int NpolarOut, int NwinL, int NwinC) {
  if (Ncol < 0 || (long long)Ncol * 2 > INT_MAX || (long long)Ncol + NwinC > INT_MAX)
    edit_error_format("init_matrix_block row width outside the int range : ",
                      "Ncol = %d, NwinC = %d", Ncol, NwinC);
  _VC_in = vector_float(2 * Ncol);
  _VF_in = vector_float(Ncol);
  _MC_in = matrix_float(4, 2 * Ncol);
  _MF_in = matrix3d_float(NpolarOut, NwinL, Ncol + NwinC);
  qvl_blockio::g_made = {_VC_in, _VF_in, _MC_in, _MF_in, Ncol, NpolarOut, NwinL, Ncol + NwinC};
  return 1;
}

}  // extern "C"
