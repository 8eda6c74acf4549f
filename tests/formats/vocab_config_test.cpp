// Dataset files: config.txt written and read back, the positional reader on
// hand-made files, the ENVI header byte for byte and opened by a real ENVI
// reader, and the refusals that end the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using qvl_test::read_file;
using qvl_test::TempDir;
using qvl_test::write_file;

// Each refusal message opens with this text, and the tests compare the whole output, so its blanks
// count, including the one after the last line end.
const std::string kBanner = "\n A processing error occured ! \n ";

// The closing slash is needed because the directory text is joined to "config.txt" with nothing
// between.
std::string dir_of(const TempDir &t) { return t.path() + "/"; }

// A refusal ends the process that meets it, so those calls run in a child and the test program
// lives on to check status and output.
qvl_test::ProcessResult run_driver(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {qvl_test::built_program("vocab_driver")};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvl_test::run_process(argv);
}

// The starting values mark outputs the reader never stored: an expected -1 or "unset" means the
// file ended, or held no number, at that field.
struct Config {
  int nlig = -1, ncol = -1;
  char polar_case[QVL_FORMAT_LEN] = "unset";
  char polar_type[QVL_FORMAT_LEN] = "unset";
};

Config read_back(const std::string &dir) {
  Config c;
  read_config(dir.c_str(), &c.nlig, &c.ncol, c.polar_case, c.polar_type);
  return c;
}

