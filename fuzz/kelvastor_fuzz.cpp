// kelvastor's command line as a whole: the options, the size checks and the
// memory check of the arrays, with no file opened.
//
// Input: eight bytes of available memory, one byte of threads, then the
// '\0'-separated arguments after the program name.
#include <string.h>

#include <cmath>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"
#include "fuzz/support/fuzz_support.h"
#include "kelvastor/command_line.h"
#include "kelvastor/flat_earth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvl_fuzz::Bytes in(data, size);
  const int64_t available = (int64_t)(in.number(8) >> 1);
  const int threads = 1 + in.byte() % 64;
  std::vector<std::string> args = {"kelvastor"};
  for (const std::string &a : in.pieces(64)) args.push_back(a);
  qvl_fuzz::Argv argv(args);

  qvl_fuzz::Buffer master(QVL_PATH_LEN), slave(QVL_PATH_LEN), dir(QVL_PATH_LEN), format(FE_FORMAT_LEN);
  int nwin_row = 0, nwin_col = 0, go_on = 0;
  qvl_fuzz::Fatal fatal;
  if (!qvl_fuzz::run(
          [&] {
            go_on = fe_read_command_line(argv.argc(), argv.argv(), master.get(), slave.get(), dir.get(),
                                         format.get(), &nwin_row, &nwin_col);
          },
          &fatal)) {
    qvl_fuzz::require(fatal.detail == UsageHelp, "a command-line refusal without the usage text");
    return 0;
  }
  if (!go_on) return 0;  // "-help"

  qvl_fuzz::require(1 <= nwin_row && nwin_row <= Nlig && 1 <= nwin_col && nwin_col <= Ncol,
                    "a window outside the image was accepted");
  qvl_fuzz::require(fe_grid_size(nwin_row) <= 536870912.0 && fe_grid_size(nwin_col) <= 536870912.0,
                    "a grid beyond 2^29 cells an axis was accepted");
  for (char *p : {master.get(), slave.get()}) {
    qvl_fuzz::require(strnlen(p, QVL_PATH_LEN) < QVL_PATH_LEN, "a path without its terminator");
    check_file(p);
  }
  // The output directory takes a separator and the output file name.
  qvl_fuzz::require(strlen(dir.get()) + 1 + strlen("flat_earth_fft.bin") < QVL_PATH_LEN,
                    "an output directory too long for the output path was accepted");
  check_dir(dir.get());

  // The memory needed is at least the grid's cells, counted without wrapping.
  const char *keyword = nullptr;
  const uint64_t needed = fe_memory_needed(Nlig, Ncol, nwin_row, nwin_col, threads, &keyword);
  const long double cells = (long double)fe_grid_size(nwin_row) * (long double)fe_grid_size(nwin_col);
  qvl_fuzz::require((long double)needed >= cells * 8.0L, "the memory needed wrapped around");
  qvl_fuzz::require(keyword != nullptr, "no option named for the memory needed");
  const bool accepted = qvl_fuzz::run([&] { fe_check_memory(Nlig, Ncol, nwin_row, nwin_col, threads, available); },
                                      &fatal);
  qvl_fuzz::require(accepted == (available == 0 || needed <= (uint64_t)available),
                    "the memory check disagrees with the memory needed");
  if (!accepted) qvl_fuzz::require(fatal.message == "Usage:\n", "a memory refusal without the usage banner");
  return 0;
}
