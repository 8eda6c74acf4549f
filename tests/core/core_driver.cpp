// Runs one core operation whose outcome may end the process, for the tests
// that watch a real process's output and exit status.
//   core_driver error MESSAGE DETAIL
//   core_driver error-threads
//   core_driver alloc NAME                (an allocation that cannot succeed)
//   core_driver fft N DIR
//   core_driver option TYPE REQUIRED KEYWORD CAPACITY ARGS...
//   core_driver getchar                   (two replies read from stdin)
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <sys/resource.h>

#include <atomic>
#include <string>

#include "QuorvelinLib/core/core.h"

namespace {

// Makes a request of a few GiB fail: a cap on the address space, or under
// AddressSanitizer its own allocation limit (set by the test's environment).
void limit_memory() {
#if !defined(__SANITIZE_ADDRESS__)
  struct rlimit lim = {1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &lim);
#endif
}

int alloc(const std::string &name) {
  const int huge = 1 << 30;
  limit_memory();
  if (name == "vector_char") vector_char(INT_MAX);
  if (name == "vector_short_int") vector_short_int(huge);
  if (name == "vector_int") vector_int(huge);
  if (name == "vector_float") vector_float(huge);
  if (name == "vector_double_float") vector_double_float(huge);
  if (name == "cplx_vector") cplx_vector(huge);
  if (name == "matrix_float.1") matrix_float(huge, 1);
  if (name == "matrix_float.2") matrix_float(1, huge);
  if (name == "matrix_int.2") matrix_int(2, huge);
  if (name == "matrix_char.1") matrix_char(huge, 1);
  if (name == "matrix_char.2") matrix_char(1, INT_MAX);
  if (name == "cplx_matrix.1") cplx_matrix(huge, 1);
  if (name == "cplx_matrix.2") cplx_matrix(1, huge);
  if (name == "matrix3d_float.1") matrix3d_float(huge, 1, 1);
  if (name == "matrix3d_float.2") matrix3d_float(1, huge, 1);
  if (name == "matrix3d_float.3") matrix3d_float(1, 1, huge);
  if (name == "cplx_matrix3d.1") cplx_matrix3d(huge, 1, 1);
  if (name == "cplx_matrix3d.2") cplx_matrix3d(1, huge, 1);
  if (name == "cplx_matrix3d.3") cplx_matrix3d(1, 1, huge);
  if (name == "negative") vector_float(-5);
  printf("allocated\n");
  return 0;
}

int threads_fail() {
  // Every thread of a team fails at about the same moment.
  omp_set_num_threads(8);
  std::atomic<int> ready{0};
#pragma omp parallel
  {
    ready.fetch_add(1);
    while (ready.load() < omp_get_num_threads()) {
    }
    edit_error("failed in thread", "");
  }
  return 0;
}

int option(int argc, char **argv) {
  const int type = atoi(argv[2]);
  const int required = atoi(argv[3]);
  const char *keyword = argv[4];
  const int capacity = atoi(argv[5]);
  // The reader sees the arguments after CAPACITY, the first as program name.
  char **args = argv + 6;
  const int nargs = argc - 6;
  int i = 7;
  float f = 2.5f;
  char s[64] = "unset";
  int found = 0;
  switch (type) {
    case prm_type_int:
      found = get_commandline_prm(nargs, args, keyword, type, &i, required, "USAGE");
      printf("found %d int %d\n", found, i);
      break;
    case prm_type_float:
      found = get_commandline_prm(nargs, args, keyword, type, &f, required, "USAGE");
      printf("found %d float %g\n", found, f);
      break;
    case prm_type_string:
      found = capacity > 0
                  ? get_commandline_prm_string(nargs, args, keyword, s, capacity, required, "USAGE")
                  : get_commandline_prm(nargs, args, keyword, type, s, required, "USAGE");
      printf("found %d string %s\n", found, s);
      break;
    default:
      found = get_commandline_prm(nargs, args, keyword, type, &i, required, "USAGE");
      printf("found %d\n", found);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "error" && argc == 4) edit_error(argv[2], argv[3]);
  if (cmd == "error-threads") return threads_fail();
  if (cmd == "alloc" && argc == 3) return alloc(argv[2]);
  if (cmd == "fft" && argc == 4) {
    float x[64] = {0};
    Fft(x, atoi(argv[2]), atoi(argv[3]));
    printf("done\n");
    return 0;
  }
  if (cmd == "option" && argc >= 7) return option(argc, argv);
  if (cmd == "getchar") {
    int a = get_one_char_only();
    int b = get_one_char_only();
    printf("%d %d\n", a, b);
    return 0;
  }
  return 2;
}
