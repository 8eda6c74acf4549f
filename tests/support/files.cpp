#include "tests/support/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvl_test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvl_test_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

bool failing_read_available() {
  const int fd = open("/proc/self/mem", O_RDONLY);
  if (fd < 0) return false;
  char c;
  const bool fails = pread(fd, &c, 1, 0) < 0 && errno == EIO;
  close(fd);
  return fails;
}

void close_streams(const std::vector<FILE *> &streams) {
  for (size_t i = 0; i < streams.size(); ++i) {
    bool again = streams[i] == stdin;
    for (size_t j = 0; j < i; ++j) again = again || streams[j] == streams[i];
    if (!again) fclose(streams[i]);
  }
}

}  // namespace qvl_test
