// Format codes: the 92 codes that name the input and output representation
// of a processing step, and their resolution into representation keys and
// element counts (PolTypeConfig).
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/formats/vocabulary_tables.h"
#include "QuorvelinLib/qvl_globals.h"

namespace qvl_vocab {

const char *const kFormatCodes[] = {
    "C2", "C2T2", "C3", "C3T3", "C4", "C4T4", "C4C3", "C4T3", "T2", "T2C2", "T3", "T3C3", "T4",
    "T4C4", "T4C3", "T4T3", "T6",
    "S2SPPpp1", "S2SPPpp2", "S2SPPpp3", "S2IPPpp4", "S2IPPpp5", "S2IPPpp6", "S2IPPpp7",
    "S2IPPfull",
    "S2", "S2C3", "S2C4", "S2T3", "S2T4", "S2T6",
    "SPP", "SPPC2", "SPPT2", "SPPT4", "SPPIPP", "IPP", "Ixx",
    "S2C2pp1", "S2C2pp2", "S2C2pp3", "S2SPPlhv", "S2SPPrhv", "S2SPPpi4", "S2C2lhv", "S2C2rhv",
    "S2C2pi4",
    "C2IPPpp5", "C2IPPpp6", "C2IPPpp7",
    "C3C2pp1", "C3C2pp2", "C3C2pp3", "C3C2lhv", "C3C2rhv", "C3C2pi4", "C3IPPpp4", "C3IPPpp5",
    "C3IPPpp6", "C3IPPpp7",
    "C4C2pp1", "C4C2pp2", "C4C2pp3", "C4C2lhv", "C4C2rhv", "C4C2pi4", "C4IPPpp4", "C4IPPpp5",
    "C4IPPpp6", "C4IPPpp7", "C4IPPfull",
    "T3C2pp1", "T3C2pp2", "T3C2pp3", "T3C2lhv", "T3C2rhv", "T3C2pi4", "T3IPPpp4", "T3IPPpp5",
    "T3IPPpp6", "T3IPPpp7",
    "T4C2pp1", "T4C2pp2", "T4C2pp3", "T4C2lhv", "T4C2rhv", "T4C2pi4", "T4IPPpp4", "T4IPPpp5",
    "T4IPPpp6", "T4IPPpp7", "T4IPPfull",
};
const int kFormatCodeCount = (int)(sizeof kFormatCodes / sizeof kFormatCodes[0]);
static_assert(sizeof kFormatCodes / sizeof kFormatCodes[0] == 92, "92 format codes");

namespace {

// Codes whose input and output are the same representation.
const char *const kSameCodes[] = {"C2", "C3", "C4", "T2", "T3", "T4", "T6", "S2"};

// The dual-polarisation and intensity codes, each with its own rule; the
// parts are the base names that the help texts describe.
struct SpecialCode {
  const char *code;
  CodeRule rule;
  const char *in_part;
  const char *out_part;
  bool two_sets;
};
const SpecialCode kSpecialCodes[] = {
    {"SPP", kDualPol, "SPP", "SPP", false},
    {"SPPC2", kDualPolToC2, "SPP", "C2", false},
    {"SPPT2", kDualPolToT2, "SPP", "T2", false},
    {"SPPT4", kDualPolToT4, "SPP", "T4", true},
    {"SPPIPP", kDualPolToIpp, "SPP", "IPP", false},
    {"IPP", kIntensities, "IPP", "IPP", false},
    {"Ixx", kIntensityIxx, "Ixx", "Ixx", false},
};

bool is_format_code(const char *code) {
  for (int i = 0; i < kFormatCodeCount; ++i)
    if (strcmp(code, kFormatCodes[i]) == 0) return true;
  return false;
}

// Forms prefix + PolarType into a key buffer of QVL_FORMAT_LEN characters,
// refusing a PolarType that does not fit.
void form_key(char *key, const char *prefix, const char *polar_type) {
  int n = snprintf(key, QVL_FORMAT_LEN, "%s%s", prefix, polar_type);
  if (n < 0 || n >= QVL_FORMAT_LEN)
    edit_error("PolarType is too long to form a representation key : ", polar_type);
}

void copy_key(char *key, const char *text) { snprintf(key, QVL_FORMAT_LEN, "%s", text); }

int count_of(const char *key) {
  const KeyEntry *e = find_key(key);
  return e != nullptr ? e->count : 0;
}

}  // namespace

bool parse_format_code(const char *code, CodeParts *parts) {
  if (!is_format_code(code)) return false;
  for (const SpecialCode &s : kSpecialCodes) {
    if (strcmp(code, s.code) != 0) continue;
    parts->rule = s.rule;
    snprintf(parts->in_part, sizeof parts->in_part, "%s", s.in_part);
    parts->out_part = s.out_part;
    parts->two_sets = s.two_sets;
    return true;
  }
  parts->rule = kConversion;
  for (const char *same : kSameCodes)
    if (strcmp(code, same) == 0) parts->rule = kSameRepresentation;
  if (parts->rule == kSameRepresentation) {
    snprintf(parts->in_part, sizeof parts->in_part, "%s", code);
    parts->out_part = code;
  } else {
    // Every conversion code begins with a two-character input key.
    snprintf(parts->in_part, sizeof parts->in_part, "%.2s", code);
    parts->out_part = code + 2;
  }
  parts->two_sets = strcmp(code, "S2T6") == 0;
  return true;
}

}  // namespace qvl_vocab

