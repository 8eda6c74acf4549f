// Sub-aperture steps on a real process: every refusal of arguments that
// would read or write outside the buffers (banner, exit status 1, nothing
// read), the limits that are still accepted, short channel files, and the
// sub-aperture config.txt that cannot be opened, does not fit its path or
// meets a full disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const std::string kBanner = "\n A processing error occured ! \n ";

qvl_test::ProcessResult run_step(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {qvl_test::built_program("subaperture_driver")};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvl_test::run_process(argv, {"OMP_NUM_THREADS=3"});
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // message and detail after the banner
};

const char kPow2[] = "Transform length is not a power of two : ";
const char kWide[] = "More samples for a buffer row than the transform length : ";
const char kRows[] = "Fewer buffer rows than rows receiving data : ";
const char kNeg[] = "Negative row, column or buffer row count : ";
const char kWidth[] = "Smoothing width must be odd, at least 1 and at most the transform length : ";

const Refusal kRefusals[] = {
    // spectrum / compensate: NLIG NCOL N NROW ORIENT (NCH | SHIFT) FILEROWS
    {{"spectrum", "4", "4", "48", "4", "0", "1", "4"}, std::string(kPow2) + "estimate_spectrum with N = 48"},
    {{"spectrum", "4", "4", "0", "4", "0", "1", "4"}, std::string(kPow2) + "estimate_spectrum with N = 0"},
    {{"spectrum", "4", "65", "64", "4", "0", "1", "4"},
     std::string(kWide) + "estimate_spectrum along rows with Ncol = 65, N = 64"},
    {{"spectrum", "65", "4", "64", "4", "1", "1", "65"},
     std::string(kWide) + "estimate_spectrum along columns with Nlig = 65, N = 64"},
    {{"spectrum", "10", "4", "64", "9", "0", "1", "10"},
     std::string(kRows) + "estimate_spectrum along rows with Nrow = 9, Nlig = 10"},
    {{"spectrum", "4", "10", "64", "9", "1", "1", "4"},
     std::string(kRows) + "estimate_spectrum along columns with Nrow = 9, Ncol = 10"},
    {{"spectrum", "4", "-1", "64", "4", "0", "1", "4"},
     std::string(kNeg) + "estimate_spectrum with Nlig = 4, Ncol = -1, Nrow = 4"},
    {{"compensate", "4", "4", "100", "4", "0", "0", "4"}, std::string(kPow2) + "compensate_spectrum with N = 100"},
    {{"compensate", "4", "65", "64", "4", "0", "0", "4"},
     std::string(kWide) + "compensate_spectrum along rows with Ncol = 65, N = 64"},
    {{"compensate", "65", "4", "64", "4", "1", "0", "65"},
     std::string(kWide) + "compensate_spectrum along columns with Nlig = 65, N = 64"},
    {{"compensate", "10", "4", "64", "9", "0", "0", "10"},
     std::string(kRows) + "compensate_spectrum along rows with Nrow = 9, Nlig = 10"},
    {{"compensate", "4", "10", "64", "9", "1", "0", "4"},
     std::string(kRows) + "compensate_spectrum along columns with Nrow = 9, Ncol = 10"},
    {{"compensate", "-2", "4", "64", "4", "0", "0", "4"},
     std::string(kNeg) + "compensate_spectrum with Nlig = -2, Ncol = 4, Nrow = 4"},
    {{"compensate", "4", "4", "64", "4", "0", "65", "4"},
     "Spectral shift outside the period : compensate_spectrum with shift = 65, N = 64"},
    {{"compensate", "4", "4", "64", "4", "0", "-65", "4"},
     "Spectral shift outside the period : compensate_spectrum with shift = -65, N = 64"},
    // doppler N NWIN; correction N NWIN SHIFT
    {{"doppler", "64", "4"}, std::string(kWidth) + "estimate_dopplershift with Nwin = 4, N = 64"},
    {{"doppler", "64", "0"}, std::string(kWidth) + "estimate_dopplershift with Nwin = 0, N = 64"},
    {{"doppler", "64", "-1"}, std::string(kWidth) + "estimate_dopplershift with Nwin = -1, N = 64"},
    {{"doppler", "64", "65"}, std::string(kWidth) + "estimate_dopplershift with Nwin = 65, N = 64"},
    {{"correction", "64", "8", "0"}, std::string(kWidth) + "correction_function with Nwin = 8, N = 64"},
    {{"correction", "64", "-3", "0"}, std::string(kWidth) + "correction_function with Nwin = -3, N = 64"},
    {{"correction", "16", "17", "0"}, std::string(kWidth) + "correction_function with Nwin = 17, N = 16"},
    {{"correction", "64", "9", "29"},
     "Spectral shift outside the smoothed spectrum : correction_function with shift = 29, accepted "
     "-28 .. 28 (N = 64, Nwin = 9)"},
    {{"correction", "64", "9", "-29"},
     "Spectral shift outside the smoothed spectrum : correction_function with shift = -29, accepted "
     "-28 .. 28 (N = 64, Nwin = 9)"},
    // select N POS WIDTH NROW
    {{"select", "48", "0", "4", "2"}, std::string(kPow2) + "select_sub_spectrum with N = 48"},
    {{"select", "64", "-1", "4", "2"},
     "Sub-band outside the band : select_sub_spectrum with pos = -1, width = 4, N = 64"},
    {{"select", "64", "0", "-1", "2"},
     "Sub-band outside the band : select_sub_spectrum with pos = 0, width = -1, N = 64"},
    {{"select", "64", "60", "5", "2"},
     "Sub-band outside the band : select_sub_spectrum with pos = 60, width = 5, N = 64"},
    {{"select", "64", "2147483647", "1", "2"},
     "Sub-band outside the band : select_sub_spectrum with pos = 2147483647, width = 1, N = 64"},
    {{"select", "64", "0", "4", "-1"}, "Negative buffer row count : select_sub_spectrum with Nrow = -1"},
    {{"hamming", "4"}, "Hamming window width is not an odd number of pixels"},
    {{"hamming", "0"}, "Hamming window width is not an odd number of pixels"},
};

