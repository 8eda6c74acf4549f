// Console progress and the one-character reply.
#include <stdio.h>

#include "QuorvelinLib/core/core.h"

// Prints loop progress as a percentage that a carriage return lets the next value overwrite, and
// takes one-character replies by consuming a whole input line.
extern "C" int PrintfLine(int lig, int N) {
  if (N > 20) {
    if (lig % (N / 20) == 0) {
      printf("%f\r", (double)lig * 100.0 / (double)(N - 1));
      fflush(stdout);
    }
  } else if (N >= 2) {
    printf("%f\r", (double)(lig + 1) * 100.0 / (double)N);
    fflush(stdout);
  }
  return 1;
}

extern "C" void PrintfRowProgress(int i, int N, int part, int parts) {
  if (N < 20) {
    PrintfLine(i, N);
    return;
  }
  if (i % (N / 20) == 0) {
    printf("%f\r", (double)(part + 1) * (100.0 * (double)i) / (double)(N - 1) / (double)parts);
    fflush(stdout);
  }
}

extern "C" int get_one_char_only(void) {
  int first = getchar();
  // The line is already used up here; entering the loop after a newline would swallow the next
  // reply.
  if (first == '\n' || first == EOF) return first;
  for (int c = getchar(); c != '\n' && c != EOF; c = getchar()) {
  }
  return first;
}
