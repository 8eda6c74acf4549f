// Sizes that the fuzzing of the image writers reached: images of no columns
// or no rows, which still get a whole file of their format (an 8-bit image
// of no columns needs no bytes at all), and BMP sizes whose byte count
// passes 2^63, refused like every size beyond the format.
#include <gtest/gtest.h>

#include <string>

#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

TEST(EmptyImages, WritersWriteTheWholeFileOfTheirFormat) {
  qvl_test::TempDir tmp;
  const std::string map = tmp.file("map.txt");
  qvl_test::write_file(map, "Colour map\n2\n0 0 0\n255 255 255\n");
  float *rows[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};  // rows of no floats
  float zero_row[1] = {0.0f};
  for (float *&r : rows) r = zero_row;
  const struct {
    int nlig, ncol;
  } sizes[] = {{256, 0}, {0, 7}, {0, 0}};
  for (const auto &s : sizes) {
    SCOPED_TRACE(std::to_string(s.nlig) + " x " + std::to_string(s.ncol));
    const std::string bmp8 = tmp.file("char.bmp");
    // No bytes at all for an image of no pixels: the pointer is null.
    bmp_8bit_char(s.nlig, s.ncol, 1.0f, 0.0f, map.c_str(), nullptr, bmp8.c_str());
    const long long stride8 = (s.ncol + 3) / 4 * 4;
    EXPECT_EQ(qvl_test::read_file(bmp8).size(), 1078 + s.nlig * stride8);
    EXPECT_FALSE(qvl_test::read_file(bmp8 + ".hdr").empty());
    if (s.nlig <= 5) {
      const std::string tif = tmp.file("image.tif");
      tiff_24bit(s.nlig, s.ncol, 1, rows, tif.c_str());
      EXPECT_EQ(qvl_test::read_file(tif).size(), 8u + 3u * s.nlig * s.ncol + 198u);
    }
  }
}

TEST(BmpSizes, RefusedAtTheFormatsLimitAndWithoutOverflow) {
  const struct {
    const char *bits, *nlig, *ncol;
    bool written;
  } cases[] = {
      {"8", "2", "2147483092", true},    // 1078 + 2 * 2147483092 = 2^32 - 34
      {"8", "2", "2147483112", false},   // 6 bytes beyond 2^32 - 1
      {"24", "1", "1431655746", true},   // 54 + 4294967240 = 2^32 - 2
      {"24", "1", "1431655747", false},  // 3 bytes beyond
      {"24", "2139076223", "2134376448", false},  // Nlig * stride beyond 2^63
      {"24", "2147483647", "2147483647", false},
  };
  for (const auto &c : cases) {
    qvl_test::ProcessResult r = qvl_test::run_process(
        {qvl_test::built_program("imageout_sizes_driver"), c.bits, c.nlig, c.ncol});
    if (c.written) {
      EXPECT_EQ(r.out, "written\n") << c.nlig << " x " << c.ncol;
      EXPECT_EQ(r.status, 0);
    } else {
      EXPECT_EQ(r.out.rfind("\n A processing error occured ! \n Image too large for a BMP file : ", 0), 0u)
          << c.nlig << " x " << c.ncol << ": " << r.out;
      EXPECT_NE(r.out.find("at most 4294967295\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.status, 1);
    }
  }
}

}  // namespace
