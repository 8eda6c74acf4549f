// Platform layer for POSIX hosts, with the Windows forms kept beside them.
#include "QuorvelinLib/platform/platform.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

extern "C" {

void qvl_normalise_separators(char *path) {
  for (char *p = path; *p != '\0'; ++p)
    if (*p == QVL_FOREIGN_SEPARATOR) *p = QVL_SEPARATOR;
}

FILE *qvl_fopen_text(const char *path, const char *mode) {
  // "r"/"w" are the text modes on every platform (CR LF on Windows).
  return fopen(path, mode);
}

int qvl_random_draw(void) {
#if RAND_MAX == 32767
  return rand();
#else
  // glibc's generator yields 31 bits; its top 15 bits give the 0 ... 32767
  // range that the suite's formulas divide by 32768.
  return rand() >> 16;
#endif
}

namespace {

// Three quarters of a KiB count in MB of 1024 KiB, within the int range.
int three_quarters_mb(double kib) {
  const double mb = floor(0.75 * kib / 1024.0);
  if (!(mb > 0.0)) return 0;
  return mb >= 2147483647.0 ? 2147483647 : (int)mb;
}

}  // namespace

int qvl_meminfo_free_mb(const char *text) {
  static const char key[] = "MemAvailable:";
  // The key starts a line; its value is a decimal count of KiB.
  const char *line = text;
  while (line != NULL && strncmp(line, key, sizeof key - 1) != 0) {
    line = strchr(line, '\n');
    if (line != NULL) ++line;
  }
  if (line == NULL) return 0;
  const char *p = line + sizeof key - 1;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return 0;
  return three_quarters_mb(strtod(p, NULL));
}

#ifdef _WIN32
int qvl_free_memory_mb(void) {
  char buf[8192];
  snprintf(buf, sizeof buf, "%s", "wmic OS get FreePhysicalMemory");
  FILE *pipe = _popen(buf, "r");
  if (pipe == NULL) exit(1);
  double kib = 0.0;
  if (fgets(buf, sizeof buf, pipe) != NULL && fgets(buf, sizeof buf, pipe) != NULL) kib = atof(buf);
  _pclose(pipe);
  return three_quarters_mb(kib);
}
#else
int qvl_free_memory_mb(void) {
  FILE *f = fopen("/proc/meminfo", "r");
  if (f == NULL) return 0;
  char text[16384];
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  return qvl_meminfo_free_mb(text);
}
#endif

void qvl_park_thread(void) {
  for (;;) {
#ifdef _WIN32
    Sleep(INFINITE);
#else
    pause();
#endif
  }
}

int qvl_seek64(FILE *stream, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(stream, offset, whence);
#else
  return fseeko(stream, (off_t)offset, whence);
#endif
}

namespace {

// One fread a row.
int64_t read_rows_one_by_one(FILE *stream, void *const *rows, int count, size_t bytes) {
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const size_t got = fread(rows[i], 1, bytes, stream);
    total += (int64_t)got;
    if (got < bytes) return ferror(stream) ? -1 : total;
  }
  return total;
}

int write_rows_one_by_one(FILE *stream, const void *const *rows, int count, size_t bytes) {
  for (int i = 0; i < count; ++i)
    if (fwrite(rows[i], 1, bytes, stream) != bytes) return -1;
  return 0;
}

}  // namespace

