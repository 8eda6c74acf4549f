// The image formats as their tables lay them out, written field by field in
// the tests (independent of the library's own header writers), and small
// helpers for images and colour-map files.
#ifndef QVL_TESTS_IMAGEOUT_FIXTURE_H
#define QVL_TESTS_IMAGEOUT_FIXTURE_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "tests/support/files.h"

namespace qvl_image_test {

// Little-endian fields appended to a byte string.
struct Le {
  std::string s;
  Le &u8(unsigned v) {
    s.push_back((char)(v & 0xFF));
    return *this;
  }
  Le &u16(unsigned v) { return u8(v).u8(v >> 8); }
  Le &u32(uint64_t v) { return u16((unsigned)(v & 0xFFFF)).u16((unsigned)(v >> 16)); }
  Le &bytes(const std::string &b) {
    s += b;
    return *this;
  }
};

inline int64_t pad_of(int64_t row_bytes) { return (4 - row_bytes % 4) % 4; }

// The 54 bytes of an 8-bit BMP (offsets 0 ... 50 of its table).
inline std::string bmp8_header(int64_t nlig, int64_t ncol) {
  Le h;
  h.u8('B').u8('M').u32(nlig * (ncol + pad_of(ncol)) + 1078).u32(0).u32(1078).u32(40);
  h.u32(ncol).u32(nlig).u16(1).u16(8).u32(0).u32(nlig * ncol).u32(0).u32(0).u32(256).u32(0);
  return h.s;
}

// The 54 bytes of a 24-bit BMP.
inline std::string bmp24_header(int64_t nlig, int64_t ncol) {
  Le h;
  h.u8('B').u8('M').u32(nlig * (3 * ncol + pad_of(3 * ncol)) + 54).u32(0).u32(54).u32(40);
  h.u32(ncol).u32(nlig).u16(1).u16(24).u32(0).u32(3 * ncol * nlig).u32(2952).u32(2952);
  h.u32(0).u32(0);
  return h.s;
}

inline std::string tiff_header(int64_t nlig, int64_t ncol) {
  Le h;
  h.u8(0x49).u8(0x49).u16(42).u32(3 * nlig * ncol + 8);
  return h.s;
}

// The 198 bytes after the pixels of a TIFF: directory, next offset, values.
inline std::string tiff_footer(int64_t nlig, int64_t ncol) {
  const int64_t n = 3 * nlig * ncol;
  Le f;
  f.u16(14);
  auto entry = [&](unsigned tag, unsigned type, unsigned count, uint64_t value) {
    f.u16(tag).u16(type).u32(count).u32(value);
  };
  entry(256, 3, 1, ncol);
  entry(257, 3, 1, nlig);
  entry(258, 3, 3, n + 182);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, 8);
  entry(274, 3, 1, 1);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, nlig);
  entry(279, 4, 1, n);
  entry(282, 5, 1, n + 188);
  entry(283, 5, 1, n + 196);
  entry(284, 3, 1, 1);
  entry(296, 3, 1, 2);
  f.u32(0);
  for (unsigned v : {8u, 8u, 8u, 0u, 0u, 0u, 255u, 255u, 255u, 1u, 1u, 1u}) f.u16(v);
  return f.s;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream &operator<<(std::ostream &os, const Rgb &c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The text of a bitmap's header sidecar; max and min as the file prints
// them ("%f").
inline std::string sidecar_text(int nlig, int ncol, const std::string &max,
                                const std::string &min, int bits) {
  return "ENVI\ndescription = {\nQuorvelin File Imported to ENVI }\nsamples = " +
         std::to_string(ncol) + "\nlines   = " + std::to_string(nlig) + "\nmax val = " + max +
         "\nmin val = " + min + "\ncolor   = " + std::to_string(bits) + " bytes\n";
}

// A 1024-byte palette: entries[k] for k below their count, zero after.
inline std::string palette(const std::vector<Rgb> &entries) {
  Le p;
  for (int k = 0; k < 256; ++k) {
    const Rgb c = k < (int)entries.size() ? entries[k] : Rgb{0, 0, 0};
    p.u8(c.b).u8(c.g).u8(c.r).u8(0);
  }
  return p.s;
}

// A colour-map file of the given entries (red green blue a line).
inline void write_colour_map(const std::string &path, const std::vector<Rgb> &entries) {
  std::string t = "JASC-PAL\n0100\n" + std::to_string(entries.size()) + "\n";
  for (const Rgb &c : entries)
    t += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
  qvl_test::write_file(path, t);
}

// Distinct colours for entry k of a test colour map.
inline std::vector<Rgb> test_colours(int n) {
  std::vector<Rgb> v;
  for (int k = 0; k < n; ++k) v.push_back({(k * 7 + 3) % 256, (k * 13 + 100) % 256, 255 - k});
  return v;
}

// A row_matrix image owning its rows.
class Image {
 public:
  Image(int nlig, int ncol) : nlig_(nlig), ncol_(ncol), m_(matrix_float(nlig, ncol)) {}
  Image(const std::vector<std::vector<float>> &rows)
      : Image((int)rows.size(), rows.empty() ? 0 : (int)rows[0].size()) {
    for (int i = 0; i < nlig_; ++i)
      for (int c = 0; c < ncol_; ++c) m_[i][c] = rows[i][c];
  }
  ~Image() { free_matrix_float(m_, nlig_); }
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  float **rows() const { return m_; }
  float *operator[](int i) const { return m_[i]; }
  int nlig() const { return nlig_; }
  int ncol() const { return ncol_; }

 private:
  int nlig_, ncol_;
  float **m_;
};

}  // namespace qvl_image_test

#endif
