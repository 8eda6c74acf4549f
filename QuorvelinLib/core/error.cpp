// The one fatal-error exit of the system.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#include "QuorvelinLib/core/core.h"
#include "QuorvelinLib/platform/platform.h"

namespace {
std::atomic<bool> g_ending{false};
}

extern "C" void edit_error(const char *message, const char *detail) {
  // Threads of a parallel loop may fail together: the first one prints the
  // banner and ends the process, the others wait for that exit.
  bool expected = false;
  if (!g_ending.compare_exchange_strong(expected, true)) qvl_park_thread();
  printf("\n A processing error occured ! \n %s%s\n", message, detail);
  exit(1);
}
