// make_pair: writes a synthetic interferometric pair with a known fringe.
// Usage: make_pair master.bin slave.bin rows cols fringe_row fringe_col
#include <cstdio>
#include <cstdlib>

#include "tests/support/pair.h"

int main(int argc, char **argv) {
  if (argc != 7) {
    std::printf("usage: make_pair master.bin slave.bin rows cols fringe_row fringe_col\n");
    return 2;
  }
  qvl_test::write_fringe_pair(argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                              std::atof(argv[5]), std::atof(argv[6]));
  std::printf("pair of %s x %s samples, fringe (%s, %s) cycles per sample: %s %s\n", argv[3],
              argv[4], argv[5], argv[6], argv[1], argv[2]);
  return 0;
}
