// The paths of the image writers that end the process, each run in a real
// driver process, with its standard output compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/imageout/imageout_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Runs the image writers in a separate driver process, because the failures provoked here end the
// process that meets them. A test arranges its arguments or a temporary directory so that a chosen
// step must fail, for example with a missing folder, a directory in the sidecar's place or a link
// to a full device, and passes the writer's name to driver(). The expected output is built from
// this banner, a message and usually a file name. class_map() tells the tests which writers extend
// the name they are given with .bmp.
const std::string kBanner = "\n A processing error occured ! \n ";
const char *const kWriters[] = {"bmp_8bit",         "bmp_8bit_char", "bmp_24bit",  "tiff_24bit",
                                "bmp_training_set", "bmp_wishart",   "bmp_h_alpha"};

qvl_test::ProcessResult driver(std::vector<std::string> args) {
  args.insert(args.begin(), qvl_test::built_program("imageout_driver"));
  return qvl_test::run_process(args);
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// rfind() with position 0 can match just at the start, which makes it a prefix test. bmp_wishart
// passes both parts, bmp_24bit fails on bit, and tiff_24bit fails on the prefix.
bool class_map(const std::string &w) { return w.rfind("bmp_", 0) == 0 && w.find("bit") == std::string::npos; }

TEST(WriterFailures, ImageNotCreated) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  qvl_image_test::write_colour_map(cmap, qvl_image_test::test_colours(4));
  for (const std::string w : kWriters) {
    const std::string file = dir.file("none/pic");
    auto r = driver({w, file, cmap});
    const std::string name = class_map(w) ? file + ".bmp" : file;
    // The French text runs straight into the file name with no space, while the text of
    // bmp_h_alpha brings its own trailing space.
    const std::string text = w == "bmp_h_alpha" ? "Could not open the bitmap file "
                                                : "ERREUR DANS L'OUVERTURE DU FICHIER";
    EXPECT_EQ(r.status, 1) << w;
    EXPECT_EQ(r.out, kBanner + text + name + "\n") << w;
  }
}

TEST(WriterFailures, ColourMapMissingLeavesTheHeaderAndACompleteSidecar) {
  qvl_test::TempDir dir;
  for (const std::string w : kWriters) {
    // The 24-bit writers compute colours from the pixel values and write no palette, so a missing
    // colour map cannot stop them.
    if (w == "bmp_24bit" || w == "tiff_24bit") continue;
    const std::string file = dir.file(w), cmap = dir.file("absent.txt");
    auto r = driver({w, file, cmap});
    const std::string text =
        w == "bmp_h_alpha" ? "Could not open the file " : "Could not open the bitmap file ";
    EXPECT_EQ(r.status, 1) << w;
    EXPECT_EQ(r.out, kBanner + text + cmap + "\n") << w;
    const std::string image = class_map(w) ? file + ".bmp" : file;
    // The image stops after its 54 header bytes, since the palette comes next and its source could
    // not be opened. Sizes 2 and 3 are those the driver uses when none are passed.
    EXPECT_EQ(qvl_test::read_file(image), qvl_image_test::bmp8_header(2, 3)) << w;
    const std::string max = w == "bmp_h_alpha" ? "9" : class_map(w) ? "3" : "1";
    const std::string min = class_map(w) ? "1" : "0";
    EXPECT_EQ(qvl_test::read_file(image + ".hdr"),
              qvl_image_test::sidecar_text(2, 3, max + ".000000", min + ".000000", 8))
        << w;
  }
  // A name that differs from a built-in table in case is a file name.
  auto r = driver({"header", "bmp8map", dir.file("h.bmp"), "2", "3", "Gray"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Could not open the bitmap file Gray\n");
}

TEST(WriterFailures, SidecarNotCreated) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  qvl_image_test::write_colour_map(cmap, qvl_image_test::test_colours(4));
  for (const std::string w : kWriters) {
    if (w == "tiff_24bit") continue;
    const std::string file = dir.file(w);
    const std::string image = class_map(w) ? file + ".bmp" : file;
    // A directory where the sidecar would go.
    ASSERT_EQ(mkdir((image + ".hdr").c_str(), 0700), 0);
    auto r = driver({w, file, cmap});
    EXPECT_EQ(r.status, 1) << w;
    EXPECT_EQ(r.out, kBanner + "Could not open the bitmap file " + image + ".hdr\n") << w;
  }
  // The sidecar writer is also run alone. It adds .hdr to the whole name, so x.bmp gives
  // x.bmp.hdr.
  auto r = driver({"sidecar", dir.file("no/dir/x.bmp")});
  EXPECT_EQ(r.out, kBanner + "Could not open the bitmap file " + dir.file("no/dir/x.bmp.hdr") + "\n");
}

TEST(WriterFailures, TooManyColourMapEntriesAreRefusedNamingTheFile) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("big.txt");
  // 0x101 is 257 in hexadecimal, one above the limit, and the last count is too large for a 32-bit
  // integer, so the check has to hold for other number forms and for counts that overflow.
  for (const char *count : {"257", "0x101", "99999999999999"}) {
    // The file holds one entry line whatever it declares, so the refusal has to come from the
    // declared count.
    qvl_test::write_file(cmap, std::string("a b ") + count + "\n1 2 3\n");
    for (const std::string w : {"bmp_8bit", "bmp_wishart"}) {
      const std::string file = dir.file("pic");
      auto r = driver({w, file, cmap});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, kBanner + "The colour map declares more than 256 entries : " + cmap + "\n");
      const std::string image = w == "bmp_wishart" ? file + ".bmp" : file;
      EXPECT_EQ(qvl_test::read_file(image), qvl_image_test::bmp8_header(2, 3));
    }
    auto h = driver({"header", "bmp8map", dir.file("h.bmp"), "2", "3", cmap});
    EXPECT_EQ(h.out, kBanner + "The colour map declares more than 256 entries : " + cmap + "\n");
  }
  // 256 entries are the most a file holds.
  qvl_test::write_file(cmap, "a b 256\n1 2 3\n");
  EXPECT_EQ(driver({"bmp_8bit", dir.file("ok.bmp"), cmap}).out, "ok\n");
}

