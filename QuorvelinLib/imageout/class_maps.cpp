// Class-map bitmaps: 8-bit images of class numbers, named after the
// caller's file name with ".bmp" appended, with their display bounds and
// palettes.
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "QuorvelinLib/qvl_globals.h"

using namespace qvl_imageout;

namespace {

// Appends ".bmp" in the caller's buffer of QVL_PATH_LEN characters, after
// refusing a name that leaves no room for it and for the sidecar's ".hdr".
void append_bmp(char *file_name) {
  if (strlen(file_name) + sizeof ".bmp.hdr" > QVL_PATH_LEN) edit_error(kNameTooLong, file_name);
  strcat(file_name, ".bmp");
}

// The greatest value in row-major order, from -20 (NaN never replaces it).
float greatest_class(float **image, int Nlig, int Ncol) {
  float max = -20.0f;
  for (int i = 0; i < Nlig; ++i)
    for (int c = 0; c < Ncol; ++c)
      if (image[i][c] > max) max = image[i][c];
  return max;
}

enum Kind { kTrainingSet, kWishart, kHAlpha };

void class_map(Kind kind, float **image, int Nlig, int Ncol, char *file_name,
               const char *colour_map) {
  static const char *const ops[3] = {"bmp_training_set", "bmp_wishart", "bmp_h_alpha"};
  const char *op = ops[kind];
  const bool h_alpha = kind == kHAlpha;
  // Sizes are refused before the caller's name changes.
  bmp_layout(op, Nlig, Ncol, 8);
  append_bmp(file_name);
  const float max = h_alpha ? 9.0f : greatest_class(image, Nlig, Ncol);
  write_bmp8({op, Nlig, Ncol, max, 1.0f, colour_map, file_name,
              h_alpha ? kBitmapNotOpened : kImageNotCreated,
              h_alpha ? kFileMap : kBitmapMap, kind == kTrainingSet,
              image, nullptr});
}

}  // namespace

extern "C" {

void bmp_training_set(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map) {
  class_map(kTrainingSet, image, Nlig, Ncol, file_name, colour_map);
}

void bmp_wishart(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map) {
  class_map(kWishart, image, Nlig, Ncol, file_name, colour_map);
}

void bmp_h_alpha(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map) {
  class_map(kHAlpha, image, Nlig, Ncol, file_name, colour_map);
}

}  // extern "C"
