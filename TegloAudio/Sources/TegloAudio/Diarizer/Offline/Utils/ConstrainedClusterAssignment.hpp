#pragma once
// Global speakers for embeddings such that no two local speakers of one chunk share one.

#include <cstdint>
#include <vector>

namespace teglo::ConstrainedClusterAssignment {

/// One global speaker per embedding (a score row per embedding, one score per speaker), by the
/// maximum-score assignment within each chunk; −2 where a chunk has more local speakers than
/// there are speakers, and for every embedding when the two lists differ in length.
std::vector<int64_t> assign(const std::vector<std::vector<double>>& scores, const std::vector<int64_t>& chunkIndices);

}  // namespace teglo::ConstrainedClusterAssignment