TEST(WriterFailures, SizesThatDoNotFitAreRefusedBeforeAnyByteIsWritten) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  qvl_image_test::write_colour_map(cmap, qvl_image_test::test_colours(4));
  struct Case {
    std::string writer, nlig, ncol, text;
  };
  // The byte counts include row padding: 2147483647 indices take 1 pad byte, so two rows need 2 *
  // 2147483648 + 1078 = 4294968374 bytes, 1079 above the 32-bit maximum. 65536 x 65536 reaches the
  // same total without padding.
  const Case cases[] = {
      {"bmp_8bit", "-1", "3", "Negative image size : bmp_8bit with Nlig = -1, Ncol = 3"},
      {"bmp_24bit", "2", "-5", "Negative image size : bmp_24bit with Nlig = 2, Ncol = -5"},
      {"tiff_24bit", "-2", "3", "Negative image size : tiff_24bit with Nlig = -2, Ncol = 3"},
      {"bmp_h_alpha", "0", "-1", "Negative image size : bmp_h_alpha with Nlig = 0, Ncol = -1"},
      {"bmp_8bit", "2", "2147483647",
       "Image too large for a BMP file : bmp_8bit with Nlig = 2, Ncol = 2147483647 needs "
       "4294968374 bytes, at most 4294967295"},
      {"bmp_8bit_char", "65536", "65536",
       "Image too large for a BMP file : bmp_8bit_char with Nlig = 65536, Ncol = 65536 needs "
       "4294968374 bytes, at most 4294967295"},
      {"bmp_24bit", "30000", "50000",
       "Image too large for a BMP file : bmp_24bit with Nlig = 30000, Ncol = 50000 needs "
       "4500000054 bytes, at most 4294967295"},
      {"bmp_wishart", "100000", "100000",
       "Image too large for a BMP file : bmp_wishart with Nlig = 100000, Ncol = 100000"},
      {"tiff_24bit", "32768", "3",
       "Image too large for a TIFF file : tiff_24bit with Nlig = 32768, Ncol = 3, at most 32767 "
       "rows and 32767 columns"},
      {"tiff_24bit", "1", "40000", "Image too large for a TIFF file : tiff_24bit with Nlig = 1"},
  };
  for (const Case &c : cases) {
    const std::string file = dir.file("refused");
    auto r = driver({c.writer, file, cmap, c.nlig, c.ncol});
    EXPECT_EQ(r.status, 1) << c.text;
    // Some texts are just the beginning of the message, so this tests for a prefix and not for
    // equality.
    EXPECT_EQ(r.out.rfind(kBanner + c.text, 0), 0u) << r.out;
    EXPECT_FALSE(exists(file) || exists(file + ".bmp") || exists(file + ".hdr")) << c.text;
  }
  // The header writers refuse on the caller's stream before writing a byte.
  const Case headers[] = {
      {"bmp8", "-1", "4", "Negative image size : header with Nlig = -1, Ncol = 4"},
      {"bmp8map", "3", "2147483647", "Image too large for a BMP file : write_header_bmp_8bit"},
      {"bmp24", "65536", "32768", "Image too large for a BMP file : write_header_bmp_24bit"},
      {"tiffhead", "32768", "1", "Image too large for a TIFF file : headerTiff with Nlig = 32768"},
      {"tifffoot", "-1", "1", "Negative image size : footerTiff with Nlig = -1, Ncol = 1"},
  };
  for (const Case &c : headers) {
    const std::string file = dir.file("h.bin");
    auto r = driver({"header", c.writer, file, c.nlig, c.ncol, "jet"});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.out.rfind(kBanner + c.text, 0), 0u) << r.out;
    // The stream is opened before the header writer sees the size, so the file may exist, but it
    // must be empty.
    EXPECT_EQ(qvl_test::read_file(file), "") << c.text;
  }
}

