// Whole-image element files: a file read whole into a margin-padded buffer,
// a window of a buffer written to a new file, one file or one per plane.
//
// Every row moves as one run of 4-byte items: Ncol items for int32 and
// float32 files, 2*Ncol (real, imaginary pairs) for complex ones; `lanes`
// below is that factor, 1 or 2.
#include <stdint.h>
#include <stdio.h>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/blockio/walk.h"
#include "QuorvelinLib/core/core.h"

using namespace qvl_blockio;

namespace {

template <class T, int lanes>
int read_whole(const char *file_name, T **M, int Nlig, int Ncol, int NwinL, int NwinC) {
  check_window("read_matrix", NwinL, NwinC);
  FILE *f = fopen(file_name, "rb");
  if (f == NULL) edit_error(kOpenFailed, file_name);
  // A directory is refused before any row is touched, as a read that fails
  // is below.
  check_readable(f, kReadFailed, file_name);
  const int hL = (NwinL - 1) / 2, hC = (NwinC - 1) / 2;
  // Padded frame: file sample (r, c) lands at row r + hL, element c + hC.
  const int64_t width = ((int64_t)Ncol + NwinC) * lanes;
  const int64_t left = (int64_t)hC * lanes, data = (int64_t)Ncol * lanes;
  const size_t row_bytes = (size_t)data * sizeof(T);
  for (int r = 0; r < hL; ++r) zero_margins(M[r], 0, 0, width);
  // The file rows go straight into their padded rows, kRunRows a call.
  Stream st = {f, nullptr, (int64_t)row_bytes, 0};
  void *rows[kRunRows];
  for (int i = 0; i < Nlig; i += kRunRows) {
    const int count = Nlig - i < kRunRows ? Nlig - i : kRunRows;
    for (int j = 0; j < count; ++j) {
      zero_margins(M[hL + i + j], left, data, width);
      rows[j] = M[hL + i + j] + left;
    }
    if (read_run(st, rows, count, file_name) != count) {
      fclose(f);
      edit_error(kFileTooShort, file_name);
    }
  }
  if (NwinL > 1)
    for (int r = hL + Nlig; r < Nlig + NwinL; ++r) zero_margins(M[r], 0, 0, width);
  fclose(f);
  return 1;
}

template <class T, int lanes>
int write_whole(const char *file_name, T **M, int Nlig, int Ncol, int row_off, int col_off) {
  FILE *f = fopen(file_name, "wb");
  if (f == NULL) edit_error(kOpenFailed, file_name);
  write_rows(f, M, Nlig, (int64_t)Ncol * lanes, row_off, (int64_t)col_off * lanes, file_name);
  if (fclose(f) != 0) edit_error(kWriteFailed, file_name);
  return 1;
}

}  // namespace

extern "C" {

int read_matrix_int(const char *file_name, int **M, int Nlig, int Ncol, int NwinL, int NwinC) {
  return read_whole<int, 1>(file_name, M, Nlig, Ncol, NwinL, NwinC);
}

int read_matrix_float(const char *file_name, float **M, int Nlig, int Ncol, int NwinL, int NwinC) {
  return read_whole<float, 1>(file_name, M, Nlig, Ncol, NwinL, NwinC);
}

int read_matrix_cmplx(const char *file_name, float **M, int Nlig, int Ncol, int NwinL, int NwinC) {
  return read_whole<float, 2>(file_name, M, Nlig, Ncol, NwinL, NwinC);
}

int write_matrix_int(const char *file_name, int **M, int Nlig, int Ncol, int row_off, int col_off) {
  return write_whole<int, 1>(file_name, M, Nlig, Ncol, row_off, col_off);
}

int write_matrix_float(const char *file_name, float **M, int Nlig, int Ncol, int row_off,
                       int col_off) {
  return write_whole<float, 1>(file_name, M, Nlig, Ncol, row_off, col_off);
}

int write_matrix_cmplx(const char *file_name, float **M, int Nlig, int Ncol, int row_off,
                       int col_off) {
  return write_whole<float, 2>(file_name, M, Nlig, Ncol, row_off, col_off);
}

int read_matrix3d_float(int nplane, char **file_names, float ***M, int Nlig, int Ncol, int NwinL,
                        int NwinC) {
  for (int p = 0; p < nplane; ++p) read_whole<float, 1>(file_names[p], M[p], Nlig, Ncol, NwinL, NwinC);
  return 1;
}

int read_matrix3d_cmplx(int nplane, char **file_names, float ***M, int Nlig, int Ncol, int NwinL,
                        int NwinC) {
  for (int p = 0; p < nplane; ++p) read_whole<float, 2>(file_names[p], M[p], Nlig, Ncol, NwinL, NwinC);
  return 1;
}

int write_matrix3d_float(int nplane, char **file_names, float ***M, int Nlig, int Ncol,
                         int row_off, int col_off) {
  for (int p = 0; p < nplane; ++p)
    write_whole<float, 1>(file_names[p], M[p], Nlig, Ncol, row_off, col_off);
  return 1;
}

int write_matrix3d_cmplx(int nplane, char **file_names, float ***M, int Nlig, int Ncol,
                         int row_off, int col_off) {
  for (int p = 0; p < nplane; ++p)
    write_whole<float, 2>(file_names[p], M[p], Nlig, Ncol, row_off, col_off);
  return 1;
}

}  // extern "C"
