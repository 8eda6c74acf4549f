// The option reader, get_commandline_prm and get_commandline_prm_string, on
// an argument vector made from the bytes, with every kind of value.
//
// Input: a kind byte, a flags byte, two bytes of string capacity, then
// '\0'-separated pieces: the keyword, then the arguments after the program
// name.
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// Decodes one input into a call of the option reader, runs it under qvl_fuzz::run, and judges the
// outcome against a presence test worked out here from the argument list. A normal return and a
// fatal exit each have their own set of properties, so both are valid ends. This text goes into
// every call and is compared whole with the fatal detail, so the reader must pass it on unaltered.
const char kUsage[] = "\nfuzz.exe\n (int)   \t-n  \ta number\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvl_fuzz::Bytes in(data, size);
  const int kind = in.byte() % 6;  // 0..3 the value kinds, 4 a sized string, 5 a wrong kind
  const uint8_t flags = in.byte();
  const int required = flags & 1;
  // Ranges from 1, room for the terminator alone, to QVL_PATH_LEN + 64, so capacities above the
  // usual path length are tried too.
  const int capacity = 1 + (int)(in.number(2) % (QVL_PATH_LEN + 64));
  const std::string keyword_text = in.piece();
  std::vector<std::string> args = {"prog"};
  for (const std::string &a : in.pieces(64)) args.push_back(a);

  qvl_fuzz::Argv argv(args);
  qvl_fuzz::Buffer keyword(keyword_text.size() + 1, keyword_text);
  bool present = false;
  // Starts at 1 because the program name is no option: the keyword "prog" counts as present only
  // if a later argument repeats it. A match in any later position counts, even where it could be
  // another option's value.
  for (size_t i = 1; i < args.size(); ++i) present = present || args[i] == keyword_text;

  int int_value = 7;
  float float_value = 0.5f;
  const size_t buffer_size = kind == 4 ? (size_t)capacity : (size_t)QVL_PATH_LEN;
  // The block has exactly the stated size, so a write past the capacity leaves the allocation. The
  // initial text is cut to fit (capacity 3 holds "un"), which keeps the terminator check below
  // valid when nothing is stored.
  qvl_fuzz::Buffer text(buffer_size, "unset");
  int found = -1;
  qvl_fuzz::Fatal fatal;
  const bool returned = qvl_fuzz::run(
      [&] {
        switch (kind) {
          case 0:
            found = get_commandline_prm(argv.argc(), argv.argv(), keyword.get(), prm_type_flag, NULL,
                                        required, kUsage);
            break;
          case 1:
            found = get_commandline_prm(argv.argc(), argv.argv(), keyword.get(), prm_type_int,
                                        &int_value, required, kUsage);
            break;
          case 2:
            found = get_commandline_prm(argv.argc(), argv.argv(), keyword.get(), prm_type_float,
                                        &float_value, required, kUsage);
            break;
          case 3:
            found = get_commandline_prm(argv.argc(), argv.argv(), keyword.get(), prm_type_string,
                                        text.get(), required, kUsage);
            break;
          case 4:
            found = get_commandline_prm_string(argv.argc(), argv.argv(), keyword.get(), text.get(),
                                               capacity, required, kUsage);
            break;
          default:
            // Bit 0 of flags is already used for required, so the other seven bits choose a kind
            // from 4 to 131; flags 7 gives a required option of kind 7.
            found = get_commandline_prm(argv.argc(), argv.argv(), keyword.get(), 4 + (flags >> 1),
                                        &int_value, required, kUsage);
        }
      },
      &fatal);

  if (returned) {
    qvl_fuzz::require(found == (present ? 1 : 0), "the result does not tell whether the keyword is there");
    qvl_fuzz::require(present || !required, "an absent required keyword was accepted");
    // An absent optional keyword may still return 0 with a wrong kind; only a present one must be
    // refused.
    qvl_fuzz::require(kind != 5 || !present, "a wrong value kind was accepted");
    qvl_fuzz::require(strnlen(text.get(), text.size()) < text.size(), "a string value without its terminator");
  } else {
    const bool usage = fatal.message == "Usage:\n" && fatal.detail == kUsage;
    const bool wrong_kind = kind == 5 && fatal.message == "Wrong parameter type";
    qvl_fuzz::require(usage || wrong_kind, "an unexpected fatal message");
    // With the keyword present, a fatal exit is accepted whatever required says, since its value
    // may be missing or unusable.
    qvl_fuzz::require(present || required, "an absent optional keyword ended the run");
  }
  return 0;
}
