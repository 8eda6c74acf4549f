// The fatal exit with a detail formatted by the library itself (never from
// outside text). Kept apart from edit_error so that a program may replace
// edit_error at link time and still have every fatal path reach its own.
#include <stdarg.h>
#include <stdio.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

extern "C" void edit_error_vformat(const char *message, const char *detail_format, va_list args) {
  char detail[QVL_PATH_LEN + 256];
  vsnprintf(detail, sizeof detail, detail_format, args);
  edit_error(message, detail);
}

extern "C" void edit_error_format(const char *message, const char *detail_format, ...) {
  va_list args;
  va_start(args, detail_format);
  edit_error_vformat(message, detail_format, args);
  va_end(args);  // not reached: kept for the pairing va_start asks for
}
