// Runs one operation of the format vocabulary in a process of its own, for
// the tests of the paths that end the process:
//   vocab_driver poltype CODE POLARTYPE [HELPCODE ...]
//       appends the help lines of the HELPCODEs, resolves CODE and prints
//       "PolTypeIn NpolarIn PolTypeOut NpolarOut PolType"
//   vocab_driver filenames KEY DIRECTORY      prints the names, one a line
//   vocab_driver write_config DIRECTORY POLARCASE POLARTYPE
//   vocab_driver read_config DIRECTORY        prints "Nlig Ncol PolarCase PolarType"
//       (-1 -1 unset unset before the call: the outputs that the file leaves)
//   vocab_driver envi FILE
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/qvl_globals.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const char *op = argv[1];
  if (strcmp(op, "poltype") == 0 && argc >= 4) {
    for (int i = 4; i < argc; ++i) CreateUsageHelpDataFormat(argv[i]);
    if (strlen(argv[2]) >= QVL_FORMAT_LEN) return 2;
    strcpy(PolType, argv[2]);
    PolTypeConfig(PolType, &NpolarIn, PolTypeIn, &NpolarOut, PolTypeOut, argv[3]);
    printf("%s %d %s %d %s\n", PolTypeIn, NpolarIn, PolTypeOut, NpolarOut, PolType);
  } else if (strcmp(op, "filenames") == 0 && argc == 4) {
    static char buffers[36][QVL_PATH_LEN];
    char *names[36];
    for (int i = 0; i < 36; ++i) {
      buffers[i][0] = '\0';
      names[i] = buffers[i];
    }
    init_file_name(argv[2], argv[3], names);
    for (int i = 0; i < 36 && names[i][0] != '\0'; ++i) printf("%s\n", names[i]);
  } else if (strcmp(op, "write_config") == 0 && argc == 5) {
    write_config(argv[2], 10, 20, argv[3], argv[4]);
  } else if (strcmp(op, "read_config") == 0) {
    Nlig = Ncol = -1;
    strcpy(PolarCase, "unset");
    strcpy(PolarType, "unset");
    read_config(argv[2], &Nlig, &Ncol, PolarCase, PolarType);
    printf("%d %d %s %s\n", Nlig, Ncol, PolarCase, PolarType);
  } else if (strcmp(op, "envi") == 0) {
    write_envi_config(argv[2], 10, 20, 4);
  } else {
    return 2;
  }
  return 0;
}
