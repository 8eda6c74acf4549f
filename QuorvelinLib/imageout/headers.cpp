// The fixed bytes of the three image formats, their size refusals, the
// header writers for rows that a caller streams, and the header sidecar.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "QuorvelinLib/platform/platform.h"
#include "QuorvelinLib/qvl_globals.h"

namespace qvl_imageout {

const char *const kImageNotCreated = "ERREUR DANS L'OUVERTURE DU FICHIER";
const char *const kBitmapNotOpened = "Could not open the bitmap file ";
const char *const kFileNotOpened = "Could not open the file ";
const char *const kBitmapNotRead = "Could not read the bitmap file ";
const char *const kFileNotRead = "Could not read the file ";
const MapTexts kBitmapMap = {kBitmapNotOpened, kBitmapNotRead};
const MapTexts kFileMap = {kFileNotOpened, kFileNotRead};
const char *const kWriteFailed = "Could not write the image file ";
const char *const kNameTooLong = "File name too long for its 8192-character buffer : ";

namespace {

const int64_t kU32Max = 4294967295LL;
const int kTiffMaxSide = 32767;
const int64_t kTiffFooterBytes = 198;

void refuse_negative(const char *op, int Nlig, int Ncol) {
  if (Nlig < 0 || Ncol < 0)
    edit_error_format("Negative image size : ", "%s with Nlig = %d, Ncol = %d", op, Nlig, Ncol);
}

// Field types of the TIFF directory entries.
enum { kShort = 3, kLong = 4, kRational = 5 };

}  // namespace

Layout bmp_layout(const char *op, int Nlig, int Ncol, int bits_per_pixel) {
  refuse_negative(op, Nlig, Ncol);
  Layout l;
  l.Nlig = Nlig;
  l.Ncol = Ncol;
  l.row_bytes = (int64_t)Ncol * (bits_per_pixel / 8);
  // Each row takes a multiple of 4 bytes.
  l.pad = (4 - l.row_bytes % 4) % 4;
  l.stride = l.row_bytes + l.pad;
  l.data_offset = bits_per_pixel == 8 ? 54 + 1024 : 54;
  // Refused before Nlig * stride is formed: with 24 bits a pixel and both
  // counts near 2^31 the product passes 2^63. The size in the message is
  // exact below 2^53 bytes.
  if (l.stride > 0 && Nlig > (kU32Max - l.data_offset) / l.stride)
    edit_error_format("Image too large for a BMP file : ",
                      "%s with Nlig = %d, Ncol = %d needs %.0f bytes, at most 4294967295", op, Nlig,
                      Ncol, (double)l.data_offset + (double)Nlig * (double)l.stride);
  l.pixel_bytes = (int64_t)Nlig * l.stride;
  l.file_size = l.data_offset + l.pixel_bytes;
  return l;
}

Layout tiff_layout(const char *op, int Nlig, int Ncol) {
  refuse_negative(op, Nlig, Ncol);
  if (Nlig > kTiffMaxSide || Ncol > kTiffMaxSide)
    edit_error_format("Image too large for a TIFF file : ",
                      "%s with Nlig = %d, Ncol = %d, at most 32767 rows and 32767 columns", op,
                      Nlig, Ncol);
  Layout l;
  l.Nlig = Nlig;
  l.Ncol = Ncol;
  l.row_bytes = 3 * (int64_t)Ncol;
  l.pad = 0;
  l.stride = l.row_bytes;
  l.pixel_bytes = (int64_t)Nlig * l.stride;
  l.data_offset = 8;
  // At most 3 * 32767^2 + 206 bytes: always within 32 bits.
  l.file_size = l.data_offset + l.pixel_bytes + kTiffFooterBytes;
  return l;
}

void write_checked(FILE *stream, const void *data, size_t bytes, const char *where) {
  if (bytes > 0 && fwrite(data, 1, bytes, stream) != bytes) edit_error(kWriteFailed, where);
}

void close_checked(FILE *stream, const char *where) {
  bool failed = ferror(stream) != 0;
  if (fclose(stream) != 0) failed = true;
  if (failed) edit_error(kWriteFailed, where);
}

void check_sidecar_name(const char *image_file) {
  if (strlen(image_file) + sizeof ".hdr" > QVL_PATH_LEN) edit_error(kNameTooLong, image_file);
}

namespace {

// The file header and information header shared by both BMP forms.
void put_bmp_header(FILE *stream, const Layout &l, unsigned bits, uint64_t image_size,
                    uint32_t resolution, uint32_t colours, const char *where) {
  Bytes b;
  b.u8('B');
  b.u8('M');
  b.u32((uint64_t)l.file_size);
  b.u32(0);
  b.u32((uint64_t)l.data_offset);
  b.u32(40);
  b.u32((uint32_t)l.Ncol);
  b.u32((uint32_t)l.Nlig);
  b.u16(1);
  b.u16(bits);
  b.u32(0);
  b.u32(image_size);
  b.u32(resolution);
  b.u32(resolution);
  b.u32(colours);
  b.u32(0);
  write_checked(stream, b.data(), b.size(), where);
}

}  // namespace

void put_bmp8_header(FILE *stream, const Layout &l, const char *where) {
  // The image size counts the palette indices only, not the pad bytes.
  put_bmp_header(stream, l, 8, (uint64_t)l.Nlig * (uint64_t)l.Ncol, 0, 256, where);
}

void put_bmp24_header(FILE *stream, const Layout &l, const char *where) {
  put_bmp_header(stream, l, 24, 3 * (uint64_t)l.Ncol * (uint64_t)l.Nlig, 2952, 0, where);
}

void put_tiff_header(FILE *stream, const Layout &l, const char *where) {
  Bytes b;
  b.u8(0x49);
  b.u8(0x49);
  b.u16(42);
  b.u32((uint64_t)(l.pixel_bytes + 8));
  write_checked(stream, b.data(), b.size(), where);
}

void put_tiff_footer(FILE *stream, const Layout &l, const char *where) {
  const uint64_t n = (uint64_t)l.pixel_bytes;
  struct Entry {
    unsigned tag, type;
    uint64_t value;
  };
  // Each entry has count 1 but BitsPerSample (3 values at N+182). The
  // resolutions point into the nine shorts at N+188.
  const Entry entries[14] = {
      {256, kShort, (uint64_t)l.Ncol}, {257, kShort, (uint64_t)l.Nlig},
      {258, kShort, n + 182},          {259, kShort, 1},
      {262, kShort, 2},                {273, kLong, 8},
      {274, kShort, 1},                {277, kShort, 3},
      {278, kShort, (uint64_t)l.Nlig}, {279, kLong, n},
      {282, kRational, n + 188},       {283, kRational, n + 196},
      {284, kShort, 1},                {296, kShort, 2},
  };
  Bytes b;
  b.u16(14);
  for (const Entry &e : entries) {
    b.u16(e.tag);
    b.u16(e.type);
    b.u32(e.tag == 258 ? 3 : 1);
    // A SHORT value fills the first two bytes of the field, the rest 0.
    b.u32(e.value);
  }
  b.u32(0);
  // BitsPerSample 8, 8, 8, then the nine shorts of the resolutions.
  static const unsigned values[12] = {8, 8, 8, 0, 0, 0, 255, 255, 255, 1, 1, 1};
  for (unsigned v : values) b.u16(v);
  write_checked(stream, b.data(), b.size(), where);
}

}  // namespace qvl_imageout

