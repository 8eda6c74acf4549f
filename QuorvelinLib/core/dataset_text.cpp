// Text files of a dataset directory: path, open, the base lines of
// config.txt and the checked close.
#include "QuorvelinLib/core/dataset_text.h"

#include <stdio.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"

// Forms, opens, starts and closes dataset text files, ending the process through edit_error on
// failure. begin_config_text chains path and open, then returns the stream still open; write
// errors stay recorded on it until close_dataset_text tests them.
extern "C" void form_dataset_text_path(char *path, const char *base, const char *suffix) {
  int n = snprintf(path, QVL_PATH_LEN, "%s%s", base, suffix);
  // snprintf returns the length needed without the terminator, so a result equal to QVL_PATH_LEN
  // already means a cut path.
  if (n < 0 || n >= QVL_PATH_LEN) edit_error("Path too long for the configuration file : ", base);
}

extern "C" FILE *open_dataset_text(const char *path, const char *mode) {
  FILE *f = qvl_fopen_text(path, mode);
  if (f == NULL) edit_error("Could not open configuration file : ", path);
  return f;
}

extern "C" void close_dataset_text(FILE *f, const char *path) {
  // Tested before fclose, which ends the stream; fclose is tested too, as buffered text may be
  // written only then.
  bool failed = ferror(f) != 0;
  if (fclose(f) != 0) failed = true;
  if (failed) edit_error("Could not write configuration file : ", path);
}

extern "C" FILE *begin_config_text(char *path, const char *directory, int nlig, int ncol,
                                   const char *polar_case, const char *polar_type) {
  form_dataset_text_path(path, directory, "config.txt");
  FILE *f = open_dataset_text(path, "w");
  fprintf(f, "Nrow\n%i\n---------\n", nlig);
  fprintf(f, "Ncol\n%i\n---------\n", ncol);
  fprintf(f, "PolarCase\n%s\n---------\n", polar_case);
  fprintf(f, "PolarType\n%s\n", polar_type);
  return f;
}
