// Real readers open what the writers produce: Pillow, ImageMagick
// (identify, convert), libtiff's tiffinfo and GDAL report the same size,
// depth, palette and pixel values. A reader that is not installed skips its
// test, saying so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "QuorvelinLib/imageout/imageout.h"
#include "tests/imageout/imageout_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using qvl_image_test::Image;
using qvl_image_test::Rgb;

// The program's full path on PATH (or the path itself when absolute), ""
// when it is not there.
std::string find_program(const std::string &name) {
  if (name[0] == '/') return access(name.c_str(), X_OK) == 0 ? name : "";
  const char *path = getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return "";
}

#define REQUIRE_READER(var, name)                                          \
  const std::string var = find_program(name);                              \
  if (var.empty()) GTEST_SKIP() << "reader " << name << " is not installed"

// Files written once for every reader: a palette BMP of odd width, a 24-bit
// BMP and a TIFF of telling hue values.
struct Files {
  qvl_test::TempDir dir;
  std::string bmp8 = dir.file("p.bmp"), bmp24 = dir.file("c.bmp"), tiff = dir.file("c.tif");
  std::vector<Rgb> colours = qvl_image_test::test_colours(16);
  // Indices of the palette image, top row first (5 columns: 3 pad bytes).
  std::vector<std::vector<int>> index = {{0, 1, 2, 3, 4}, {15, 14, 13, 12, 11}, {5, 6, 7, 8, 9}};
  // Hue values and their colours, top row first (7 columns: 3 pad bytes).
  std::vector<float> hue = {0, 60, 120, 180, 240, 300, 30};
  std::vector<Rgb> hue_rgb = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},  {0, 255, 255},
                              {0, 0, 255},   {255, 0, 255}, {255, 127, 0}};

  Files() {
    const std::string cmap = dir.file("map.txt");
    qvl_image_test::write_colour_map(cmap, colours);
    Image p(3, 5);
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 5; ++c) p[i][c] = (float)index[i][c];
    bmp_8bit(3, 5, 15, 0, cmap.c_str(), p.rows(), bmp8.c_str());
    Image h(2, 7);
    for (int c = 0; c < 7; ++c) h[0][c] = h[1][6 - c] = hue[c];
    bmp_24bit(2, 7, 0, h.rows(), bmp24.c_str());
    tiff_24bit(2, 7, 0, h.rows(), tiff.c_str());
  }

  // Every pixel of the palette image as red, green, blue bytes, top row first.
  std::string palette_rgb() const {
    std::string s;
    for (const auto &row : index)
      for (int k : row) s += {(char)colours[k].r, (char)colours[k].g, (char)colours[k].b};
    return s;
  }
  std::string hue_rgb_bytes() const {
    std::string s;
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 7; ++c) {
        const Rgb &p = hue_rgb[i == 0 ? c : 6 - c];
        s += {(char)p.r, (char)p.g, (char)p.b};
      }
    return s;
  }
};

// Made once a process; its directory goes when the process ends.
const Files &files() {
  static const Files f;
  return f;
}

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

TEST(RealReaders, Pillow) {
  REQUIRE_READER(python, "/usr/bin/python3");
  const char *script =
      "import sys\n"
      "try:\n"
      "    from PIL import Image\n"
      "except ImportError:\n"
      "    print('no Pillow'); sys.exit(0)\n"
      "for name in sys.argv[1:]:\n"
      "    im = Image.open(name)\n"
      "    im.load()\n"
      "    pal = im.getpalette()[:48] if im.mode == 'P' else []\n"
      "    px = im.tobytes() if im.mode == 'P' else im.convert('RGB').tobytes()\n"
      "    print(im.format, im.mode, im.size[0], im.size[1], bytes(pal).hex(), px.hex())\n";
  const Files &f = files();
  auto r = qvl_test::run_process({python, "-c", script, f.bmp8, f.bmp24, f.tiff});
  if (r.out == "no Pillow\n") GTEST_SKIP() << "reader Pillow (python3-pil) is not installed";
  EXPECT_EQ(r.status, 0) << r.err;
  std::string indices, pal;
  for (const auto &row : f.index)
    for (int k : row) indices.push_back((char)k);
  for (const Rgb &c : f.colours) pal += {(char)c.r, (char)c.g, (char)c.b};
  EXPECT_EQ(r.out, "BMP P 5 3 " + hex(pal) + " " + hex(indices) + "\n" + "BMP RGB 7 2  " +
                       hex(f.hue_rgb_bytes()) + "\n" + "TIFF RGB 7 2  " + hex(f.hue_rgb_bytes()) +
                       "\n");
  EXPECT_EQ(r.err, "");
}