using namespace qvl_imageout;

namespace {

// A header writer's own writes reach the caller's stream at once, so that a
// full disk is seen here and not by whoever flushes next.
void flush_checked(FILE *stream, const char *where) {
  if (fflush(stream) != 0) edit_error(kWriteFailed, where);
}

// The palette of a built-in table or of a colour-map file, with the mask
// colour (when one is given) in entry 0.
void write_palette_of(FILE *stream, const char *colour_map, const char *mask_colour,
                      const char *where) {
  ColourTable t = {};
  if (is_builtin_table(colour_map))
    LoadColormap(t.red, t.green, t.blue, colour_map);
  else
    read_colormap_file(colour_map, kBitmapMap, t);
  if (mask_colour != nullptr) {
    struct Mask {
      const char *name;
      int red, green, blue;
    };
    static const Mask masks[3] = {
        {"white", 254, 255, 254}, {"gray", 124, 124, 124}, {"black", 0, 1, 0}};
    for (const Mask &m : masks)
      if (strcmp(mask_colour, m.name) == 0) {
        t.red[0] = m.red;
        t.green[0] = m.green;
        t.blue[0] = m.blue;
      }
  }
  put_palette(stream, t, where);
}

void header_8bit(int Nlig, int Ncol, const char *colour_map, const char *mask_colour,
                 FILE *stream, const char *op) {
  char where[64];
  snprintf(where, sizeof where, "(stream given to %s)", op);
  const Layout l = bmp_layout(op, Nlig, Ncol, 8);
  put_bmp8_header(stream, l, where);
  if (colour_map != nullptr) write_palette_of(stream, colour_map, mask_colour, where);
  flush_checked(stream, where);
}

}  // namespace

