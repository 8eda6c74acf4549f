// Headers and whole image files, byte for byte against the formats' tables.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "QuorvelinLib/imageout/imageout.h"
#include "tests/imageout/imageout_fixture.h"
#include "tests/support/files.h"

namespace {

using qvl_image_test::bmp24_header;
using qvl_image_test::bmp8_header;
using qvl_image_test::Image;
using qvl_image_test::Le;
using qvl_image_test::pad_of;
using qvl_image_test::palette;
using qvl_image_test::Rgb;
using qvl_image_test::sidecar_text;
using qvl_image_test::test_colours;
using qvl_image_test::tiff_footer;
using qvl_image_test::tiff_header;
using qvl_image_test::write_colour_map;

// Calls the header and image writers in the test's own process and compares their output with byte
// strings that the fixture builds field by field. Header tests take the bytes from a temporary
// stream through on_stream(). Image tests write to a temporary directory, read the file back with
// written() and compare it with a header, a palette where the format has one, the pixel rows and,
// for TIFF, a footer, joined in file order. bmp_rows() reverses and pads its rows, so they are
// given top first.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// What a header writer puts on a stream.
std::string on_stream(const std::function<void(FILE *)> &write) {
  // The position after writing is the length of the output. rewind() also meets C's rule that a
  // stream be repositioned between writing and reading, and the file from tmpfile() disappears on
  // fclose().
  FILE *f = tmpfile();
  write(f);
  const long n = ftell(f);
  rewind(f);
  std::string s((size_t)n, '\0');
  EXPECT_EQ(fread(s.data(), 1, s.size(), f), s.size());
  fclose(f);
  return s;
}

// Reads from the highest byte down: 36 04 00 00 gives 0x436 = 1078. The cast to unsigned char
// keeps bytes of 0x80 and above from being sign-extended.
uint32_t u32_at(const std::string &s, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | (unsigned char)s[off + i];
  return v;
}
unsigned u16_at(const std::string &s, size_t off) {
  return (unsigned char)s[off] | (unsigned char)s[off + 1] << 8;
}

TEST(Headers, BmpHeadersForEveryPadAndTheirSizeFields) {
  // Widths 1 to 8 meet each padding twice in both formats: a width of 5 gives 5 + 3 bytes at 8
  // bits and 15 + 1 at 24. The bounds 9 and 1 do not appear in the header bytes.
  for (int ncol = 1; ncol <= 8; ++ncol) {
    const int nlig = 3;
    EXPECT_EQ(on_stream([&](FILE *f) { header(nlig, ncol, 9.0f, 1.0f, f); }),
              bmp8_header(nlig, ncol))
        << ncol;
    EXPECT_EQ(on_stream([&](FILE *f) { write_header_bmp_24bit(nlig, ncol, f); }),
              bmp24_header(nlig, ncol))
        << ncol;
  }
  // Ncol a multiple of 4: no padding; Ncol 5: 3 pad bytes, image size 5 a row.
  const std::string h4 = on_stream([](FILE *f) { header(3, 4, 0, 0, f); });
  EXPECT_EQ(u32_at(h4, 2), 1078u + 3 * 4);
  const std::string h5 = on_stream([](FILE *f) { header(3, 5, 0, 0, f); });
  EXPECT_EQ(u32_at(h5, 2), 3u * 8 + 1078);
  // Offset 34 counts the pixels without padding, 15 here, while the file size at offset 2 counts 8
  // bytes a row.
  EXPECT_EQ(u32_at(h5, 34), 3u * 5);
  // 24 bits, Ncol 1: rows of 3 bytes and 1 pad byte.
  const std::string h1 = on_stream([](FILE *f) { write_header_bmp_24bit(7, 1, f); });
  EXPECT_EQ(u32_at(h1, 2), 7u * 4 + 54);
  EXPECT_EQ(u32_at(h1, 34), 3u * 7);
}

TEST(Headers, SizesBeyondTwoGibibytesKeepTheirTrueFields) {
  // 8 bits: 40000 x 60000 = 2.4e9 bytes of pixels.
  const std::string h8 = on_stream([](FILE *f) { header(40000, 60000, 0, 0, f); });
  EXPECT_EQ(h8, bmp8_header(40000, 60000));
  // The value is above 2147483647, so a size computed in signed 32-bit arithmetic would overflow.
  // Headers alone are written, so no pixel memory is needed.
  EXPECT_EQ(u32_at(h8, 2), 2400001078u);
  EXPECT_EQ(u32_at(h8, 34), 2400000000u);
  // The largest 8-bit row: 2^31 - 1 indices and 1 pad byte.
  const std::string hw = on_stream([](FILE *f) { header(1, 2147483647, 0, 0, f); });
  EXPECT_EQ(u32_at(hw, 2), 2147483648u + 1078);
  // 24 bits: 30000 x 30000 pixels, 2.7e9 bytes.
  const std::string h24 = on_stream([](FILE *f) { write_header_bmp_24bit(30000, 30000, f); });
  EXPECT_EQ(u32_at(h24, 2), 2700000054u);
  EXPECT_EQ(u32_at(h24, 34), 2700000000u);
  // The largest TIFF: 32767 x 32767, N = 3221028867.
  EXPECT_EQ(on_stream([](FILE *f) { headerTiff(32767, 32767, f); }), tiff_header(32767, 32767));
  const std::string foot = on_stream([](FILE *f) { footerTiff(32767, 32767, f); });
  EXPECT_EQ(foot, tiff_footer(32767, 32767));
  // The footer starts with a 2-byte entry count, followed by 12-byte entries whose value is at
  // byte 8. Entry 9, counted from 0, is therefore read at 2 + 108 + 8 = 118, and it holds 3 *
  // 32767 * 32767.
  EXPECT_EQ(u32_at(foot, 2 + 9 * 12 + 8), 3221028867u);  // StripByteCounts
}

TEST(Headers, PalettesOfNamedTablesFilesAndMaskColours) {
  qvl_test::TempDir dir;
  // The expected colours come from LoadColormap() itself, so these cases check how the palette is
  // laid out and not the tables' colours.
  auto table = [](const char *name) {
    std::vector<Rgb> v(256);
    int r[256], g[256], b[256];
    LoadColormap(r, g, b, name);
    for (int k = 0; k < 256; ++k) v[k] = {r[k], g[k], b[k]};
    return v;
  };
  for (const char *name : {"gray", "jet", "hsvrevinv"})
    EXPECT_EQ(on_stream([&](FILE *f) { write_header_bmp_8bit(2, 3, 0, 0, name, f); }),
              bmp8_header(2, 3) + palette(table(name)))
        << name;

  // Entry 0 replaced by the mask colour; other names keep the table's.
  const std::string cmap = dir.file("map.txt");
  write_colour_map(cmap, test_colours(16));
  struct Mask {
    const char *name;
    Rgb entry0;
  };
  const Mask masks[] = {{"white", {254, 255, 254}}, {"gray", {124, 124, 124}},
                        {"black", {0, 1, 0}},       {"White", {125, 125, 125}},
                        {"red", {125, 125, 125}}};
  for (const Mask &m : masks) {
    std::vector<Rgb> jet = table("jet");
    jet[0] = m.entry0;
    EXPECT_EQ(on_stream([&](FILE *f) { write_header_bmp_8bit_mask(4, 4, 0, 0, "jet", m.name, f); }),
              bmp8_header(4, 4) + palette(jet))
        << m.name;
    std::vector<Rgb> file = test_colours(16);
    // An expected 125, 125, 125 marks the names that select no mask. That is entry 0 of jet but
    // not of the file, whose own entry 0, (3, 100, 255), must then stay.
    if (m.entry0.r != 125) file[0] = m.entry0;
    EXPECT_EQ(on_stream([&](FILE *f) {
                write_header_bmp_8bit_mask(4, 4, 0, 0, cmap.c_str(), m.name, f);
              }),
              bmp8_header(4, 4) + palette(file))
        << m.name;
  }
  // "white" gives entry 0 the bytes 254, 255, 254, 0.
  const std::string w =
      on_stream([&](FILE *f) { write_header_bmp_8bit_mask(1, 1, 0, 0, "gray", "white", f); });
  EXPECT_EQ(w.substr(54, 4), std::string("\xFE\xFF\xFE\x00", 4));
}

TEST(Headers, SidecarTextAndName) {
  qvl_test::TempDir dir;
  // Backslashes become the platform's separator in the sidecar's name only.
  std::string image = dir.path() + "\\pic.bmp";
  const std::string before = image;
  write_bmp_hdr(480, 640, 12.5f, -3.25f, 8, image.c_str());
  EXPECT_EQ(image, before);
  EXPECT_EQ(qvl_test::read_file(dir.file("pic.bmp.hdr")),
            "ENVI\ndescription = {\nQuorvelin File Imported to ENVI }\nsamples = 640\n"
            "lines   = 480\nmax val = 12.500000\nmin val = -3.250000\ncolor   = 8 bytes\n");
}

// A whole file written by a writer.
std::string written(const std::string &path) { return qvl_test::read_file(path); }

// BMP pixel rows bottom first, each padded with 0.
std::string bmp_rows(const std::vector<std::string> &top_first) {
  // Each row is padded by its own length, so callers pass bare pixel bytes: 5 bytes get 3 zeros, 4
  // get none.
  std::string s;
  for (auto it = top_first.rbegin(); it != top_first.rend(); ++it)
    s += *it + std::string((size_t)pad_of((int64_t)it->size()), '\0');
  return s;
}

TEST(PaletteImages, WholeFilesForEveryPadUprightRowsAndThreeColours) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("three.txt");
  write_colour_map(cmap, test_colours(3));
  for (int ncol = 4; ncol <= 7; ++ncol) {
    Image im(3, ncol);
    std::vector<std::string> rows;
    for (int i = 0; i < 3; ++i) {
      std::string r;
      for (int c = 0; c < ncol; ++c) {
        // The fraction 0.75 tells truncation from rounding: row 1, column 2 holds 12.75 and must
        // give byte 12. Bytes above 2 lie beyond the map's three colours and are still written
        // unchanged.
        im[i][c] = (float)(i * 10 + c) + 0.75f;
        r.push_back((char)(i * 10 + c));
      }
      rows.push_back(r);
    }
    const std::string out = dir.file(std::to_string(ncol) + "cols.bmp");
    bmp_8bit(3, ncol, 99.0f, -1.0f, cmap.c_str(), im.rows(), out.c_str());
    EXPECT_EQ(written(out), bmp8_header(3, ncol) + palette(test_colours(3)) + bmp_rows(rows))
        << ncol;
    EXPECT_EQ(written(out + ".hdr"), sidecar_text(3, ncol, "99.000000", "-1.000000", 8));
  }
  // The top row's index 5 lands in the file's last row.
  Image top({{5, 5, 5, 5}, {0, 0, 0, 0}});
  const std::string out = dir.file("top.bmp");
  bmp_8bit(2, 4, 0, 0, cmap.c_str(), top.rows(), out.c_str());
  EXPECT_EQ(written(out).substr(1078), std::string(4, '\0') + std::string(4, '\5'));
}

