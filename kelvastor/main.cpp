// kelvastor: estimates the flat-earth fringe frequency of an interferometric
// pair from the peak of the zero-padded 2-D spectrum of master x conj(slave)
// over a centred window, and writes the phase screen of that frequency for
// the whole image to "flat_earth_fft.bin".
#include <omp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "QuorvelinLib/platform/platform.h"
#include "kelvastor/command_line.h"
#include "kelvastor/flat_earth.h"

namespace {

const char *const kNotRead = "Could not read input file : ";

// Opens an input image for binary reading. A file that cannot be opened
// ends the run, and so does one that opens but cannot be read (a directory).
FILE *open_input(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) edit_error("Could not open input file : ", path);
  check_readable(f, kNotRead, path);
  return f;
}

// One row of ncol complex samples from an input stream; a read that fails,
// or a file that ends before the row, ends the run.
void read_row(FILE *f, float *row, int ncol, const char *path) {
  if (fread(row, sizeof(float), 2 * (size_t)ncol, f) == 2 * (size_t)ncol) return;
  check_readable(f, kNotRead, path);
  edit_error("Input file ends before the rows to read : ", path);
}

void write_floats(FILE *f, const float *v, size_t n, const char *path) {
  if (fwrite(v, sizeof(float), n, f) != n) edit_error("Could not write output file : ", path);
}

}  // namespace

int main(int argc, char **argv) {
  char file_master[QVL_PATH_LEN], file_slave[QVL_PATH_LEN];
  char output_dir[QVL_PATH_LEN], file_out[QVL_PATH_LEN];
  char format_text[FE_FORMAT_LEN];
  int nwin_row = 0, nwin_col = 0;

  if (!fe_read_command_line(argc, argv, file_master, file_slave, output_dir, format_text,
                            &nwin_row, &nwin_col))
    return 1;

  const int max_threads = omp_get_max_threads();
  QVL_Threads = max_threads > 2 ? max_threads - 1 : 1;
  omp_set_num_threads(QVL_Threads);

  check_file(file_master);
  check_file(file_slave);
  check_dir(output_dir);

  // A window whose arrays the machine cannot hold is refused here, with a
  // message, rather than by the kernel ending the process while the grid is
  // being allocated.
  fe_check_memory(Nlig, Ncol, nwin_row, nwin_col, QVL_Threads, qvl_available_memory_bytes());

  const int nfft_row = (int)fe_grid_size(nwin_row);
  const int nfft_col = (int)fe_grid_size(nwin_col);
  const int scratch = 2 * std::max(nfft_row, nfft_col);
  const enum fe_format format = fe_parse_format(format_text);

  float **M_in = matrix_float(2, 2 * Ncol);
  float **Interf = matrix_float(nfft_row, 2 * nfft_col);
  float *px = vector_float(2 * Nlig);
  float *py = vector_float(2 * Ncol);
  const int batch = fe_batch_rows(Nlig, Ncol);
  float *FE = vector_float((int)(2LL * Ncol * batch));

  FILE *in_master = open_input(file_master);
  FILE *in_slave = open_input(file_slave);

  // Centred window; an odd remainder puts it one row or column nearer the
  // start. The rows above it are read, not sought past.
  const int off_row = (Nlig - nwin_row) / 2;
  const int off_col = (Ncol - nwin_col) / 2;
  for (int r = 0; r < off_row; ++r) {
    PrintfLine(r, off_row);
    read_row(in_master, M_in[0], Ncol, file_master);
    read_row(in_slave, M_in[1], Ncol, file_slave);
  }
  // Window rows: master x conj(slave) into the top-left corner of the grid.
  for (int r = 0; r < nwin_row; ++r) {
    PrintfLine(r, nwin_row);
    read_row(in_master, M_in[0], Ncol, file_master);
    read_row(in_slave, M_in[1], Ncol, file_slave);
    const float *m = M_in[0] + 2 * off_col;
    const float *s = M_in[1] + 2 * off_col;
    float *g = Interf[r];
    for (int k = 0; k < nwin_col; ++k) {
      g[2 * k] = m[2 * k] * s[2 * k] + m[2 * k + 1] * s[2 * k + 1];
      g[2 * k + 1] = m[2 * k + 1] * s[2 * k] - m[2 * k] * s[2 * k + 1];
    }
  }

  fe_row_pass(Interf, nwin_row, nfft_col, scratch);
  fe_column_pass(Interf, nfft_row, nfft_col, scratch);

  int peak_row = 0, peak_col = 0;
  fe_peak(Interf, nfft_row, nfft_col, &peak_row, &peak_col);
  const float fRow = fe_frequency(peak_row, nfft_row);
  const float fCol = fe_frequency(peak_col, nfft_col);
  fe_ramp(px, Nlig, fRow);
  fe_ramp(py, Ncol, fCol);

  // Fits by the capacity of "-od"; checked all the same.
  if (snprintf(file_out, sizeof file_out, "%s%s", output_dir, FE_OUTPUT_NAME) >= (int)sizeof file_out)
    edit_error("Output path too long : ", output_dir);
  FILE *out = fopen(file_out, "wb");
  if (out == NULL) edit_error("Could not open input file : ", file_out);

  const size_t row_floats = (format == FE_CMPLX ? 2 : 1) * (size_t)Ncol;
  for (int r0 = 0; r0 < Nlig; r0 += batch) {
    const int n = std::min(batch, Nlig - r0);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) fe_form_row(px + 2 * (size_t)(r0 + i), py, Ncol, format, FE + 2 * (size_t)Ncol * i);
    for (int i = 0; i < n; ++i) {
      PrintfLine(r0 + i, Nlig);
      write_floats(out, FE + 2 * (size_t)Ncol * i, row_floats, file_out);
    }
  }

  if (fclose(out) != 0) edit_error("Could not write output file : ", file_out);
  fclose(in_master);
  fclose(in_slave);
  free_matrix_float(M_in, 2);
  free_matrix_float(Interf, nfft_row);
  free_vector_float(px);
  free_vector_float(py);
  free_vector_float(FE);
  return 1;
}
