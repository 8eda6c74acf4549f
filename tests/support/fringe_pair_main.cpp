// fringe_pair: makes a synthetic interferometric pair with a known fringe,
// and reads back the fringe of a phase screen.
//   fringe_pair make MASTER SLAVE ROWS COLS FRINGE_ROW FRINGE_COL
//   fringe_pair show SCREEN ROWS COLS FORMAT
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/pair.h"

namespace {

int usage() {
  std::printf(
      "usage: fringe_pair make MASTER SLAVE ROWS COLS FRINGE_ROW FRINGE_COL\n"
      "       fringe_pair show SCREEN ROWS COLS FORMAT\n");
  return 2;
}

// Sample (r, c) of a screen as a unit complex value.
std::complex<double> sample(const std::vector<float> &v, int cols, bool complex_screen, double scale,
                            int r, int c) {
  const size_t i = (size_t)r * cols + c;
  if (complex_screen) return {v[2 * i], v[2 * i + 1]};
  return std::polar(1.0, v[i] * scale);
}

int show(const char *path, int rows, int cols, const char *format) {
  const bool complex_screen = std::strcmp(format, "cmplx") == 0;
  const double scale = std::strcmp(format, "realdeg") == 0 ? M_PI / 180.0 : 1.0;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr || rows < 2 || cols < 2) return usage();
  std::vector<float> v((complex_screen ? 2 : 1) * (size_t)rows * cols);
  const size_t got = std::fread(v.data(), sizeof(float), v.size(), f);
  std::fclose(f);
  if (got != v.size()) {
    std::printf("%s holds %zu floats, %zu expected\n", path, got, v.size());
    return 1;
  }
  auto z = [&](int r, int c) { return sample(v, cols, complex_screen, scale, r, c); };
  const double fr = std::arg(z(1, 0) / z(0, 0)) / (2 * M_PI);
  const double fc = std::arg(z(0, 1) / z(0, 0)) / (2 * M_PI);
  std::printf("%s: %d x %d samples (%s), fringe %.6f cycles per row, %.6f per column\n", path, rows,
              cols, format, fr, fc);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 8 && std::strcmp(argv[1], "make") == 0) {
    qvl_test::write_fringe_pair(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                                std::atof(argv[6]), std::atof(argv[7]));
    std::printf("pair of %s x %s samples with a fringe of %s cycles per row, %s per column: %s %s\n",
                argv[4], argv[5], argv[6], argv[7], argv[2], argv[3]);
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "show") == 0)
    return show(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  return usage();
}