TEST(PaletteImages, IndexByTruncationAndLowEightBits) {
  // The fraction is dropped and the low 8 bits are kept: 300 - 256 = 44, and -255.5 becomes -255,
  // whose low byte is 1. 2147483520 is 2^31 - 128, hence 128. NaN, infinities and values outside
  // the int range must give 0; converting those to int is undefined in C++, so a plain cast cannot
  // be relied on.
  const std::vector<std::pair<float, int>> values = {
      {3.7f, 3},          {-1.0f, 255},       {256.0f, 0},       {300.0f, 44},
      {255.9f, 255},      {-0.5f, 0},         {-255.5f, 1},      {kNaN, 0},
      {kInf, 0},          {-kInf, 0},         {3e9f, 0},         {-3e9f, 0},
      {2147483520.0f, 128}, {-2147483648.0f, 0}, {2147483648.0f, 0}, {65.0f, 65}};
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  write_colour_map(cmap, test_colours(256));
  Image im(1, (int)values.size());
  std::string want;
  for (size_t c = 0; c < values.size(); ++c) {
    im[0][c] = values[c].first;
    want.push_back((char)values[c].second);
  }
  const std::string out = dir.file("v.bmp");
  bmp_8bit(1, im.ncol(), 0, 0, cmap.c_str(), im.rows(), out.c_str());
  // The expected row has no padding because there are 16 values; a count that is not a multiple of
  // 4 would need it.
  EXPECT_EQ(written(out), bmp8_header(1, im.ncol()) + palette(test_colours(256)) + want);
}

