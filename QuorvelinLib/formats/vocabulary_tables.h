// The format vocabulary shared by the resolver of format codes, the element
// file names and the help texts: which texts are format codes, how a code
// splits into its input and output part, and the representation keys with
// their element counts and element names. Internal to the formats library.
#ifndef QVL_FORMATS_VOCABULARY_TABLES_H
#define QVL_FORMATS_VOCABULARY_TABLES_H

namespace qvl_vocab {

// How a format code resolves (the same for every code of a kind, but for the
// dual-polarisation and intensity codes, which each have their own rule).
enum CodeRule {
  kSameRepresentation,  // "C3": input and output are the code itself
  kConversion,          // "C3T3": two-character input key, output key the rest
  kDualPol,             // "SPP"
  kDualPolToC2,         // "SPPC2"
  kDualPolToT2,         // "SPPT2"
  kDualPolToT4,         // "SPPT4"
  kDualPolToIpp,        // "SPPIPP"
  kIntensities,         // "IPP"
  kIntensityIxx,        // "Ixx"
};

// A format code taken apart. in_part and out_part name the input and output
// representation without the dataset's mode: for same-representation and
// conversion codes they are the representation keys themselves; for the
// dual-polarisation and intensity codes they are the base names ("SPP",
// "C2", "T4", "IPP", "Ixx") to which the mode is appended later.
struct CodeParts {
  CodeRule rule;
  char in_part[4];
  const char *out_part;
  bool two_sets;  // the code reads two acquisitions ("S2T6", "SPPT4")
};

// Takes a format code apart; false when the text is none of the 92 codes
// (whole, case-sensitive comparison). parts->out_part points into code or
// into a static text.
bool parse_format_code(const char *code, CodeParts *parts);

// The 92 format codes, in the order of the vocabulary.
extern const char *const kFormatCodes[];
extern const int kFormatCodeCount;

// Longest element name of every list ("C12_real.bin"), without terminator.
constexpr int kMaxElementName = 12;

// A representation key: its element count and how its element names are
// formed, either from a Hermitian matrix letter and size or from a fixed
// list (none for a key whose file name the tool chooses).
struct KeyEntry {
  const char *key;
  int count;
  char matrix_letter;  // 'C' or 'T' for a Hermitian matrix, 0 otherwise
  int matrix_size;
  const char *const *names;  // fixed list of count names, or nullptr
};

// The entry of a key (whole, case-sensitive comparison), nullptr for a text
// that is no representation key.
const KeyEntry *find_key(const char *key);

// Writes element name i of the key into out (kMaxElementName + 1 bytes);
// false when the key has no element names.
bool element_name(const KeyEntry &entry, int i, char *out);

}  // namespace qvl_vocab

#endif
