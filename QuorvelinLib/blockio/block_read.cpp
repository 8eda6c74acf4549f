// Single-band block readers: one int32, float32 or complex stream walked
// block by block into margin-padded blocks (see walk.h for the walk).
#include <stdint.h>
#include <string.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

using namespace qvl_blockio;

namespace {

// One block of a single-band stream; lanes is 2 for complex samples (each
// count of samples becomes twice the floats), 1 otherwise.
template <class T, int lanes>
int read_block(const char *reader, FILE *stream, T **M, T *scratch, const void *made,
               int64_t made_items, const char *scratch_name, const Block &b) {
  check_block(reader, b);
  require_scratch(scratch, made, made_items, (int64_t)b.Ncol * lanes, scratch_name);
  Stream s = {stream, scratch, (int64_t)b.Ncol * lanes * (int64_t)sizeof(T), 0};
  // File column Off_col + c goes to element hC + c of the padded row.
  const T *src = scratch + (int64_t)b.Off_col * lanes;
  const int64_t left = (int64_t)b.hC() * lanes, data = (int64_t)b.Sub_Ncol * lanes;
  const int64_t width = ((int64_t)b.Sub_Ncol + b.NwinC) * lanes;
  const int counted = b.NligBlock + b.hL();
  const bool progress = b.NbBlock <= 2;
  auto show = [&](int i) {
    if (progress) PrintfLine(i, counted);
  };
  if (b.Off_col == 0 && b.Sub_Ncol == b.Ncol) {
    // The sub-window spans the file row: each row is read straight into the
    // data elements of its output row, and only the margins are set.
    padded_walk(
        b, &s, 1, [&](int out_row) { s.row = M[out_row] + left; },
        [&](int out_row) { zero_margins(M[out_row], left, data, width); }, show, true);
    return 1;
  }
  padded_walk(
      b, &s, 1,
      [&](int out_row) {
        T *row = M[out_row];
        zero_margins(row, left, data, width);
        memcpy(row + left, src, (size_t)data * sizeof(T));
      },
      show);
  return 1;
}

}  // namespace

extern "C" {

int read_block_matrix_int(FILE *stream, int **M, int Nb, int NbBlock, int NligBlock, int Sub_Ncol,
                          int NwinL, int NwinC, int Off_lig, int Off_col, int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  return read_block<int, 1>("read_block_matrix_int", stream, M, _VI_in, nullptr, 0, "_VI_in", b);
}

int read_block_matrix_float(FILE *stream, float **M, int Nb, int NbBlock, int NligBlock,
                            int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col,
                            int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  return read_block<float, 1>("read_block_matrix_float", stream, M, _VF_in, g_made.vf, g_made.ncol,
                              "_VF_in", b);
}

int read_block_matrix_matrix3d_float(FILE *stream, float ***M, int plane, int Nb, int NbBlock,
                                     int NligBlock, int Sub_Ncol, int NwinL, int NwinC,
                                     int Off_lig, int Off_col, int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  return read_block<float, 1>("read_block_matrix_matrix3d_float", stream, M[plane], _VF_in,
                              g_made.vf, g_made.ncol, "_VF_in", b);
}

int read_block_matrix_cmplx(FILE *stream, float **M, int Nb, int NbBlock, int NligBlock,
                            int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col,
                            int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  return read_block<float, 2>("read_block_matrix_cmplx", stream, M, _VC_in, g_made.vc,
                              2 * g_made.ncol, "_VC_in", b);
}

}  // extern "C"
