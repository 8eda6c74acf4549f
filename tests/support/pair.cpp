#include "tests/support/pair.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace qvl_test {

void write_fringe_pair(const std::string &master, const std::string &slave, int nlig, int ncol,
                       double fr, double fc, unsigned seed) {
  FILE *fm = std::fopen(master.c_str(), "wb");
  FILE *fs = std::fopen(slave.c_str(), "wb");
  if (fm == nullptr || fs == nullptr) throw std::runtime_error("cannot write the pair");
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> phase(-M_PI, M_PI);
  std::vector<float> m(2 * (size_t)ncol), s(2 * (size_t)ncol);
  for (int r = 0; r < nlig; ++r) {
    for (int c = 0; c < ncol; ++c) {
      const double psi = phase(gen);
      const double phi = 2.0 * M_PI * (fr * r + fc * c);
      m[2 * c] = (float)std::cos(psi + phi);
      m[2 * c + 1] = (float)std::sin(psi + phi);
      s[2 * c] = (float)std::cos(psi);
      s[2 * c + 1] = (float)std::sin(psi);
    }
    std::fwrite(m.data(), sizeof(float), m.size(), fm);
    std::fwrite(s.data(), sizeof(float), s.size(), fs);
  }
  if (std::fclose(fm) != 0 || std::fclose(fs) != 0) throw std::runtime_error("cannot write the pair");
}

}  // namespace qvl_test
