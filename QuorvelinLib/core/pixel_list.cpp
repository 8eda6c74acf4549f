// The pixel list: nodes created into an empty link and unlinked one at a
// time.
#include <stdlib.h>

#include "QuorvelinLib/core/core.h"

extern "C" {

Pix *Create_Pix(Pix *link, float x, float y) {
  if (link != NULL) edit_error("Error Create Pix", "");
  Pix *node = (Pix *)malloc(sizeof(Pix));
  if (node == NULL) edit_error("allocation failure in Create_Pix()", "");
  node->x = x;
  node->y = y;
  node->next = NULL;
  return node;
}

Pix *Remove_Pix(Pix *head, Pix *P) {
  if (P == NULL) edit_error("Error Create Pix", "");
  if (P == head) {
    Pix *next = P->next;
    free(P);
    return next;
  }
  // The walk stops at the end of the list: a node that is not on it is
  // refused instead of being searched for past the last node.
  Pix *prev = head;
  while (prev != NULL && prev->next != P) prev = prev->next;
  if (prev == NULL) edit_error("Error Remove Pix", " : the node is not on the list");
  prev->next = P->next;
  free(P);
  return prev;
}

}  // extern "C"
