// The pixel list: nodes created at the end, removed from every position.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "QuorvelinLib/core/core.h"
#include "tests/support/process.h"

namespace {

typedef std::vector<std::pair<float, float>> Coords;

// A list of the coordinates given, each node created into the empty link at
// its end.
Pix *build(const Coords &coords, std::vector<Pix *> *nodes) {
  Pix *head = NULL;
  Pix **link = &head;
  for (const auto &xy : coords) {
    *link = Create_Pix(*link, xy.first, xy.second);
    nodes->push_back(*link);
    link = &(*link)->next;
  }
  return head;
}

Coords walk(const Pix *head) {
  Coords c;
  for (; head != NULL; head = head->next) c.push_back({head->x, head->y});
  return c;
}

void release(Pix *head) {
  while (head != NULL) head = Remove_Pix(head, head);
}

TEST(PixelList, CreateSetsTheNode) {
  Pix *p = Create_Pix(NULL, 1.5f, -2.0f);
  EXPECT_EQ(p->x, 1.5f);
  EXPECT_EQ(p->y, -2.0f);
  EXPECT_EQ(p->next, nullptr);
  EXPECT_EQ(Remove_Pix(p, p), nullptr);
}

TEST(PixelList, RemoveFromEveryPosition) {
  const Coords three = {{1, 10}, {2, 20}, {3, 30}};
  const struct {
    const char *name;
    Coords list;
    int remove;    // index of the node removed
    int returned;  // index of the node returned, -1 for NULL, 9 for the successor
    Coords left;
  } cases[] = {
      {"head", three, 0, 9, {{2, 20}, {3, 30}}},
      {"middle", three, 1, 0, {{1, 10}, {3, 30}}},
      {"last", three, 2, 1, {{1, 10}, {2, 20}}},
      {"only", {{5, 50}}, 0, -1, {}},
  };
  for (const auto &c : cases) {
    std::vector<Pix *> nodes;
    Pix *head = build(c.list, &nodes);
    Pix *const successor = nodes[c.remove]->next;
    Pix *r = Remove_Pix(head, nodes[c.remove]);
    Pix *want = c.returned < 0 ? nullptr : c.returned == 9 ? successor : nodes[c.returned];
    EXPECT_EQ(r, want) << c.name;
    if (c.remove == 0) head = r;
    EXPECT_EQ(walk(head), c.left) << c.name;
    if (c.returned >= 0 && c.returned != 9) {
      // The predecessor now leads to the removed node's successor.
      EXPECT_EQ(r->next, successor) << c.name;
    }
    release(head);
  }
}

TEST(PixelList, Refusals) {
  const std::string banner = "\n A processing error occured ! \n ";
  const struct {
    const char *step, *out;
  } cases[] = {
      {"create-into-head", "Error Create Pix"},
      {"remove-null", "Error Create Pix"},
      {"remove-foreign", "Error Remove Pix : the node is not on the list"},
      {"remove-from-empty", "Error Remove Pix : the node is not on the list"},
  };
  for (const auto &c : cases) {
    qvl_test::ProcessResult r =
        qvl_test::run_process({qvl_test::built_program("pixel_list_driver"), c.step});
    EXPECT_EQ(r.out, banner + c.out + "\n") << c.step;
    EXPECT_EQ(r.status, 1) << c.step;
  }
}

}  // namespace
