// Runs one sub-aperture step in a process of its own, for the tests of the
// console progress and of the paths that end the process. Channel files are
// temporary files of FILEROWS rows of NCOL complex samples; buffers hold
// exactly the rows and floats that the arguments name, so that a step that
// wrote past them would be caught by the sanitizers.
//   subaperture_driver spectrum NLIG NCOL N NROW ORIENT NCH FILEROWS
//   subaperture_driver compensate NLIG NCOL N NROW ORIENT SHIFT FILEROWS
//   subaperture_driver doppler N NWIN
//   subaperture_driver correction N NWIN SHIFT
//   subaperture_driver select N POS WIDTH NROW
//   subaperture_driver hamming N
//   subaperture_driver config DIR
// Prints "done" when the step returns.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/subaperture.h"

namespace {

int arg(char **argv, int i) { return atoi(argv[i]); }

FILE *channel_file(int rows, int ncol) {
  FILE *f = tmpfile();
  if (f == nullptr) exit(3);
  std::vector<float> row(2 * (size_t)(ncol > 0 ? ncol : 0), 1.0f);
  for (int k = 0; k < rows && !row.empty(); ++k) fwrite(row.data(), sizeof(float), row.size(), f);
  rewind(f);
  return f;
}

int floats_for(int n) { return n > 0 ? 2 * n : 2; }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const char *op = argv[1];
  if (strcmp(op, "spectrum") == 0 && argc == 9) {
    const int nlig = arg(argv, 2), ncol = arg(argv, 3), n = arg(argv, 4), nrow = arg(argv, 5);
    const int orient = arg(argv, 6), nch = arg(argv, 7), file_rows = arg(argv, 8);
    std::vector<FILE *> files;
    for (int ch = 0; ch < nch; ++ch) files.push_back(channel_file(file_rows, ncol));
    float **spec = matrix_float(nch, n > 0 ? n : 1);
    float **buf = matrix_float(nrow > 0 ? nrow : 0, floats_for(n));
    estimate_spectrum(files.data(), nch, spec, buf, nlig, ncol, n, 0, nrow, orient);
    free_matrix_float(buf, nrow > 0 ? nrow : 0);
    free_matrix_float(spec, nch);
    for (FILE *f : files) fclose(f);
  } else if (strcmp(op, "compensate") == 0 && argc == 9) {
    const int nlig = arg(argv, 2), ncol = arg(argv, 3), n = arg(argv, 4), nrow = arg(argv, 5);
    const int orient = arg(argv, 6), shift = arg(argv, 7), file_rows = arg(argv, 8);
    FILE *f = channel_file(file_rows, ncol);
    std::vector<float> corr(n > 0 ? n : 1, 1.0f);
    float **buf = matrix_float(nrow > 0 ? nrow : 0, floats_for(n));
    compensate_spectrum(f, corr.data(), buf, nlig, ncol, n, 0, nrow, orient, shift);
    free_matrix_float(buf, nrow > 0 ? nrow : 0);
    fclose(f);
  } else if (strcmp(op, "doppler") == 0 && argc == 4) {
    const int n = arg(argv, 2), nwin = arg(argv, 3);
    std::vector<float> s(n > 0 ? n : 1, 1.0f);
    float *spec[1] = {s.data()};
    int shift = -1;
    estimate_dopplershift(0, spec, &shift, n, nwin);
  } else if (strcmp(op, "correction") == 0 && argc == 5) {
    const int n = arg(argv, 2), nwin = arg(argv, 3), shift = arg(argv, 4);
    std::vector<float> s(n > 0 ? n : 1, 1.0f), c(n > 0 ? n : 1);
    float *spec[1] = {s.data()}, *corr[1] = {c.data()};
    int first = 0, last = 0;
    correction_function(1, spec, corr, 1, &first, &last, n, nwin, shift);
  } else if (strcmp(op, "select") == 0 && argc == 6) {
    const int n = arg(argv, 2), pos = arg(argv, 3), width = arg(argv, 4), nrow = arg(argv, 5);
    std::vector<float> window(width > 0 ? width : 1, 1.0f), w(n > 0 ? n : 1);
    float **in = matrix_float(nrow > 0 ? nrow : 0, floats_for(n));
    float **out = matrix_float(nrow > 0 ? nrow : 0, floats_for(n));
    select_sub_spectrum(in, out, pos, window.data(), width, w.data(), n, nrow);
    free_matrix_float(out, nrow > 0 ? nrow : 0);
    free_matrix_float(in, nrow > 0 ? nrow : 0);
  } else if (strcmp(op, "hamming") == 0 && argc == 3) {
    const int n = arg(argv, 2);
    std::vector<float> w(n > 0 ? n : 1);
    hamming(0.54f, w.data(), n);
  } else if (strcmp(op, "config") == 0 && argc == 3) {
    write_config_sub(argv[2], 10, 20, "monostatic", "full", 2, 5, 50.0f, 2.5f);
  } else {
    return 2;
  }
  printf("done\n");
  return 0;
}
