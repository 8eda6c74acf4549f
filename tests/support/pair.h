// Synthetic interferometric pairs: a master and a slave image whose product
// master x conj(slave) is a pure fringe exp(i*2*pi*(fr*row + fc*col)).
#ifndef QVL_TESTS_PAIR_H
#define QVL_TESTS_PAIR_H

#include <string>

namespace qvl_test {

// Writes nlig rows of ncol complex float32 samples to each file. The slave
// carries a pseudo-random phase (seeded) that the product cancels, so the
// fringe only shows in the interferogram.
void write_fringe_pair(const std::string &master, const std::string &slave, int nlig, int ncol,
                       double fr, double fc, unsigned seed = 1);

}  // namespace qvl_test

#endif
