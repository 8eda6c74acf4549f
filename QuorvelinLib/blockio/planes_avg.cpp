// Averaged readers of element planes and of the two-acquisition T6 matrix:
// the averaging walk (walk.h) over the streams, each row of the set turned
// into one row of the window, here by a copy of each plane's sub-window or
// by the T6 target vectors of the pair.
#include <stdint.h>
#include <string.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/target.h"
#include "QuorvelinLib/qvl_globals.h"

using namespace qvl_blockio;

namespace {

constexpr int kT6Planes = 36;

// The window made by init_matrix_block holds rows for files of g_made.ncol
// samples; a walk over wider files was planned with another extent.
void require_window_for_files(const char *reader, const Block &b) {
  if (_MF_in == g_made.mf && g_made.ncol < b.Ncol)
    edit_error_format(
        "File rows wider than the window rows : ",
        "%s reads rows of %d samples, _MF_in was made for rows of %lld (init_matrix_block "
        "with a larger Ncol)",
        reader, b.Ncol, (long long)g_made.ncol);
}

void require_rows(float **rows, const char *name) {
  if (rows == nullptr) edit_error_format("Scratch row not allocated : ", "%s", name);
  for (int k = 0; k < 4; ++k)
    if (rows[k] == nullptr) edit_error_format("Scratch row not allocated : ", "%s row %d", name, k);
}

}  // namespace

extern "C" {

int read_block_TCI_avg(FILE **streams, float ***M, int nplane, int Nb, int NbBlock, int NligBlock,
                       int Sub_Ncol, int NwinL, int NwinC, int Off_lig, int Off_col, int Ncol) {
  const char *reader = "read_block_TCI_avg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_block(reader, b);
  if (nplane < 1)
    edit_error_format("Plane count must be at least 1 : ", "%s with %d planes", reader, nplane);
  if (nplane > QVL_MAX_STREAMS)
    edit_error_format("Too many streams in one file set : ", "%s with %d planes, at most %d",
                      reader, nplane, QVL_MAX_STREAMS);
  require_window(reader, _MF_in, nplane, b);
  require_window_for_files(reader, b);
  Stream s[QVL_MAX_STREAMS];
  for (int p = 0; p < nplane; ++p) s[p] = {streams[p], nullptr, (int64_t)Ncol * 4, 0};
  const size_t bytes = (size_t)Sub_Ncol * sizeof(float);
  averaging_walk(b, s, nplane, _MF_in, nplane, M, [=](const float *const *in, WindowRow out) {
    for (int p = 0; p < nplane; ++p) memcpy(out[p], in[p] + Off_col, bytes);
  });
  return 1;
}

int read_block_S2T6_avg(FILE **streams1, FILE **streams2, float ***M, int Nb, int NbBlock,
                        int NligBlock, int Sub_Ncol, int NwinL, int NwinC, int Off_lig,
                        int Off_col, int Ncol) {
  const char *reader = "read_block_S2T6_avg";
  const Block b = {Nb, NbBlock, NligBlock, Sub_Ncol, NwinL, NwinC, Off_lig, Off_col, Ncol};
  check_block(reader, b);
  require_window(reader, _MF_in, kT6Planes, b);
  require_rows(_MC1_in, "_MC1_in");
  require_rows(_MC2_in, "_MC2_in");
  // Streams 0 .. 3: s11, s12, s21, s22 of the first acquisition into
  // _MC1_in; 4 .. 7: those of the second into _MC2_in.
  const int64_t row_bytes = (int64_t)Ncol * 8;
  Stream s[8];
  for (int k = 0; k < 4; ++k) {
    s[k] = {streams1[k], _MC1_in[k], row_bytes, 0};
    s[4 + k] = {streams2[k], _MC2_in[k], row_bytes, 0};
  }
  const int64_t first = 2 * (int64_t)Off_col;
  averaging_walk(b, s, 8, _MF_in, kT6Planes, M, [=](const float *const *in, WindowRow out) {
    const float *channels[8];
    for (int k = 0; k < 8; ++k) channels[k] = in[k] + first;
    float *planes[kT6Planes];
    for (int p = 0; p < kT6Planes; ++p) planes[p] = out[p];
    qvl_target::target_row_planes<8, 6, qvl_target::target_T6>(channels, planes, Sub_Ncol);
  });
  return 1;
}

}  // extern "C"