TEST(PaletteImages, BytesInFileOrder) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  write_colour_map(cmap, test_colours(16));
  const char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // 3 rows of 5
  const std::string out = dir.file("c.bmp");
  // Unlike bmp_8bit(), this writer does not reverse the rows: bytes 1 to 5 come first in the file.
  bmp_8bit_char(3, 5, 2.0f, 1.0f, cmap.c_str(), bytes, out.c_str());
  const std::string pad(3, '\0');
  EXPECT_EQ(written(out), bmp8_header(3, 5) + palette(test_colours(16)) +
                              std::string(bytes, 5) + pad + std::string(bytes + 5, 5) + pad +
                              std::string(bytes + 10, 5) + pad);
  // Rows of no bytes: the empty array may be null.
  bmp_8bit_char(3, 0, 2.0f, 1.0f, cmap.c_str(), nullptr, out.c_str());
  EXPECT_EQ(written(out), bmp8_header(3, 0) + palette(test_colours(16)));
}

TEST(PaletteImages, ColourMapFilesOfEveryShape) {
  qvl_test::TempDir dir;
  const std::string words(1 << 20, 'x');
  struct Case {
    const char *what;
    std::string text;
    std::vector<Rgb> palette;
  };
  // Two words and a count come before the colours, separated by spaces or line ends. Numbers
  // follow C notation, so 0x10 is 16 and 010 is 8. A component keeps its low 8 bits, so 300 gives
  // 44 and -1 gives 255. Entries whose lines are missing are zero.
  const Case cases[] = {
      {"16 entries", "a b 16\n" + [] {
         std::string t;
         for (const Rgb &c : test_colours(16))
           t += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
         return t;
       }(),
       test_colours(16)},
      {"missing lines", "a b 4\n1 2 3\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"a megabyte-long word", words + "\n" + words + "\n2\n300 -1 0x10\n010 0 0\n",
       {{44, 255, 16}, {8, 0, 0}}},
  };
  Image im({{0, 1, 2}});
  for (const Case &c : cases) {
    const std::string cmap = dir.file("map.txt"), out = dir.file("m.bmp");
    qvl_test::write_file(cmap, c.text);
    bmp_8bit(1, 3, 0, 0, cmap.c_str(), im.rows(), out.c_str());
    EXPECT_EQ(written(out), bmp8_header(1, 3) + palette(c.palette) + std::string("\0\1\2\0", 4))
        << c.what;
  }
}

