// Element file names: the ordered file list of every representation key,
// joined to the directory text with nothing in between.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "tests/support/process.h"

namespace {

// The names follow the upper triangle row by row: one file for a diagonal element, a real and an
// imaginary one for each other element. An n x n matrix thus has n * n files, 4 here and 16 for
// kC4.
const char kC2[] = "C11 C12_real C12_imag C22";
const char kT2[] = "T11 T12_real T12_imag T22";
const char kC4[] =
    "C11 C12_real C12_imag C13_real C13_imag C14_real C14_imag C22 C23_real C23_imag C24_real "
    "C24_imag C33 C34_real C34_imag C44";
const char kT4[] =
    "T11 T12_real T12_imag T13_real T13_imag T14_real T14_imag T22 T23_real T23_imag T24_real "
    "T24_imag T33 T34_real T34_imag T44";

struct FileList {
  const char *key;
  const char *names;  // element names without ".bin", blank-separated
};

// The order within a list matters, since the position of a name is the index of its buffer. T6 is
// the longest list with 6 * 6 = 36 names.
const FileList kLists[] = {
    {"C2", kC2}, {"C2pp1", kC2}, {"C2pp2", kC2}, {"C2pp3", kC2}, {"C2lhv", kC2}, {"C2rhv", kC2},
    {"C2pi4", kC2},
    {"C3", "C11 C12_real C12_imag C13_real C13_imag C22 C23_real C23_imag C33"},
    {"C4", kC4},
    {"T2", kT2}, {"T2pp1", kT2}, {"T2pp2", kT2}, {"T2pp3", kT2}, {"T2lhv", kT2}, {"T2rhv", kT2},
    {"T2pi4", kT2},
    {"T3", "T11 T12_real T12_imag T13_real T13_imag T22 T23_real T23_imag T33"},
    {"T4", kT4},
    {"T6",
     "T11 T12_real T12_imag T13_real T13_imag T14_real T14_imag T15_real T15_imag T16_real "
     "T16_imag T22 T23_real T23_imag T24_real T24_imag T25_real T25_imag T26_real T26_imag T33 "
     "T34_real T34_imag T35_real T35_imag T36_real T36_imag T44 T45_real T45_imag T46_real "
     "T46_imag T55 T56_real T56_imag T66"},
    {"S2", "s11 s12 s21 s22"},
    {"SPPpp1", "s11 s21"}, {"SPPpp2", "s12 s22"}, {"SPPpp3", "s11 s22"},
    {"SPPlhv", "s11 s21"}, {"SPPrhv", "s11 s21"}, {"SPPpi4", "s11 s21"},
    {"IPPfull", "I11 I12 I21 I22"}, {"IPPpp4", "I11 I12 I22"}, {"IPPpp5", "I11 I21"},
    {"IPPpp6", "I12 I22"}, {"IPPpp7", "I11 I22"},
};

// Marks a buffer that was not written; no list contains this text.
const char kUntouched[] = "untouched";

// 37 buffers of QVL_PATH_LEN characters, one more than the longest list.
struct NameBuffers {
  // storage owns the characters and names points into it, so a copy of this struct would still
  // point at the buffers of the original.
  std::vector<std::vector<char>> storage;
  std::vector<char *> names;
  NameBuffers() : storage(37, std::vector<char>(QVL_PATH_LEN)) {
    for (auto &b : storage) {
      std::snprintf(b.data(), QVL_PATH_LEN, "%s", kUntouched);
      names.push_back(b.data());
    }
  }
};

TEST(ElementFileNames, EveryKeyListsItsFilesInOrder) {
  // Guards the table itself: a row dropped by accident would otherwise just go untested.
  ASSERT_EQ(sizeof kLists / sizeof kLists[0], 31u);
  // The empty directory must give bare file names.
  for (const char *dir : {"/data/set/", ""}) {
    for (const FileList &list : kLists) {
      NameBuffers b;
      char key[QVL_FORMAT_LEN];
      std::snprintf(key, sizeof key, "%s", list.key);
      // The result is 1 for keys without a list as well, so it does not tell whether a key is
      // known; only the buffers do.
      EXPECT_EQ(init_file_name(key, dir, b.names.data()), 1);
      std::istringstream expected(list.names);
      std::string name;
      size_t i = 0;
      for (; expected >> name; ++i) EXPECT_EQ(b.names[i], dir + name + ".bin") << list.key;
      // Goes on from the index where the names ran out: for C2 buffers 4 to 36 must be untouched,
      // which catches a list that is too long.
      for (; i < b.names.size(); ++i) EXPECT_STREQ(b.names[i], kUntouched) << list.key << " " << i;
    }
  }
}

TEST(ElementFileNames, KeysWithoutAListWriteNothing) {
  // Keys match whole and by case: "C3 " and "c3" fail, and so do a family name without its mode
  // and a mode that belongs to another family.
  for (const char *key : {"Ixx", "IPP", "SPP", "C3T3", "SPPfull", "IPPpp1", "c3", "C3 ", ""}) {
    NameBuffers b;
    EXPECT_EQ(init_file_name(key, "/d/", b.names.data()), 1);
    for (char *n : b.names) EXPECT_STREQ(n, kUntouched) << key;
  }
}

TEST(ElementFileNames, DirectoryIsJoinedWithNothingBetween) {
  NameBuffers b;
  init_file_name("C2lhv", "/data/set", b.names.data());
  EXPECT_STREQ(b.names[0], "/data/setC11.bin");
  EXPECT_STREQ(b.names[3], "/data/setC22.bin");
}

// A directory that leaves room for the longest name of its list is accepted
// whole; one character more is refused before any buffer is written.
TEST(ElementFileNames, DirectoryTooLongIsRefused) {
  NameBuffers b;
  // "C12_real.bin" has 12 characters and the terminator takes one, so the longest path fills its
  // buffer exactly.
  std::string dir(QVL_PATH_LEN - 1 - 12, 'd');
  init_file_name("C2", dir.c_str(), b.names.data());
  EXPECT_EQ(b.names[1], dir + "C12_real.bin");
  // The limit depends on the list: S2 names are 5 characters shorter than the longest C2 name, so
  // its directory may be 5 longer.
  std::string s2_dir(QVL_PATH_LEN - 1 - 7, 'd');  // "s11.bin" has 7 characters
  init_file_name("S2", s2_dir.c_str(), b.names.data());
  EXPECT_EQ(b.names[3], s2_dir + "s22.bin");

  // "C11.bin" would still fit behind this directory, but the longest name would not, and the list
  // is refused as a whole. It runs in a child because the refusal ends the process.
  auto r = qvl_test::run_process({qvl_test::built_program("vocab_driver"), "filenames", "C2", dir + "d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\n A processing error occured ! \n Directory too long to form the element file names : " +
                       dir + "d\n");
}

}  // namespace