TEST(DatasetConfig, WrittenByteForByteAndReadBack) {
  TempDir t;
  write_config(dir_of(t).c_str(), 30000, 1200, "monostatic", "full");
  // The nine dashes stand between fields only, so nothing follows the PolarType value.
  EXPECT_EQ(read_file(t.file("config.txt")),
            "Nrow\n30000\n---------\nNcol\n1200\n---------\nPolarCase\nmonostatic\n---------\n"
            "PolarType\nfull\n");
  Config c = read_back(dir_of(t));
  EXPECT_EQ(c.nlig, 30000);
  EXPECT_EQ(c.ncol, 1200);
  EXPECT_STREQ(c.polar_case, "monostatic");
  EXPECT_STREQ(c.polar_type, "full");

  // A second call replaces the file; the extremes of int read back.
  write_config(dir_of(t).c_str(), 2147483647, -2147483647 - 1, "b", "pp2");
  EXPECT_EQ(read_file(t.file("config.txt")),
            "Nrow\n2147483647\n---------\nNcol\n-2147483648\n---------\nPolarCase\nb\n---------\n"
            "PolarType\npp2\n");
  c = read_back(dir_of(t));
  EXPECT_EQ(c.nlig, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
  // plain literal.
  EXPECT_EQ(c.ncol, -2147483647 - 1);
  EXPECT_STREQ(c.polar_case, "b");
  // A shorter text leaves nothing of the longer one behind.
  write_config(dir_of(t).c_str(), 1, 2, "c", "pp1");
  EXPECT_EQ(read_file(t.file("config.txt")),
            "Nrow\n1\n---------\nNcol\n2\n---------\nPolarCase\nc\n---------\nPolarType\npp1\n");
  // The third file is not read back, so c still holds what was read from the second one.
  EXPECT_STREQ(c.polar_type, "pp2");
}

struct ReadCase {
  const char *what;
  const char *text;
  int nlig, ncol;
  const char *polar_case, *polar_type;
};

// The reader goes by word position and ignores what the skipped words say. With "Nrow abc
// --------- Ncol 20 --------- PolarCase mono ---------", it skips Nrow and finds no number at abc,
// which stays unread. The two skipped words are then abc and the dashes, so Ncol is tried as a
// number and fails too. Skipping Ncol and 20 makes the dashes the polar case, and skipping
// PolarCase and mono makes the next dashes the polar type. In "12abc" the leftover abc takes the
// place of the missing separator, so the later fields still line up.
const ReadCase kReadCases[] = {
    {"base form", "Nrow\n10\n---------\nNcol\n20\n---------\nPolarCase\nmono\n---------\nPolarType\npp1\n",
     10, 20, "mono", "pp1"},
    {"misspelt labels", "Nrows\n10\n--\nNcols\n20\n=========\nPolarCas\nmono\n-\nPolType\npp1\n", 10,
     20, "mono", "pp1"},
    {"CR LF line ends",
     "Nrow\r\n10\r\n---------\r\nNcol\r\n20\r\n---------\r\nPolarCase\r\nmono\r\n---------\r\n"
     "PolarType\r\npp1\r\n",
     10, 20, "mono", "pp1"},
    {"octal and hexadecimal",
     "Nrow\n012\n---------\nNcol\n0x20\n---------\nPolarCase\nmono\n---------\nPolarType\npp1\n", 10,
     32, "mono", "pp1"},
    {"signs, blanks and tabs, no final line end",
     "  Nrow \t-5\n\n---------\nNcol\n+0X1f\n---------\nPolarCase\tmono ---------\nPolarType\npp1", -5,
     31, "mono", "pp1"},
    {"sub-aperture form",
     "Nrow\n10\n---------\nNcol\n20\n---------\nPolarCase\nmono\n---------\nPolarType\npp1\n"
     "---------\nSub Aperture Number\n2\n---------\nTotal Sub Aperture Number\n5\n---------\n"
     "ResolutionFraction(pct)\n 50.000\n---------\nFrequencyOffset(pct)\n  2.500\n",
     10, 20, "mono", "pp1"},
    {"ends after the rows", "Nrow\n10\n---------\n", 10, -1, "unset", "unset"},
    {"empty", "", -1, -1, "unset", "unset"},
    // A field without a number leaves its output and is the next word read.
    {"row count not a number",
     "Nrow\nabc\n---------\nNcol\n20\n---------\nPolarCase\nmono\n---------\nPolarType\npp1\n", -1, -1,
     "---------", "---------"},
    // The rest of a word read as a number is the next word read.
    {"number followed by letters",
     "Nrow\n12abc\nNcol\n20\n---------\nPolarCase\nmono\n---------\nPolarType\npp1\n", 12, 20, "mono",
     "pp1"},
    {"octal stops at 8", "Nrow\n08\n---------\nNcol\n20\n", 0, -1, "unset", "unset"},
    {"blank inside PolarCase",
     "Nrow\n10\n---------\nNcol\n20\n---------\nPolarCase\nmono static\n---------\nPolarType\npp1\n",
     10, 20, "mono", "PolarType"},
};

TEST(DatasetConfig, ReaderTakesWordsTwoFiveEightAndEleven) {
  for (const ReadCase &rc : kReadCases) {
    // A new directory for each case, so that no file of an earlier case can be read by mistake.
    TempDir t;
    write_file(t.file("config.txt"), rc.text);
    Config c = read_back(dir_of(t));
    EXPECT_EQ(c.nlig, rc.nlig) << rc.what;
    EXPECT_EQ(c.ncol, rc.ncol) << rc.what;
    EXPECT_STREQ(c.polar_case, rc.polar_case) << rc.what;
    EXPECT_STREQ(c.polar_type, rc.polar_type) << rc.what;
  }
}

// Only the row count and the polar case vary; the other fields stay valid, so a refusal can come
// only from these two.
std::string config_with(const std::string &nrow, const std::string &polar_case) {
  return "Nrow\n" + nrow + "\n---------\nNcol\n20\n---------\nPolarCase\n" + polar_case +
         "\n---------\nPolarType\npp1\n";
}

TEST(DatasetConfig, ReaderRefusesWhatDoesNotFit) {
  TempDir t;
  const std::string path = t.file("config.txt");
  const std::string range = kBanner + "Number out of range in configuration file : " + path + "\n";
  const std::string too_long = kBanner + "Word too long in configuration file : " + path + "\n";
  // The first two numbers lie one step outside int at either end. 0x80000000 is 2147483648 again
  // and must not wrap to a negative value, and the run of nines is too large even for 64 bits. The
  // last two words fill a whole buffer length and leave no room for the terminator; the very last
  // is a label, so words that are skipped have a limit as well.
  struct Refusal {
    std::string text, out;
  } refusals[] = {
      {config_with("2147483648", "mono"), range},
      {config_with("-2147483649", "mono"), range},
      {config_with("0x80000000", "mono"), range},
      {config_with("99999999999999999999999", "mono"), range},
      {config_with("10", std::string(QVL_FORMAT_LEN, 'c')), too_long},
      {std::string(QVL_PATH_LEN, 'N') + "\n10\n", too_long},
  };
  for (const Refusal &r : refusals) {
    write_file(path, r.text);
    // The driver prints its result line only after the reader returns, so an exact match of the
    // output also shows that nothing ran after the refusal.
    auto p = run_driver({"read_config", dir_of(t)});
    EXPECT_EQ(p.status, 1) << r.text.substr(0, 40);
    EXPECT_EQ(p.out, r.out) << r.text.substr(0, 40);
  }
  // The longest words that fit are read whole.
  write_file(path, std::string(QVL_PATH_LEN - 1, 'N') + "\n10\n" +
                       config_with("10", std::string(QVL_FORMAT_LEN - 1, 'c')).substr(7));
  // "Nrow\n10" has 5 + 2 = 7 characters, so substr(7) cut off the ordinary start and the long
  // label with its own 10 took its place. The blank line left at the joint is only white space to
  // the reader.
  Config c = read_back(dir_of(t));
  EXPECT_EQ(c.nlig, 10);
  EXPECT_EQ(std::string(c.polar_case), std::string(QVL_FORMAT_LEN - 1, 'c'));
}

TEST(DatasetConfig, UnopenableAndOverlongPathsEndTheProcess) {
  auto p = run_driver({"read_config", "/nonexistent/dir/"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Could not open configuration file : /nonexistent/dir/config.txt\n");
  p = run_driver({"write_config", "/nonexistent/dir/", "mono", "pp1"});
  EXPECT_EQ(p.out, kBanner + "Could not open configuration file : /nonexistent/dir/config.txt\n");
  p = run_driver({"envi", "/nonexistent/dir/s11.bin"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Could not open configuration file : /nonexistent/dir/s11.bin.hdr\n");

  // "config.txt" has 10 characters and ".hdr" 4: one character more than
  // fits with the terminator in QVL_PATH_LEN.
  const std::string dir(QVL_PATH_LEN - 10, 'd'), file(QVL_PATH_LEN - 4, 'f');
  for (auto args : std::vector<std::vector<std::string>>{
           {"read_config", dir}, {"write_config", dir, "mono", "pp1"}}) {
    p = run_driver(args);
    EXPECT_EQ(p.status, 1) << args[0];
    // The message gives the directory as passed, not the joined path, and it differs from the
    // "Could not open" text although no such directory need exist: length is judged before the
    // open.
    EXPECT_EQ(p.out, kBanner + "Path too long for the configuration file : " + dir + "\n") << args[0];
  }
  p = run_driver({"envi", file});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Path too long for the configuration file : " + file + "\n");
}

// A full disk: the written files are links to /dev/full, which takes the
// open but fails every write.
TEST(DatasetConfig, FailedWriteEndsTheProcess) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available on this host";
  TempDir t;
  // Opening for writing follows the link, so the writer gets the device without knowing it.
  ASSERT_EQ(symlink("/dev/full", t.file("config.txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", t.file("s11.bin.hdr").c_str()), 0);
  auto p = run_driver({"write_config", dir_of(t), "mono", "pp1"});
  EXPECT_EQ(p.status, 1);
  // "Could not write" rather than "Could not open" shows that the open succeeded. On a buffered
  // stream an error for so short a text normally appears only at flush or close, so a writer must
  // check that step too.
  EXPECT_EQ(p.out, kBanner + "Could not write configuration file : " + t.file("config.txt") + "\n");
  p = run_driver({"envi", t.file("s11.bin")});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Could not write configuration file : " + t.file("s11.bin.hdr") + "\n");
}

// Takes columns before rows, the reverse of write_envi_config, because the header lists samples
// first. The band name is the full path of the data file.
std::string envi_header(int samples, int lines, int type, const std::string &name) {
  return "ENVI\ndescription = {\nQuorvelin File Imported to ENVI}\nsamples = " +
         std::to_string(samples) + "\nlines   = " + std::to_string(lines) +
         "\nbands   = 1\nheader offset = 0\nfile type = ENVI Standard\ndata type = " +
         std::to_string(type) +
         "\ninterleave = bsq\nsensor type = Unknown\nbyte order = 0\nband names = {\n" + name +
         " }\n";
}

TEST(EnviHeader, WrittenByteForByteAndReplaced) {
  TempDir t;
  const std::string file = t.file("C12_real.bin");
  // Six-digit sizes make this header 6 characters longer than the next one, so a writer that did
  // not truncate would leave a tail.
  write_envi_config(file.c_str(), 100000, 200000, 4);
  write_envi_config(file.c_str(), 100, 200, 4);  // replaces the longer text completely
  const std::string text = read_file(file + ".hdr");
  EXPECT_EQ(text, envi_header(200, 100, 4, file));
  // Repeats the size lines as plain text, so a swap of rows and columns cannot hide in the
  // argument order of envi_header.
  EXPECT_NE(text.find("\nsamples = 200\nlines   = 100\n"), std::string::npos);
}

// Full path of a program found on PATH, empty when it is absent.
std::string find_on_path(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t start = 0;
  // The bound is inclusive so that the search ends by itself: the last entry sets end to
  // dirs.size() and start to one more. For "/usr/bin:/bin", 13 characters, start runs 0, 9, 14 and
  // the loop stops.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // An empty entry is passed over; joined to the name it would give "/gdalinfo", a file in the
    // root directory.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// GDAL's ENVI reader opens element files by the headers we write: the size,
// the sample type, the band name and (for the float file) the values, which
// shows that byte order and layout are read as written.
TEST(EnviHeader, OpenedByGdal) {
  const std::string gdalinfo = find_on_path("gdalinfo");
  if (gdalinfo.empty()) GTEST_SKIP() << "GDAL (gdalinfo) is not installed: ENVI reader check skipped";
  TempDir t;
  struct ElementFile {
    std::string name;
    int type;
    const char *gdal_type;
  } files[] = {{t.file("C11.bin"), 4, "Type=Float32"}, {t.file("s12.bin"), 6, "Type=CFloat32"}};
  const int rows = 3, cols = 5;
  for (const ElementFile &f : files) {
    // Type 6 is complex and takes two floats a pixel: 3 * 5 * 2 = 30 values against 15 for type 4.
    std::vector<float> v(rows * cols * (f.type == 6 ? 2 : 1));
    for (size_t i = 0; i < v.size(); ++i) v[i] = 1.5f + (float)i;
    qvl_test::write_values(f.name, v);
    write_envi_config(f.name.c_str(), rows, cols, f.type);
    // With -mm gdalinfo computes the minimum and maximum from the pixels, so the data file is
    // really read and not just its header.
    auto p = qvl_test::run_process({gdalinfo, "-mm", f.name});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.out.find("Driver: ENVI/"), std::string::npos) << p.out;
    // GDAL gives the width first, so 3 rows of 5 columns read "5, 3".
    EXPECT_NE(p.out.find("Size is 5, 3\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find(f.gdal_type), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("Description = " + f.name + "\n"), std::string::npos) << p.out;
    if (f.type == 4) {
      // The 15 values run from 1.5 to 1.5 + 14 = 15.5. A wrong byte order or offset would change
      // these limits; swapped rows and columns would not, which is why the size is checked
      // separately.
      EXPECT_NE(p.out.find("Computed Min/Max=1.500,15.500"), std::string::npos) << p.out;
    }
  }
}

}  // namespace