// Colours of a value in the two modes, (red, green, blue).
struct Colour {
  float v;
  Rgb hue, grey;
};
const std::vector<Colour> &colours() {
  // Grey is v / 360 * 255, truncated and limited to 0 to 255: 60 gives 42.5 and so 42, while 480
  // gives 255. As hues, 0, 120 and 240 are red, green and blue, and -10 is red with blue 10 / 60 *
  // 255, cut to 42. NaN is black in both modes; positive infinity is black as a hue and white as a
  // grey.
  static const std::vector<Colour> c = {
      {0, {255, 0, 0}, {0, 0, 0}},           {60, {255, 255, 0}, {42, 42, 42}},
      {120, {0, 255, 0}, {85, 85, 85}},      {180, {0, 255, 255}, {127, 127, 127}},
      {240, {0, 0, 255}, {170, 170, 170}},   {480, {0, 255, 0}, {255, 255, 255}},
      {-10, {255, 0, 42}, {0, 0, 0}},        {30, {255, 127, 0}, {21, 21, 21}},
      {kNaN, {0, 0, 0}, {0, 0, 0}},          {kInf, {0, 0, 0}, {255, 255, 255}},
      {-kInf, {0, 0, 0}, {0, 0, 0}},         {3e9f, {0, 0, 0}, {255, 255, 255}},
      {-1, {255, 0, 4}, {0, 0, 0}},          {256, {68, 0, 255}, {181, 181, 181}},
      {300, {255, 0, 255}, {212, 212, 212}}, {59.99f, {255, 254, 0}, {42, 42, 42}},
      {-3e9f, {0, 0, 0}, {0, 0, 0}},         {719, {0, 0, 4}, {255, 255, 255}},
      {-359, {255, 4, 0}, {0, 0, 0}},        {360, {255, 0, 0}, {255, 255, 255}},
  };
  return c;
}

