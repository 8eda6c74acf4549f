// Refusals and short files of the element-plane readers, the two-acquisition
// reader and the masked window mean, each run in a real driver process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const char kBanner[] = "\n A processing error occured ! \n ";

struct PlanesRun {
  std::vector<std::string> args;
  const char *text;  // what follows the banner; "" for a run that ends well
};

void expect_runs(const std::vector<PlanesRun> &runs) {
  for (const auto &c : runs) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), qvl_test::built_program("planes_driver"));
    auto res = qvl_test::run_process(argv);
    std::string line;
    for (const auto &s : c.args) line += s + " ";
    if (std::string(c.text).empty()) {
      EXPECT_EQ(res.status, 0) << line << res.out;
      EXPECT_TRUE(res.out.ends_with("ok\n")) << line << res.out;
      continue;
    }
    EXPECT_EQ(res.status, 1) << line;
    EXPECT_NE(res.out.find(std::string(kBanner) + c.text), std::string::npos) << line << res.out;
  }
}

TEST(PlanesFatal, PlaneReadersRefuseAndStopAtShortFiles) {
  qvl_test::TempDir dir;
  const std::string full = dir.file("full.bin"), shorter = dir.file("short.bin");
  qvl_test::write_values(full, std::vector<float>(4 * 10, 1.0f));    // 10 rows of 4
  qvl_test::write_values(shorter, std::vector<float>(4 * 7, 1.0f));  // 7 rows of 4
  // tci <kind> Ncol plan Sub_Ncol NwinL NwinC Off_lig Off_col | init Ncol planes NwinL | files
  auto tci = [&](const char *kind, const char *plan, const char *sub, const char *nwl,
                 const char *nwc, const char *offc, std::vector<std::string> init,
                 std::vector<std::string> files) {
    std::vector<std::string> a = {"tci", kind, "4", plan, sub, nwl, nwc, "0", offc};
    a.insert(a.end(), init.begin(), init.end());
    a.insert(a.end(), files.begin(), files.end());
    return a;
  };
  const std::vector<std::string> ok_init = {"4", "3", "3"};
  const std::vector<std::string> three = {full, full, full};
  expect_runs({
      {tci("noavg", "5,5", "4", "2", "1", "0", ok_init, three),
       "Window sizes must be odd and at least 1 : read_block_TCI_noavg with NwinL = 2"},
      {tci("noavg", "5,5", "4", "3", "1", "0", {"3", "3", "3"}, three),
       "File rows wider than the scratch rows : _VF_in holds 3 elements, the rows need 4"},
      {tci("noavg", "5,5", "4", "3", "1", "0", {"-", "3", "3"}, three),
       "Scratch row not allocated : _VF_in"},
      {tci("noavg", "5,5", "4", "3", "1", "0", ok_init, {}),
       "Plane count must be at least 1 : read_block_TCI_noavg with 0 planes"},
      {tci("noavg", "5,5", "3", "3", "1", "2", ok_init, three),
       "Column window outside the file rows : read_block_TCI_noavg"},
      // Every data row held, the last margin row past the end: zeros.
      {tci("noavg", "5,5", "3", "3", "3", "1", ok_init, three), ""},
      // A stream that ends before a data row is named by its index, in the
      // sub-window walk and in the full-width walk that reads rows in place.
      {tci("noavg", "4,4", "3", "3", "1", "1", ok_init, {full, full, shorter}),
       "The input file ends before the rows to read : (block stream 2) block 1 needs a row that "
       "the file does not hold, output row 4"},
      {tci("noavg", "8", "4", "1", "1", "0", ok_init, {full, shorter}),
       "The input file ends before the rows to read : (block stream 1) block 0 needs a row that "
       "the file does not hold, output row 7"},
      // The averaged reader: its window and the same walk limits.
      {tci("avg", "5,5", "4", "3", "1", "0", ok_init, three), ""},
      {tci("avg", "5,5", "4", "3", "4", "0", ok_init, three),
       "Window sizes must be odd and at least 1 : read_block_TCI_avg with NwinL = 3, NwinC = 4"},
      {tci("avg", "5,5", "4", "3", "1", "0", {"4", "2", "3"}, three),
       "Averaging window smaller than the reader needs : read_block_TCI_avg needs 3 planes of 3 "
       "rows"},
      {tci("avg", "5,5", "4", "3", "1", "0", {"4", "3", "1"}, three),
       "Averaging window smaller than the reader needs : read_block_TCI_avg needs 3 planes of 3 "
       "rows of 5 floats, _MF_in holds 3 planes of 1 rows"},
      {tci("avg", "5,5", "3", "3", "1", "1", {"3", "3", "3"}, three),
       "File rows wider than the window rows : read_block_TCI_avg reads rows of 4 samples, _MF_in "
       "was made for rows of 3"},
      {tci("avg", "5,5", "4", "3", "1", "0", {"-", "3", "3"}, three),
       "Scratch row not allocated : _MF_in for read_block_TCI_avg"},
      {tci("avg", "5,5", "4", "3", "1", "0", ok_init, {}),
       "Plane count must be at least 1 : read_block_TCI_avg with 0 planes"},
      {tci("avg", "5,5", "4", "3", "1", "0", ok_init, std::vector<std::string>(65, full)),
       "Too many streams in one file set : read_block_TCI_avg with 65 planes, at most 64"},
      {tci("avg", "4,4", "3", "3", "1", "1", ok_init, {full, shorter, full}),
       "The input file ends before the rows to read : (block stream 1) block 1 needs a row that "
       "the file does not hold"},
  });
}

