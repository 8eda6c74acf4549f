// The command-line option reader of the suite's tools.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

// A value that begins with "-" is a value only when it reads as a negative
// number made of digits and points ("-5", "-0.5", "-."); anything else
// ("-", "-x", "-1e5", "--", the next keyword) means the value is missing.
bool is_valid_value(const char *v) {
  if (v[0] != '-') return true;
  if (v[1] == '\0') return false;
  for (const char *p = v + 1; *p != '\0'; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
  return true;
}


// Reads an int as "%d" would (leading blanks, sign, digits; trailing
// characters ignored; no leading number leaves the destination as it was),
// but refuses a number outside int range instead of wrapping it.
void store_int(const char *v, int *dest, const char *keyword, const char *usage) {
  errno = 0;
  char *end = NULL;
  long long n = strtoll(v, &end, 10);
  if (end == v) return;
  if (errno == ERANGE || n < INT_MIN || n > INT_MAX)
    commandline_prm_error("\n The value of the %s option is out of range\n", keyword, usage);
  *dest = (int)n;
}

void store_string(const char *v, char *dest, int capacity, const char *keyword,
                  const char *usage) {
  size_t n = strlen(v);
  if (capacity <= 0 || n >= (size_t)capacity) {
    printf("\n The value of the %s option is too long (at most %d characters)\n", keyword,
           capacity > 0 ? capacity - 1 : 0);
    edit_error("Usage:\n", usage);
  }
  memcpy(dest, v, n + 1);
}

int read_option(int argc, char **argv, const char *keyword, int type, void *value,
                int capacity, int required, const char *usage) {
  int found = 0;
  int missing = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], keyword) != 0) continue;
    found = 1;
    if (type != prm_type_flag) {
      if (i + 1 >= argc || !is_valid_value(argv[i + 1])) {
        missing = 1;
      } else {
        const char *v = argv[i + 1];
        switch (type) {
          case prm_type_int:
            store_int(v, (int *)value, keyword, usage);
            break;
          case prm_type_float:
            sscanf(v, "%f", (float *)value);
            break;
          case prm_type_string:
            store_string(v, (char *)value, capacity, keyword, usage);
            break;
          default:
            edit_error("Wrong parameter type", "");
        }
      }
    }
    break;
  }
  if (missing) commandline_prm_error("\n A parameter is needed for the %s option\n", keyword, usage);
  if (!found && required)
    commandline_prm_error("\n The required argument %s could not be found\n", keyword, usage);
  return found;
}

}  // namespace

extern "C" void commandline_prm_error(const char *line, const char *keyword, const char *usage) {
  printf(line, keyword);
  edit_error("Usage:\n", usage);
}

extern "C" int get_commandline_prm(int argc, char **argv, const char *keyword, int type,
                                   void *value, int required, const char *usage) {
  return read_option(argc, argv, keyword, type, value, QVL_PATH_LEN, required, usage);
}

extern "C" int get_commandline_prm_string(int argc, char **argv, const char *keyword,
                                          char *value, int capacity, int required,
                                          const char *usage) {
  return read_option(argc, argv, keyword, prm_type_string, value, capacity, required, usage);
}
