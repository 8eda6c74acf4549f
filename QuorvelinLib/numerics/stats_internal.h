// Shared pieces of the statistics family (internal, C++ only).
#ifndef QVL_NUMERICS_STATS_INTERNAL_H
#define QVL_NUMERICS_STATS_INTERNAL_H

namespace qvl_stats {

// Ends the run through edit_error with "<op>: the bin count must be at least
// <least> : <nbins>" when nbins < least.
void refuse_bins(const char *op, long long nbins, int least);

}  // namespace qvl_stats

#endif
