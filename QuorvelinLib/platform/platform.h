/*
 * Platform layer: every difference between the hosts the suite runs on lives
 * here (path separator, text files, directories opened as files, random draws,
 * free memory, 64-bit seeks).
 */
#ifndef QVL_PLATFORM_H
#define QVL_PLATFORM_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define QVL_SEPARATOR '\\'
#define QVL_FOREIGN_SEPARATOR '/'
#else
#define QVL_SEPARATOR '/'
#define QVL_FOREIGN_SEPARATOR '\\'
#endif

/* Turns every foreign separator of path into the platform's, in place. */
void qvl_normalise_separators(char *path);

/* Opens a text file (config files, headers, sidecars, reports) in the
 * platform's text mode; mode is "r" or "w". NULL when it cannot be opened. */
FILE *qvl_fopen_text(const char *path, const char *mode);

/* Whether the stream's file is a directory: 1 when it is, 0 when it is not
 * or the host cannot tell (a memory stream). On POSIX fopen opens a
 * directory for reading and every read of it then fails, so a reader asks
 * this once it has opened a file, to refuse a directory as unreadable
 * rather than read it as an empty file. */
int qvl_is_directory(FILE *stream);

/* One draw of the runtime's pseudo-random generator (seeded by srand), with
 * values 0 ... 32767 on every platform. */
int qvl_random_draw(void);

/* Free memory for processing in MB of 1024 KiB: three quarters of what the
 * system reports as available. On Windows a query that cannot be run ends the
 * process with exit status 1 and no message. */
int qvl_free_memory_mb(void);

/* Decodes the text of /proc/meminfo: three quarters of the KiB count on the
 * line that starts with "MemAvailable:", in MB of 1024 KiB, at most INT_MAX;
 * 0 when the line is absent or its value does not begin with a digit. */
int qvl_meminfo_free_mb(const char *meminfo_text);

/* Memory that the system reports as available, in bytes: MemAvailable of
 * /proc/meminfo on Linux, the free physical memory on Windows; 0 when it
 * reports nothing or cannot be asked (never ends the process). */
int64_t qvl_available_memory_bytes(void);

/* Blocks the calling thread for good (a thread that must wait while another
 * one ends the process). */
void qvl_park_thread(void);

/* 64-bit relative or absolute seek and position (files over 2 GiB).
 * qvl_seek64 returns 0 on success like fseek. */
int qvl_seek64(FILE *stream, int64_t offset, int whence);
int64_t qvl_tell64(FILE *stream);

/* Reads count consecutive rows of bytes bytes each from the stream's
 * position into rows[0 .. count-1], as count freads would, and leaves the
 * stream just past what it read. Returns the number of bytes read (short at
 * the end of the file), or -1 on a read error. On POSIX a seekable stream is
 * read with a few vectored reads instead of one call a row. */
int64_t qvl_read_rows(FILE *stream, void *const *rows, int count, size_t bytes);

/* Whether the stream's file can be read at any offset by qvl_read_at (a
 * regular file on POSIX; not a pipe, and not on Windows). */
int qvl_can_read_at(FILE *stream);

/* Reads up to bytes bytes of the stream's file from byte offset into dst,
 * without moving the stream and without its buffer, so that several threads
 * may read one file at once (offsets from qvl_tell64 are the stream's
 * logical positions). Returns the number of bytes read (short at the end of
 * the file) or -1 on a read error. */
int64_t qvl_read_at(FILE *stream, void *dst, size_t bytes, int64_t offset);

/* Writes rows[0 .. count-1], bytes bytes each, at the stream's position, as
 * count fwrites would (after anything the stream still buffers), and leaves
 * the stream just past them. Returns 0, or -1 when a write fails (disk
 * full). On POSIX a seekable stream not in append mode is written with a few
 * vectored writes instead of one call a row. */
int qvl_write_rows(FILE *stream, const void *const *rows, int count, size_t bytes);

/* Makes a heap buffer ready to be filled: for a large one asks for large
 * pages where the host offers them; maps its pages in now, in one pass, so
 * that the threads that fill it do not fault its pages in one by one. The
 * buffer's bytes are left unspecified. */
void qvl_prepare_buffer(void *buffer, size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