TEST(PlanesFatal, PairReaderRefusesAndStopsAtShortFiles) {
  qvl_test::TempDir dir;
  // Complex files of 2 samples a row: 10 rows, and 7 rows.
  const std::string full = dir.file("full.bin"), shorter = dir.file("short.bin");
  qvl_test::write_values(full, std::vector<float>(4 * 10, 1.0f));
  qvl_test::write_values(shorter, std::vector<float>(4 * 7, 1.0f));
  // t6 Ncol plan Sub_Ncol NwinL NwinC Off_lig Off_col | init Ncol planes NwinL | MC | 8 files
  auto t6 = [&](const char *plan, const char *nwl, std::vector<std::string> init, const char *mc,
                int short_stream) {
    std::vector<std::string> a = {"t6", "2", plan, "2", nwl, "3", "1", "0"};
    a.insert(a.end(), init.begin(), init.end());
    a.push_back(mc);
    for (int k = 0; k < 8; ++k) a.push_back(k == short_stream ? shorter : full);
    return a;
  };
  const std::vector<std::string> ok_init = {"2", "36", "3"};
  expect_runs({
      {t6("4,5", "3", ok_init, "both", -1), ""},
      {t6("4,5", "3", ok_init, "no1", -1), "Scratch row not allocated : _MC1_in\n"},
      {t6("4,5", "3", ok_init, "no2", -1), "Scratch row not allocated : _MC2_in\n"},
      {t6("4,5", "3", {"2", "35", "3"}, "both", -1),
       "Averaging window smaller than the reader needs : read_block_S2T6_avg needs 36 planes"},
      {t6("4,5", "3", {"-", "36", "3"}, "both", -1),
       "Scratch row not allocated : _MF_in for read_block_S2T6_avg"},
      {t6("4,5", "2", ok_init, "both", -1),
       "Window sizes must be odd and at least 1 : read_block_S2T6_avg with NwinL = 2"},
      {t6("4,5", "3", ok_init, "both", 5),
       "The input file ends before the rows to read : (block stream 5) block 1 needs a row that "
       "the file does not hold"},
      {t6("3,3,0", "3", ok_init, "both", 2), ""},  // a margin row past the end reads as zeros
  });
}

TEST(PlanesFatal, MaskedMeanRefusesHalfSizesThatDoNotMatchTheWindow) {
  expect_runs({
      {{"masked", "3", "1", "1"}, ""},
      {{"masked", "3", "1", "2"},
       "Window half sizes do not match the window : average_TCI with NwinC = 3, NwinLM1S2 = 1, "
       "NwinCM1S2 = 2\n"},
      {{"masked", "1", "-1", "0"}, "Window half sizes do not match the window"},
  });
}

}  // namespace
