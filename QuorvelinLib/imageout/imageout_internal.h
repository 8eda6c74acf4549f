// Pieces shared by the image writers: the fatal texts, the byte writer of
// the headers, the file layouts with their size refusals, checked writes,
// the colour-map file reader and the palette builder.
#ifndef QVL_IMAGEOUT_INTERNAL_H
#define QVL_IMAGEOUT_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace qvl_imageout {

// Fatal texts.
extern const char *const kImageNotCreated;   // "ERREUR DANS L'OUVERTURE DU FICHIER"
extern const char *const kBitmapNotOpened;   // "Could not open the bitmap file "
extern const char *const kFileNotOpened;     // "Could not open the file "
extern const char *const kBitmapNotRead;     // "Could not read the bitmap file "
extern const char *const kFileNotRead;       // "Could not read the file "
extern const char *const kWriteFailed;       // a write or close that failed
extern const char *const kNameTooLong;       // a formed name beyond its buffer

// Little-endian fields of a header, built in order into a fixed buffer and
// then written in one piece.
class Bytes {
 public:
  void u8(unsigned v) { buf_[n_++] = (unsigned char)v; }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint64_t v) {
    u16((unsigned)(v & 0xFFFF));
    u16((unsigned)((v >> 16) & 0xFFFF));
  }
  const unsigned char *data() const { return buf_; }
  size_t size() const { return n_; }

 private:
  unsigned char buf_[256];
  size_t n_ = 0;
};

// Where the bytes of an image go. BMP: rows of stride bytes (row_bytes of
// pixels and pad bytes of 0), pixel data at data_offset; TIFF: rows of
// 3*Ncol bytes without pad from offset 8. Every count in 64 bits.
struct Layout {
  int Nlig, Ncol;
  int64_t row_bytes;    // pixel bytes of a row
  int64_t pad;          // BMP pad bytes after each row (0 for TIFF)
  int64_t stride;       // row_bytes + pad
  int64_t pixel_bytes;  // Nlig * stride
  int64_t data_offset;  // 1078, 54 or 8
  int64_t file_size;    // data_offset + pixel_bytes (+ 198 for a TIFF)
};

// The layout of a BMP of bits_per_pixel 8 or 24; refuses (naming op) a
// negative count and a file size beyond 32 bits.
Layout bmp_layout(const char *op, int Nlig, int Ncol, int bits_per_pixel);

// The layout of a TIFF; refuses a negative count and more than 32767 rows or
// columns (the directory holds them as 16-bit values).
Layout tiff_layout(const char *op, int Nlig, int Ncol);

// The fixed bytes of each format, for a layout that the functions above
// made, written at the stream's position; where names the stream in the
// message of a failed write.
void put_bmp8_header(FILE *stream, const Layout &l, const char *where);
void put_bmp24_header(FILE *stream, const Layout &l, const char *where);
void put_tiff_header(FILE *stream, const Layout &l, const char *where);
void put_tiff_footer(FILE *stream, const Layout &l, const char *where);

// Writes bytes bytes and ends the run when the write fails.
void write_checked(FILE *stream, const void *data, size_t bytes, const char *where);

// Closes a file that was written, ending the run when the close or any
// earlier write failed.
void close_checked(FILE *stream, const char *where);

// Refuses an image name whose sidecar name "<name>.hdr" does not fit in the
// path buffer (8192 characters, terminator included).
void check_sidecar_name(const char *image_file);

// A colour table: entry k is (red[k], green[k], blue[k]).
struct ColourTable {
  int red[256], green[256], blue[256];
};

// True when name is one of the ten names of LoadColormap (case counts).
bool is_builtin_table(const char *name);

// Reads the colour-map text of stream into the three 256-entry arrays, all
// first set to 0: skips two words of any length (no buffer), reads the
// count n, then n entries red, green, blue, each a "%i" number (modulo
// 2^32). Reading stops at the end of the stream or at the first token that
// is not a number; what is not read stays 0. Returns n, or 0 when n < 0 or
// the count cannot be read. A count above 256 ends the process naming name.
int read_colormap_stream(FILE *stream, const char *name, int *red, int *green, int *blue);

// Fatal texts of a colour-map file that cannot be opened, and of one that
// opens but cannot be read (a directory, a read error).
struct MapTexts {
  const char *not_opened, *not_read;
};
extern const MapTexts kBitmapMap;  // kBitmapNotOpened, kBitmapNotRead
extern const MapTexts kFileMap;    // kFileNotOpened, kFileNotRead

// Opens path in text mode, reads it with read_colormap_stream into table,
// closes it and returns the count. A file that cannot be opened ends the
// process with texts.not_opened and the path; a directory, or a read that
// fails, with texts.not_read and the path. A file that ends early is no
// failure: it defines what it holds.
int read_colormap_file(const char *path, const MapTexts &texts, ColourTable &table);

// The 1024-byte palette of a table: entry k = low bytes of blue[k],
// green[k], red[k], then 0.
void palette_bytes(const int *red, const int *green, const int *blue, unsigned char *palette);

// Writes the 1024-byte palette of table at the stream's position; where
// names the stream in the message of a failed write.
void put_palette(FILE *stream, const ColourTable &table, const char *where);

// One 8-bit BMP writer for every palette image: the pixels come from the
// float rows of image (image row 0 as the last file row) or, when image is
// null, from bytes in file order; the palette is the colour-map file's
// table, or for a training set the table of bmp_training_set.
struct Bmp8Job {
  const char *op;
  int Nlig, Ncol;
  float max, min;               // bounds of the sidecar
  const char *colour_map;       // path of the colour-map file
  const char *file_name;        // image file (the sidecar is named after it)
  const char *not_created;      // fatal text of an image that cannot be created
  MapTexts map_texts;           // fatal texts of a colour map that cannot be opened or read
  bool training_set;            // palette of bmp_training_set
  float **image;
  const char *bytes;
};
void write_bmp8(const Bmp8Job &job);

}  // namespace qvl_imageout

#endif
