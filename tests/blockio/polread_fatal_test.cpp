// Refusals and short files of the polarimetric block readers, each run in a
// real driver process (banner, exit status 1).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const char kBanner[] = "\n A processing error occured ! \n ";

struct ReaderRun {
  std::vector<std::string> args;
  const char *text;  // what the banner goes on with; "" for a run that ends well
};

TEST(PolarimetricFatalPaths, RefusalsAndShortFiles) {
  qvl_test::TempDir dir;
  // Complex files of 4 columns: 10 rows each, and one of 3 rows.
  std::vector<std::string> full;
  for (int k = 0; k < 4; ++k) {
    full.push_back(dir.file(std::string("s") + std::to_string(k) + ".bin"));
    qvl_test::write_values(full.back(), std::vector<float>(2 * 4 * 10, 0.5f));
  }
  const std::string shrt = dir.file("short.bin");
  qvl_test::write_values(shrt, std::vector<float>(2 * 4 * 3, 0.5f));
  auto join = [](std::initializer_list<std::string> parts) {
    std::string list;
    for (const std::string &p : parts) {
      if (!list.empty()) list += ',';
      list += p;
    }
    return list;
  };
  const std::string s2 = join({full[0], full[1], full[2], full[3]});
  const std::string pair = join({full[0], full[1]});
  const std::string s2_short1 = join({full[0], shrt, full[2], full[3]});
  const std::string s2_short4 = join({full[0], full[1], full[2], shrt});
  const std::string pair_short = join({full[0], shrt});
  // reader key arg streams Ncol plan Sub NwinL NwinC Off_lig Off_col | init Ncol planes NwinL NwinC
  auto run = [](std::vector<std::string> a) { return a; };
  const ReaderRun cases[] = {
      // NpolarOut that is not the key's plane count.
      {run({"S2_noavg", "T3", "4", s2, "4", "5,5", "4", "3", "3", "0", "0", "4", "16", "3", "3"}),
       "NpolarOut is not the plane count of the output representation : read_block_S2_noavg with "
       "PolTypeOut T3 (9 planes), NpolarOut = 4"},
      {run({"S2_avg", "SPPpp1", "4", s2, "4", "5,5", "4", "3", "3", "0", "0", "4", "16", "3", "3"}),
       "NpolarOut is not the plane count of the output representation : read_block_S2_avg with "
       "PolTypeOut SPPpp1 (2 planes)"},
      {run({"S2_noavg", "IPPpp4", "2", s2, "4", "10", "4", "1", "1", "0", "0", "4", "16", "1", "1"}),
       "NpolarOut is not the plane count"},
      {run({"SPP_avg", "C2", "2", pair, "4", "10", "4", "3", "3", "0", "0", "4", "16", "3", "3"}),
       "NpolarOut is not the plane count of the output representation : read_block_SPP_avg with "
       "PolTypeOut C2 (4 planes), NpolarOut = 2"},
      {run({"SPP_noavg", "IPPpp5", "4", pair, "4", "10", "4", "1", "1", "0", "0", "4", "16", "1", "1"}),
       "NpolarOut is not the plane count"},
      // Keys of any plane count: unknown S2 keys and the complex class of a pair.
      {run({"S2_avg", "C2pp1", "5", s2, "4", "5,5", "4", "3", "3", "0", "0", "4", "16", "3", "3"}), ""},
      {run({"SPP_avg", "SPPpp1", "9", pair, "4", "5,5", "4", "3", "3", "0", "0", "4", "1", "1", "1"}), ""},
      {run({"SPP_noavg", "C2lhv", "0", pair, "4", "5,5", "4", "3", "3", "0", "0", "4", "1", "1", "1"}), ""},
      // Windows that init_matrix_block made too small for the means.
      {run({"S2_avg", "T3", "9", s2, "4", "5,5", "4", "3", "3", "0", "0", "4", "4", "3", "3"}),
       "Averaging window smaller than the reader needs : read_block_S2_avg needs 9 planes of 3 rows "
       "of 7 floats, _MF_in holds 4 planes of 3 rows of 7 floats"},
      {run({"SPP_avg", "T2", "4", pair, "4", "5,5", "4", "5", "3", "0", "0", "4", "4", "3", "3"}),
       "Averaging window smaller than the reader needs : read_block_SPP_avg needs 4 planes of 5 rows"},
      {run({"S2_avg", "IPPpp7", "2", s2, "4", "5,5", "4", "3", "5", "0", "0", "4", "2", "3", "3"}),
       "Averaging window smaller than the reader needs : read_block_S2_avg needs 2 planes of 3 rows "
       "of 9 floats, _MF_in holds 2 planes of 3 rows of 7 floats"},
      // Windows wider than Sub_Ncol and taller than the blocks are served.
      {run({"S2_avg", "IPPpp7", "2", s2, "4", "2,2,2", "2", "7", "9", "0", "1", "4", "2", "7", "9"}), ""},
      // Scratch rows narrower than the file rows.
      {run({"SPP_noavg", "C2", "4", pair, "4", "10", "4", "1", "1", "0", "0", "3", "4", "1", "1"}),
       "File rows wider than the scratch rows : _MC_in holds 6 elements, the rows need 8"},
      // Geometries outside the plan or the file rows.
      {run({"S2_elt", "T3", "0", s2, "4", "10", "4", "2", "1", "0", "0", "4", "1", "3", "1"}),
       "Window sizes must be odd and at least 1 : read_block_S2_TCIelt_noavg with NwinL = 2"},
      {run({"SPP_avg", "T2", "4", pair, "4", "10", "4", "3", "4", "0", "0", "4", "4", "3", "5"}),
       "Window sizes must be odd and at least 1 : read_block_SPP_avg with NwinL = 3, NwinC = 4"},
      {run({"S2_avg", "T3", "9", s2, "4", "2:2", "4", "1", "1", "0", "0", "4", "9", "1", "1"}),
       "Block index outside the plan : read_block_S2_avg with Nb = 2, NbBlock = 2"},
      {run({"SPP_elt", "C2", "0", pair, "4", "10", "3", "1", "1", "0", "2", "4", "1", "1", "1"}),
       "Column window outside the file rows : read_block_SPP_TCIelt_noavg with Off_col = 2, "
       "Sub_Ncol = 3, Ncol = 4"},
      // Short files: a data row that a read stream does not hold ends the run ...
      {run({"S2_noavg", "T4", "16", s2_short1, "4", "2,2", "4", "3", "1", "0", "0", "4", "1", "3", "1"}),
       "The input file ends before the rows to read : (block stream 1) block 1 needs a row that "
       "the file does not hold"},
      {run({"S2_avg", "C3", "9", s2_short1, "4", "4", "4", "3", "3", "0", "0", "4", "9", "3", "3"}),
       "The input file ends before the rows to read : (block stream 1)"},
      {run({"SPP_avg", "SPP", "2", pair_short, "4", "2,2", "4", "3", "3", "0", "0", "4", "1", "3", "3"}),
       "The input file ends before the rows to read : (block stream 1) block 1"},
      {run({"SPP_elt", "T2", "3", pair_short, "4", "2", "4", "3", "3", "2", "0", "4", "1", "3", "3"}),
       "The input file ends before the rows to read"},
      // ... margin rows past the end read as zeros, and a stream that the key
      // never reads may be short.
      {run({"S2_avg", "T3", "9", s2, "4", "5,5,0", "4", "5", "3", "0", "0", "4", "9", "5", "3"}), ""},
      {run({"S2_noavg", "SPPpp2", "2", s2_short4, "4", "3,3", "4", "3", "1", "0", "0", "4", "1", "3", "1"}),
       "The input file ends before the rows to read : (block stream 3)"},
      {run({"S2_noavg", "SPPpp1", "2", s2_short1, "4", "4,4", "4", "3", "3", "2", "0", "4", "1", "3", "3"}), ""},
      {run({"S2_avg", "SPPpp3", "2", s2_short1, "4", "5,5", "4", "3", "3", "0", "0", "4", "1", "3", "3"}), ""},
  };
  for (const ReaderRun &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), qvl_test::built_program("polread_driver"));
    const auto res = qvl_test::run_process(args);
    if (std::string(c.text).empty()) {
      EXPECT_EQ(res.status, 0) << c.args[0] << " " << c.args[1] << ": " << res.out;
      EXPECT_TRUE(res.out.ends_with("ok\n")) << res.out;
      continue;
    }
    EXPECT_EQ(res.status, 1) << c.text;
    EXPECT_NE(res.out.find(std::string(kBanner) + c.text), std::string::npos)
        << c.args[0] << " " << c.args[1] << ": " << res.out;
  }
}

