// Command line of kelvastor: usage text, options, size and memory checks.
#include "kelvastor/command_line.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "kelvastor/flat_earth.h"

namespace {

// Largest value of the output directory: it leaves room for the separator
// that check_dir appends and the output file name.
constexpr int kDirCapacity = QVL_PATH_LEN - 1 - (int)(sizeof FE_OUTPUT_NAME - 1);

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

// What the allocator family takes from the heap: each block carries the
// heap's bookkeeping besides its elements.
constexpr uint64_t kBlockOverhead = 16;

uint64_t vector_bytes(uint64_t floats) { return (floats + 1) * sizeof(float) + kBlockOverhead; }

uint64_t matrix_bytes(uint64_t nrow, uint64_t ncol) {
  return nrow * sizeof(float *) + kBlockOverhead + nrow * (ncol * sizeof(float) + kBlockOverhead);
}

}  // namespace

extern "C" int fe_read_command_line(int argc, char **argv, char *file_master, char *file_slave,
                                    char *output_dir, char *format_text, int *nwin_row,
                                    int *nwin_col) {
  build_usage();
  if (get_commandline_prm(argc, argv, "-help", prm_type_flag, NULL, 0, UsageHelp)) {
    printf("\n Usage:\n%s\n", UsageHelp);
    return 0;
  }
  if (argc < 17) edit_error("Not enough input arguments\n Usage:\n", UsageHelp);

  Nlig = 0;
  Ncol = 0;
  *nwin_row = 0;
  *nwin_col = 0;
  get_commandline_prm_string(argc, argv, "-ifm", file_master, QVL_PATH_LEN, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-ifs", file_slave, QVL_PATH_LEN, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-od", output_dir, kDirCapacity, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nwr", prm_type_int, nwin_row, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nwc", prm_type_int, nwin_col, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nr", prm_type_int, &Nlig, 1, UsageHelp);
  get_commandline_prm(argc, argv, "-nc", prm_type_int, &Ncol, 1, UsageHelp);
  get_commandline_prm_string(argc, argv, "-fmt", format_text, FE_FORMAT_LEN, 1, UsageHelp);
  check_sizes(*nwin_row, *nwin_col);
  return 1;
}

extern "C" int fe_batch_rows(int nlig, int ncol) {
  const long long target = 1 << 22;  // floats a batch
  long long rows = target / (2LL * ncol);
  return (int)std::clamp(rows, 1LL, (long long)std::max(1, nlig));
}

extern "C" uint64_t fe_memory_needed(int nlig, int ncol, int nwin_row, int nwin_col, int threads,
                                     const char **keyword) {
  // The sizes passed the command-line checks: grid axes up to 2^29 and image
  // axes below 2^30, so no sum here comes near 2^64.
  const uint64_t nfft_row = (uint64_t)fe_grid_size(nwin_row);
  const uint64_t nfft_col = (uint64_t)fe_grid_size(nwin_col);
  const uint64_t scratch = 2 * std::max(nfft_row, nfft_col);
  const uint64_t batch = (uint64_t)fe_batch_rows(nlig, ncol);
  // Each thread of a pass holds one scratch buffer at a time: the row pass
  // has nwin_row iterations, the column pass nfft_col.
  const uint64_t team = (uint64_t)std::max(threads, 1);
  const uint64_t held = std::min(team, std::max((uint64_t)nwin_row, nfft_col));
  const uint64_t grid = matrix_bytes(nfft_row, 2 * nfft_col) + held * vector_bytes(scratch);
  const uint64_t rows = vector_bytes(2 * (uint64_t)nlig);  // row ramp
  const uint64_t cols = matrix_bytes(2, 2 * (uint64_t)ncol) + vector_bytes(2 * (uint64_t)ncol) +
                        vector_bytes(2 * (uint64_t)ncol * batch);  // row buffers, column ramp, output batch
  if (keyword != NULL) {
    if (grid >= rows && grid >= cols)
      *keyword = nfft_row >= nfft_col ? "-nwr" : "-nwc";
    else
      *keyword = rows >= cols ? "-nr" : "-nc";
  }
  return grid + rows + cols;
}

extern "C" void fe_check_memory(int nlig, int ncol, int nwin_row, int nwin_col, int threads,
                                int64_t available) {
  if (available <= 0) return;
  const char *keyword = "";
  const uint64_t needed = fe_memory_needed(nlig, ncol, nwin_row, nwin_col, threads, &keyword);
  if (needed <= (uint64_t)available) return;
  const uint64_t mb = 1024 * 1024;
  char line[160];
  snprintf(line, sizeof line,
           "\n The value of the %%s option needs %llu MB of memory, more than the %llu MB available\n",
           (unsigned long long)((needed + mb - 1) / mb), (unsigned long long)((uint64_t)available / mb));
  refuse_size(line, keyword);
}
