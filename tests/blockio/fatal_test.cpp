// The paths that end the process, each run in a real driver process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Checks exit status and output of runs that end their process, which the test program itself
// could not survive. driver starts blockio_driver with an argument list and hands back its status
// and output. Refusals, short files and failed writes must give status 1 and a message, while
// accepted inputs close to those limits must give status 0 and a last line "ok". This banner comes
// directly before each fatal message, so the tests search for or compare the two joined together.
const char kBanner[] = "\n A processing error occured ! \n ";

// args is taken by value, so the program path can be put in front without changing the caller's
// list.
qvl_test::ProcessResult driver(std::vector<std::string> args) {
  args.insert(args.begin(), qvl_test::built_program("blockio_driver"));
  return qvl_test::run_process(args);
}

// At 4 bytes a float, 1 MB holds about 250000 floats. Rows of 250000 floats therefore give h = 1,
// and a fixed part of 500000 floats makes h negative. Rows of 125000 floats give h = 2, the
// smallest height accepted, and 1000 rows then make 500 blocks.
TEST(NotEnoughMemory, WritesTheReportAndEnds) {
  qvl_test::TempDir dir;
  const std::string report = dir.file("memerr.txt");
  // h = 1 and a negative h (the budget below NBlockB) both end the run;
  // the report carries the budget, not the height.
  const std::vector<std::vector<std::string>> budgets = {{"250000", "0", "1"},
                                                          {"100", "500000", "1"}};
  for (const auto &b : budgets) {
    auto r = driver({"memory", report, "1000", "7", b[0], b[1], b[2]});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(kBanner) + "ERROR : NOT ENOUGH MEMORY SPACE\n");
    // The second pass reuses the same path, so an exact match also shows that the report is
    // replaced and not appended to.
    EXPECT_EQ(qvl_test::read_file(report),
              "ERROR : NOT ENOUGH MEMORY SPACE\nTHE AVALAIBLE PROCESSING MEMORY\n"
              "MUST BE HIGHER THAN 1 Mb\n");
  }
  // h = 2 is accepted.
  auto ok = driver({"memory", report, "1000", "7", "125000", "0", "1"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "blocks 500\nok\n");
}

TEST(NotEnoughMemory, FallsBackToStandardOutput) {
  qvl_test::TempDir dir;
  // The folder "missing" is not created, so the report file cannot be opened.
  const std::string report = dir.file("missing/memerr.txt");
  // A budget of 3 MB for rows of 500000 floats: h = 1.
  auto r = driver({"memory", report, "1000", "7", "500000", "0", "3"});
  EXPECT_EQ(r.status, 1);
  // The report text now comes on standard output ahead of the banner, with a line for the height
  // that the file version does not have. The 3 is the budget as given, not the height of 1.
  EXPECT_EQ(r.out, "ERROR : NOT ENOUGH MEMORY SPACE\nTHE AVALAIBLE PROCESSING MEMORY\n"
                   "MUST BE HIGHER THAN 3 Mb\nNligBlockSize = 1\n" +
                       std::string(kBanner) + "Could not open configuration file : " + report +
                       "\n");
}

// One driver run: its arguments and the text that the banner goes on with,
// or "" for a run that must end well (after its progress lines).
struct DriverRun {
  // Starts with the operation name, since driver() adds the program path itself.
  std::vector<std::string> args;
  const char *text;
};