TEST(TrueColourImages, HueAndGreyOfTellingValuesInBmpAndTiff) {
  qvl_test::TempDir dir;
  const int n = (int)colours().size();
  // Two rows: the values, then the same values reversed.
  Image im(2, n);
  for (int c = 0; c < n; ++c) {
    im[0][c] = colours()[c].v;
    im[1][c] = colours()[n - 1 - c].v;
  }
  for (int mode : {1, 2, 0}) {
    std::string bgr[2], rgb[2];
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < n; ++c) {
        const Colour &k = colours()[i == 0 ? c : n - 1 - c];
        // Mode 1 selects grey; 2 and 0 both expect the hue colours.
        const Rgb p = mode == 1 ? k.grey : k.hue;
        // BMP stores a pixel as blue, green, red and TIFF as red, green, blue.
        bgr[i] += Le().u8(p.b).u8(p.g).u8(p.r).s;
        rgb[i] += Le().u8(p.r).u8(p.g).u8(p.b).s;
      }
    const std::string bmp = dir.file("t.bmp"), tif = dir.file("t.tif");
    bmp_24bit(2, n, mode, im.rows(), bmp.c_str());
    tiff_24bit(2, n, mode, im.rows(), tif.c_str());
    EXPECT_EQ(written(bmp), bmp24_header(2, n) + bmp_rows({bgr[0], bgr[1]})) << mode;
    EXPECT_EQ(written(tif), tiff_header(2, n) + rgb[0] + rgb[1] + tiff_footer(2, n)) << mode;
  }
  EXPECT_EQ(written(dir.file("t.bmp.hdr")), sidecar_text(2, n, "0.000000", "0.000000", 24));
}

