// Files opened for reading that cannot be read: a directory (fopen opens one
// on POSIX) or a stream whose read failed ends the run. Kept apart from the
// fatal exit itself, so that a program that supplies its own edit_error (the
// fuzz targets) links with this one.
#include <stdio.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"

extern "C" void check_readable(FILE *stream, const char *message, const char *path) {
  if (qvl_is_directory(stream) || ferror(stream)) edit_error(message, path);
}
