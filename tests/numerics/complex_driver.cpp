// Runs a complex matrix operation whose scratch vector cannot be allocated,
// for the tests that watch the process end:
//   complex_driver mat-vect | quadratic-form
// Prints "returned" if the call comes back.
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include "QuorvelinLib/numerics/complex.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
#if !defined(__SANITIZE_ADDRESS__)
  // A request of a few GiB fails under this cap (under AddressSanitizer its
  // own allocation limit, set by the test's environment, does).
  struct rlimit lim = {1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &lim);
#endif
  const int huge = 1 << 30;
  cplx **A = cplx_matrix(1, 1);
  cplx v[2] = {{1, 0}, {1, 0}}, w[2];
  float vr[2] = {1, 1};
  if (strcmp(argv[1], "mat-vect") == 0) cplx_mul_mat_vect(A, vr, w, 1, huge);
  if (strcmp(argv[1], "quadratic-form") == 0) cplx_quadratic_form(A, v, 1, huge);
  printf("returned\n");
  cplx_free_matrix(A, 1);
  return 0;
}
