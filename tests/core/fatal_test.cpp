// Paths of the core runtime that end the process, run in a driver process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using qvl_test::ProcessResult;

// Standard output is compared with this text byte for byte, so spaces, line ends and spelling all
// count.
const std::string kBanner = "\n A processing error occured ! \n ";

// Runs core_driver with the given arguments and returns its output and exit status. The program
// path goes in front of the arguments. The ASAN_OPTIONS entry makes an AddressSanitizer build
// return null for requests above 256 MB instead of aborting; the driver sets no address-space cap
// of its own in that build, so the allocation failures depend on this.
ProcessResult driver(std::vector<std::string> args, const std::string &stdin_text = "") {
  args.insert(args.begin(), qvl_test::built_program("core_driver"));
  return qvl_test::run_process(
      args, {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"}, stdin_text);
}

// The detail text holds %s, %n and %d. They must come out unchanged, which fails if the text is
// ever used as a printf format.
TEST(EditError, PrintsBannerWithTextsAsData) {
  ProcessResult r = driver({"error", "Could not open input file : ", "C:/dir/%s%n%d.bin"});
  EXPECT_EQ(r.out, kBanner + "Could not open input file : C:/dir/%s%n%d.bin\n");
  EXPECT_EQ(r.status, 1);
}

// Eight threads call edit_error together. The output must hold one banner and one message, so a
// second thread that got as far as printing would change r.out. The run is repeated 20 times
// because the overlap depends on timing.
TEST(EditError, OneBannerWhenEveryThreadFailsAtOnce) {
  for (int i = 0; i < 20; ++i) {
    ProcessResult r = driver({"error-threads"});
    EXPECT_EQ(r.out, kBanner + "failed in thread\n");
    EXPECT_EQ(r.status, 1);
  }
}

// A number after the dot in a step name tells which allocation of that routine is made to fail:
// matrix_float.2 asks for 1 row of 2^30 floats, so the row pointers succeed and the row itself
// fails. If a request succeeded, the driver would print "allocated" and exit with 0, and both
// checks would report it.
TEST(Allocators, FailureMessages) {
  const struct {
    const char *step;
    const char *message;
  } cases[] = {
      {"vector_char", "allocation failure in vector_char()"},
      {"vector_short_int", "allocation failure 1 in vector_short_int()"},
      {"vector_int", "allocation failure 1 in vector_int()"},
      {"vector_float", "allocation failure 1 in vector_float()"},
      {"vector_double_float", "allocation failure 1 in vector_double_float()"},
      {"cplx_vector", "allocation failure 1 in cplx_vector()"},
      {"negative", "allocation failure 1 in vector_float()"},
      {"matrix_float.1", "allocation failure 1 in matrix()"},
      {"matrix_float.2", "allocation failure 2 in matrix()"},
      {"matrix_int.2", "allocation failure 2 in matrix()"},
      {"matrix_char.1", "allocation failure 1 in matrix_char()"},
      {"matrix_char.2", "allocation failure 2 in matrix_char()"},
      {"cplx_matrix.1", "allocation failure 1 in cplx_matrix()"},
      {"cplx_matrix.2", "allocation failure 2 in cplx_matrix()"},
      {"matrix3d_float.1", "D'ALLOCATION No.1 DANS MATRIX()"},
      {"matrix3d_float.2", "D'ALLOCATION No.2 DANS MATRIX()"},
      {"matrix3d_float.3", "D'ALLOCATION No.3 DANS MATRIX()"},
      {"cplx_matrix3d.1", "allocation failure 1 in cplx_matrix3d()"},
      {"cplx_matrix3d.2", "allocation failure 2 in cplx_matrix3d()"},
      {"cplx_matrix3d.3", "allocation failure 3 in cplx_matrix3d()"},
  };
  for (const auto &c : cases) {
    ProcessResult r = driver({"alloc", c.step});
    EXPECT_EQ(r.out, kBanner + c.message + "\n") << c.step;
    EXPECT_EQ(r.status, 1) << c.step;
  }
}

// The refused count is part of the message, the refused direction is not. The direction cases use
// 8, a valid count, so that the direction is what gets refused.
TEST(Fft, RefusesCountsAndDirectionsItCannotTransform) {
  const struct {
    const char *n, *dir, *out;
  } cases[] = {
      {"3", "1", "Fft: the sample count is not a power of two : 3"},
      {"0", "1", "Fft: the sample count is not a power of two : 0"},
      {"-4", "-1", "Fft: the sample count is not a power of two : -4"},
      {"12", "-1", "Fft: the sample count is not a power of two : 12"},
      {"8", "0", "Fft: the direction must be +1 or -1"},
      {"8", "2", "Fft: the direction must be +1 or -1"},
  };
  for (const auto &c : cases) {
    ProcessResult r = driver({"fft", c.n, c.dir});
    EXPECT_EQ(r.out, kBanner + c.out + "\n") << c.n << " " << c.dir;
    EXPECT_EQ(r.status, 1);
  }
  // A valid call for contrast: 32 complex samples exactly fill the driver's array of 64 floats,
  // and the process runs on to print "done".
  EXPECT_EQ(driver({"fft", "32", "-1"}).out, "done\n");
}

// The driver reads two replies and prints their codes. With "yes" and "no" the second is 110, 'n';
// if the rest of the first line stayed in the input it would be 101, 'e'.
TEST(GetOneCharOnly, ReadsFirstCharacterAndDropsTheLine) {
  const struct {
    const char *input, *out;
  } cases[] = {
      {"yes\nno\n", "121 110\n"},  // 'y', then 'n'
      {"\nq", "10 113\n"},         // a new line alone is the reply
      {"abc", "97 -1\n"},          // end of input inside the line
      {"", "-1 -1\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(driver({"getchar"}, c.input).out, c.out) << c.input;
}

// ---- Option reader --------------------------------------------------------

struct OptionCase {
  const char *name;
  std::vector<std::string> args;  // TYPE REQUIRED KEYWORD CAPACITY then argv
  // The whole standard output expected, either the driver's "found" line or the error text with
  // the usage.
  std::string out;
  int status;
};

// Usage errors end through the same banner. "USAGE" is the usage text that the driver hands to the
// reader.
const std::string kUsageBanner = kBanner + "Usage:\nUSAGE\n";

// The driver starts its int at 7 and its float at 2.5, so "found 1 int 7" means that the keyword
// was found but its text held no number and the variable kept its value. CAPACITY 0 reads a string
// with get_commandline_prm; 6 goes to get_commandline_prm_string, where five characters and the
// terminator fit. 4294967297 is 2^32 + 1, which would pass as 1 if it were cut to 32 bits.
TEST(OptionReader, ValuesAndErrors) {
  const std::vector<OptionCase> cases = {
      {"int", {"1", "1", "-n", "0", "prog", "-n", "42"}, "found 1 int 42\n", 0},
      {"negative int", {"1", "1", "-n", "0", "prog", "-n", "-5"}, "found 1 int -5\n", 0},
      {"int with trailing text", {"1", "1", "-n", "0", "prog", "-n", "12abc"}, "found 1 int 12\n", 0},
      {"int without a number", {"1", "1", "-n", "0", "prog", "-n", "abc"}, "found 1 int 7\n", 0},
      {"float", {"2", "1", "-f", "0", "prog", "-f", "-0.5"}, "found 1 float -0.5\n", 0},
      {"float exponent", {"2", "1", "-f", "0", "prog", "-f", "1e5"}, "found 1 float 100000\n", 0},
      {"minus and a point", {"2", "1", "-f", "0", "prog", "-f", "-."}, "found 1 float 2.5\n", 0},
      {"string", {"3", "1", "-s", "0", "prog", "-s", "a/b.bin"}, "found 1 string a/b.bin\n", 0},
      {"first occurrence wins",
       {"1", "1", "-n", "0", "prog", "-n", "1", "-n", "2"}, "found 1 int 1\n", 0},
      {"other options' values are looked at",
       {"3", "1", "-s", "0", "prog", "-t", "-s", "x"}, "found 1 string x\n", 0},
      {"program name never looked at", {"0", "0", "prog", "0", "prog"}, "found 0\n", 0},
      {"flag", {"0", "1", "-help", "0", "prog", "-help", "-x"}, "found 1\n", 0},
      {"flag last", {"0", "1", "-help", "0", "prog", "a", "-help"}, "found 1\n", 0},
      {"absent optional", {"1", "0", "-n", "0", "prog", "-m", "3"}, "found 0 int 7\n", 0},
      {"absent required",
       {"1", "1", "-n", "0", "prog", "-m", "3"},
       "\n The required argument -n could not be found\n" + kUsageBanner, 1},
      {"keyword last",
       {"1", "1", "-n", "0", "prog", "-n"}, "\n A parameter is needed for the -n option\n" + kUsageBanner, 1},
      {"keyword last, optional",
       {"1", "0", "-n", "0", "prog", "-n"}, "\n A parameter is needed for the -n option\n" + kUsageBanner, 1},
      {"minus alone",
       {"1", "1", "-n", "0", "prog", "-n", "-"}, "\n A parameter is needed for the -n option\n" + kUsageBanner, 1},
      {"minus exponent",
       {"2", "1", "-f", "0", "prog", "-f", "-1e5"}, "\n A parameter is needed for the -f option\n" + kUsageBanner, 1},
      {"minus letter",
       {"3", "1", "-s", "0", "prog", "-s", "-x"}, "\n A parameter is needed for the -s option\n" + kUsageBanner, 1},
      {"two minus signs",
       {"1", "1", "-n", "0", "prog", "-n", "--5"}, "\n A parameter is needed for the -n option\n" + kUsageBanner, 1},
      {"int out of range",
       {"1", "1", "-n", "0", "prog", "-n", "4294967297"},
       "\n The value of the -n option is out of range\n" + kUsageBanner, 1},
      {"int below range",
       {"1", "1", "-n", "0", "prog", "-n", "-2147483649"},
       "\n The value of the -n option is out of range\n" + kUsageBanner, 1},
      {"int at the limits", {"1", "1", "-n", "0", "prog", "-n", "-2147483648"}, "found 1 int -2147483648\n", 0},
      {"string fills its buffer", {"3", "1", "-s", "6", "prog", "-s", "abcde"}, "found 1 string abcde\n", 0},
      {"string longer than its buffer",
       {"3", "1", "-s", "6", "prog", "-s", "abcdef"},
       "\n The value of the -s option is too long (at most 5 characters)\n" + kUsageBanner, 1},
      {"wrong kind", {"7", "1", "-n", "0", "prog", "-n", "1"}, kBanner + "Wrong parameter type\n", 1},
  };
  for (const auto &c : cases) {
    // The reader sees the arguments from "prog" on: { "option", "1", "1", "-n", "0", "prog", "-n",
    // "42" } gives it prog as program name, then -n and 42.
    std::vector<std::string> args = {"option"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = driver(args);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

}  // namespace
