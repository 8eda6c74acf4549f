// Shared pieces of the fuzz targets: the fatal exit turned into an exception
// that ends one input, the streams that the library opens, and the building
// of argument vectors, texts and files from the fuzzer's bytes.
#ifndef QVL_FUZZ_SUPPORT_H
#define QVL_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace qvl_fuzz {

// What edit_error was called with. In the fuzz build edit_error throws it
// instead of ending the process, so that a fatal exit ends only the input.
struct Fatal {
  std::string message;
  std::string detail;
};

// Runs step. Returns true when it returned, false when it ended through
// edit_error (the message in *fatal when given); the streams that the library
// opened during the step and left open because of the fatal exit are closed.
// A step that returns and leaves a stream open aborts: that is a leak of the
// library.
template <typename Step>
bool run(Step &&step, Fatal *fatal = nullptr);

// Number of streams opened through fopen and not yet closed.
size_t open_streams();
void close_streams_opened_since(size_t mark);
[[noreturn]] void fail(const char *what);

// Reports a broken property of the library as a crash of the input.
inline void require(bool ok, const char *what) {
  if (!ok) fail(what);
}

// Sends standard output (the library's messages and progress) to /dev/null.
// The support's default LLVMFuzzerInitialize does only this; a target that
// defines its own calls it there.
void quiet_stdout();

// A directory of its own for the files of one target, created once (under
// /dev/shm when it exists) and removed when the process exits, with a
// trailing separator.
const std::string &scratch_dir();

// The fuzzer's bytes read from the front: fixed-size fields first, then
// pieces separated by '\0'. A piece that begins with '\x01' and two length
// bytes stands for its remaining bytes repeated up to that length (modulo
// 9216), so that texts longer than the library's buffers stay short inputs.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  uint8_t byte();                // 0 when the input is used up
  uint64_t number(int bytes);    // big-endian, missing bytes 0
  bool more() const { return p_ < end_; }
  std::string piece();           // the next piece (expanded), "" at the end
  std::vector<std::string> pieces(size_t max_count);

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

// An argument vector whose every argument is a heap block of exactly its
// length plus the terminator, so that a read past an argument is caught.
class Argv {
 public:
  explicit Argv(const std::vector<std::string> &args);
  ~Argv();
  Argv(const Argv &) = delete;
  Argv &operator=(const Argv &) = delete;
  int argc() const { return (int)args_.size() - 1; }
  char **argv() { return args_.data(); }

 private:
  std::vector<char *> args_;  // argc pointers and a final NULL
};

// A heap buffer of exactly size bytes holding text (cut to fit), released
// with the object.
class Buffer {
 public:
  explicit Buffer(size_t size, const std::string &text = "");
  ~Buffer();
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  char *get() { return data_; }
  size_t size() const { return size_; }

 private:
  char *data_;
  size_t size_;
};

// Writes bytes to path, whole; aborts when it cannot.
void write_file(const std::string &path, const uint8_t *data, size_t size);

template <typename Step>
bool run(Step &&step, Fatal *fatal) {
  const size_t mark = open_streams();
  try {
    step();
  } catch (const Fatal &f) {
    close_streams_opened_since(mark);
    if (fatal != nullptr) *fatal = f;
    return false;
  }
  require(open_streams() == mark, "a stream opened by the library was left open");
  return true;
}

}  // namespace qvl_fuzz

#endif
