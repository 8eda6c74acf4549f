// Runs one image-output operation whose outcome may end the process, for the
// tests that watch a real process's output and exit status. Prints "ok" when
// the operation returns.
//   imageout_driver WRITER FILE [CMAP [NLIG NCOL]]
//       WRITER: bmp_8bit bmp_8bit_char bmp_24bit tiff_24bit
//               bmp_training_set bmp_wishart bmp_h_alpha
//       (a 2 x 3 image unless NLIG NCOL are given; a size beyond a few
//       million pixels passes no image, for the refusals)
//   imageout_driver long WRITER LENGTH   (a file name of LENGTH characters)
//   imageout_driver header KIND FILE NLIG NCOL [MAP [MASK]]
//       KIND: bmp8 bmp8map bmp8mask bmp24 tiffhead tifffoot
//   imageout_driver sidecar IMAGE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout.h"

namespace {

int write_image(const std::string &writer, const char *file, const char *cmap, int nlig,
                int ncol) {
  const bool small = (long long)nlig * ncol <= 4000000 && nlig >= 0 && ncol >= 0;
  float **image = small ? matrix_float(nlig, ncol) : NULL;
  std::vector<char> bytes(small ? (size_t)nlig * ncol : 0, 1);
  for (int i = 0; small && i < nlig; ++i)
    for (int c = 0; c < ncol; ++c) image[i][c] = (float)(i + c);
  static char name[8192];
  snprintf(name, sizeof name, "%s", file);
  if (writer == "bmp_8bit") bmp_8bit(nlig, ncol, 1, 0, cmap, image, file);
  else if (writer == "bmp_8bit_char") bmp_8bit_char(nlig, ncol, 1, 0, cmap, bytes.data(), file);
  else if (writer == "bmp_24bit") bmp_24bit(nlig, ncol, 0, image, file);
  else if (writer == "tiff_24bit") tiff_24bit(nlig, ncol, 0, image, file);
  else if (writer == "bmp_training_set") bmp_training_set(image, nlig, ncol, name, cmap);
  else if (writer == "bmp_wishart") bmp_wishart(image, nlig, ncol, name, cmap);
  else if (writer == "bmp_h_alpha") bmp_h_alpha(image, nlig, ncol, name, cmap);
  else return 2;
  if (image != NULL) free_matrix_float(image, nlig);
  printf("ok\n");
  return 0;
}

int write_header(const std::string &kind, const char *file, int nlig, int ncol, const char *map,
                 const char *mask) {
  FILE *f = fopen(file, "wb");
  if (f == NULL) return 3;
  if (kind == "bmp8") header(nlig, ncol, 0, 0, f);
  else if (kind == "bmp8map") write_header_bmp_8bit(nlig, ncol, 0, 0, map, f);
  else if (kind == "bmp8mask") write_header_bmp_8bit_mask(nlig, ncol, 0, 0, map, mask, f);
  else if (kind == "bmp24") write_header_bmp_24bit(nlig, ncol, f);
  else if (kind == "tiffhead") headerTiff(nlig, ncol, f);
  else if (kind == "tifffoot") footerTiff((short)nlig, (short)ncol, f);
  else return 2;
  printf("ok\n");
  fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  if (cmd == "header" && argc >= 6)
    return write_header(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), argc > 6 ? argv[6] : "",
                        argc > 7 ? argv[7] : "");
  if (cmd == "sidecar") {
    write_bmp_hdr(2, 3, 1, 0, 8, argv[2]);
    printf("ok\n");
    return 0;
  }
  if (cmd == "long" && argc == 4) {
    const std::string name((size_t)atoi(argv[3]), 'n');
    return write_image(argv[2], name.c_str(), "absent.txt", 2, 3);
  }
  return write_image(cmd, argv[2], argc > 3 ? argv[3] : "", argc > 5 ? atoi(argv[4]) : 2,
                     argc > 5 ? atoi(argv[5]) : 3);
}
