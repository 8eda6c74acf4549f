// Block writers: each call appends one block's rows to its output streams.
#include <stdint.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"

using namespace qvl_blockio;

namespace {

const char *const kStream = "(block writer stream)";

// NligBlock rows of Sub_Ncol samples (lanes floats each) from row row_off,
// sample col_off of M (negative extents or offsets refused); flushed so that a full disk is seen at this block,
// not when the caller closes the stream.
template <class T, int lanes>
int write_block(FILE *stream, T **M, int NligBlock, int Sub_Ncol, int row_off, int col_off) {
  if (NligBlock < 0 || Sub_Ncol < 0 || row_off < 0 || col_off < 0)
    edit_error_format(
        "Negative block extent or offset : ",
        "block writer with NligBlock = %d, Sub_Ncol = %d, row offset = %d, column offset = %d",
        NligBlock, Sub_Ncol, row_off, col_off);
  write_rows(stream, M, NligBlock, (int64_t)Sub_Ncol * lanes, row_off, (int64_t)col_off * lanes,
             kStream);
  if (fflush(stream) != 0) edit_error(kWriteFailed, kStream);
  return 1;
}

}  // namespace

extern "C" {

int write_block_matrix_int(FILE *stream, int **M, int NligBlock, int Sub_Ncol, int row_off,
                           int col_off) {
  return write_block<int, 1>(stream, M, NligBlock, Sub_Ncol, row_off, col_off);
}

int write_block_matrix_float(FILE *stream, float **M, int NligBlock, int Sub_Ncol, int row_off,
                             int col_off) {
  return write_block<float, 1>(stream, M, NligBlock, Sub_Ncol, row_off, col_off);
}

int write_block_matrix_matrix3d_float(FILE *stream, float ***M, int plane, int NligBlock,
                                      int Sub_Ncol, int row_off, int col_off) {
  return write_block<float, 1>(stream, M[plane], NligBlock, Sub_Ncol, row_off, col_off);
}

int write_block_matrix_cmplx(FILE *stream, float **M, int NligBlock, int Sub_Ncol, int row_off,
                             int col_off) {
  return write_block<float, 2>(stream, M, NligBlock, Sub_Ncol, row_off, col_off);
}

int write_block_matrix3d_float(FILE **streams, int nplane, float ***M, int NligBlock, int Sub_Ncol,
                               int row_off, int col_off) {
  for (int p = 0; p < nplane; ++p)
    write_block<float, 1>(streams[p], M[p], NligBlock, Sub_Ncol, row_off, col_off);
  return 1;
}

int write_block_matrix3d_cmplx(FILE **streams, int nplane, float ***M, int NligBlock, int Sub_Ncol,
                               int row_off, int col_off) {
  for (int p = 0; p < nplane; ++p)
    write_block<float, 2>(streams[p], M[p], NligBlock, Sub_Ncol, row_off, col_off);
  return 1;
}

}  // extern "C"
