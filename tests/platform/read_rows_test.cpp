// Reading several rows of a stream at once: the same bytes and the same
// stream position as one fread a row, whatever stdio had buffered.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "QuorvelinLib/platform/platform.h"
#include "tests/support/files.h"

namespace {

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)(i * 7 + 3);
  return s;
}

struct Rows {
  std::vector<std::string> data;
  std::vector<void *> ptrs;
  Rows(int count, size_t bytes) : data(count, std::string(bytes, 'x')) {
    for (auto &d : data) ptrs.push_back(d.data());
  }
};

TEST(ReadRows, SameBytesAndPositionAsOneReadARow) {
  qvl_test::TempDir tmp;
  const size_t bytes = 12;
  const std::string content = pattern(10 * bytes + 5);  // 10 rows and a part of one
  qvl_test::write_file(tmp.file("f.bin"), content);
  FILE *f = fopen(tmp.file("f.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char head[5];
  ASSERT_EQ(fread(head, 1, 5, f), 5u);  // stdio now holds the whole file

  Rows a(3, bytes);
  EXPECT_EQ(qvl_read_rows(f, a.ptrs.data(), 3, bytes), 36);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.data[i], content.substr(5 + i * bytes, bytes)) << i;
  EXPECT_EQ(qvl_tell64(f), 41);
  char next;
  ASSERT_EQ(fread(&next, 1, 1, f), 1u);  // stdio reads on from there
  EXPECT_EQ(next, content[41]);

  // Past the end: the rows the file holds, the start of the cut one, and
  // the stream at the end of the file.
  Rows b(10, bytes);
  EXPECT_EQ(qvl_read_rows(f, b.ptrs.data(), 10, bytes), (int64_t)content.size() - 42);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.data[i], content.substr(42 + i * bytes, bytes)) << i;
  EXPECT_EQ(b.data[6].substr(0, 11), content.substr(42 + 6 * bytes, 11));
  EXPECT_EQ(b.data[7], std::string(bytes, 'x'));  // untouched
  EXPECT_EQ(qvl_tell64(f), (int64_t)content.size());
  EXPECT_EQ(qvl_read_rows(f, b.ptrs.data(), 2, bytes), 0);
  fclose(f);
}

TEST(ReadRows, ManyRowsAndAStreamThatCannotSeek) {
  qvl_test::TempDir tmp;
  const size_t bytes = 1000;
  const int count = 150;  // more rows than one vectored read takes
  const std::string content = pattern(count * bytes);
  qvl_test::write_file(tmp.file("f.bin"), content);
  for (bool piped : {false, true}) {
    FILE *f = piped ? popen(("cat '" + tmp.file("f.bin") + "'").c_str(), "r")
                    : fopen(tmp.file("f.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Rows r(count, bytes);
    EXPECT_EQ(qvl_read_rows(f, r.ptrs.data(), count, bytes), (int64_t)content.size()) << piped;
    for (int i = 0; i < count; ++i) ASSERT_EQ(r.data[i], content.substr(i * bytes, bytes)) << i;
    piped ? pclose(f) : fclose(f);
  }
}

TEST(WriteRows, SameBytesAndPositionAsOneWriteARow) {
  qvl_test::TempDir tmp;
  const size_t bytes = 10;
  const int count = 130;  // more rows than one vectored write takes
  const std::string content = pattern(count * bytes);
  std::vector<const void *> rows;
  for (int i = 0; i < count; ++i) rows.push_back(content.data() + i * bytes);
  for (const char *kind : {"file", "append", "pipe"}) {
    const std::string path = tmp.file(std::string(kind) + ".bin");
    const std::string k = kind;
    FILE *f = k == "pipe" ? popen(("cat > '" + path + "'").c_str(), "w")
                          : fopen(path.c_str(), k == "append" ? "ab" : "wb");
    ASSERT_NE(f, nullptr);
    fwrite("head", 1, 4, f);  // still in the stdio buffer
    EXPECT_EQ(qvl_write_rows(f, rows.data(), count, bytes), 0) << kind;
    fwrite("tail", 1, 4, f);
    if (k != "pipe") {
      EXPECT_EQ(qvl_tell64(f), (int64_t)(8 + content.size())) << kind;
    }
    k == "pipe" ? pclose(f) : fclose(f);
    EXPECT_EQ(qvl_test::read_file(path), "head" + content + "tail") << kind;
  }
  FILE *full = fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  EXPECT_EQ(qvl_write_rows(full, rows.data(), count, bytes), -1);
  fclose(full);
}

// A positioned read: the bytes at the offset, short at the end of the file,
// and the stream's own position and buffer untouched; a pipe cannot be read
// so.
TEST(ReadAt, BytesAtAnOffsetWithoutMovingTheStream) {
  qvl_test::TempDir tmp;
  const std::string content = pattern(100);
  qvl_test::write_file(tmp.file("f.bin"), content);
  FILE *f = fopen(tmp.file("f.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char head[3];
  ASSERT_EQ(fread(head, 1, 3, f), 3u);
  ASSERT_TRUE(qvl_can_read_at(f));
  std::string got(40, 'x');
  EXPECT_EQ(qvl_read_at(f, got.data(), 40, 10), 40);
  EXPECT_EQ(got, content.substr(10, 40));
  EXPECT_EQ(qvl_read_at(f, got.data(), 40, 90), 10);
  EXPECT_EQ(got.substr(0, 10), content.substr(90, 10));
  EXPECT_EQ(qvl_read_at(f, got.data(), 40, 100), 0);
  EXPECT_EQ(qvl_read_at(f, got.data(), 0, 5), 0);
  EXPECT_EQ(qvl_tell64(f), 3);
  char next;
  ASSERT_EQ(fread(&next, 1, 1, f), 1u);
  EXPECT_EQ(next, content[3]);
  fclose(f);
  FILE *pipe = popen("true", "r");
  ASSERT_NE(pipe, nullptr);
  EXPECT_FALSE(qvl_can_read_at(pipe));
  pclose(pipe);
}

TEST(ReadRows, RowsOfNoBytes) {
  qvl_test::TempDir tmp;
  qvl_test::write_file(tmp.file("f.bin"), "abc");
  FILE *f = fopen(tmp.file("f.bin").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  void *rows[2] = {nullptr, nullptr};
  EXPECT_EQ(qvl_read_rows(f, rows, 2, 0), 0);
  EXPECT_EQ(qvl_write_rows(f, (const void *const *)rows, 2, 0), 0);
  EXPECT_EQ(qvl_tell64(f), 0);
  fclose(f);
}

}  // namespace
