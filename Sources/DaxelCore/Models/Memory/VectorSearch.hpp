#pragma once
// The records of the memory's vector index: texts waiting for a vector, stored vectors, and
// the nearest-neighbour request and hit.

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

struct EmbeddingWorkItem {
    SearchTarget target;
    std::string text;
    std::string contentHash;
    bool operator==(const EmbeddingWorkItem&) const = default;
};
DAXEL_RECORD(EmbeddingWorkItem, target, text, contentHash)

struct EmbeddingRecord {
    SearchTarget target;
    std::string modelID;
    std::vector<float> vector;
    std::string contentHash;
    Date updatedAt;
    bool operator==(const EmbeddingRecord&) const = default;
};
DAXEL_RECORD(EmbeddingRecord, target, modelID, vector, contentHash, updatedAt)

struct VectorQuery {
    std::vector<float> vector;
    std::string modelID;
    SearchFilters filters;
    int64_t limit = 0;
    float minimumSimilarity = 0;
    bool operator==(const VectorQuery&) const = default;
};
DAXEL_RECORD(VectorQuery, vector, modelID, filters, limit, minimumSimilarity)

struct VectorHit {
    SearchTarget target;
    float similarity = 0;
    bool operator==(const VectorHit&) const = default;
};
DAXEL_RECORD(VectorHit, target, similarity)

}  // namespace daxel
