/*
 * Image output: 8-bit palette BMP, 24-bit BMP and 24-bit RGB TIFF files,
 * the header sidecar of bitmaps, and the colour tables of palette images.
 *
 * Every numeric field of the files is little-endian. Sizes and offsets are
 * formed in 64 bits and stored as u32: a BMP whose file size does not fit in
 * 32 bits, a negative row or column count, and a TIFF of more than 32767 rows
 * or columns are refused through edit_error before any byte is written (and,
 * for the whole-image writers, before the file is created). Every write and
 * the closing of every file that an operation opens is checked; a failure
 * ends the process through edit_error naming the file.
 *
 * Colour tables (colormap_rgb) are three int arrays of 256 entries; a
 * palette entry k is the bytes blue[k], green[k], red[k], 0, each the low
 * 8 bits of the int.
 *
 * Colour-map text file: two words of any length (skipped), an entry count n,
 * then n lines "red green blue". Numbers read like "%i" (sign, decimal, 0x
 * hexadecimal, leading-0 octal); entries that the file does not define are 0;
 * reading stops at the first token that is not a number; a count of 0 or less
 * defines nothing; a count above 256 is refused, naming the file. A file
 * that opens but cannot be read (a directory, a read error) is refused as
 * one that cannot be opened is, with "Could not read ..." for "Could not
 * open ..." and the path; a file that only ends early defines what it holds.
 */
#ifndef QVL_IMAGEOUT_H
#define QVL_IMAGEOUT_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Colour tables ------------------------------------------------------ */

/* When name is exactly (case counts) one of "gray", "grayrev", "jet",
 * "jetrev", "jetinv", "jetrevinv", "hsv", "hsvrev", "hsvinv", "hsvrevinv",
 * stores the 256 entries of that table into red, green and blue; any other
 * name leaves the three arrays untouched. */
void LoadColormap(int *red, int *green, int *blue, const char *name);

/* Stores a computed table into blue, green, red (in that order): type 1 the
 * grey ramp k, 2 the hue wheel ("hsv"), 3 the jet ramp ("jet"); any other
 * type stores nothing. Then sets entry 0 of all three arrays to 125. */
void colormap(int *blue, int *green, int *red, int type);

/* ---- Headers on a caller's stream ---------------------------------------
 * Each writes at the stream's position and flushes it; a failed write or
 * flush ends the process. Sizes are refused as said above. */

/* The 54-byte file and information header of an 8-bit palette BMP of Nlig
 * rows and Ncol columns (file size Nlig*(Ncol+pad)+1078, 256 colours). max
 * and min are not used. */
void header(int Nlig, int Ncol, float max, float min, FILE *stream);

/* header(), then the 1024-byte palette of the colour table named by
 * colour_map: a built-in name of LoadColormap, otherwise the path of a
 * colour-map text file (a file that cannot be opened ends the process with
 * "Could not open the bitmap file " and the path, one that cannot be read
 * with "Could not read the bitmap file " and the path, the 54-byte header
 * written). max and min are not used. */
void write_header_bmp_8bit(int Nlig, int Ncol, float max, float min, const char *colour_map,
                           FILE *stream);

/* As write_header_bmp_8bit, with palette entry 0 (red, green, blue) set by
 * mask_colour: "white" (254, 255, 254), "gray" (124, 124, 124), "black"
 * (0, 1, 0); any other name keeps the table's entry 0. */
void write_header_bmp_8bit_mask(int Nlig, int Ncol, float max, float min,
                                const char *colour_map, const char *mask_colour, FILE *stream);

/* The 54-byte header of a 24-bit BMP (file size Nlig*(3*Ncol+pad)+54,
 * 2952 pixels per metre). */
void write_header_bmp_24bit(int Nlig, int Ncol, FILE *stream);

/* The 8-byte header of a 24-bit RGB TIFF whose 3*Nlig*Ncol pixel bytes
 * follow. */
void headerTiff(int Nlig, int Ncol, FILE *stream);

/* The 198 bytes after the pixel bytes of a TIFF: the 14-entry directory,
 * the next-directory offset 0 and the value arrays. */
void footerTiff(short Nlig, short Ncol, FILE *stream);

/* Creates the header sidecar "<image_file>.hdr" (its separators made the
 * platform's by check_file; image_file itself is not changed), in text mode:
 * "ENVI", the description, samples, lines, "max val", "min val" and
 * "color   = <bits> bytes". A name that does not fit in 8192 characters and
 * a sidecar that cannot be created ("Could not open the bitmap file ") end
 * the process. */
void write_bmp_hdr(int Nlig, int Ncol, float max, float min, int bits_per_pixel,
                   const char *image_file);

/* ---- Whole-image writers -----------------------------------------------
 * Each creates its file ("wb"), writes header, palette and all rows, and
 * closes it; the BMP writers also write the sidecar. colour_map is always
 * the path of a colour-map text file, read after the image and the sidecar
 * are created: a map that cannot be opened ("Could not open the bitmap file
 * ") or read ("Could not read the bitmap file ") ends the process naming
 * it, leaving the image's 54-byte header and the whole sidecar. Palette
 * index of a float v: v truncated toward zero, its low 8 bits; NaN and
 * values whose truncation is outside the int range give 0.
 * Image rows are row_matrix rows, row 0 the top of the picture. */

/* 8-bit BMP of the palette indices of image; image row 0 is the last file
 * row (the picture shows upright). max and min go to the sidecar only. */
void bmp_8bit(int Nlig, int Ncol, float max, float min, const char *colour_map, float **image,
              const char *file_name);

/* 8-bit BMP of the bytes Nlig*Ncol bytes, file row j from bytes
 * j*Ncol .. j*Ncol+Ncol-1 (file row 0 is the bottom of the picture). */
void bmp_8bit_char(int Nlig, int Ncol, float max, float min, const char *colour_map,
                   const char *bytes, const char *file_name);

/* 24-bit BMP of image coloured by colour_mode: 1 grey (v/360), any other a
 * hue ramp of v in degrees (0 red, 120 green, 240 blue). Sidecar with max 0,
 * min 0, 24 bits. */
void bmp_24bit(int Nlig, int Ncol, int colour_mode, float **image, const char *file_name);

/* 24-bit RGB TIFF of image, coloured as bmp_24bit does, top row first; at
 * most 32767 rows and columns; no sidecar. */
void tiff_24bit(int Nlig, int Ncol, int colour_mode, float **image, const char *file_name);

/* Class-map bitmaps of the class numbers of image. Each appends ".bmp" to
 * file_name, in the caller's buffer of 8192 characters (a name without room
 * for it, or for the sidecar's ".hdr" after it, is refused before anything
 * is written), and writes that file and its sidecar.
 * bmp_training_set: bounds min 1 and max the greatest value (from -20);
 *   palette entries 0 .. n-1 of the file's n are (1, 1, 1), then entries
 *   k <= floor(max) take the file's colours; the rest are 0.
 * bmp_wishart: the same bounds; all 256 entries from the file.
 * bmp_h_alpha: bounds 9 and 1; all 256 entries from the file; an image file
 *   that cannot be created reports "Could not open the bitmap file ", a
 *   colour map that cannot be opened "Could not open the file " and one
 *   that cannot be read "Could not read the file ". */
void bmp_training_set(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map);
void bmp_wishart(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map);
void bmp_h_alpha(float **image, int Nlig, int Ncol, char *file_name, const char *colour_map);

#ifdef __cplusplus
}
#endif

#endif
