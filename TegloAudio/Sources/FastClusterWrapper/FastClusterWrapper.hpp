#pragma once
// Centroid-linkage agglomerative clustering of vectors behind a flat function interface: the
// generic algorithm for vector data (fresh node numbers for new clusters, a lower bound of
// each node's distance to its nearest lower-numbered neighbour, a binary min-heap of those
// bounds), so no pairwise distance matrix is ever formed.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Writes the dendrogram of `count` rows of `dimension` doubles (row-major) into `output`:
/// count − 1 rows of [smaller node, larger node, centroid distance, size] in merge order;
/// the cluster made by row r is node count + r. Returns 0 on success (nothing written for
/// count 0 or 1); 1 for a null pointer or a dimension of 0; 2 when count or dimension is 2^31
/// or more; 3 when `outputCapacity` (in doubles) is below 4 × count − 4; 4 when memory runs
/// out; 5 when a distance is NaN; 255 for any other failure. Never raises.
uint32_t fastcluster_compute_centroid_linkage(const double* features, size_t count, size_t dimension, double* output,
                                              size_t outputCapacity);

#ifdef __cplusplus
}
#endif