using namespace qvl_vocab;

extern "C" int PolTypeConfig(char *PolType, int *NpolarIn, char *PolTypeIn, int *NpolarOut,
                             char *PolTypeOut, const char *PolarType) {
  CodeParts parts;
  if (!parse_format_code(PolType, &parts))
    edit_error("Wrong Input / Output Polarimetric Data Format\n", UsageHelpDataFormat);

  // Everything is formed in local buffers first, so that a refusal leaves
  // the caller's storage as it was and no argument is read after a write.
  char in_key[QVL_FORMAT_LEN], out_key[QVL_FORMAT_LEN];
  int n_in = *NpolarIn, n_out = *NpolarOut;
  bool cut_to_input = true;  // PolType left holding the input part
  switch (parts.rule) {
    case kSameRepresentation:
    case kConversion:
      copy_key(in_key, parts.in_part);
      copy_key(out_key, parts.out_part);
      n_in = count_of(in_key);
      n_out = count_of(out_key);
      cut_to_input = parts.rule == kConversion;
      break;
    case kDualPol:
    case kDualPolToC2:
    case kDualPolToT2:
      form_key(in_key, "SPP", PolarType);
      form_key(out_key, parts.out_part, PolarType);
      n_in = 2;
      n_out = parts.rule == kDualPol ? 2 : 4;
      break;
    case kDualPolToT4:
      form_key(in_key, "SPP", PolarType);
      copy_key(out_key, "T4");
      n_in = 2;
      n_out = 16;
      break;
    case kDualPolToIpp: {
      form_key(in_key, "SPP", PolarType);
      const char *out = "IPP";
      if (strcmp(PolarType, "pp1") == 0) out = "IPPpp5";
      if (strcmp(PolarType, "pp2") == 0) out = "IPPpp6";
      if (strcmp(PolarType, "pp3") == 0) out = "IPPpp7";
      copy_key(out_key, out);
      n_in = 2;
      n_out = 2;
      break;
    }
    case kIntensities:
      form_key(in_key, "IPP", PolarType);
      copy_key(out_key, in_key);
      // A mode word outside the intensity modes leaves both counts as they were.
      if (count_of(in_key) > 0) n_in = n_out = count_of(in_key);
      cut_to_input = false;
      break;
    case kIntensityIxx:
      copy_key(in_key, "Ixx");
      copy_key(out_key, "Ixx");
      n_in = n_out = 1;
      cut_to_input = false;
      break;
  }

  copy_key(PolTypeIn, in_key);
  copy_key(PolTypeOut, out_key);
  *NpolarIn = n_in;
  *NpolarOut = n_out;
  if (cut_to_input) copy_key(PolType, parts.in_part);
  return 1;
}
