// A C++ tool of the suite: writes and reads a dataset description and writes
// and reads an element file, through the installed headers and archives.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <QuorvelinLib/blockio/blockio.h>
#include <QuorvelinLib/core/core.h>
#include <QuorvelinLib/formats/formats.h>
#include <QuorvelinLib/qvl_globals.h>

int main() {
  char tmpl[] = "/tmp/qvl_consumer_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  char dir[QVL_PATH_LEN];
  std::snprintf(dir, sizeof dir, "%s", tmpl);
  check_dir(dir);

  write_config(dir, 3, 4, "monostatic", "full");
  int nlig = 0, ncol = 0;
  char polar_case[QVL_FORMAT_LEN] = "", polar_type[QVL_FORMAT_LEN] = "";
  read_config(dir, &nlig, &ncol, polar_case, polar_type);
  bool ok = nlig == 3 && ncol == 4 && std::string(polar_case) == "monostatic" &&
            std::string(polar_type) == "full";

  const std::string file = std::string(dir) + "I11.bin";
  float **m = matrix_float(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = (float)(10 * r + c);
  write_matrix_float(file.c_str(), m, 3, 4, 0, 0);
  float **back = matrix_float(4, 5);  // a padded buffer: one more row and column
  read_matrix_float(file.c_str(), back, 3, 4, 1, 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) ok = ok && back[r][c] == m[r][c];
  free_matrix_float(m, 3);
  free_matrix_float(back, 4);

  std::remove(file.c_str());
  std::remove((std::string(dir) + "config.txt").c_str());
  rmdir(tmpl);
  if (!ok) {
    std::printf("C++ consumer: the dataset did not read back\n");
    return 1;
  }
  std::printf("C++ consumer: config.txt and I11.bin written and read back\n");
  return 0;
}
