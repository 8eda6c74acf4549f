// The colour-map text reader: a colour-map file made of the bytes, read as
// the palette of an 8-bit BMP header written to a memory stream, and read
// from a stream on the bytes themselves.
//
// Input: a mask byte (none, "white", "gray", "black" or another name), then
// the colour-map file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const kMasks[] = {nullptr, "white", "gray", "black", "red"};
  const char *mask = size > 0 ? kMasks[data[0] % 5] : nullptr;
  const uint8_t *text = size > 0 ? data + 1 : data;
  const size_t text_size = size > 0 ? size - 1 : 0;
  const std::string path = qvl_fuzz::scratch_dir() + "map.txt";
  qvl_fuzz::write_file(path, text, text_size);
  qvl_fuzz::Buffer map_name(path.size() + 1, path);

  // Through the header writer, into a memory stream.
  char *image = nullptr;
  size_t image_size = 0;
  FILE *stream = open_memstream(&image, &image_size);
  qvl_fuzz::require(stream != nullptr, "cannot open a memory stream");
  qvl_fuzz::Fatal fatal;
  const bool written = qvl_fuzz::run(
      [&] {
        if (mask == nullptr)
          write_header_bmp_8bit(2, 3, 1.0f, 0.0f, map_name.get(), stream);
        else
          write_header_bmp_8bit_mask(2, 3, 1.0f, 0.0f, map_name.get(), mask, stream);
      },
      &fatal);
  fclose(stream);
  if (written) {
    qvl_fuzz::require(image_size == 54 + 1024, "an 8-bit header and palette of the wrong size");
    for (int k = 0; k < 256; ++k)
      qvl_fuzz::require(image[54 + 4 * k + 3] == 0, "a palette entry whose fourth byte is not 0");
  } else {
    qvl_fuzz::require(fatal.message == "The colour map declares more than 256 entries : " && fatal.detail == path,
                      "an unexpected fatal message");
  }
  free(image);

  // Straight from a stream on the same bytes: the entries that the file does
  // not define are 0.
  if (text_size == 0) return 0;
  FILE *f = fmemopen((void *)text, text_size, "r");
  qvl_fuzz::require(f != nullptr, "cannot open a stream on the bytes");
  int red[256], green[256], blue[256];
  int n = -1;
  const bool read = qvl_fuzz::run(
      [&] { n = qvl_imageout::read_colormap_stream(f, "bytes", red, green, blue); });
  fclose(f);
  qvl_fuzz::require(read == written, "the file and the stream read differently");
  if (!read) return 0;
  qvl_fuzz::require(0 <= n && n <= 256, "an entry count out of range");
  for (int k = n; k < 256; ++k)
    qvl_fuzz::require(red[k] == 0 && green[k] == 0 && blue[k] == 0, "an entry beyond the count is set");
  return 0;
}
