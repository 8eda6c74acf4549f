// kelvastor: estimates the flat-earth fringe frequency of an interferometric
// pair from the peak of the zero-padded 2-D spectrum of master x conj(slave)
// over a centred window, and writes the phase screen of that frequency for
// the whole image to "flat_earth_fft.bin".
#include <limits.h>
#include <omp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "kelvastor/flat_earth.h"

namespace {

const char kOutputName[] = "flat_earth_fft.bin";

// Largest values of the text options: the output directory leaves room for
// the separator that check_dir appends and the output file name.
constexpr int kPathCapacity = QVL_PATH_LEN;
constexpr int kDirCapacity = QVL_PATH_LEN - 1 - (int)(sizeof kOutputName - 1);
constexpr int kFormatCapacity = 16;

// Grid rows and columns are ints, and a grid row and the scratch buffers hold
// two floats a cell (2 * grid must fit an int): the largest grid axis is 2^29.
constexpr double kMaxGrid = 536870912.0;

void build_usage(void) {
  static const char *const lines[] = {
      "\nkelvastor.exe\n",
      "\nParameters:\n",
      " (string)\t-ifm \tinput master file\n",
      " (string)\t-ifs \tinput slave file\n",
      " (string)\t-od  \toutput directory\n",
      " (int)   \t-nwr \tNwin Row\n",
      " (int)   \t-nwc \tNwin Col\n",
      " (int)   \t-nr  \tNumber of Row\n",
      " (int)   \t-nc  \tNumber of Col\n",
      " (string)\t-fmt \tOutput Format (cmplx / realdeg / realrad)\n",
      "\nOptional Parameters:\n",
      " (noarg) \t-help\tdisplays this message\n",
  };
  UsageHelp[0] = '\0';
  for (const char *line : lines) strncat(UsageHelp, line, sizeof UsageHelp - strlen(UsageHelp) - 1);
}

[[noreturn]] void refuse_size(const char *line, const char *keyword) {
  commandline_prm_error(line, keyword, UsageHelp);
}

// Sizes are checked before any file is opened: every count the run derives
// from them (2*Nlig, 2*Ncol, 4*window, the grid and its scratch) fits an int.
void check_sizes(int nwin_row, int nwin_col) {
  const struct {
    const char *keyword;
    int value;
  } sizes[] = {{"-nwr", nwin_row}, {"-nwc", nwin_col}, {"-nr", Nlig}, {"-nc", Ncol}};
  for (const auto &s : sizes)
    if (s.value < 1) refuse_size("\n The value of the %s option must be a positive number\n", s.keyword);
  if (Nlig > INT_MAX / 2) refuse_size("\n The value of the %s option is too large\n", "-nr");
  if (Ncol > INT_MAX / 2) refuse_size("\n The value of the %s option is too large\n", "-nc");
  if (nwin_row > Nlig) refuse_size("\n The window of the %s option does not fit the image rows\n", "-nwr");
  if (nwin_col > Ncol)
    refuse_size("\n The window of the %s option does not fit the image columns\n", "-nwc");
  if (nwin_row > INT_MAX / 4 || fe_grid_size(nwin_row) > kMaxGrid)
    refuse_size("\n The value of the %s option is too large\n", "-nwr");
  if (nwin_col > INT_MAX / 4 || fe_grid_size(nwin_col) > kMaxGrid)
    refuse_size("\n The value of the %s option is too large\n", "-nwc");
}

// One row of ncol complex samples from an input stream; a file that ends
// before it ends the run.
void read_row(FILE *f, float *row, int ncol, const char *path) {
  if (fread(row, sizeof(float), 2 * (size_t)ncol, f) != 2 * (size_t)ncol)
    edit_error("Input file ends before the rows to read : ", path);
}

void write_floats(FILE *f, const float *v, size_t n, const char *path) {
  if (fwrite(v, sizeof(float), n, f) != n) edit_error("Could not write output file : ", path);
}

// Rows of the phase screen are formed in parallel a batch at a time and
// written in order from the main thread, with the progress of each row
// printed just before it is written.
int batch_rows(int ncol) {
  const long long target = 1 << 22;  // floats a batch
  long long rows = target / (2LL * ncol);
  return (int)std::clamp(rows, 1LL, (long long)std::max(1, Nlig));
}

}  // namespace

int main(int argc, char **argv) {
  char file_master[kPathCapacity], file_slave[kPathCapacity];
  char output_dir[kPathCapacity], file_out[kPathCapacity];
  char format_text[kFormatCapacity];
  int nwin_row = 0, nwin_col = 0;

  build_usage();
  if (get_commandline_prm(argc, argv, "-help", prm_type_flag, NULL, 0, UsageHelp)) {
    printf("\n Usage:\n%s\n", UsageHelp);
    return 1;
  }
  if (argc < 17) edit_error("Not enough input arguments\n Usage:\n", UsageHelp);

  Nlig = 0;
  Ncol = 0;
  get_commandline_prm_string(argc, argv, "-ifm", file_master, kPathCapacity, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-ifs", file_slave, kPathCapacity, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-od", output_dir, kDirCapacity, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nwr", prm_type_int, &nwin_row, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nwc", prm_type_int, &nwin_col, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nr", prm_type_int, &Nlig, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nc", prm_type_int, &Ncol, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-fmt", format_text, kFormatCapacity, 1, UsageHelp);
  check_sizes(nwin_row, nwin_col);

  const int max_threads = omp_get_max_threads();
  QVL_Threads = max_threads > 2 ? max_threads - 1 : 1;
  omp_set_num_threads(QVL_Threads);

  check_file(file_master);
  check_file(file_slave);
  check_dir(output_dir);

  const int nfft_row = (int)fe_grid_size(nwin_row);
  const int nfft_col = (int)fe_grid_size(nwin_col);
  const int scratch = 2 * std::max(nfft_row, nfft_col);
  const enum fe_format format = fe_parse_format(format_text);

  float **M_in = matrix_float(2, 2 * Ncol);
  float **Interf = matrix_float(nfft_row, 2 * nfft_col);
  float *px = vector_float(2 * Nlig);
  float *py = vector_float(2 * Ncol);
  const int batch = batch_rows(Ncol);
  float *FE = vector_float((int)(2LL * Ncol * batch));

  FILE *in_master = fopen(file_master, "rb");
  if (in_master == NULL) edit_error("Could not open input file : ", file_master);
  FILE *in_slave = fopen(file_slave, "rb");
  if (in_slave == NULL) edit_error("Could not open input file : ", file_slave);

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
  if (snprintf(file_out, sizeof file_out, "%s%s", output_dir, kOutputName) >= (int)sizeof file_out)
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
