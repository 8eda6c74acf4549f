// Path normalisation: the platform's separator throughout, and one separator
// appended to a directory so that file names can be joined to it directly.
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"

extern "C" void check_file(char *path) { qvl_normalise_separators(path); }

extern "C" void check_dir(char *dir) {
  qvl_normalise_separators(dir);
  size_t n = strlen(dir);
  dir[n] = QVL_SEPARATOR;
  dir[n + 1] = '\0';
}