TEST(TrueColourImages, SmallestFilesAndEveryPad) {
  qvl_test::TempDir dir;
  // 2 x 3: 78-byte BMP, 224-byte TIFF with the directory at 26 and its
  // arrays at 200, 206 and 214.
  Image im({{0, 120, 240}, {60, 180, 300}});
  const std::string bmp = dir.file("s.bmp"), tif = dir.file("s.tif");
  bmp_24bit(2, 3, 0, im.rows(), bmp.c_str());
  tiff_24bit(2, 3, 0, im.rows(), tif.c_str());
  const std::string b = written(bmp), t = written(tif);
  EXPECT_EQ(b.size(), 78u);
  EXPECT_EQ(u32_at(b, 2), 78u);
  // 8 header bytes, 18 pixel bytes and a 198-byte footer make 224, so the directory starts at 26
  // and its entries at 28. The assertion ends the test on a short file, before the reads at fixed
  // offsets.
  ASSERT_EQ(t.size(), 224u);
  EXPECT_EQ(u32_at(t, 4), 26u);
  EXPECT_EQ(u16_at(t, 26), 14u);
  EXPECT_EQ(u32_at(t, 28 + 2 * 12 + 8), 200u);   // BitsPerSample
  EXPECT_EQ(u32_at(t, 28 + 10 * 12 + 8), 206u);  // XResolution
  EXPECT_EQ(u32_at(t, 28 + 11 * 12 + 8), 214u);  // YResolution
  EXPECT_EQ(t.substr(8, 9), std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9));
  // Widths 1 to 4: pads 1, 2, 3, 0 after 3, 6, 9, 12 bytes.
  for (int ncol = 1; ncol <= 4; ++ncol) {
    Image g(2, ncol);
    // In grey mode 360 gives 255 in the three components, so the zero pad bytes stand out against
    // the pixels.
    for (int c = 0; c < ncol; ++c) g[0][c] = g[1][c] = 360.0f;
    bmp_24bit(2, ncol, 1, g.rows(), bmp.c_str());
    const std::string row(3 * (size_t)ncol, '\xFF');
    EXPECT_EQ(written(bmp), bmp24_header(2, ncol) + bmp_rows({row, row})) << ncol;
  }
}

TEST(TrueColourImages, SameBytesForAnyThreadCount) {
  qvl_test::TempDir dir;
  const int nlig = 67, ncol = 1500;  // rows longer than one colouring run
  Image im(nlig, ncol);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> d(-400.0f, 800.0f);
  for (int i = 0; i < nlig; ++i)
    for (int c = 0; c < ncol; ++c) im[i][c] = d(gen);
  im[3][1499] = kNaN;
  const std::string cmap = dir.file("map.txt");
  write_colour_map(cmap, test_colours(256));
  // The thread count is a setting that outlives the test, so it is saved here and restored after
  // the loop.
  const int saved = omp_get_max_threads();
  std::string first[3];
  // The count 1 has to stay first, as its files become the reference for 3 and 8 threads.
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    const std::string b = dir.file("a.bmp"), t = dir.file("a.tif"), p = dir.file("p.bmp");
    bmp_24bit(nlig, ncol, 0, im.rows(), b.c_str());
    tiff_24bit(nlig, ncol, 0, im.rows(), t.c_str());
    bmp_8bit(nlig, ncol, 0, 0, cmap.c_str(), im.rows(), p.c_str());
    const std::string got[3] = {written(b), written(t), written(p)};
    for (int k = 0; k < 3; ++k) {
      if (threads == 1) first[k] = got[k];
      EXPECT_EQ(got[k], first[k]) << threads << " threads, file " << k;
    }
  }
  omp_set_num_threads(saved);
  // Spot checks against the colouring rules: the BMP's last row is image
  // row 0, the TIFF's first row is image row 0.
  const std::string t = first[1];
  // A pixel's colour must depend on its value and not on its place, so a 1 x 1 image of the same
  // value has to give the same three bytes. Pixels begin at offset 8 in both files.
  for (int c : {0, 17, 1024, 1499}) {
    const float v = im[0][c];
    std::string one = dir.file("one.tif");
    Image px(std::vector<std::vector<float>>{{v}});
    tiff_24bit(1, 1, 0, px.rows(), one.c_str());
    EXPECT_EQ(t.substr(8 + 3 * (size_t)c, 3), written(one).substr(8, 3)) << c;
  }
}