// A stream that cannot be read at offsets (a pipe) makes the averaging walk
// read its rows in order: the same blocks, progress lines and failures.
TEST(PolarimetricFatalPaths, APipeReadsAsAFileDoes) {
  qvl_test::TempDir dir;
  std::vector<std::string> paths;
  std::vector<float> first;
  for (int k = 0; k < 4; ++k) {
    std::vector<float> v(2 * 6 * 30);
    for (size_t e = 0; e < v.size(); ++e) v[e] = (float)((e * 7 + k * 13) % 29) * 0.25f;
    if (k == 0) first = v;
    paths.push_back(dir.file(std::string("p") + std::to_string(k) + ".bin"));
    qvl_test::write_values(paths.back(), v);
  }
  const std::string bytes((const char *)first.data(), first.size() * sizeof(float));
  const std::string rest = paths[1] + "," + paths[2] + "," + paths[3];
  struct PipeCase {
    std::string reader, key, arg, plan, sub, nwinl, nwinc, off_lig, off_col, cut;
  } cases[] = {
      {"S2_avg", "T3", "9", "27", "5", "5", "3", "2", "1", "0"},    // skipped rows read, not sought
      {"S2_avg", "C4", "16", "26", "6", "7", "3", "0", "0", "0"},
      {"S2_avg", "IPPpp4", "3", "27", "4", "3", "5", "1", "2", "5"},  // data rows missing
  };
  for (const PipeCase &c : cases) {
    std::vector<std::string> args = {qvl_test::built_program("polread_driver"), c.reader, c.key,
                                     c.arg, "", "6", c.plan, c.sub, c.nwinl, c.nwinc,
                                     c.off_lig, c.off_col, "6", "16", c.nwinl, c.nwinc};
    const size_t cut = (size_t)std::stoi(c.cut) * 8 * 6;
    const std::string fed = cut ? bytes.substr(0, bytes.size() - cut) : bytes;
    const std::string short_file = dir.file("cut.bin");
    qvl_test::write_file(short_file, fed);
    args[4] = short_file + "," + rest;
    const auto from_file = qvl_test::run_process(args);
    args[4] = "-," + rest;
    const auto from_pipe = qvl_test::run_process(args, {}, fed);
    EXPECT_EQ(from_pipe.out, from_file.out) << c.key;
    EXPECT_EQ(from_pipe.status, from_file.status) << c.key;
    EXPECT_EQ(from_file.status, cut ? 1 : 0) << from_file.out;
  }
}

}  // namespace
