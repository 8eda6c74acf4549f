// Whole-image writers: palette bitmaps of float or byte images, and 24-bit
// bitmaps and TIFF images coloured by a hue ramp or as grey. Each image is
// laid out, refused when it does not fit its format, built in one pixel
// buffer and written with one write.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/imageout/imageout_internal.h"
#include "QuorvelinLib/platform/platform.h"

namespace qvl_imageout {

namespace {

// A pixel buffer of bytes bytes, counted in 64 bits, its pages mapped in;
// released with free_vector_char.
unsigned char *byte_buffer(int64_t bytes) {
  unsigned char *p = (unsigned char *)vector_char_64(bytes);
  qvl_prepare_buffer(p, (size_t)bytes);
  return p;
}

FILE *create_image(const char *file_name, const char *not_created) {
  FILE *f = fopen(file_name, "wb");
  if (f == NULL) edit_error(not_created, file_name);
  return f;
}

// The palette of a training set: entries up to the image's greatest class
// take the file's colours; the file's other entries show near-black
// (1, 1, 1), so that classes beyond the image's stand apart from unused
// entries (0).
void training_set_palette(ColourTable &t, int n, float max) {
  const double top = floor((double)max);
  for (int k = 0; k < 256; ++k) {
    if ((double)k <= top) continue;
    const int v = k < n ? 1 : 0;
    t.red[k] = t.green[k] = t.blue[k] = v;
  }
}

// Palette indices of n floats: each truncated toward zero, its low 8 bits;
// NaN and values whose truncation lies outside the int range give 0. The
// value is replaced by 0 before the conversion, never after (a conversion
// out of range is undefined), without branches so that the loop runs on
// vector lanes.
void palette_indices(const float *src, int64_t n, unsigned char *dst) {
  for (int64_t c = 0; c < n; ++c) {
    const float v = src[c];
    const float t = v >= -2147483648.0f && v < 2147483648.0f ? v : 0.0f;
    dst[c] = (unsigned char)((int)t & 0xFF);
  }
}

}  // namespace

void write_bmp8(const Bmp8Job &job) {
  const Layout l = bmp_layout(job.op, job.Nlig, job.Ncol, 8);
  check_sidecar_name(job.file_name);
  unsigned char *pixels = byte_buffer(l.pixel_bytes);
  FILE *f = create_image(job.file_name, job.not_created);
  put_bmp8_header(f, l, job.file_name);
  write_bmp_hdr(job.Nlig, job.Ncol, job.max, job.min, 8, job.file_name);

  ColourTable t;
  const int n = read_colormap_file(job.colour_map, job.map_texts, t);
  if (job.training_set) training_set_palette(t, n, job.max);
  put_palette(f, t, job.file_name);

  // Rows are independent: each thread fills its own rows of the buffer.
#pragma omp parallel for schedule(static)
  for (int j = 0; j < job.Nlig; ++j) {
    unsigned char *row = pixels + (int64_t)j * l.stride;
    if (job.image != nullptr) {
      palette_indices(job.image[job.Nlig - 1 - j], job.Ncol, row);
    } else if (job.Ncol > 0) {
      // A zero-width image may come with no bytes at all (a null pointer).
      memcpy(row, job.bytes + (int64_t)j * job.Ncol, (size_t)job.Ncol);
    }
    memset(row + l.row_bytes, 0, (size_t)l.pad);
  }
  write_checked(f, pixels, (size_t)l.pixel_bytes, job.file_name);
  free_vector_char((char *)pixels);
  close_checked(f, job.file_name);
}

}  // namespace qvl_imageout

using namespace qvl_imageout;

namespace {

// Colour channels, in float32 as the steps say, each ending as the byte
// floor(255 * c) of the channel c clamped to 0 ... 1 (NaN: 0). The loops
// run on vector lanes: every value is formed without branches and only
// selected at the end, since arithmetic under a condition keeps the
// compiler from vectorising. Clamping 255 * c to 0 ... 255 gives the same
// byte as clamping c to 0 ... 1 first (c > 1 gives 255 * c >= 255); a NaN
// fails t >= 0 and gives 0; the truncation of a value in 0 ... 255 is its
// floor.
inline unsigned char byte_of(float t) {
  t = t >= 0.0f ? t : 0.0f;
  t = t > 255.0f ? 255.0f : t;
  return (unsigned char)(int)t;
}

// Grey: c = v / 360.
void grey_channel(const float *src, int n, unsigned char *dst) {
  for (int c = 0; c < n; ++c) dst[c] = byte_of(255.0f * (src[c] / 360.0f));
}

// Hue ramp of v + offset (degrees), brought back into 0 ... 360 by one turn
// at most: rises over 0 ... 60 (h / 60), holds 1 up to 180, falls to 0 at
// 240 ((240 - h) / 60), 0 beyond; the quotients in double, stored as
// float32. 0 + h and 240 + (-1 * h) are h and 240 - h exactly (the latter
// also as a double wherever it is used, 180 <= h < 240). A NaN fails every
// comparison and gives 0. Kept out of line: an offset known at the call can
// fold into a form that no longer vectorises.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void hue_channel(const float *src, int n, float offset, unsigned char *dst) {
  for (int c = 0; c < n; ++c) {
    const float v = src[c] + offset;
    const float turn = v > 360.0f ? -360.0f : v < 0.0f ? 360.0f : 0.0f;
    const float h = v + turn;
    const bool rising = h < 60.0f;
    const float num = (rising ? 0.0f : 240.0f) + (rising ? 1.0f : -1.0f) * h;
    const float t = 255.0f * (float)((double)num / 60.0);
    float y = h < 240.0f ? t : 0.0f;
    y = h < 180.0f ? 255.0f : y;
    dst[c] = byte_of(rising ? t : y);
  }
}

