/* A C tool of the suite: resolves a format code, names its element files and
 * transforms an impulse, through the installed headers and archives. */
#include <stdio.h>
#include <string.h>

#include <QuorvelinLib/blockio/blockio.h>
#include <QuorvelinLib/core/core.h>
#include <QuorvelinLib/formats/vocabulary.h>
#include <QuorvelinLib/qvl_globals.h>

int main(void) {
  char code[QVL_FORMAT_LEN] = "C3T3";
  char in[QVL_FORMAT_LEN], out[QVL_FORMAT_LEN];
  int n_in = 0, n_out = 0;
  PolTypeConfig(code, &n_in, in, &n_out, out, "");
  if (strcmp(in, "C3") != 0 || strcmp(out, "T3") != 0 || n_in != 9 || n_out != 9) {
    printf("C3T3 resolved to %s (%d) and %s (%d)\n", in, n_in, out, n_out);
    return 1;
  }

  char dir[QVL_PATH_LEN] = "data/set";
  check_dir(dir);
  char **names = matrix_char(9, QVL_PATH_LEN);
  init_file_name(out, dir, names);
  int ok = strcmp(names[0], "data/set/T11.bin") == 0 && strcmp(names[8], "data/set/T33.bin") == 0;
  free_matrix_char(names, 9);
  if (!ok) {
    printf("wrong element file names\n");
    return 1;
  }

  float *x = vector_float(8);
  x[0] = 1.0f; /* an impulse transforms into all ones */
  Fft(x, 4, 1);
  for (int i = 0; i < 4; ++i)
    if (x[2 * i] != 1.0f || x[2 * i + 1] != 0.0f) ok = 0;
  free_vector_float(x);
  if (!ok || CheckFreeMemory() < 0) {
    printf("wrong transform\n");
    return 1;
  }
  printf("C consumer: C3T3 -> %s, %s; files T11.bin .. T33.bin; FFT of an impulse\n", in, out);
  return 0;
}
