// The format vocabulary: PolTypeConfig on a code and a mode word from the
// bytes, init_file_name on the keys it resolves (and on the code itself) with
// a directory from the bytes, and the help builders filling the help text.
// Every buffer is a caller buffer of the size of its global.
//
// Input: a repeat byte, then '\0'-separated pieces: the code, PolarType, the
// directory, then codes for the help builders.
#include <string.h>

#include <memory>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// Most element files of a representation (T6).
constexpr int kMostElements = 36;

// An array of exactly count file-name buffers of QVL_PATH_LEN characters.
struct NameList {
  explicit NameList(int count) : buffers((size_t)count), pointers((char **)malloc(sizeof(char *) * (size_t)count)) {
    for (int i = 0; i < count; ++i) {
      buffers[i] = std::make_unique<qvl_fuzz::Buffer>(QVL_PATH_LEN, "unset");
      pointers[i] = buffers[i]->get();
    }
  }
  ~NameList() { free(pointers); }
  std::vector<std::unique_ptr<qvl_fuzz::Buffer>> buffers;
  char **pointers;
};

void check_names(const NameList &names, const std::string &dir) {
  for (const auto &b : names.buffers) {
    const char *name = b->get();
    qvl_fuzz::require(strnlen(name, QVL_PATH_LEN) < QVL_PATH_LEN, "a file name without its terminator");
    qvl_fuzz::require(strcmp(name, "unset") == 0 || strncmp(name, dir.c_str(), dir.size()) == 0,
                      "a file name that does not begin with the directory");
  }
}

std::string truncated(const std::string &s) { return s.substr(0, QVL_FORMAT_LEN - 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvl_fuzz::Bytes in(data, size);
  const int repeat = 1 + in.byte() % 128;  // rounds over the help codes
  const std::string code = in.piece();
  const std::string mode = in.piece();
  const std::string dir = in.piece();
  const std::vector<std::string> help_codes = in.pieces(4);

  // PolTypeConfig and the file names of its keys.
  qvl_fuzz::Buffer pol_type(QVL_FORMAT_LEN, truncated(code));
  qvl_fuzz::Buffer polar_type(QVL_FORMAT_LEN, truncated(mode));
  qvl_fuzz::Buffer pol_in(QVL_FORMAT_LEN, "unset"), pol_out(QVL_FORMAT_LEN, "unset");
  qvl_fuzz::Buffer directory(dir.size() + 1, dir);
  int n_in = 0, n_out = 0;
  UsageHelpDataFormat[0] = '\0';
  qvl_fuzz::Fatal fatal;
  if (qvl_fuzz::run(
          [&] { PolTypeConfig(pol_type.get(), &n_in, pol_in.get(), &n_out, pol_out.get(), polar_type.get()); },
          &fatal)) {
    for (const char *key : {pol_type.get(), pol_in.get(), pol_out.get()})
      qvl_fuzz::require(strnlen(key, QVL_FORMAT_LEN) < QVL_FORMAT_LEN, "a key without its terminator");
    qvl_fuzz::require(n_in >= 0 && n_in <= kMostElements && n_out >= 0 && n_out <= kMostElements,
                      "an element count out of range");
    // Each key names at most as many files as its element count says: the
    // lists hold exactly that many buffers.
    NameList in_names(n_in), out_names(n_out);
    if (qvl_fuzz::run([&] { init_file_name(pol_in.get(), directory.get(), in_names.pointers); }))
      check_names(in_names, dir);
    if (qvl_fuzz::run([&] { init_file_name(pol_out.get(), directory.get(), out_names.pointers); }))
      check_names(out_names, dir);
  } else {
    qvl_fuzz::require(strcmp(pol_type.get(), truncated(code).c_str()) == 0, "a refused code was changed");
  }

  // The code itself taken as a key.
  qvl_fuzz::Buffer key(code.size() + 1, code);
  NameList names(kMostElements);
  if (qvl_fuzz::run([&] { init_file_name(key.get(), directory.get(), names.pointers); })) check_names(names, dir);

  // The help text filled up, line by line, past its capacity (about 100
  // lines fill it).
  UsageHelpDataFormat[0] = '\0';
  for (int i = 0; i < repeat; ++i)
    for (const std::string &c : help_codes) {
      qvl_fuzz::Buffer text(c.size() + 1, c);
      CreateUsageHelpDataFormat(text.get());
      CreateUsageHelpDataFormatInput(text.get());
    }
  qvl_fuzz::require(strnlen(UsageHelpDataFormat, QVL_HELP_LEN) < QVL_HELP_LEN, "the help text lost its terminator");
  return 0;
}
