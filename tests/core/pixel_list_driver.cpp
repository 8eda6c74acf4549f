// Runs one refused pixel-list call, for the tests that watch the process
// end: pixel_list_driver create-into-head | remove-null | remove-foreign |
// remove-from-empty. Prints "returned" if the call comes back.
#include <stdio.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  Pix *head = Create_Pix(NULL, 1, 1);
  head->next = Create_Pix(NULL, 2, 2);
  Pix *other = Create_Pix(NULL, 3, 3);
  if (strcmp(argv[1], "create-into-head") == 0) Create_Pix(head, 4, 4);
  if (strcmp(argv[1], "remove-null") == 0) Remove_Pix(head, NULL);
  if (strcmp(argv[1], "remove-foreign") == 0) Remove_Pix(head, other);
  if (strcmp(argv[1], "remove-from-empty") == 0) Remove_Pix(NULL, other);
  printf("returned\n");
  while (head != NULL) head = Remove_Pix(head, head);
  Remove_Pix(other, other);
  return 0;
}
