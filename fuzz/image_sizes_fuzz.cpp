// The image writers' size handling: image sizes, scaling bounds and pixel
// values from the bytes. The header writers write to a memory stream and
// their size fields are checked against the file formats; the whole-image
// writers write small images to files and are given no image at all for
// sizes that their format cannot hold, which they must refuse before
// touching it.
//
// Input: a writer byte, Nlig and Ncol (4 bytes each, signed), max and min
// (4 bytes each, float bits), a colour-mode byte, the sidecar's bits per
// pixel (4 bytes), then pixel values (4 bytes each, float bits) repeated
// over the image.
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include "QuorvelinLib/imageout/imageout.h"
#include "QuorvelinLib/qvl_globals.h"
#include "fuzz/support/fuzz_support.h"

namespace {

constexpr int64_t kU32Max = 4294967295LL;
constexpr int64_t kMostPixels = 4096;  // largest image built for a writer

// File size of a BMP of non-negative sizes, held at 2^62 when larger.
int64_t bmp_size(int64_t nlig, int64_t ncol, int bytes_per_pixel) {
  const __int128 row = (__int128)ncol * bytes_per_pixel;
  const __int128 size = (bytes_per_pixel == 1 ? 1078 : 54) + nlig * ((row + 3) / 4 * 4);
  return size > ((__int128)1 << 62) ? (int64_t)1 << 62 : (int64_t)size;
}

uint32_t u32_at(const char *p) {
  return (uint32_t)(uint8_t)p[0] | (uint32_t)(uint8_t)p[1] << 8 | (uint32_t)(uint8_t)p[2] << 16 |
         (uint32_t)(uint8_t)p[3] << 24;
}

float float_of(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

int64_t file_size(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_size : -1;
}

// A row matrix of nlig rows of ncol floats, each row its own heap block.
struct Image {
  Image(int nlig, int ncol, const std::vector<float> &values) : rows((size_t)nlig) {
    size_t k = 0;
    for (auto &r : rows) {
      r.reset(new float[(size_t)ncol + 1]);
      for (int c = 0; c < ncol; ++c, ++k) r[c] = values.empty() ? 0.0f : values[k % values.size()];
      pointers.push_back(r.get());
    }
    pointers.push_back(nullptr);
  }
  std::vector<std::unique_ptr<float[]>> rows;
  std::vector<float *> pointers;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qvl_fuzz::quiet_stdout();
  omp_set_num_threads(1);
  const std::string map = qvl_fuzz::scratch_dir() + "map.txt";
  const char text[] = "Colour map\n4\n0 0 0\n255 0 0\n0 255 0\n0 0 255\n";
  qvl_fuzz::write_file(map, (const uint8_t *)text, sizeof text - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvl_fuzz::Bytes in(data, size);
  const int writer = in.byte() % 12;
  const int nlig = (int)(uint32_t)in.number(4);
  const int ncol = (int)(uint32_t)in.number(4);
  const float max = float_of((uint32_t)in.number(4));
  const float min = float_of((uint32_t)in.number(4));
  const int colour_mode = in.byte() % 3;
  const int bits = (int)(uint32_t)in.number(4);
  std::vector<float> values;
  while (in.more() && values.size() < 256) values.push_back(float_of((uint32_t)in.number(4)));

  const std::string dir = qvl_fuzz::scratch_dir();
  const std::string map = dir + "map.txt";
  const bool negative = nlig < 0 || ncol < 0;
  const bool bmp8_fits = !negative && bmp_size(nlig, ncol, 1) <= kU32Max;
  const bool bmp24_fits = !negative && bmp_size(nlig, ncol, 3) <= kU32Max;
  const bool tiff_fits = !negative && nlig <= 32767 && ncol <= 32767;
  qvl_fuzz::Fatal fatal;

  if (writer <= 3) {
    char *bytes = nullptr;
    size_t written = 0;
    FILE *stream = open_memstream(&bytes, &written);
    qvl_fuzz::require(stream != nullptr, "cannot open a memory stream");
    const short snlig = (short)nlig, sncol = (short)ncol;
    const bool ok = qvl_fuzz::run(
        [&] {
          switch (writer) {
            case 0: header(nlig, ncol, max, min, stream); break;
            case 1: write_header_bmp_24bit(nlig, ncol, stream); break;
            case 2: headerTiff(nlig, ncol, stream); break;
            default: footerTiff(snlig, sncol, stream);
          }
        },
        &fatal);
    fclose(stream);
    switch (writer) {
      case 0:
        qvl_fuzz::require(ok == bmp8_fits, "an 8-bit BMP header refused wrongly");
        if (ok)
          qvl_fuzz::require(written == 54 && u32_at(bytes + 2) == (uint32_t)bmp_size(nlig, ncol, 1),
                            "an 8-bit BMP header with the wrong file size");
        break;
      case 1:
        qvl_fuzz::require(ok == bmp24_fits, "a 24-bit BMP header refused wrongly");
        if (ok)
          qvl_fuzz::require(written == 54 && u32_at(bytes + 2) == (uint32_t)bmp_size(nlig, ncol, 3),
                            "a 24-bit BMP header with the wrong file size");
        break;
      case 2:
        qvl_fuzz::require(ok == tiff_fits, "a TIFF header refused wrongly");
        if (ok)
          qvl_fuzz::require(written == 8 && u32_at(bytes + 4) == (uint32_t)(3LL * nlig * ncol + 8),
                            "a TIFF header with the wrong directory offset");
        break;
      default:
        qvl_fuzz::require(ok == (snlig >= 0 && sncol >= 0), "a TIFF footer refused wrongly");
        if (ok) qvl_fuzz::require(written == 198, "a TIFF footer of the wrong size");
    }
    free(bytes);
    return 0;
  }

  if (writer == 4) {
    const std::string image_file = dir + "side.bmp";
    if (qvl_fuzz::run([&] { write_bmp_hdr(nlig, ncol, max, min, bits, image_file.c_str()); }))
      qvl_fuzz::require(file_size(image_file + ".hdr") > 0, "no sidecar written");
    else
      qvl_fuzz::fail("a sidecar refused");
    return 0;
  }

  // Whole-image writers: an image is built for small sizes only; sizes that
  // the format cannot hold get no image and must be refused first.
  const bool fits = writer == 7 ? bmp24_fits : writer == 8 ? tiff_fits : bmp8_fits;
  const bool small = !negative && (int64_t)nlig * (ncol > 0 ? ncol : 1) <= kMostPixels;
  if (fits && !small) return 0;
  std::unique_ptr<Image> image;
  std::vector<char> indices;
  if (fits) {
    image = std::make_unique<Image>(nlig, ncol, values);
    for (int64_t k = 0; k < (int64_t)nlig * ncol; ++k) indices.push_back((char)k);
  }
  float **rows = image ? image->pointers.data() : nullptr;
  const std::string file = dir + "image";
  qvl_fuzz::Buffer class_file(QVL_PATH_LEN, file);
  const bool ok = qvl_fuzz::run(
      [&] {
        switch (writer) {
          case 5: bmp_8bit(nlig, ncol, max, min, map.c_str(), rows, file.c_str()); break;
          case 6: bmp_8bit_char(nlig, ncol, max, min, map.c_str(), fits ? indices.data() : nullptr, file.c_str()); break;
          case 7: bmp_24bit(nlig, ncol, colour_mode, rows, file.c_str()); break;
          case 8: tiff_24bit(nlig, ncol, colour_mode, rows, file.c_str()); break;
          case 9: bmp_training_set(rows, nlig, ncol, class_file.get(), map.c_str()); break;
          case 10: bmp_wishart(rows, nlig, ncol, class_file.get(), map.c_str()); break;
          default: bmp_h_alpha(rows, nlig, ncol, class_file.get(), map.c_str());
        }
      },
      &fatal);
  qvl_fuzz::require(ok == fits, fits ? "an image that fits its format was refused" : "an image too large was accepted");
  if (!ok) return 0;
  const std::string written = writer >= 9 ? file + ".bmp" : file;
  const int64_t want = writer == 7 ? bmp_size(nlig, ncol, 3)
                       : writer == 8 ? 8 + 3LL * nlig * ncol + 198
                                     : bmp_size(nlig, ncol, 1);
  qvl_fuzz::require(file_size(written) == want, "an image file of the wrong size");
  return 0;
}