TEST(FatalPaths, RefusalsAndShortFilesEndTheRunWithAClearMessage) {
  qvl_test::TempDir dir;
  const std::string data = dir.file("data.bin");
  // The cases read these 160 bytes in other shapes too: 20 rows of 2 ints, 10 rows of 2 complex
  // samples or 5 rows of 4 complex samples.
  qvl_test::write_values(data, std::vector<float>(4 * 10, 1.0f));  // 10 rows of 4 floats
  const std::string r = dir.file("r.txt");
  // Several cases sit on either side of a limit. Plan "5,5" uses exactly the 10 rows, and its
  // margin row below them may be absent; "6,5" needs an eleventh data row and must fail. With
  // Off_lig = 3, plan "4,4" also reaches for row 11, as 3 + 4 + 4 = 11. Five whole rows of 4
  // complex samples fill the file exactly, and a sixth would need 192 bytes.
  const DriverRun cases[] = {
      // Plans that cannot be made.
      {{"memory", r, "1000", "7", "0", "0", "1"}, "memory_alloc needs at least one float a row"},
      {{"memory", r, "100000", "1", "125000", "0", "1"},  // 50000 blocks of 2 rows
       "The block plan needs more blocks than the block table holds : memory_alloc needs 50000"},
      {{"block_alloc", "301", "0", "1", "900"}, "block_alloc needs factors of 1 or more"},
      {{"block_alloc", "301", "65536", "65536", "900"}, "block_alloc step beyond the int range"},
      {{"block_alloc", "3", "5", "1", "900"}, "block_alloc needs a first block of at least one step"},
      {{"block_alloc", "3", "2", "1", "100000"},
       "The block plan needs more blocks than the block table holds : block_alloc needs 50001 "
       "blocks, at most 8192"},
      // Geometries and scratch rows that a reader cannot serve.
      {{"walk", "f", data, "4", "10", "4", "2", "1", "0", "0", "4"},
       "Window sizes must be odd and at least 1 : read_block_matrix_float with NwinL = 2"},
      {{"walk", "c", data, "2", "5", "2", "1", "4", "0", "0", "2"},
       "Window sizes must be odd and at least 1 : read_block_matrix_cmplx with NwinL = 1, NwinC = 4"},
      {{"walk", "f", data, "4", "10", "3", "1", "1", "0", "2", "4"},
       "Column window outside the file rows : read_block_matrix_float with Off_col = 2, "
       "Sub_Ncol = 3, Ncol = 4"},
      {{"walk", "f", data, "4", "-1", "4", "1", "1", "0", "0", "4"},
       "Negative block height or row offset"},
      {{"walk", "f", data, "4", "10", "4", "1", "1", "0", "0", "3"},
       "File rows wider than the scratch rows : _VF_in holds 3 elements, the rows need 4"},
      {{"walk", "c", data, "2", "5", "2", "1", "1", "0", "0", "1"},
       "File rows wider than the scratch rows : _VC_in holds 2 elements, the rows need 4"},
      {{"walk", "i-noscratch", data, "4", "10", "4", "1", "1", "0", "0", "4"},
       "Scratch row not allocated : _VI_in"},
      {{"nb", "2", "2"}, "Block index outside the plan : read_block_matrix_float with Nb = 2"},
      {{"nb", "-1", "2"}, "Block index outside the plan"},
      {{"whole", "f", data, "2", "4", "3", "2"}, "Window sizes must be odd and at least 1"},
      // 10 rows hold every data row; a margin row past the end reads as zeros.
      {{"walk", "f", data, "4", "5,5", "4", "3", "1", "0", "0", "4"}, ""},
      {{"walk", "f", data, "4", "5,5,0", "4", "3", "1", "0", "0", "4"}, ""},
      // Data rows that the file does not hold.
      {{"walk", "f", data, "4", "6,5", "4", "3", "1", "0", "0", "4"},
       "The input file ends before the rows to read : (block stream 0) block 1 needs a row that "
       "the file does not hold, output row 5"},
      {{"walk", "f", data, "4", "4,4", "4", "1", "1", "3", "0", "4"},
       "The input file ends before the rows to read : (block stream 0) block 1 needs a row"},
      {{"walk", "i", data, "2", "21", "2", "1", "1", "0", "0", "2"},  // 20 int rows of 2
       "The input file ends before the rows to read"},
      {{"walk", "c", data, "2", "5,6", "2", "5", "3", "0", "0", "2"},  // 10 complex rows of 2
       "The input file ends before the rows to read"},
      {{"whole", "f", data, "11", "4", "1", "1"}, "The input file ends before the rows to read : "},
      {{"whole", "c", data, "5", "4", "3", "3"}, ""},
      {{"whole", "c", data, "6", "4", "3", "3"}, "The input file ends before the rows to read : "},
      {{"whole", "i", dir.file("absent.bin"), "1", "1", "1", "1"}, "Could not open input file : "},
      {{"write_block", "f", dir.file("out.bin"), "-1"},
       "Negative block extent or offset : block writer with NligBlock = -1, Sub_Ncol = 1024"},
  };
  for (const auto &c : cases) {
    auto res = driver(c.args);
    if (std::string(c.text).empty()) {
      EXPECT_EQ(res.status, 0) << res.out;
      EXPECT_TRUE(res.out.ends_with("ok\n")) << res.out;
      // A good run prints no banner, so the checks below would fail for it.
      continue;
    }
    // Status 1 is the library's fatal exit; a 2 would mean that the driver rejected the command
    // line or could not open the file.
    EXPECT_EQ(res.status, 1) << c.text;
    // A search and not an exact match, because progress lines may come first and most texts are
    // only the start of the message. Joining the banner to the text still requires them to be
    // adjacent.
    EXPECT_NE(res.out.find(std::string(kBanner) + c.text), std::string::npos) << res.out;
  }
}

TEST(Streams, ANonSeekableStreamSkipsItsFirstRowsByReading) {
  const float rows[3] = {1.5f, 2.5f, 3.5f};
  // The floats go in as raw bytes with an explicit length, since they contain zero bytes that
  // would end a plain C string early. Off_lig = 2 passes 1.5 and 2.5, which leaves 3.5 to be
  // stored and printed.
  auto r = qvl_test::run_process({qvl_test::built_program("blockio_driver"), "stdin", "2"}, {},
                                 std::string((const char *)rows, sizeof rows));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3.5\nok\n");
}

// On Linux /dev/full opens normally but refuses written data for lack of space, so it tests the
// write errors apart from the open errors.
TEST(FailedWrites, EndTheRunWithAClearMessage) {
  qvl_test::TempDir dir;
  for (const char *kind : {"f", "i", "c", "3d"}) {
    // One row stays in the stream's buffer until the flush; 64 rows overflow it.
    for (const char *rows : {"1", "64"}) {
      auto res = driver({"write_block", kind, "/dev/full", rows});
      EXPECT_EQ(res.status, 1) << kind;
      // Block writers receive an open stream and no path, so the message has a fixed label in
      // place of a file name. The exact match also rules out an "ok" after the failure.
      EXPECT_EQ(res.out, std::string(kBanner) + "Could not write output file : (block writer stream)\n");
    }
    // The whole-matrix writers are given the path and can name it in their message. Their three
    // short rows are far smaller than a usual stream buffer, so the error may not show before the
    // data is flushed.
    auto whole = driver({"write_whole", kind, "/dev/full"});
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.out, std::string(kBanner) + "Could not write output file : /dev/full\n");
    // The parent folders do not exist, so the run must stop at the open, with the message for a
    // failed open and not the one for a failed write.
    auto missing = driver({"write_whole", kind, dir.file("no/such/dir.bin")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out,
              std::string(kBanner) + "Could not open input file : " + dir.file("no/such/dir.bin") + "\n");
  }
}

}  // namespace
