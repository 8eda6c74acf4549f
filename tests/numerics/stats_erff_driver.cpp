// A program linked with the library and the math library that calls both
// error functions: prints the object that provides erff, then erff(0.5) and
// the library's qvl_erff(0.5).
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>

#include "QuorvelinLib/numerics/statistics.h"

int main() {
  float (*libm_erff)(float) = &::erff;
  Dl_info info;
  if (dladdr((void *)libm_erff, &info) == 0 || info.dli_fname == nullptr) return 2;
  volatile float half = 0.5f;
  printf("%s\n%.9g\n%.9g\n", info.dli_fname, libm_erff(half), qvl_erff(half));
  return 0;
}
