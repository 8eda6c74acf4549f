// Format codes: every one of the 92 codes resolves as the vocabulary's table
// says, and a text that is no code ends the process with the help text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/process.h"

namespace {

// One expected outcome of PolTypeConfig: the first two fields are what goes in, the rest what must
// come back. The resolver takes code and mode word together, so a code can have several rows:
// "SPPC2" with "lhv" must give counts 2 and 4, keys "SPPlhv" and "C2lhv", and leave "SPP" in the
// code buffer.
struct Resolution {
  const char *code;
  // The mode word. Codes such as "C3T3" are listed with "pp1" although their keys do not contain
  // it; for "SPP" it becomes the tail of both keys, and an empty word leaves the bare "SPP".
  const char *polar_type;
  // Expected counts for the input and output side. A row holding -7 and -8 says that the call must
  // not write the counts at all, as for "IPP" with "lhv"; "IPP" with "pp4" must set both to 3.
  int n_in, n_out;
  // The keys name the two representations, while code_after is what the call leaves in the buffer
  // that held the code: the input side without its mode word. For "SPPIPP" with "pp1" these are
  // "SPPpp1", "IPPpp5" and "SPP". The output key there is mapped, not copied: pp1, pp2 and pp3
  // become pp5, pp6 and pp7, and other words give a plain "IPP".
  const char *key_in, *key_out, *code_after;
};

// Counts before every call: "IPP" with a word that is no intensity mode
// must leave them as they were.
constexpr int kCountInBefore = -7, kCountOutBefore = -8;

// Each code once with "pp1"; the dual-polarisation and intensity codes,
// whose keys take the mode, with every mode word, a foreign one and none.
const Resolution kResolutions[] = {
    {"C2", "pp1", 4, 4, "C2", "C2", "C2"},
    {"C2T2", "pp1", 4, 4, "C2", "T2", "C2"},
    {"C3", "pp1", 9, 9, "C3", "C3", "C3"},
    {"C3T3", "pp1", 9, 9, "C3", "T3", "C3"},
    {"C4", "pp1", 16, 16, "C4", "C4", "C4"},
    {"C4T4", "pp1", 16, 16, "C4", "T4", "C4"},
    {"C4C3", "pp1", 16, 9, "C4", "C3", "C4"},
    {"C4T3", "pp1", 16, 9, "C4", "T3", "C4"},
    {"T2", "pp1", 4, 4, "T2", "T2", "T2"},
    {"T2C2", "pp1", 4, 4, "T2", "C2", "T2"},
    {"T3", "pp1", 9, 9, "T3", "T3", "T3"},
    {"T3C3", "pp1", 9, 9, "T3", "C3", "T3"},
    {"T4", "pp1", 16, 16, "T4", "T4", "T4"},
    {"T4C4", "pp1", 16, 16, "T4", "C4", "T4"},
    {"T4C3", "pp1", 16, 9, "T4", "C3", "T4"},
    {"T4T3", "pp1", 16, 9, "T4", "T3", "T4"},
    {"T6", "pp1", 36, 36, "T6", "T6", "T6"},
    {"S2SPPpp1", "pp1", 4, 2, "S2", "SPPpp1", "S2"},
    {"S2SPPpp2", "pp1", 4, 2, "S2", "SPPpp2", "S2"},
    {"S2SPPpp3", "pp1", 4, 2, "S2", "SPPpp3", "S2"},
    {"S2IPPpp4", "pp1", 4, 3, "S2", "IPPpp4", "S2"},
    {"S2IPPpp5", "pp1", 4, 2, "S2", "IPPpp5", "S2"},
    {"S2IPPpp6", "pp1", 4, 2, "S2", "IPPpp6", "S2"},
    {"S2IPPpp7", "pp1", 4, 2, "S2", "IPPpp7", "S2"},
    {"S2IPPfull", "pp1", 4, 4, "S2", "IPPfull", "S2"},
    {"S2", "pp1", 4, 4, "S2", "S2", "S2"},
    {"S2C3", "pp1", 4, 9, "S2", "C3", "S2"},
    {"S2C4", "pp1", 4, 16, "S2", "C4", "S2"},
    {"S2T3", "pp1", 4, 9, "S2", "T3", "S2"},
    {"S2T4", "pp1", 4, 16, "S2", "T4", "S2"},
    {"S2T6", "pp1", 4, 36, "S2", "T6", "S2"},
    {"SPP", "pp1", 2, 2, "SPPpp1", "SPPpp1", "SPP"},
    {"SPP", "pp2", 2, 2, "SPPpp2", "SPPpp2", "SPP"},
    {"SPP", "pp3", 2, 2, "SPPpp3", "SPPpp3", "SPP"},
    {"SPP", "lhv", 2, 2, "SPPlhv", "SPPlhv", "SPP"},
    {"SPP", "rhv", 2, 2, "SPPrhv", "SPPrhv", "SPP"},
    {"SPP", "pi4", 2, 2, "SPPpi4", "SPPpi4", "SPP"},
    {"SPP", "full", 2, 2, "SPPfull", "SPPfull", "SPP"},
    {"SPP", "pp4", 2, 2, "SPPpp4", "SPPpp4", "SPP"},
    {"SPP", "pp5", 2, 2, "SPPpp5", "SPPpp5", "SPP"},
    {"SPP", "pp6", 2, 2, "SPPpp6", "SPPpp6", "SPP"},
    {"SPP", "pp7", 2, 2, "SPPpp7", "SPPpp7", "SPP"},
    {"SPP", "", 2, 2, "SPP", "SPP", "SPP"},
    {"SPPC2", "pp1", 2, 4, "SPPpp1", "C2pp1", "SPP"},
    {"SPPC2", "pp2", 2, 4, "SPPpp2", "C2pp2", "SPP"},
    {"SPPC2", "pp3", 2, 4, "SPPpp3", "C2pp3", "SPP"},
    {"SPPC2", "lhv", 2, 4, "SPPlhv", "C2lhv", "SPP"},
    {"SPPC2", "rhv", 2, 4, "SPPrhv", "C2rhv", "SPP"},
    {"SPPC2", "pi4", 2, 4, "SPPpi4", "C2pi4", "SPP"},
    {"SPPC2", "full", 2, 4, "SPPfull", "C2full", "SPP"},
    {"SPPC2", "pp4", 2, 4, "SPPpp4", "C2pp4", "SPP"},
    {"SPPC2", "pp5", 2, 4, "SPPpp5", "C2pp5", "SPP"},
    {"SPPC2", "pp6", 2, 4, "SPPpp6", "C2pp6", "SPP"},
    {"SPPC2", "pp7", 2, 4, "SPPpp7", "C2pp7", "SPP"},
    {"SPPC2", "", 2, 4, "SPP", "C2", "SPP"},
    {"SPPT2", "pp1", 2, 4, "SPPpp1", "T2pp1", "SPP"},
    {"SPPT2", "pp2", 2, 4, "SPPpp2", "T2pp2", "SPP"},
    {"SPPT2", "pp3", 2, 4, "SPPpp3", "T2pp3", "SPP"},
    {"SPPT2", "lhv", 2, 4, "SPPlhv", "T2lhv", "SPP"},
    {"SPPT2", "rhv", 2, 4, "SPPrhv", "T2rhv", "SPP"},
    {"SPPT2", "pi4", 2, 4, "SPPpi4", "T2pi4", "SPP"},
    {"SPPT2", "full", 2, 4, "SPPfull", "T2full", "SPP"},
    {"SPPT2", "pp4", 2, 4, "SPPpp4", "T2pp4", "SPP"},
    {"SPPT2", "pp5", 2, 4, "SPPpp5", "T2pp5", "SPP"},
    {"SPPT2", "pp6", 2, 4, "SPPpp6", "T2pp6", "SPP"},
    {"SPPT2", "pp7", 2, 4, "SPPpp7", "T2pp7", "SPP"},
    {"SPPT2", "", 2, 4, "SPP", "T2", "SPP"},
    {"SPPT4", "pp1", 2, 16, "SPPpp1", "T4", "SPP"},
    {"SPPT4", "pp2", 2, 16, "SPPpp2", "T4", "SPP"},
    {"SPPT4", "pp3", 2, 16, "SPPpp3", "T4", "SPP"},
    {"SPPT4", "lhv", 2, 16, "SPPlhv", "T4", "SPP"},
    {"SPPT4", "rhv", 2, 16, "SPPrhv", "T4", "SPP"},
    {"SPPT4", "pi4", 2, 16, "SPPpi4", "T4", "SPP"},
    {"SPPT4", "full", 2, 16, "SPPfull", "T4", "SPP"},
    {"SPPT4", "pp4", 2, 16, "SPPpp4", "T4", "SPP"},
    {"SPPT4", "pp5", 2, 16, "SPPpp5", "T4", "SPP"},
    {"SPPT4", "pp6", 2, 16, "SPPpp6", "T4", "SPP"},
    {"SPPT4", "pp7", 2, 16, "SPPpp7", "T4", "SPP"},
    {"SPPT4", "", 2, 16, "SPP", "T4", "SPP"},
    {"SPPIPP", "pp1", 2, 2, "SPPpp1", "IPPpp5", "SPP"},
    {"SPPIPP", "pp2", 2, 2, "SPPpp2", "IPPpp6", "SPP"},
    {"SPPIPP", "pp3", 2, 2, "SPPpp3", "IPPpp7", "SPP"},
    {"SPPIPP", "lhv", 2, 2, "SPPlhv", "IPP", "SPP"},
    {"SPPIPP", "rhv", 2, 2, "SPPrhv", "IPP", "SPP"},
    {"SPPIPP", "pi4", 2, 2, "SPPpi4", "IPP", "SPP"},
    {"SPPIPP", "full", 2, 2, "SPPfull", "IPP", "SPP"},
    {"SPPIPP", "pp4", 2, 2, "SPPpp4", "IPP", "SPP"},
    {"SPPIPP", "pp5", 2, 2, "SPPpp5", "IPP", "SPP"},
    {"SPPIPP", "pp6", 2, 2, "SPPpp6", "IPP", "SPP"},
    {"SPPIPP", "pp7", 2, 2, "SPPpp7", "IPP", "SPP"},
    {"SPPIPP", "", 2, 2, "SPP", "IPP", "SPP"},
    {"IPP", "pp1", -7, -8, "IPPpp1", "IPPpp1", "IPP"},
    {"IPP", "pp2", -7, -8, "IPPpp2", "IPPpp2", "IPP"},
    {"IPP", "pp3", -7, -8, "IPPpp3", "IPPpp3", "IPP"},
    {"IPP", "lhv", -7, -8, "IPPlhv", "IPPlhv", "IPP"},
    {"IPP", "rhv", -7, -8, "IPPrhv", "IPPrhv", "IPP"},
    {"IPP", "pi4", -7, -8, "IPPpi4", "IPPpi4", "IPP"},
    {"IPP", "full", 4, 4, "IPPfull", "IPPfull", "IPP"},
    {"IPP", "pp4", 3, 3, "IPPpp4", "IPPpp4", "IPP"},
    {"IPP", "pp5", 2, 2, "IPPpp5", "IPPpp5", "IPP"},
    {"IPP", "pp6", 2, 2, "IPPpp6", "IPPpp6", "IPP"},
    {"IPP", "pp7", 2, 2, "IPPpp7", "IPPpp7", "IPP"},
    {"IPP", "", -7, -8, "IPP", "IPP", "IPP"},
    {"Ixx", "pp1", 1, 1, "Ixx", "Ixx", "Ixx"},
    {"S2C2pp1", "pp1", 4, 4, "S2", "C2pp1", "S2"},
    {"S2C2pp2", "pp1", 4, 4, "S2", "C2pp2", "S2"},
    {"S2C2pp3", "pp1", 4, 4, "S2", "C2pp3", "S2"},
    {"S2SPPlhv", "pp1", 4, 2, "S2", "SPPlhv", "S2"},
    {"S2SPPrhv", "pp1", 4, 2, "S2", "SPPrhv", "S2"},
    {"S2SPPpi4", "pp1", 4, 2, "S2", "SPPpi4", "S2"},
    {"S2C2lhv", "pp1", 4, 4, "S2", "C2lhv", "S2"},
    {"S2C2rhv", "pp1", 4, 4, "S2", "C2rhv", "S2"},
    {"S2C2pi4", "pp1", 4, 4, "S2", "C2pi4", "S2"},
    {"C2IPPpp5", "pp1", 4, 2, "C2", "IPPpp5", "C2"},
    {"C2IPPpp6", "pp1", 4, 2, "C2", "IPPpp6", "C2"},
    {"C2IPPpp7", "pp1", 4, 2, "C2", "IPPpp7", "C2"},
    {"C3C2pp1", "pp1", 9, 4, "C3", "C2pp1", "C3"},
    {"C3C2pp2", "pp1", 9, 4, "C3", "C2pp2", "C3"},
    {"C3C2pp3", "pp1", 9, 4, "C3", "C2pp3", "C3"},
    {"C3C2lhv", "pp1", 9, 4, "C3", "C2lhv", "C3"},
    {"C3C2rhv", "pp1", 9, 4, "C3", "C2rhv", "C3"},
    {"C3C2pi4", "pp1", 9, 4, "C3", "C2pi4", "C3"},
    {"C3IPPpp4", "pp1", 9, 3, "C3", "IPPpp4", "C3"},
    {"C3IPPpp5", "pp1", 9, 2, "C3", "IPPpp5", "C3"},
    {"C3IPPpp6", "pp1", 9, 2, "C3", "IPPpp6", "C3"},
    {"C3IPPpp7", "pp1", 9, 2, "C3", "IPPpp7", "C3"},
    {"C4C2pp1", "pp1", 16, 4, "C4", "C2pp1", "C4"},
    {"C4C2pp2", "pp1", 16, 4, "C4", "C2pp2", "C4"},
    {"C4C2pp3", "pp1", 16, 4, "C4", "C2pp3", "C4"},
    {"C4C2lhv", "pp1", 16, 4, "C4", "C2lhv", "C4"},
    {"C4C2rhv", "pp1", 16, 4, "C4", "C2rhv", "C4"},
    {"C4C2pi4", "pp1", 16, 4, "C4", "C2pi4", "C4"},
    {"C4IPPpp4", "pp1", 16, 3, "C4", "IPPpp4", "C4"},
    {"C4IPPpp5", "pp1", 16, 2, "C4", "IPPpp5", "C4"},
    {"C4IPPpp6", "pp1", 16, 2, "C4", "IPPpp6", "C4"},
    {"C4IPPpp7", "pp1", 16, 2, "C4", "IPPpp7", "C4"},
    {"C4IPPfull", "pp1", 16, 4, "C4", "IPPfull", "C4"},
    {"T3C2pp1", "pp1", 9, 4, "T3", "C2pp1", "T3"},
    {"T3C2pp2", "pp1", 9, 4, "T3", "C2pp2", "T3"},
    {"T3C2pp3", "pp1", 9, 4, "T3", "C2pp3", "T3"},
    {"T3C2lhv", "pp1", 9, 4, "T3", "C2lhv", "T3"},
    {"T3C2rhv", "pp1", 9, 4, "T3", "C2rhv", "T3"},
    {"T3C2pi4", "pp1", 9, 4, "T3", "C2pi4", "T3"},
    {"T3IPPpp4", "pp1", 9, 3, "T3", "IPPpp4", "T3"},
    {"T3IPPpp5", "pp1", 9, 2, "T3", "IPPpp5", "T3"},
    {"T3IPPpp6", "pp1", 9, 2, "T3", "IPPpp6", "T3"},
    {"T3IPPpp7", "pp1", 9, 2, "T3", "IPPpp7", "T3"},
    {"T4C2pp1", "pp1", 16, 4, "T4", "C2pp1", "T4"},
    {"T4C2pp2", "pp1", 16, 4, "T4", "C2pp2", "T4"},
    {"T4C2pp3", "pp1", 16, 4, "T4", "C2pp3", "T4"},
    {"T4C2lhv", "pp1", 16, 4, "T4", "C2lhv", "T4"},
    {"T4C2rhv", "pp1", 16, 4, "T4", "C2rhv", "T4"},
    {"T4C2pi4", "pp1", 16, 4, "T4", "C2pi4", "T4"},
    {"T4IPPpp4", "pp1", 16, 3, "T4", "IPPpp4", "T4"},
    {"T4IPPpp5", "pp1", 16, 2, "T4", "IPPpp5", "T4"},
    {"T4IPPpp6", "pp1", 16, 2, "T4", "IPPpp6", "T4"},
    {"T4IPPpp7", "pp1", 16, 2, "T4", "IPPpp7", "T4"},
    {"T4IPPfull", "pp1", 16, 4, "T4", "IPPfull", "T4"},
};

// Runs each table row through PolTypeConfig in this process, which works because these rows all
// hold valid codes. Buffers and counts are set up afresh inside the loop, so a value left by one
// row cannot make the next one pass.
TEST(FormatCodes, EveryCodeResolvesAsTabled) {
  int codes = 0;
  for (const Resolution &r : kResolutions) {
    // The keys start as "?", a text that no row expects, so a key the call failed to write shows
    // up as a plain mismatch instead of as a read of uninitialised memory.
    char pol_type[QVL_FORMAT_LEN], in[QVL_FORMAT_LEN] = "?", out[QVL_FORMAT_LEN] = "?";
    char polar_type[QVL_FORMAT_LEN];
    // The code is copied into a writable array because the call shortens it in place, "C3T3" to
    // "C3" for example; the string literal in the table must not be written to.
    std::snprintf(pol_type, sizeof pol_type, "%s", r.code);
    std::snprintf(polar_type, sizeof polar_type, "%s", r.polar_type);
    // The starting counts are negative and differ from each other, so an untouched count cannot be
    // mistaken for a real one, nor the input count for the output count.
    int n_in = kCountInBefore, n_out = kCountOutBefore;
    EXPECT_EQ(PolTypeConfig(pol_type, &n_in, in, &n_out, out, polar_type), 1);
    // The loop shares its expectations among all rows, so the trace adds the code and mode word to
    // failures reported from here to the end of the iteration.
    SCOPED_TRACE(std::string(r.code) + " with PolarType \"" + r.polar_type + "\"");
    EXPECT_EQ(n_in, r.n_in);
    EXPECT_EQ(n_out, r.n_out);
    EXPECT_STREQ(in, r.key_in);
    EXPECT_STREQ(out, r.key_out);
    // The code buffer is both argument and result. A caller that needs the full code after the
    // call has to keep its own copy, since "SPPT4" comes back as "SPP".
    EXPECT_STREQ(pol_type, r.code_after);
    // The mode word is input alone and must come back unchanged, even where the output key uses a
    // different one, as "SPPIPP" does with "pp2" and "IPPpp6".
    EXPECT_STREQ(polar_type, r.polar_type);
    // Each code has exactly one row with "pp1", so counting those rows counts codes and ignores
    // the extra mode rows. A new code therefore needs one "pp1" row, and a repeated one would be
    // counted twice.
    if (std::strcmp(r.polar_type, "pp1") == 0) ++codes;
  }
  // Guards the table itself: dropping a code from it would otherwise leave the test passing with
  // less covered.
  EXPECT_EQ(codes, 92);
}

// Makes the call with the library's global variables in place of local buffers, as both arguments
// and results. The globals keep their new values afterwards, so a test added later that reads them
// has to set them first.
TEST(FormatCodes, ResolvesTheSharedGlobals) {
  std::snprintf(PolType, QVL_FORMAT_LEN, "%s", "SPPC2");
  std::snprintf(PolarType, QVL_FORMAT_LEN, "%s", "lhv");
  // "SPPC2" with "lhv" is a telling choice: both keys take the mode word, the two counts differ
  // and the code is shortened, so swapped or unwritten globals would show.
  PolTypeConfig(PolType, &NpolarIn, PolTypeIn, &NpolarOut, PolTypeOut, PolarType);
  EXPECT_STREQ(PolType, "SPP");
  EXPECT_STREQ(PolTypeIn, "SPPlhv");
  EXPECT_STREQ(PolTypeOut, "C2lhv");
  EXPECT_EQ(NpolarIn, 2);
  EXPECT_EQ(NpolarOut, 4);
}

// The longest PolarType that still fits a key of QVL_FORMAT_LEN characters
// behind "SPP" is accepted whole.
TEST(FormatCodes, LongestFittingPolarType) {
  // One character is kept for the terminating null and three for "SPP", so prefix and word
  // together fill the key buffer exactly. One more letter would not fit, which is the refusal
  // tested at the end.
  std::string word(QVL_FORMAT_LEN - 1 - 3, 'w');
  char pol_type[QVL_FORMAT_LEN] = "SPP", in[QVL_FORMAT_LEN], out[QVL_FORMAT_LEN];
  int n_in = 0, n_out = 0;
  PolTypeConfig(pol_type, &n_in, in, &n_out, out, word.c_str());
  // Comparing whole strings shows that nothing was cut off; a truncated key would still begin
  // correctly.
  EXPECT_EQ(std::string(in), "SPP" + word);
  EXPECT_EQ(std::string(out), "SPP" + word);
}

// Opens each error text expected below. The comparison is exact, so spelling, spaces and line
// breaks here must match what the program prints. Being a std::string, it lets the expectations
// join literals with +.
const std::string kBanner = "\n A processing error occured ! \n ";

// Runs vocab_driver as a separate process, with the program path as first argument and args after
// it. Rejected input ends the process that made the call, so calling the library directly would
// end the test program before it could check the status or the text.
qvl_test::ProcessResult run_driver(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {qvl_test::built_program("vocab_driver")};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvl_test::run_process(argv);
}

// Checks that a code is matched as a whole and exactly, and that the failure gives status 1, the
// banner, the message and then the help lines collected so far.
TEST(FormatCodes, UnknownCodeEndsWithTheHelpText) {
  // The driver appends the help lines of "C3" and "T3" first: they are the
  // detail of the message.
  const std::string help =
      " C3         input : covariance C3   output : covariance C3\n"
      " T3         input : coherency T3    output : coherency T3\n";
  // Near misses: wrong case, a space after or before, nothing at all, an unknown tail, a valid key
  // that is not a code ("SPPpp1"), and a valid code short of its last letter ("T4IPPful").
  // Matching by prefix or ignoring case would let some of them through.
  for (const char *code : {"c3t3", "C3T3 ", " C3T3", "", "S2m", "SPPpp1", "T4IPPful"}) {
    auto r = run_driver({"poltype", code, "pp1", "C3", "T3"});
    EXPECT_EQ(r.status, 1) << code;
    // The help lines already end in a line break, and one more follows the detail, so the output
    // closes with an empty line.
    EXPECT_EQ(r.out, kBanner + "Wrong Input / Output Polarimetric Data Format\n" + help + "\n")
        << code;
  }
  // With no help lines appended, the detail is empty.
  auto r = run_driver({"poltype", "C3T4", "pp1"});
  EXPECT_EQ(r.status, 1);
  // "C3T4" joins two known names into a pair that is not in the table. The two line breaks are the
  // one after the message and the one after the empty detail.
  EXPECT_EQ(r.out, kBanner + "Wrong Input / Output Polarimetric Data Format\n\n");
}

// The counterpart of the longest-fit test, with a word one letter longer. The call must end the
// process with a message that quotes the word in full, not shorten the key.
TEST(FormatCodes, PolarTypeTooLongForAKeyIsRefused) {
  // With two letters in front and the null, this word fills a key exactly; with three it is one
  // character too long. For "SPPC2" the output key "C2" plus word would fit, so the refusal there
  // comes from the input key.
  const std::string word(QVL_FORMAT_LEN - 1 - 2, 'w');  // fits behind "C2", not behind "SPP"
  for (const char *code : {"SPP", "SPPC2", "SPPT2", "SPPT4", "SPPIPP", "IPP"}) {
    auto r = run_driver({"poltype", code, word});
    EXPECT_EQ(r.status, 1) << code;
    EXPECT_EQ(r.out, kBanner + "PolarType is too long to form a representation key : " + word + "\n")
        << code;
  }
  // Codes whose keys take no mode word do not read it.
  auto r = run_driver({"poltype", "Ixx", word});
  // The same overlong word is harmless here: "Ixx" resolves normally, with the counts and keys of
  // its table row, and the driver exits with 0. The length check must therefore apply just where
  // the word goes into a key.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Ixx 1 Ixx 1 Ixx\n");
}

}  // namespace
