// The fuzz build's edit_error and stream bookkeeping, and the input helpers.
//
// edit_error here replaces the library's at link time: this object defines
// it, so the library's own definition is never pulled from its archive. It
// keeps the message and unwinds to the target, which ends the input there.
// fopen and fclose are wrapped at link time (-Wl,--wrap) so that the streams
// that a fatal exit leaves open can be closed, and those that a returning
// call leaves open are found.
#include "fuzz/support/fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "QuorvelinLib/core/core.h"

namespace {

std::vector<FILE *> &streams() {
  static std::vector<FILE *> open;
  return open;
}

}  // namespace

extern "C" {

// Every target's standard output goes to /dev/null; a target that must set up
// more defines its own LLVMFuzzerInitialize, which replaces this one.
__attribute__((weak)) int LLVMFuzzerInitialize(int *, char ***) {
  qvl_fuzz::quiet_stdout();
  return 0;
}

void edit_error(const char *message, const char *detail) {
  qvl_fuzz::require(message != nullptr && detail != nullptr, "edit_error given a null text");
  throw qvl_fuzz::Fatal{message, detail};
}

FILE *__real_fopen64(const char *path, const char *mode);
FILE *__real_fopen(const char *path, const char *mode);
int __real_fclose(FILE *f);

FILE *__wrap_fopen64(const char *path, const char *mode) {
  FILE *f = __real_fopen64(path, mode);
  if (f != nullptr) streams().push_back(f);
  return f;
}

FILE *__wrap_fopen(const char *path, const char *mode) {
  FILE *f = __real_fopen(path, mode);
  if (f != nullptr) streams().push_back(f);
  return f;
}

int __wrap_fclose(FILE *f) {
  auto &open = streams();
  auto it = std::find(open.begin(), open.end(), f);
  if (it != open.end()) open.erase(it);
  return __real_fclose(f);
}

}  // extern "C"

namespace qvl_fuzz {

size_t open_streams() { return streams().size(); }

void close_streams_opened_since(size_t mark) {
  auto &open = streams();
  while (open.size() > mark) {
    FILE *f = open.back();
    open.pop_back();
    __real_fclose(f);
  }
}

void fail(const char *what) {
  fprintf(stderr, "\nqvl_fuzz: %s\n", what);
  abort();
}

void quiet_stdout() {
  if (freopen("/dev/null", "w", stdout) == nullptr) fail("cannot send standard output to /dev/null");
}

const std::string &scratch_dir() {
  static const std::string dir = [] {
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    if (const char *t = getenv("TMPDIR"); t != nullptr && *t != '\0' && base == "/tmp") base = t;
    static std::string made = base + "/qvl_fuzz_XXXXXX";
    if (mkdtemp(made.data()) == nullptr) fail("cannot create a scratch directory");
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made + "/";
  }();
  return dir;
}

// Long enough to pass every text buffer of the library (8192 characters).
constexpr size_t kLongestPiece = 9216;

uint8_t Bytes::byte() { return p_ < end_ ? *p_++ : 0; }

uint64_t Bytes::number(int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
  return v;
}

std::string Bytes::piece() {
  const uint8_t *start = p_;
  while (p_ < end_ && *p_ != 0) ++p_;
  std::string s((const char *)start, (size_t)(p_ - start));
  if (p_ < end_) ++p_;  // the separator
  if (s.size() >= 3 && s[0] == '\x01') {
    const size_t length = ((size_t)(uint8_t)s[1] << 8 | (uint8_t)s[2]) % kLongestPiece;
    s = s.size() > 3 ? s.substr(3) : std::string("a");
    while (s.size() < length) s += s;  // doubling: a few appends, not one a unit
    s.resize(length);
  }
  return s;
}

std::vector<std::string> Bytes::pieces(size_t max_count) {
  std::vector<std::string> v;
  while (more() && v.size() < max_count) v.push_back(piece());
  return v;
}

Argv::Argv(const std::vector<std::string> &args) {
  for (const std::string &a : args) {
    char *p = (char *)malloc(a.size() + 1);
    memcpy(p, a.c_str(), a.size() + 1);
    args_.push_back(p);
  }
  args_.push_back(nullptr);
}

Argv::~Argv() {
  for (char *p : args_) free(p);
}

Buffer::Buffer(size_t size, const std::string &text) : data_((char *)malloc(size)), size_(size) {
  require(size > 0, "a buffer of no bytes");
  const size_t n = std::min(text.size(), size - 1);
  memcpy(data_, text.data(), n);
  data_[n] = '\0';
}

Buffer::~Buffer() { free(data_); }

void write_file(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = __real_fopen64(path.c_str(), "wb");
  if (f == nullptr) fail("cannot write a scratch file");
  if (size > 0 && fwrite(data, 1, size, f) != size) fail("cannot write a scratch file");
  if (__real_fclose(f) != 0) fail("cannot write a scratch file");
}

}  // namespace qvl_fuzz
