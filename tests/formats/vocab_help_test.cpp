// Format help texts: the exact line of every format code and input choice,
// appended whole to UsageHelpDataFormat or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/files.h"

namespace {

// The 92 format lines in the builder's order, then the 22 input lines.
std::vector<std::string> golden_lines() {
  // The fixture is found beside this source file, so the path recorded at compile time must still
  // be valid when the test runs.
  std::string path = std::string(__FILE__);
  path = path.substr(0, path.rfind('/')) + "/vocab_fixtures/help_lines.txt";
  std::istringstream in(qvl_test::read_file(path));
  std::vector<std::string> lines;
  // getline drops the line end; it is put back because the builders append it as part of each
  // line.
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  return lines;
}

std::string code_of(const std::string &line) {
  std::istringstream words(line);
  std::string code;
  words >> code;
  return code;
}

// Empties the global buffer first and returns a copy of it, so each result holds one line and
// outlives the next call.
std::string line_of(int (*builder)(const char *), const char *code) {
  UsageHelpDataFormat[0] = '\0';
  EXPECT_EQ(builder(code), 1);
  return UsageHelpDataFormat;
}

// The help buffer is global and the builders append to it, so text left by one test would show up
// in the next.
class HelpText : public ::testing::Test {
 protected:
  void SetUp() override { UsageHelpDataFormat[0] = '\0'; }
  void TearDown() override { UsageHelpDataFormat[0] = '\0'; }
};

TEST_F(HelpText, AllLinesMatchTheGoldenText) {
  std::vector<std::string> golden = golden_lines();
  ASSERT_EQ(golden.size(), 114u);
  std::string all;
  // The index chooses the builder because the code cannot: "S2" and "SPPT4", for example, occur in
  // both groups with different lines.
  for (size_t i = 0; i < golden.size(); ++i) {
    std::string code = code_of(golden[i]);
    if (i < 92)
      CreateUsageHelpDataFormat(code.c_str());
    else
      CreateUsageHelpDataFormatInput(code.c_str());
    all += golden[i];
  }
  EXPECT_EQ(std::string(UsageHelpDataFormat), all);
  // The golden lines are also the source of the codes, so this fixed length catches a fixture that
  // was changed together with the builder.
  EXPECT_EQ(std::strlen(UsageHelpDataFormat), 7851u);
}

TEST_F(HelpText, LinesNamedInTheVocabulary) {
  // The sizes in this test include the line end.
  EXPECT_EQ(line_of(CreateUsageHelpDataFormat, "S2").size(), 57u);
  EXPECT_EQ(line_of(CreateUsageHelpDataFormat, "S2C2rhv"),
            " S2C2rhv    input : quad-pol S2     output : covariance C2 Compact mode Right-HV\n");
  EXPECT_EQ(line_of(CreateUsageHelpDataFormat, "S2C2rhv").size(), 81u);
  EXPECT_EQ(line_of(CreateUsageHelpDataFormatInput, "S2").size(), 72u);
  EXPECT_EQ(line_of(CreateUsageHelpDataFormat, "SPPT4"),
            " SPPT4      input : 2*dual-pol SPP  output : coherency T4\n");
  EXPECT_EQ(line_of(CreateUsageHelpDataFormat, "S2IPPfull"),
            " S2IPPfull  input : quad-pol S2     output : intensities IPP mode full\n");
  EXPECT_EQ(line_of(CreateUsageHelpDataFormatInput, "SPPT4"),
            " SPPT4 input : 2*dual-pol SPP   output parameters derived from coherency T4\n");

  // line_of leaves its last line in the buffer, which would come before the lines appended here.
  UsageHelpDataFormat[0] = '\0';
  CreateUsageHelpDataFormat("S2C2pp1");
  CreateUsageHelpDataFormat("IPP");
  // A repeated code is appended again; the builder does not look for duplicates.
  CreateUsageHelpDataFormat("IPP");
  const std::string ipp = " IPP        input : intensities IPP output : intensities IPP\n";
  EXPECT_EQ(std::string(UsageHelpDataFormat),
            " S2C2pp1    input : quad-pol S2     output : covariance C2 mode pp1\n" + ipp + ipp);
}

TEST_F(HelpText, UnknownCodesAppendNothing) {
  std::strcpy(UsageHelpDataFormat, "kept\n");
  for (const char *code : {"s2", "S2 ", "", "C3T4", "SPPpp1"}) {
    // The result is 1 for an unknown code too, so a caller cannot use it to detect one.
    EXPECT_EQ(CreateUsageHelpDataFormat(code), 1);
    EXPECT_EQ(CreateUsageHelpDataFormatInput(code), 1);
  }
  EXPECT_EQ(CreateUsageHelpDataFormat("S2m"), 1);          // an input choice only
  EXPECT_EQ(CreateUsageHelpDataFormatInput("S2C2pp1"), 1);  // a format code only
  EXPECT_STREQ(UsageHelpDataFormat, "kept\n");
}

// A line is appended only when it fits whole with the terminator.
TEST_F(HelpText, LineThatDoesNotFitIsNotAppended) {
  const size_t s2_line = 57;
  for (size_t room : {s2_line + 1, s2_line}) {  // room for the line and terminator, or one short
    std::memset(UsageHelpDataFormat, 'x', QVL_HELP_LEN);
    // For a room of 58 the 57 characters end at index QVL_HELP_LEN - 2 and the terminator replaces
    // the 'y' in the last place. For a room of 57 only the terminator lacks space, and still
    // nothing may be written.
    size_t used = QVL_HELP_LEN - room;
    UsageHelpDataFormat[used] = '\0';
    UsageHelpDataFormat[QVL_HELP_LEN - 1] = 'y';  // must stay unless the line ends there
    CreateUsageHelpDataFormat("S2");
    if (room == s2_line + 1) {
      EXPECT_EQ(std::strlen(UsageHelpDataFormat), QVL_HELP_LEN - 1u);
      EXPECT_EQ(UsageHelpDataFormat[QVL_HELP_LEN - 2], '\n');
    } else {
      EXPECT_EQ(std::strlen(UsageHelpDataFormat), used);
      // The unchanged 'y' shows that no part of the line was written and then cut off.
      EXPECT_EQ(UsageHelpDataFormat[QVL_HELP_LEN - 1], 'y');
    }
  }
  // A buffer without a terminator takes nothing.
  std::memset(UsageHelpDataFormat, 'x', QVL_HELP_LEN);
  // The builder must stop looking for the end of the text at QVL_HELP_LEN; an unbounded strlen
  // would run past the buffer here.
  CreateUsageHelpDataFormatInput("S2");
  EXPECT_EQ(UsageHelpDataFormat[QVL_HELP_LEN - 1], 'x');
}

}  // namespace