TEST(WriterFailures, NamesWithoutRoomInTheirBuffersAreRefused) {
  const std::string refused = "File name too long for its 8192-character buffer : ";
  // A class map needs room for ".bmp" and then ".hdr": 8183 characters at
  // most; another bitmap for ".hdr": 8187.
  struct Case {
    const char *writer;
    int length;
    bool refused;
  };
  // The limits leave one character for the terminator: 8192 - 1 - 4 - 4 = 8183 and 8192 - 1 - 4 =
  // 8187. The cases sit on both sides of them; a name of 8191 would fit by itself but not with its
  // extensions.
  const Case cases[] = {{"bmp_wishart", 8184, true},  {"bmp_training_set", 8191, true},
                        {"bmp_h_alpha", 8183, false}, {"bmp_8bit", 8188, true},
                        {"bmp_24bit", 8200, true},    {"bmp_8bit", 8187, false}};
  for (const Case &c : cases) {
    auto r = driver({"long", c.writer, std::to_string(c.length)});
    // Both outcomes end with status 1, so the message alone tells a refusal for length from a
    // failed open.
    EXPECT_EQ(r.status, 1);
    const std::string name(c.length, 'n');
    if (c.refused) {
      EXPECT_EQ(r.out, kBanner + refused + name + "\n") << c.writer << " " << c.length;
    } else {
      // Accepted, and then the host refuses so long a name.
      EXPECT_EQ(r.out.find(refused), std::string::npos) << c.writer << " " << c.length;
    }
  }
}

TEST(WriterFailures, WritesToAFullDeviceEndTheRunNamingTheFile) {
  qvl_test::TempDir dir;
  const std::string cmap = dir.file("map.txt");
  qvl_image_test::write_colour_map(cmap, qvl_image_test::test_colours(4));
  const std::string wrote = "Could not write the image file ";
  for (const std::string w : kWriters) {
    for (const char *size : {"2", "600"}) {  // within and beyond the stream's buffer
      const std::string file = dir.file(w + size);
      const std::string image = class_map(w) ? file + ".bmp" : file;
      // /dev/full opens normally and fails on writing with no space left. At 2 x 2 the bytes fit
      // in the stream's buffer and the error appears when it is flushed; at 600 x 600 it can
      // appear during the writes, so both moments must be checked.
      ASSERT_EQ(symlink("/dev/full", image.c_str()), 0);
      auto r = driver({w, file, cmap, size, size});
      EXPECT_EQ(r.status, 1) << w;
      EXPECT_EQ(r.out, kBanner + wrote + image + "\n") << w << " " << size;
    }
    if (w == "tiff_24bit") continue;
    // The sidecar on the full device.
    const std::string file = dir.file(w + "_hdr");
    const std::string image = class_map(w) ? file + ".bmp" : file;
    ASSERT_EQ(symlink("/dev/full", (image + ".hdr").c_str()), 0);
    auto r = driver({w, file, cmap});
    EXPECT_EQ(r.status, 1) << w;
    EXPECT_EQ(r.out, kBanner + wrote + image + ".hdr\n") << w;
  }
  // Header writers check their writes on the caller's stream.
  const std::string full = dir.file("full");
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  // Pairs the driver's kind with the function named in the message. A header writer receives a
  // stream and no file name, so the message can name just the function.
  const std::pair<const char *, const char *> headers[] = {
      {"bmp8", "header"},       {"bmp8map", "write_header_bmp_8bit"},
      {"bmp8mask", "write_header_bmp_8bit_mask"}, {"bmp24", "write_header_bmp_24bit"},
      {"tiffhead", "headerTiff"}, {"tifffoot", "footerTiff"}};
  for (const auto &[kind, op] : headers) {
    auto r = driver({"header", kind, full, "2", "3", "hsv", "white"});
    EXPECT_EQ(r.status, 1) << kind;
    EXPECT_EQ(r.out, kBanner + wrote + "(stream given to " + op + ")\n") << kind;
  }
}

}  // namespace
