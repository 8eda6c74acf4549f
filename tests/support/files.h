// Fixture files: a scratch directory per test and whole-file reads and writes.
#ifndef QVL_TESTS_FILES_H
#define QVL_TESTS_FILES_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qvl_test {

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string &path);

// Whether a read of /proc/self/mem at offset 0 fails here (page 0 of a
// process is never mapped): a link to it is then a file that opens and whose
// first read fails.
bool failing_read_available();

// Closes every FILE of a set once, however often it is given, and leaves
// standard input open.
void close_streams(const std::vector<FILE *> &streams);
void write_file(const std::string &path, const std::string &bytes);

template <typename T>
void write_values(const std::string &path, const std::vector<T> &v) {
  write_file(path, std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T)));
}

template <typename T>
std::vector<T> read_values(const std::string &path) {
  std::string bytes = read_file(path);
  std::vector<T> v(bytes.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
  return v;
}

}  // namespace qvl_test

#endif
