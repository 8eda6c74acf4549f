// Format help texts: the usage lines that describe a format code or an
// input choice in words, appended to the shared help text
// UsageHelpDataFormat (CreateUsageHelpDataFormat,
// CreateUsageHelpDataFormatInput).
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/formats/vocabulary_tables.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

using namespace qvl_vocab;

// Words for a representation: the keys that a code reads or writes, and the
// base names of the dual-polarisation and intensity codes, whose mode comes
// from the dataset and is not described.
struct Description {
  const char *part;
  const char *words;
};
const Description kDescriptions[] = {
    {"S2", "quad-pol S2"},
    {"C2", "covariance C2"},
    {"C3", "covariance C3"},
    {"C4", "covariance C4"},
    {"T2", "coherency T2"},
    {"T3", "coherency T3"},
    {"T4", "coherency T4"},
    {"T6", "coherency T6"},
    {"C2pp1", "covariance C2 mode pp1"},
    {"C2pp2", "covariance C2 mode pp2"},
    {"C2pp3", "covariance C2 mode pp3"},
    {"C2lhv", "covariance C2 Compact mode Left-HV"},
    {"C2rhv", "covariance C2 Compact mode Right-HV"},
    {"C2pi4", "covariance C2 Compact mode Pi/4"},
    {"SPPpp1", "dual-pol SPP mode pp1"},
    {"SPPpp2", "dual-pol SPP mode pp2"},
    {"SPPpp3", "dual-pol SPP mode pp3"},
    {"SPPlhv", "dual-pol Compact mode Left-HV"},
    {"SPPrhv", "dual-pol Compact mode Right-HV"},
    {"SPPpi4", "dual-pol Compact mode Pi/4"},
    {"IPPpp4", "intensities IPP mode pp4"},
    {"IPPpp5", "intensities IPP mode pp5"},
    {"IPPpp6", "intensities IPP mode pp6"},
    {"IPPpp7", "intensities IPP mode pp7"},
    {"IPPfull", "intensities IPP mode full"},
    {"SPP", "dual-pol SPP"},
    {"IPP", "intensities IPP"},
    {"Ixx", "intensity Ixx"},
};

const char *describe(const char *part) {
  for (const Description &d : kDescriptions)
    if (strcmp(part, d.part) == 0) return d.words;
  return "";
}

// The input description, "2*" in front for a code that reads two
// acquisitions; at most 15 characters.
void describe_input(char *out, size_t size, const char *in_part, bool two_sets) {
  snprintf(out, size, "%s%s", two_sets ? "2*" : "", describe(in_part));
}

// The input choices of the tools that derive parameters from the data;
// "S2m" and "S2b" are choices of this list only, no format codes.
struct InputChoice {
  const char *code;
  const char *in_part;
  bool two_sets;
  const char *source;
};
const InputChoice kInputChoices[] = {
    {"S2", "S2", false, "C3 or T3"},
    {"S2m", "S2", false, "C3 or T3"},
    {"S2b", "S2", false, "C4 or T4"},
    {"S2C3", "S2", false, "covariance C3"},
    {"S2T3", "S2", false, "coherency T3"},
    {"S2C4", "S2", false, "covariance C4"},
    {"S2T4", "S2", false, "coherency T4"},
    {"S2T6", "S2", true, "coherency T6"},
    {"C2", "C2", false, "covariance C2"},
    {"C2T2", "C2", false, "coherency T2"},
    {"C3", "C3", false, "covariance C3"},
    {"C3T3", "C3", false, "coherency T3"},
    {"C4", "C4", false, "covariance C4"},
    {"C4T4", "C4", false, "coherency T4"},
    {"T2", "T2", false, "coherency T2"},
    {"T3", "T3", false, "coherency T3"},
    {"T4", "T4", false, "coherency T4"},
    {"T6", "T6", false, "coherency T6"},
    {"SPP", "SPP", false, "C3"},
    {"SPPT4", "SPP", true, "coherency T4"},
    {"IPP", "IPP", false, "IPP"},
    {"Ixx", "Ixx", false, "Ixx"},
};

// Appends a whole line to the help text, or nothing when it would not fit
// with the terminator in the buffer's QVL_HELP_LEN characters.
void append_line(const char *line) {
  size_t used = strnlen(UsageHelpDataFormat, QVL_HELP_LEN);
  size_t n = strlen(line);
  if (used + n >= QVL_HELP_LEN) return;
  memcpy(UsageHelpDataFormat + used, line, n + 1);
}

// Longest line (81 characters) with room to spare.
constexpr size_t kLineLen = 128;

}  // namespace

extern "C" int CreateUsageHelpDataFormat(const char *code) {
  CodeParts parts;
  if (!parse_format_code(code, &parts)) return 1;
  char input[32], line[kLineLen];
  describe_input(input, sizeof input, parts.in_part, parts.two_sets);
  snprintf(line, sizeof line, " %-11sinput : %-16soutput : %s\n", code, input,
           describe(parts.out_part));
  append_line(line);
  return 1;
}

extern "C" int CreateUsageHelpDataFormatInput(const char *code) {
  for (const InputChoice &c : kInputChoices) {
    if (strcmp(code, c.code) != 0) continue;
    char input[32], line[kLineLen];
    describe_input(input, sizeof input, c.in_part, c.two_sets);
    snprintf(line, sizeof line, " %-6sinput : %-17soutput parameters derived from %s\n", code,
             input, c.source);
    append_line(line);
    break;
  }
  return 1;
}