TEST(RealReaders, ImageMagick) {
  REQUIRE_READER(identify, "identify");
  REQUIRE_READER(convert, "convert");
  const Files &f = files();
  auto id = qvl_test::run_process({identify, "-format", "%m %w %h %z %k %r\n", f.bmp8, f.bmp24, f.tiff});
  EXPECT_EQ(id.status, 0) << id.err;
  EXPECT_EQ(id.out,
            "BMP3 5 3 8 15 PseudoClass sRGB \nBMP3 7 2 8 7 DirectClass sRGB \n"
            "TIFF 7 2 8 7 DirectClass sRGB \n");
  EXPECT_EQ(id.err, "");
  for (const std::string &file : {f.bmp8, f.bmp24, f.tiff}) {
    auto px = qvl_test::run_process({convert, file, "rgb:-"});
    EXPECT_EQ(px.status, 0) << px.err;
    EXPECT_EQ(hex(px.out), hex(file == f.bmp8 ? f.palette_rgb() : f.hue_rgb_bytes())) << file;
    EXPECT_EQ(px.err, "") << file;
  }
}

TEST(RealReaders, Tiffinfo) {
  REQUIRE_READER(tiffinfo, "tiffinfo");
  auto r = qvl_test::run_process({tiffinfo, files().tiff});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char *line : {"Image Width: 7 Image Length: 2", "Bits/Sample: 8",
                           "Compression Scheme: None", "Photometric Interpretation: RGB color",
                           "Samples/Pixel: 3", "Rows/Strip: 2",
                           "Planar Configuration: single image plane"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(RealReaders, Gdal) {
  REQUIRE_READER(gdalinfo, "gdalinfo");
  const Files &f = files();
  for (const std::string &file : {f.bmp24, f.tiff}) {
    auto r = qvl_test::run_process({gdalinfo, file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << file;
    EXPECT_NE(r.out.find("Size is 7, 2"), std::string::npos) << r.out;
    for (const char *band : {"Band 1 Block=7x", "Band 2 Block=7x", "Band 3 Block=7x"})
      EXPECT_NE(r.out.find(band), std::string::npos) << band << "\n" << r.out;
    EXPECT_NE(r.out.find("Type=Byte, ColorInterp=Red"), std::string::npos) << r.out;
  }
  auto p = qvl_test::run_process({gdalinfo, f.bmp8});
  EXPECT_EQ(p.err, "");
  EXPECT_NE(p.out.find("Size is 5, 3"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("ColorInterp=Palette"), std::string::npos) << p.out;
  // Entry 14 of the palette as GDAL lists it.
  const Rgb c = f.colours[14];
  EXPECT_NE(p.out.find("  14: " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                       std::to_string(c.b) + ",255"),
            std::string::npos);

  REQUIRE_READER(location, "gdallocationinfo");
  // Pixel (column 6, row 0) of the TIFF and (column 2, row 1) of the palette BMP.
  auto v = qvl_test::run_process({location, "-valonly", f.tiff, "6", "0"});
  EXPECT_EQ(v.out, "255\n127\n0\n");
  auto i = qvl_test::run_process({location, "-valonly", f.bmp8, "2", "1"});
  EXPECT_EQ(i.out, "13\n");
}

}  // namespace
