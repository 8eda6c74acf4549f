// Fixtures of the sub-aperture tests: channel files made from sample
// vectors, row buffers from the library's allocator, and random images.
#ifndef QVL_TESTS_NUMERICS_SUBAPERTURE_FIXTURES_H
#define QVL_TESTS_NUMERICS_SUBAPERTURE_FIXTURES_H

#include <stdio.h>

#include <random>
#include <vector>

#include "QuorvelinLib/core/core.h"

namespace qvl_subaperture_test {

// An anonymous file holding the given floats, positioned at its start.
class ChannelFile {
 public:
  explicit ChannelFile(const std::vector<float> &values) : f_(tmpfile()) {
    if (f_ != nullptr) {
      fwrite(values.data(), sizeof(float), values.size(), f_);
      rewind(f_);
    }
  }
  ~ChannelFile() {
    if (f_ != nullptr) fclose(f_);
  }
  ChannelFile(const ChannelFile &) = delete;
  ChannelFile &operator=(const ChannelFile &) = delete;
  FILE *get() const { return f_; }

 private:
  FILE *f_;
};

// rows x cols floats from matrix_float, released with free_matrix_float.
class Rows {
 public:
  Rows(int rows, int cols) : rows_(rows), cols_(cols), m_(matrix_float(rows, cols)) {}
  ~Rows() {
    if (m_ != nullptr) free_matrix_float(m_, rows_);
  }
  Rows(Rows &&o) noexcept : rows_(o.rows_), cols_(o.cols_), m_(o.m_) { o.m_ = nullptr; }
  Rows(const Rows &) = delete;
  Rows &operator=(const Rows &) = delete;
  float **get() const { return m_; }
  float *operator[](int i) const { return m_[i]; }
  std::vector<float> row(int i) const { return std::vector<float>(m_[i], m_[i] + cols_); }
  // Every float of every row, for comparisons of whole results.
  std::vector<float> all() const {
    std::vector<float> v;
    for (int i = 0; i < rows_; ++i) v.insert(v.end(), m_[i], m_[i] + cols_);
    return v;
  }

 private:
  int rows_, cols_;
  float **m_;
};

// nlig rows of ncol complex samples, uniform in [-1, 1).
inline std::vector<float> random_image(int nlig, int ncol, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(2 * (size_t)nlig * ncol);
  for (auto &x : v) x = u(gen);
  return v;
}

// Sample (k, c) of a row-major complex image of ncol columns: {re, im}.
inline const float *sample(const std::vector<float> &img, int ncol, int k, int c) {
  return img.data() + 2 * ((size_t)k * ncol + c);
}

}  // namespace qvl_subaperture_test

#endif
