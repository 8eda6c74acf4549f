// Platform layer for POSIX hosts, with the Windows forms kept beside them.
#include "QuorvelinLib/platform/platform.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <sys/stat.h>

#include <cmath>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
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

int qvl_is_directory(FILE *stream) {
#ifdef _WIN32
  // fopen refuses a directory there; the test stays for any stream.
  struct _stat64 st;
  const int fd = _fileno(stream);
  return fd >= 0 && _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
#else
  struct stat st;
  const int fd = fileno(stream);
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
#endif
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

namespace {

// The KiB count on the line of text that starts with "MemAvailable:"; 0 when
// the line is absent or its value does not begin with a digit.
double meminfo_available_kib(const char *text) {
  static const char key[] = "MemAvailable:";
  // The key starts a line; its value is a decimal count of KiB.
  const char *line = text;
  while (line != NULL && strncmp(line, key, sizeof key - 1) != 0) {
    line = strchr(line, '\n');
    if (line != NULL) ++line;
  }
  if (line == NULL) return 0.0;
  const char *p = line + sizeof key - 1;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return 0.0;
  return strtod(p, NULL);
}

#ifdef _WIN32
// Free physical memory in KiB, as the system's management command reports it;
// -1 when the command cannot be run.
double available_kib(void) {
  char buf[8192];
  snprintf(buf, sizeof buf, "%s", "wmic OS get FreePhysicalMemory");
  FILE *pipe = _popen(buf, "r");
  if (pipe == NULL) return -1.0;
  double kib = 0.0;
  if (fgets(buf, sizeof buf, pipe) != NULL && fgets(buf, sizeof buf, pipe) != NULL) kib = atof(buf);
  _pclose(pipe);
  return kib;
}
#else
// MemAvailable of /proc/meminfo in KiB; 0 when it cannot be read.
double available_kib(void) {
  FILE *f = fopen("/proc/meminfo", "r");
  if (f == NULL) return 0.0;
  char text[16384];
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  return meminfo_available_kib(text);
}
#endif

}  // namespace

int qvl_meminfo_free_mb(const char *text) { return three_quarters_mb(meminfo_available_kib(text)); }

// The free-memory query of block planning ends the process, with no message,
// when the platform's query cannot be run.
int qvl_free_memory_mb(void) {
  const double kib = available_kib();
  if (kib < 0.0) exit(1);
  return three_quarters_mb(kib);
}

int64_t qvl_available_memory_bytes(void) {
  const double bytes = floor(available_kib()) * 1024.0;
  if (!(bytes > 0.0)) return 0;
  return bytes >= 9.2e18 ? INT64_MAX : (int64_t)bytes;
}

void qvl_prepare_buffer(void *buffer, size_t bytes) {
  const size_t kPage = 4096;
  char *p = (char *)buffer;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only buffers of their own mappings (the heap keeps small ones beside
  // others); the advice covers whole pages inside the buffer, and a refusal
  // changes nothing but the speed.
  const size_t kLarge = (size_t)1 << 22;
  const uintptr_t start = ((uintptr_t)p + kPage - 1) & ~(uintptr_t)(kPage - 1);
  const uintptr_t end = ((uintptr_t)p + bytes) & ~(uintptr_t)(kPage - 1);
  if (bytes >= kLarge && end > start) madvise((void *)start, end - start, MADV_HUGEPAGE);
#endif
  for (size_t i = 0; i < bytes; i += kPage) p[i] = 0;
}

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
  // One row of bytes bytes at offset; a file that cannot seek is an error.
  void *const row[] = {dst};
  const int64_t got = transfer_rows<false>(fileno(stream), row, 1, bytes, offset);
  return got < 0 ? -1 : got;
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