#ifndef _WIN32
extern "C++" {
namespace {

constexpr int64_t kNotSeekable = -2;

// Moves count rows of bytes bytes between rows[] and the file at offset
// start, as many rows a positioned vectored call as fit. Returns the bytes
// moved (fewer at the end of the file when reading), -1 on an error, or
// kNotSeekable when the first call finds that the file cannot seek.
template <bool Write>
int64_t transfer_rows(int fd, void *const *rows, int count, size_t bytes, int64_t start) {
  constexpr int kIov = 64;
  struct iovec iov[kIov];
  int64_t total = 0;
  int row = 0;
  size_t done_in_row = 0;  // bytes of rows[row] already moved
  while (row < count) {
    int n = 0;
    for (int r = row; r < count && n < kIov; ++r, ++n) {
      const size_t skip = r == row ? done_in_row : 0;
      iov[n].iov_base = (char *)rows[r] + skip;
      iov[n].iov_len = bytes - skip;
    }
    const off_t at = (off_t)(start + total);
    const ssize_t moved = Write ? pwritev(fd, iov, n, at) : preadv(fd, iov, n, at);
    if (moved < 0) {
      if (total == 0 && errno == ESPIPE) return kNotSeekable;
      if (errno == EINTR) continue;
      return -1;
    }
    if (moved == 0) return Write ? -1 : total;  // a write that makes no progress; end of file
    total += moved;
    size_t left = (size_t)moved + done_in_row;
    while (row < count && left >= bytes) {
      left -= bytes;
      ++row;
    }
    done_in_row = left;
  }
  return total;
}

}  // namespace
}
#endif

int64_t qvl_read_rows(FILE *stream, void *const *rows, int count, size_t bytes) {
#ifdef _WIN32
  return read_rows_one_by_one(stream, rows, count, bytes);
#else
  // The rows are read at the stream's logical position (which accounts for
  // anything stdio has buffered), and the stream is then moved past them,
  // which also drops its stale buffer.
  if (count <= 0 || bytes == 0) return 0;
  const int64_t start = qvl_tell64(stream);
  if (start < 0) return read_rows_one_by_one(stream, rows, count, bytes);
  const int64_t got = transfer_rows<false>(fileno(stream), rows, count, bytes, start);
  if (got == kNotSeekable) return read_rows_one_by_one(stream, rows, count, bytes);
  if (got < 0 || qvl_seek64(stream, start + got, SEEK_SET) != 0) return -1;
  return got;
#endif
}

int qvl_write_rows(FILE *stream, const void *const *rows, int count, size_t bytes) {
#ifdef _WIN32
  return write_rows_one_by_one(stream, rows, count, bytes);
#else
  if (count <= 0 || bytes == 0) return 0;
  // What stdio holds goes first; the rows then go straight to the file at
  // the stream's position, and the stream is moved past them.
  if (fflush(stream) != 0) return -1;
  const int fd = fileno(stream);
  const int64_t start = qvl_tell64(stream);
  const int flags = fcntl(fd, F_GETFL);
  if (start < 0 || flags < 0 || (flags & O_APPEND) != 0)
    return write_rows_one_by_one(stream, rows, count, bytes);
  const int64_t put = transfer_rows<true>(fd, (void *const *)rows, count, bytes, start);
  if (put == kNotSeekable) return write_rows_one_by_one(stream, rows, count, bytes);
  if (put < 0) return -1;
  return qvl_seek64(stream, start + put, SEEK_SET) == 0 ? 0 : -1;
#endif
}

int qvl_can_read_at(FILE *stream) {
#ifdef _WIN32
  (void)stream;
  return 0;
#else
  char probe;
  return qvl_tell64(stream) >= 0 && pread(fileno(stream), &probe, 0, 0) == 0;
#endif
}

int64_t qvl_read_at(FILE *stream, void *dst, size_t bytes, int64_t offset) {
#ifdef _WIN32
  (void)stream;
  (void)dst;
  (void)bytes;
  (void)offset;
  return -1;
#else
  const int fd = fileno(stream);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t got = pread(fd, (char *)dst + done, bytes - done, (off_t)(offset + (int64_t)done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;  // end of the file
    done += (size_t)got;
  }
  return (int64_t)done;
#endif
}

int64_t qvl_tell64(FILE *stream) {
#ifdef _WIN32
  return _ftelli64(stream);
#else
  return (int64_t)ftello(stream);
#endif
}

}
