// Single-band block readers: one int32, float32 or complex stream walked
// block by block into margin-padded blocks (see walk.h for the walk), and
// the element-plane reader, which walks its set of float32 streams into one
// plane each.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

using namespace qvl_blockio;

namespace {

// One block of the n streams s into the padded planes M[0 .. n-1] (stream k
// into plane k), row by row, the streams in index order for each row; lanes
// is 2 for complex samples (each count of samples becomes twice the
// elements), 1 otherwise. s[k].row is stream k's scratch row of Ncol
// samples (the streams may share one: each row is placed as soon as it is
// read); show(i) runs at the start of body row i. The geometry and the
// scratch rows are checked by the caller.
template <class T, int lanes, class Show>
void walk_planes(Stream *s, int n, T **const *M, const Block &b, Show show) {
  // File column Off_col + c goes to element hC + c of the padded row.
  const int64_t first = (int64_t)b.Off_col * lanes;
  const int64_t left = (int64_t)b.hC() * lanes, data = (int64_t)b.Sub_Ncol * lanes;
  const int64_t width = ((int64_t)b.Sub_Ncol + b.NwinC) * lanes;
  if (b.Off_col == 0 && b.Sub_Ncol == b.Ncol) {
    // The sub-window spans the file row: each row is read straight into the
    // data elements of its output row, and only the margins are set (block 0
    // skips the first rows of a stream that cannot seek through its plane's
    // first row).
    for (int k = 0; k < n; ++k) s[k].row = M[k][0] + left;
    padded_walk(
        b, s, n,
        [&](int out_row) {
          for (int k = 0; k < n; ++k) s[k].row = M[k][out_row] + left;
        },
        [&](int out_row) {
          for (int k = 0; k < n; ++k) zero_margins(M[k][out_row], left, data, width);
        },
        show, true);
    return;
  }
  padded_walk(
      b, s, n, [](int) {}, [](int) {}, show, false, [&](int k, int out_row) {
        T *row = M[k][out_row];
        zero_margins(row, left, data, width);
        memcpy(row + left, (const T *)s[k].row + first, (size_t)data * sizeof(T));
      });
}

// One block of a single-band stream, with the progress of the single-band
// readers (PrintfLine over the body rows when NbBlock <= 2).
template <class T, int lanes>
int read_block(const char *reader, FILE *stream, T **M, T *scratch, const void *made,
               int64_t made_items, const char *scratch_name, const Block &b) {
  check_block(reader, b);
  require_scratch(scratch, made, made_items, (int64_t)b.Ncol * lanes, scratch_name);
  const int counted = b.NligBlock + b.hL();
  const bool progress = b.NbBlock <= 2;
  Stream s = {stream, scratch, (int64_t)b.Ncol * lanes * (int64_t)sizeof(T), 0};
  walk_planes<T, lanes>(&s, 1, &M, b, [&](int i) {
    if (progress) PrintfLine(i, counted);
  });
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

int read_block_TCI_noavg(FILE **streams, float ***M, int nplane, int Nb, int NbBlock,
                         int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                         int Off_col, int Ncol) {
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_block("read_block_TCI_noavg", b);
  if (nplane < 1)
    edit_error_format("Plane count must be at least 1 : ", "read_block_TCI_noavg with %d planes",
                      nplane);
  require_scratch(_VF_in, g_made.vf, g_made.ncol, Ncol, "_VF_in");
  // Every file row passes through _VF_in, placed in its plane before the
  // next stream is read (or straight into its plane: walk_planes).
  std::vector<Stream> streams_of(nplane);
  Stream *s = streams_of.data();
  for (int p = 0; p < nplane; ++p) s[p] = {streams[p], _VF_in, (int64_t)Ncol * 4, 0, p};
  const int counted = NligBlock + b.hL();
  walk_planes<float, 1>(s, nplane, M, b, [&](int i) {
    if (NbBlock == 1) progress_polarimetric(i, counted);
  });
  return 1;
}

}  // extern "C"