// Colours one image row into dst, three bytes a pixel, blue first for a
// BMP (bgr) and red first for a TIFF, a run of pixels at a time: each
// channel on vector lanes into its own run, then the runs interleaved.
void colour_row(const float *src, int Ncol, bool grey, bool bgr, unsigned char *dst) {
  const int kRun = 1024;
  unsigned char red[kRun], green[kRun], blue[kRun];
  for (int c0 = 0; c0 < Ncol; c0 += kRun) {
    const int n = Ncol - c0 < kRun ? Ncol - c0 : kRun;
    const unsigned char *r = red, *g = green, *b = blue;
    if (grey) {
      grey_channel(src + c0, n, red);
      g = b = red;
    } else {
      hue_channel(src + c0, n, 120.0f, red);
      hue_channel(src + c0, n, 0.0f, green);
      hue_channel(src + c0, n, -120.0f, blue);
    }
    const unsigned char *first = bgr ? b : r, *third = bgr ? r : b;
    unsigned char *out = dst + 3 * (int64_t)c0;
    for (int c = 0; c < n; ++c) {
      out[3 * c] = first[c];
      out[3 * c + 1] = g[c];
      out[3 * c + 2] = third[c];
    }
  }
}

// Colours every image row into the pixel buffer of layout l: image row i to
// file row Nlig-1-i when bottom_up (BMP), to row i otherwise (TIFF), each
// followed by its pad bytes of 0. Rows are independent: each thread fills
// its own rows, so the bytes are the same for any thread count.
void colour_rows(float **image, const Layout &l, bool grey, bool bgr, bool bottom_up,
                 unsigned char *pixels) {
#pragma omp parallel for schedule(static)
  for (int i = 0; i < l.Nlig; ++i) {
    unsigned char *row = pixels + (int64_t)(bottom_up ? l.Nlig - 1 - i : i) * l.stride;
    colour_row(image[i], l.Ncol, grey, bgr, row);
    memset(row + l.row_bytes, 0, (size_t)l.pad);
  }
}

}  // namespace

extern "C" {

void bmp_8bit(int Nlig, int Ncol, float max, float min, const char *colour_map, float **image,
              const char *file_name) {
  write_bmp8({"bmp_8bit", Nlig, Ncol, max, min, colour_map, file_name, kImageNotCreated,
              kBitmapMap, false, image, nullptr});
}

void bmp_8bit_char(int Nlig, int Ncol, float max, float min, const char *colour_map,
                   const char *bytes, const char *file_name) {
  write_bmp8({"bmp_8bit_char", Nlig, Ncol, max, min, colour_map, file_name, kImageNotCreated,
              kBitmapMap, false, nullptr, bytes});
}

void bmp_24bit(int Nlig, int Ncol, int colour_mode, float **image, const char *file_name) {
  const Layout l = bmp_layout("bmp_24bit", Nlig, Ncol, 24);
  check_sidecar_name(file_name);
  unsigned char *pixels = byte_buffer(l.pixel_bytes);
  FILE *f = create_image(file_name, kImageNotCreated);
  put_bmp24_header(f, l, file_name);
  write_bmp_hdr(Nlig, Ncol, 0.0f, 0.0f, 24, file_name);
  colour_rows(image, l, colour_mode == 1, true, true, pixels);
  write_checked(f, pixels, (size_t)l.pixel_bytes, file_name);
  free_vector_char((char *)pixels);
  close_checked(f, file_name);
}

void tiff_24bit(int Nlig, int Ncol, int colour_mode, float **image, const char *file_name) {
  const Layout l = tiff_layout("tiff_24bit", Nlig, Ncol);
  unsigned char *pixels = byte_buffer(l.pixel_bytes);
  FILE *f = create_image(file_name, kImageNotCreated);
  put_tiff_header(f, l, file_name);
  colour_rows(image, l, colour_mode == 1, false, false, pixels);
  write_checked(f, pixels, (size_t)l.pixel_bytes, file_name);
  put_tiff_footer(f, l, file_name);
  free_vector_char((char *)pixels);
  close_checked(f, file_name);
}

}  // extern "C"
