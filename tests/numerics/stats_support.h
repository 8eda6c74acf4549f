// Shared pieces of the statistics tests: the bin rule on accumulated edges.
#ifndef QVL_TESTS_STATS_SUPPORT_H
#define QVL_TESTS_STATS_SUPPORT_H

#include <vector>

namespace qvl_stats_test {

// Edges min, min + w, ... accumulated in float32, w = (max - min) / nbins.
inline std::vector<float> accumulated_edges(float min, float max, int nbins) {
  const float w = (max - min) / (float)nbins;
  std::vector<float> edge(nbins + 1);
  edge[0] = min;
  for (int k = 1; k <= nbins; ++k) edge[k] = edge[k - 1] + w;
  return edge;
}

// Centres w/2 + min, then + w each, accumulated in float32.
inline std::vector<float> accumulated_centres(float min, float max, int nbins) {
  const float w = (max - min) / (float)nbins;
  std::vector<float> c(nbins);
  c[0] = w / 2 + min;
  for (int k = 1; k < nbins; ++k) c[k] = c[k - 1] + w;
  return c;
}

// Counts by the bin rule edge[k] <= v < edge[k+1], value by value.
template <class T>
std::vector<float> rule_counts(const std::vector<T> &x, float min, float max, int nbins) {
  const std::vector<float> edge = accumulated_edges(min, max, nbins);
  std::vector<float> counts(nbins, 0.0f);
  for (T v : x)
    for (int k = 0; k < nbins; ++k)
      if (edge[k] <= v && v < edge[k + 1]) counts[k] += 1.0f;
  return counts;
}

}  // namespace qvl_stats_test

#endif