extern "C" {

void header(int Nlig, int Ncol, float max, float min, FILE *stream) {
  (void)max;
  (void)min;
  header_8bit(Nlig, Ncol, nullptr, nullptr, stream, "header");
}

void write_header_bmp_8bit(int Nlig, int Ncol, float max, float min, const char *colour_map,
                           FILE *stream) {
  (void)max;
  (void)min;
  header_8bit(Nlig, Ncol, colour_map, nullptr, stream, "write_header_bmp_8bit");
}

void write_header_bmp_8bit_mask(int Nlig, int Ncol, float max, float min,
                                const char *colour_map, const char *mask_colour, FILE *stream) {
  (void)max;
  (void)min;
  header_8bit(Nlig, Ncol, colour_map, mask_colour, stream, "write_header_bmp_8bit_mask");
}

void write_header_bmp_24bit(int Nlig, int Ncol, FILE *stream) {
  const char *where = "(stream given to write_header_bmp_24bit)";
  put_bmp24_header(stream, bmp_layout("write_header_bmp_24bit", Nlig, Ncol, 24), where);
  flush_checked(stream, where);
}

void headerTiff(int Nlig, int Ncol, FILE *stream) {
  const char *where = "(stream given to headerTiff)";
  put_tiff_header(stream, tiff_layout("headerTiff", Nlig, Ncol), where);
  flush_checked(stream, where);
}

void footerTiff(short Nlig, short Ncol, FILE *stream) {
  const char *where = "(stream given to footerTiff)";
  put_tiff_footer(stream, tiff_layout("footerTiff", Nlig, Ncol), where);
  flush_checked(stream, where);
}

void write_bmp_hdr(int Nlig, int Ncol, float max, float min, int bits_per_pixel,
                   const char *image_file) {
  check_sidecar_name(image_file);
  char path[QVL_PATH_LEN];
  snprintf(path, sizeof path, "%s.hdr", image_file);
  check_file(path);
  FILE *f = qvl_fopen_text(path, "w");
  if (f == NULL) edit_error(kBitmapNotOpened, path);
  fprintf(f, "ENVI\n");
  fprintf(f, "description = {\n");
  fprintf(f, "Quorvelin File Imported to ENVI }\n");
  fprintf(f, "samples = %i\n", Ncol);
  fprintf(f, "lines   = %i\n", Nlig);
  fprintf(f, "max val = %f\n", (double)max);
  fprintf(f, "min val = %f\n", (double)min);
  fprintf(f, "color   = %i bytes\n", bits_per_pixel);
  close_checked(f, path);
}

}  // extern "C"
