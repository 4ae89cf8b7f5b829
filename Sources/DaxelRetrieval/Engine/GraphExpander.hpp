#pragma once
// The graph signal: a walk of the memory graph around seed nodes, the memories about the nearest
// nodes and the evidence of the seeds, ranked by distance from the seeds and, within one
// distance, by what the question's intent asks for.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Query/IntentClassifier.hpp"

namespace daxel {

struct GraphCandidates {
    std::vector<SearchTarget> ordered;
    std::unordered_map<TypedID<Node>, Node> nodes;  ///< every node found, style profiles included
    std::unordered_map<TypedID<Memory>, Memory> memories;  ///< every memory placed in `ordered`
    std::unordered_map<TypedID<Node>, int64_t> depthByNode;
    std::unordered_set<TypedID<Node>> seeds;  ///< every seed asked for, found or not
    bool truncated = false;
};

struct GraphExpander {
    std::shared_ptr<RetrievalGraphReads> graphStore;
    std::shared_ptr<RetrievalMemoryReads> memoryStore;
    int64_t maxDepth = 0;          ///< 0 or less: the seeds only
    int64_t nodeBudget = 0;        ///< raised to the number of seeds
    int64_t maxNodesForMemoryLookup = 0;
    int64_t memoriesPerNode = 0;
    int64_t evidencePerSeed = 0;
    bool includeInactiveMemories = false;
    QueryIntent intent = QueryIntent::recall;

    /// Seeds in order of preference. A store failure ends the expansion with that error.
    GraphCandidates expand(const std::vector<TypedID<Node>>& seeds, std::stop_token token) const;

private:
    std::unordered_map<TypedID<Node>, std::vector<Memory>> fetchMemories(const std::vector<TypedID<Node>>& ids,
                                                                        std::stop_token token) const;
    bool memoryOrder(const Memory& a, const Memory& b) const;
    std::vector<SearchTarget> seedEvidence(const std::vector<const Node*>& nodes) const;
};

}  // namespace daxel
