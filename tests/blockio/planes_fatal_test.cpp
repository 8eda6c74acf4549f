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
