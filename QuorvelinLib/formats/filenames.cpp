// Element file names: the representation keys with their element counts and
// the ordered list of element files of a dataset (init_file_name).
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/formats/vocabulary_tables.h"
#include "QuorvelinLib/qvl_globals.h"

namespace qvl_vocab {

namespace {

const char *const kS2Names[] = {"s11.bin", "s12.bin", "s21.bin", "s22.bin"};
const char *const kSppPp1Names[] = {"s11.bin", "s21.bin"};
// The file order of "SPPpp2" and "IPPpp6" puts the s12 term first; the
// converters and the full-polarimetric readers hold the s22 term first.
const char *const kSppPp2Names[] = {"s12.bin", "s22.bin"};
const char *const kSppPp3Names[] = {"s11.bin", "s22.bin"};
const char *const kIppFullNames[] = {"I11.bin", "I12.bin", "I21.bin", "I22.bin"};
const char *const kIppPp4Names[] = {"I11.bin", "I12.bin", "I22.bin"};
const char *const kIppPp5Names[] = {"I11.bin", "I21.bin"};
const char *const kIppPp6Names[] = {"I12.bin", "I22.bin"};
const char *const kIppPp7Names[] = {"I11.bin", "I22.bin"};

// The mode of a two-by-two matrix dataset does not change its names: it is
// recorded only in the PolarType line of its config.txt.
const KeyEntry kKeys[] = {
    {"S2", 4, 0, 0, kS2Names},
    {"C2", 4, 'C', 2, nullptr},    {"C2pp1", 4, 'C', 2, nullptr}, {"C2pp2", 4, 'C', 2, nullptr},
    {"C2pp3", 4, 'C', 2, nullptr}, {"C2lhv", 4, 'C', 2, nullptr}, {"C2rhv", 4, 'C', 2, nullptr},
    {"C2pi4", 4, 'C', 2, nullptr},
    {"T2", 4, 'T', 2, nullptr},    {"T2pp1", 4, 'T', 2, nullptr}, {"T2pp2", 4, 'T', 2, nullptr},
    {"T2pp3", 4, 'T', 2, nullptr}, {"T2lhv", 4, 'T', 2, nullptr}, {"T2rhv", 4, 'T', 2, nullptr},
    {"T2pi4", 4, 'T', 2, nullptr},
    {"C3", 9, 'C', 3, nullptr},    {"T3", 9, 'T', 3, nullptr},
    {"C4", 16, 'C', 4, nullptr},   {"T4", 16, 'T', 4, nullptr},
    {"T6", 36, 'T', 6, nullptr},
    {"SPPpp1", 2, 0, 0, kSppPp1Names}, {"SPPpp2", 2, 0, 0, kSppPp2Names},
    {"SPPpp3", 2, 0, 0, kSppPp3Names}, {"SPPlhv", 2, 0, 0, kSppPp1Names},
    {"SPPrhv", 2, 0, 0, kSppPp1Names}, {"SPPpi4", 2, 0, 0, kSppPp1Names},
    {"IPPfull", 4, 0, 0, kIppFullNames}, {"IPPpp4", 3, 0, 0, kIppPp4Names},
    {"IPPpp5", 2, 0, 0, kIppPp5Names},   {"IPPpp6", 2, 0, 0, kIppPp6Names},
    {"IPPpp7", 2, 0, 0, kIppPp7Names},
    // One element, whose file name the tool chooses.
    {"Ixx", 1, 0, 0, nullptr},
};

}  // namespace

const KeyEntry *find_key(const char *key) {
  for (const KeyEntry &e : kKeys)
    if (strcmp(key, e.key) == 0) return &e;
  return nullptr;
}

bool element_name(const KeyEntry &entry, int i, char *out) {
  if (entry.names != nullptr) {
    snprintf(out, kMaxElementName + 1, "%s", entry.names[i]);
    return true;
  }
  if (entry.matrix_letter == 0) return false;
  // Row by row (sizes up to 6, one digit each): the diagonal term, then the real and imaginary parts of
  // every term to its right.
  int k = 0;
  for (int r = 1; r <= entry.matrix_size; ++r) {
    if (k++ == i) {
      snprintf(out, kMaxElementName + 1, "%c%c%c.bin", entry.matrix_letter, '0' + r, '0' + r);
      return true;
    }
    for (int c = r + 1; c <= entry.matrix_size; ++c) {
      static const char *const kParts[] = {"real", "imag"};
      for (const char *part : kParts) {
        if (k++ == i) {
          snprintf(out, kMaxElementName + 1, "%c%c%c_%s.bin", entry.matrix_letter, '0' + r, '0' + c,
                   part);
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace qvl_vocab

using namespace qvl_vocab;

extern "C" int init_file_name(const char *key, const char *directory, char **names) {
  const KeyEntry *entry = find_key(key);
  char name[kMaxElementName + 1];
  if (entry == nullptr || !element_name(*entry, 0, name)) return 1;

  // Refuse before anything is written: every formed name must fit.
  size_t dir_len = strlen(directory);
  for (int i = 0; i < entry->count; ++i) {
    element_name(*entry, i, name);
    if (dir_len + strlen(name) >= QVL_PATH_LEN)
      edit_error("Directory too long to form the element file names : ", directory);
  }
  for (int i = 0; i < entry->count; ++i) {
    element_name(*entry, i, name);
    snprintf(names[i], QVL_PATH_LEN, "%s%s", directory, name);
  }
  return 1;
}
