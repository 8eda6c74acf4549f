// Runs one block I/O operation from its command line, for the paths that
// end the process (reports, refusals, short files, failed writes).
//   memory <report> <Nlig> <Nwin> <NBlockA> <NBlockB> <MemoryAlloc>
//   block_alloc <first height> <factor1> <factor2> <rows>
//   walk <f|i|c|i-noscratch> <file> <Ncol> <heights,...> <Sub_Ncol> <NwinL> <NwinC>
//        <Off_lig> <Off_col> <Ncol of init_matrix_block>
//   nb <Nb> <NbBlock>
//   stdin <Off_lig>: one row of one float from standard input, printed
//   whole <f|i|c|3f|3c> <file> <Nlig> <Ncol> <NwinL> <NwinC>
//         (3f, 3c: two planes, <file> is "<plane 0>,<plane 1>")
//   write_whole <f|i|c|3d> <file>
//   write_block <f|i|c|3d> <file> <rows>
// Prints "ok" when the operation returns.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "QuorvelinLib/blockio/blockio.h"
#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/qvl_globals.h"

namespace {

// Turns a command line into one call of the block I/O library, so that a test can watch a run that
// ends the whole process. main picks the operation by name and argument count, and the helpers
// open files, size buffers and call the reader or writer. walk and write_block adjust bad sizes
// for their own buffers but pass the typed values on to the library. Status 2 means an unknown
// operation, a wrong argument count or a file the helper could not open. heights_of reads the
// block plan up to the first text that is not a number: "5,5,0" gives three blocks, "5,x" one.
std::vector<int> heights_of(const char *csv) {
  std::vector<int> h;
  char *p = const_cast<char *>(csv);
  while (*p != '\0') {
    char *end;
    const long v = strtol(p, &end, 10);
    if (end == p) break;
    h.push_back((int)v);
    p = *end == ',' ? end + 1 : end;
  }
  return h;
}

int walk(char **a) {
  const std::string kind = a[0];
  FILE *f = fopen(a[1], "rb");
  if (f == NULL) return 2;
  const int ncol = atoi(a[2]);
  const std::vector<int> plan = heights_of(a[3]);
  const int sub = atoi(a[4]), nwl = atoi(a[5]), nwc = atoi(a[6]), offl = atoi(a[7]),
            offc = atoi(a[8]), init_ncol = atoi(a[9]);
  // init_ncol is separate from ncol so that a run can make the scratch rows narrower than the file
  // rows, such as 3 against 4. The window sizes are raised to 1 for this setup alone; the reader
  // still gets them as typed.
  init_matrix_block(init_ncol, 1, nwl < 1 ? 1 : nwl, nwc < 1 ? 1 : nwc);
  // "i-noscratch" fails this test yet reaches the int branch below, so the int reader then runs
  // without its scratch row.
  if (kind == "i") _VI_in = vector_int(ncol);
  const int nb = (int)plan.size();
  // Nothing here repositions f between blocks, so the plan has to be walked in order from block 0.
  for (int b = 0; b < nb; ++b) {
    // A height of -1 with NwinL = 1 would give no rows; one is allocated instead, and the reader
    // is the one to judge the -1.
    const int rows = plan[b] + nwl > 0 ? plan[b] + nwl : 1;
    // Two floats a column leave room for complex samples, and NwinC adds the margins: Sub_Ncol = 4
    // with NwinC = 1 gives 10.
    const int width = 2 * (sub + nwc) > 0 ? 2 * (sub + nwc) : 1;
    if (kind == "f") {
      float **m = matrix_float(rows, width);
      read_block_matrix_float(f, m, b, nb, plan[b], sub, nwl, nwc, offl, offc, ncol);
      free_matrix_float(m, rows);
    } else if (kind == "c") {
      float **m = matrix_float(rows, width);
      read_block_matrix_cmplx(f, m, b, nb, plan[b], sub, nwl, nwc, offl, offc, ncol);
      free_matrix_float(m, rows);
    } else {
      int **m = matrix_int(rows, width);
      read_block_matrix_int(f, m, b, nb, plan[b], sub, nwl, nwc, offl, offc, ncol);
      free_matrix_int(m, rows);
    }
  }
  fclose(f);
  return 0;
}

int whole(char **a) {
  const std::string kind = a[0];
  const int nlig = atoi(a[2]), ncol = atoi(a[3]), nwl = atoi(a[4]), nwc = atoi(a[5]);
  // Sized for padded rows of complex samples, whatever the kind: 5 rows of 4 columns with a 3 x 3
  // window make 8 rows of 14 floats.
  float **m = matrix_float(nlig + nwl, 2 * (ncol + nwc));
  int **mi = matrix_int(nlig + nwl, ncol + nwc);
  if (kind == "f") read_matrix_float(a[1], m, nlig, ncol, nwl, nwc);
  if (kind == "c") read_matrix_cmplx(a[1], m, nlig, ncol, nwl, nwc);
  if (kind == "i") read_matrix_int(a[1], mi, nlig, ncol, nwl, nwc);
  if (kind == "3f" || kind == "3c") {
    std::string planes[2] = {a[1], ""};
    const size_t comma = planes[0].find(',');
    if (comma != std::string::npos) {
      // The second name has to be copied before the resize below cuts it off the first.
      planes[1] = planes[0].substr(comma + 1);
      planes[0].resize(comma);
    }
    // Taken after the split, because assigning or resizing a string can leave earlier pointers to
    // its characters invalid.
    char *names[2] = {planes[0].data(), planes[1].data()};
    float ***m3 = matrix3d_float(2, nlig + nwl, 2 * (ncol + nwc));
    if (kind == "3f") read_matrix3d_float(2, names, m3, nlig, ncol, nwl, nwc);
    if (kind == "3c") read_matrix3d_cmplx(2, names, m3, nlig, ncol, nwl, nwc);
    free_matrix3d_float(m3, 2, nlig + nwl);
  }
  free_matrix_float(m, nlig + nwl);
  free_matrix_int(mi, nlig + nwl);
  return 0;
}

int write_whole(char **a) {
  const std::string kind = a[0];
  // 8 floats a row hold 4 real or 4 complex samples, so one buffer suits both kinds.
  float **m = matrix_float(3, 8);
  int **mi = matrix_int(3, 4);
  char *names[2] = {a[1], a[1]};
  float ***m3 = matrix3d_float(2, 3, 8);
  if (kind == "f") write_matrix_float(a[1], m, 3, 4, 0, 0);
  if (kind == "c") write_matrix_cmplx(a[1], m, 3, 4, 0, 0);
  if (kind == "i") write_matrix_int(a[1], mi, 3, 4, 0, 0);
  if (kind == "3d") write_matrix3d_float(2, names, m3, 3, 4, 0, 0);
  free_matrix_float(m, 3);
  free_matrix_int(mi, 3);
  free_matrix3d_float(m3, 2, 3);
  return 0;
}

int write_block(char **a) {
  const std::string kind = a[0];
  const int rows = atoi(a[2]);
  const int held = rows < 0 ? 0 : rows;  // a negative count goes to the writer only
  FILE *f = fopen(a[1], "wb");
  if (f == NULL) return 2;
  // Both planes share one stream, which is why it is closed just once below.
  FILE *streams[2] = {f, f};
  // A row of 1024 samples is 4096 bytes of floats or 8192 of complex values, so the row count
  // decides how much reaches the stream.
  float **m = matrix_float(held, 2048);
  int **mi = matrix_int(held, 1024);
  float ***m3 = matrix3d_float(2, held, 1024);
  if (kind == "f") write_block_matrix_float(f, m, rows, 1024, 0, 0);
  if (kind == "c") write_block_matrix_cmplx(f, m, rows, 1024, 0, 0);
  if (kind == "i") write_block_matrix_int(f, mi, rows, 1024, 0, 0);
  if (kind == "3d") write_block_matrix3d_float(streams, 2, m3, rows, 1024, 0, 0);
  fclose(f);
  free_matrix_float(m, held);
  free_matrix_int(mi, held);
  free_matrix3d_float(m3, 2, held);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string op = argv[1];
  char **a = argv + 2;
  const int n = argc - 2;
  // Stays 2 unless a branch matches. Each branch tests its exact argument count, which keeps its
  // a[] indices in range.
  int rc = 2;
  if (op == "memory" && n == 6) {
    int heights[QVL_MAX_BLOCKS], count = 0;
    memory_alloc(a[0], atoi(a[1]), atoi(a[2]), &count, heights, atoi(a[3]), atoi(a[4]), atoi(a[5]));
    printf("blocks %d\n", count);
    rc = 0;
  } else if (op == "block_alloc" && n == 4) {
    // The plan goes in with its first block already set, hence the count of 1, and count is
    // printed as block_alloc leaves it.
    int heights[QVL_MAX_BLOCKS] = {atoi(a[0])}, count = 1;
    block_alloc(heights, atoi(a[1]), atoi(a[2]), atoi(a[3]), &count);
    printf("blocks %d\n", count);
    rc = 0;
  } else if (op == "walk" && n == 10) {
    rc = walk(a);
  } else if (op == "nb" && n == 2) {
    init_matrix_block(4, 1, 1, 1);
    float **m = matrix_float(4, 8);
    // Only the index and the block count come from the command line. The geometry is a plain 1 x 1
    // window over 4 columns, so a refusal of Nb = 2 with two blocks concerns the index, whose
    // valid values are 0 and 1.
    read_block_matrix_float(stdin, m, atoi(a[0]), atoi(a[1]), 1, 4, 1, 1, 0, 0, 4);
    free_matrix_float(m, 4);
    rc = 0;
  } else if (op == "stdin" && n == 1) {
    init_matrix_block(1, 1, 1, 1);
    float **m = matrix_float(2, 2);
    // Block 0 of three, one row of one column. An Off_lig of 2 makes the reader pass two floats
    // before the one it stores.
    read_block_matrix_float(stdin, m, 0, 3, 1, 1, 1, 1, atoi(a[0]), 0, 1);
    printf("%g\n", m[0][0]);
    free_matrix_float(m, 2);
    rc = 0;
  } else if (op == "whole" && n == 6) {
    rc = whole(a);
  } else if (op == "write_whole" && n == 2) {
    rc = write_whole(a);
  } else if (op == "write_block" && n == 3) {
    rc = write_block(a);
  }
  // A refusal ends the process inside the library, so this line is reached only when the call has
  // returned.
  if (rc == 0) printf("ok\n");
  return rc;
}
