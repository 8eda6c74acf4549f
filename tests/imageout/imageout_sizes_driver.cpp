// Writes one BMP header for the sizes given to /dev/null and prints
// "written" when the writer returns:  imageout_sizes_driver 8|24 Nlig Ncol
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "QuorvelinLib/imageout/imageout.h"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  FILE *sink = fopen("/dev/null", "wb");
  if (sink == NULL) return 2;
  const int nlig = atoi(argv[2]), ncol = atoi(argv[3]);
  if (strcmp(argv[1], "8") == 0)
    header(nlig, ncol, 0.0f, 0.0f, sink);
  else
    write_header_bmp_24bit(nlig, ncol, sink);
  fclose(sink);
  printf("written\n");
  return 0;
}
