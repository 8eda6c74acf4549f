// Runs the Jacobi eigen-decomposition from its command line, for the calls
// that end the process or that take non-finite input:
//   size <n>: Diagonalisation of an n x n zero matrix (sizes outside 1 .. 9
//             are refused)
//   nonfinite <n> <i> <j> <part 0|1> <nan|inf|-inf>: a fixed positive
//             Hermitian n x n matrix with one part of element (i, j) replaced;
//             prints the eigenvalues, one a line
// Prints "ok" when the call returns.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <limits>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/numerics/matrix.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const int n = atoi(argv[2]);
  const int room = n < 1 ? 1 : n;
  float ***m = matrix3d_float(room, room, 2), ***v = matrix3d_float(room, room, 2);
  float *lambda = vector_float(room);
  if (strcmp(argv[1], "nonfinite") == 0) {
    if (argc < 7) return 2;
    // (i + j + 1) on the diagonal plus 0.5 + 0.25 i (conjugated below) off it.
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        m[i][j][0] = i == j ? (float)(2 * n + i) : 0.5f;
        m[i][j][1] = i == j ? 0.0f : (i < j ? 0.25f : -0.25f);
      }
    const char *text = argv[6];
    float value = std::numeric_limits<float>::quiet_NaN();
    if (strcmp(text, "inf") == 0) value = INFINITY;
    if (strcmp(text, "-inf") == 0) value = -INFINITY;
    m[atoi(argv[3])][atoi(argv[4])][atoi(argv[5])] = value;
  } else if (strcmp(argv[1], "size") != 0) {
    return 2;
  }
  Diagonalisation(n, m, v, lambda);
  for (int k = 0; k < n; k++) printf("%g\n", (double)lambda[k]);
  printf("ok\n");
  free_vector_float(lambda);
  free_matrix3d_float(v, room, room);
  free_matrix3d_float(m, room, room);
  return 0;
}