TEST(SubApertureRefusals, ArgumentsOutsideTheBuffersEndTheRunBeforeAnyRead) {
  for (const Refusal &r : kRefusals) {
    auto p = run_step(r.args);
    std::string what;
    for (const auto &a : r.args) what += a + " ";
    EXPECT_EQ(p.status, 1) << what;
    // The banner comes first: no row was read, no progress printed.
    EXPECT_EQ(p.out, kBanner + r.message + "\n") << what;
  }
}

// The limits themselves are accepted (the sanitizers watch the buffers,
// which hold exactly what the arguments name).
TEST(SubApertureRefusals, TheLimitsAreAccepted) {
  const std::vector<std::vector<std::string>> accepted = {
      {"spectrum", "16", "64", "64", "16", "0", "2", "16"},   // Ncol = N, Nrow = Nlig
      {"spectrum", "64", "16", "64", "16", "1", "2", "64"},   // Nlig = N, Nrow = Ncol
      {"spectrum", "0", "0", "1", "0", "0", "1", "0"},        // nothing to read
      {"compensate", "16", "64", "64", "16", "0", "64", "16"},
      {"compensate", "64", "16", "64", "16", "1", "-64", "64"},
      {"doppler", "64", "63"},
      {"doppler", "1", "1"},
      {"correction", "64", "9", "28"},
      {"correction", "64", "9", "-28"},
      {"correction", "64", "63", "-1"},
      {"select", "64", "59", "5", "2"},
      {"select", "64", "64", "0", "2"},
      {"hamming", "1"},
  };
  for (const auto &args : accepted) {
    auto p = run_step(args);
    std::string what;
    for (const auto &a : args) what += a + " ";
    EXPECT_EQ(p.status, 0) << what << p.out << p.err;
    EXPECT_NE(p.out.find("done\n"), std::string::npos) << what << p.out;
    EXPECT_EQ(p.out.find("error"), std::string::npos) << what << p.out;
  }
}

// A channel file that ends before its rows: the progress of the rows up to
// the missing one, then the banner, never a row filled from the previous one.
TEST(SubApertureRefusals, ShortChannelFileEndsTheRun) {
  const std::string progress = "10.000000\r20.000000\r30.000000\r40.000000\r50.000000\r60.000000\r"
                               "70.000000\r80.000000\r";
  const std::string ends = "The channel file ends before the rows to read : ";
  for (const char *orient : {"0", "1"}) {
    auto p = run_step({"spectrum", "10", "4", "16", "10", orient, "2", "7"});
    EXPECT_EQ(p.status, 1) << orient;
    EXPECT_EQ(p.out, progress + kBanner + ends + "estimate_spectrum, channel 0, row 7 of 10\n") << orient;
    p = run_step({"compensate", "10", "4", "16", "10", orient, "0", "7"});
    EXPECT_EQ(p.status, 1) << orient;
    EXPECT_EQ(p.out, progress + kBanner + ends + "compensate_spectrum, channel 0, row 7 of 10\n") << orient;
  }
  // An empty file fails on its first row.
  auto p = run_step({"spectrum", "30", "4", "64", "30", "0", "1", "0"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, "0.000000\r" + kBanner + ends + "estimate_spectrum, channel 0, row 0 of 30\n");
}

TEST(SubApertureConfig, UnopenableOverlongAndFullDiskEndTheRun) {
  auto p = run_step({"config", "/nonexistent/dir/"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Could not open configuration file : /nonexistent/dir/config.txt\n");

  // "config.txt" has 10 characters: one more than fits with the terminator.
  const std::string dir(QVL_PATH_LEN - 10, 'd');
  p = run_step({"config", dir});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Path too long for the configuration file : " + dir + "\n");

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available on this host";
  qvl_test::TempDir t;
  ASSERT_EQ(symlink("/dev/full", t.file("config.txt").c_str()), 0);
  p = run_step({"config", t.path() + "/"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, kBanner + "Could not write configuration file : " + t.file("config.txt") + "\n");
}

}  // namespace