TEST(ClassMaps, TrainingSetPaletteAndBounds) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map16.txt");
  write_colour_map(cmap, test_colours(16));
  // Classes 1 to 4: entries 0 to 4 from the file, 5 to 15 near-black,
  // 16 to 255 zero; max 4, min 1.
  Image im({{1, 2, 3}, {4, kNaN, 2}});
  std::vector<Rgb> pal = test_colours(5);
  // Entries past the greatest class, 4, take 1, 1, 1 up to entry 15, although the map file has
  // colours for them.
  pal.resize(16, Rgb{1, 1, 1});
  // The caller's buffer holds the extended name.
  char name[8192];
  // The writer appends .bmp in this array, so it must be writable and have spare room; the result
  // of c_str() would not do.
  snprintf(name, sizeof name, "%s", dir.file("train").c_str());
  bmp_training_set(im.rows(), 2, 3, name, cmap.c_str());
  EXPECT_STREQ(name, dir.file("train.bmp").c_str());
  const std::string want = bmp8_header(2, 3) + palette(pal) +
                           bmp_rows({std::string("\1\2\3", 3), std::string("\4\0\2", 3)});
  EXPECT_EQ(written(dir.file("train.bmp")), want);
  EXPECT_EQ(written(dir.file("train.bmp.hdr")), sidecar_text(2, 3, "4.000000", "1.000000", 8));

  // A greatest class of 2.5 keeps entries up to 2; values of -20 or less
  // keep the bound -20, so that no entry takes the file's colours.
  struct Bound {
    float top;
    int file_entries;
    const char *max_text;
  };
  // The greatest class decides how many file entries are kept: 2.5 keeps 0, 1 and 2, while 300
  // keeps the whole file, and the loop below then changes nothing.
  for (const Bound &b : {Bound{2.5f, 3, "2.500000"}, Bound{-25.0f, 0, "-20.000000"},
                         Bound{300.0f, 256, "300.000000"}}) {
    Image one(std::vector<std::vector<float>>{{b.top}});
    char n2[8192];
    snprintf(n2, sizeof n2, "%s", dir.file("bound").c_str());
    bmp_training_set(one.rows(), 1, 1, n2, cmap.c_str());
    std::vector<Rgb> p = test_colours(16);
    for (int k = b.file_entries; k < 16; ++k) p[k] = {1, 1, 1};
    EXPECT_EQ(written(n2).substr(54, 1024), palette(p)) << b.top;
    EXPECT_NE(written(std::string(n2) + ".hdr").find(std::string("max val = ") + b.max_text), std::string::npos);
  }
}

TEST(ClassMaps, WishartAndHAlphaTakeEveryEntryOfTheFile) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  write_colour_map(cmap, test_colours(256));
  Image zeros(2, 2);
  char name[8192];
  snprintf(name, sizeof name, "%s", dir.file("wishart").c_str());
  bmp_wishart(zeros.rows(), 2, 2, name, cmap.c_str());
  EXPECT_EQ(std::string(name), dir.file("wishart.bmp"));
  EXPECT_EQ(written(name), bmp8_header(2, 2) + palette(test_colours(256)) +
                               bmp_rows({std::string(2, '\0'), std::string(2, '\0')}));
  // The image holds zeros throughout, yet min val is 1, so the sidecar's lower bound is not the
  // smallest pixel.
  EXPECT_NE(written(std::string(name) + ".hdr").find("max val = 0.000000\nmin val = 1.000000\n"),
            std::string::npos);

  Image classes({{1, 8, 9, 3}, {5, 6, 70, 2}});
  snprintf(name, sizeof name, "%s", dir.file("ha").c_str());
  bmp_h_alpha(classes.rows(), 2, 4, name, cmap.c_str());
  // The bottom row 5, 6, 70, 2 comes first, with 70 as byte 0x46. max val is still 9, so a larger
  // class is written without raising that bound.
  EXPECT_EQ(written(name), bmp8_header(2, 4) + palette(test_colours(256)) +
                               std::string("\5\6\x46\2\1\x8\x9\3", 8));
  EXPECT_NE(written(std::string(name) + ".hdr").find("max val = 9.000000\nmin val = 1.000000\n"),
            std::string::npos);
}

}  // namespace
