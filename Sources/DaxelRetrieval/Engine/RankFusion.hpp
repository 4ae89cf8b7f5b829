#pragma once
// Which candidates of the four signals take part, how each is scored by weighted reciprocal-rank
// fusion with recency, confidence, intent and entity factors, and which near duplicates drop.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "DaxelRetrieval/Engine/Candidate.hpp"
#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {

struct RankFusion {
    RetrievalTuning tuning;
    Date now;
    QueryIntent intent = QueryIntent::recall;
    double recencyBoost = 0;
    std::unordered_set<TypedID<Node>> seeds;
    std::unordered_set<TypedID<SourceRecord>> seedEvidence;
    std::vector<std::string> entityNames;  ///< sorted

    /// 1 for a source; for a memory or node 1 when the user confirmed it, else 0.6 + 0.4 ×
    /// confidence; times the inferred-layer factor in the inferred layer.
    double confidenceFactor(const Candidate& candidate) const;
    /// Linked to a seed node, to a seed's evidence, or naming an entity in its text.
    bool isLinkedToEntity(const Candidate& candidate) const;
    bool matchesIntent(const Candidate& candidate) const;
    /// ((C × (R × (B × D + 1))) × I) × E, unclamped.
    double score(const Candidate& candidate) const;
};

struct ScoredCandidate {
    Candidate candidate;
    double score = 0;
};

/// Whether a target the signals found takes part: anything found by full text or the graph, a
/// vector-only find similar enough, and a structured find when the question asks about the
/// user's own activity or has no content terms.
bool admits(const std::map<RetrievalSignal, int64_t>& ranks, std::optional<float> similarity,
            const AnalyzedQuery& analysis, const RetrievalTuning& tuning);

/// Highest score first; equal scores by the target's identifier text.
void sortByScore(std::vector<ScoredCandidate>& scored);

/// Keeps the sorted pairs that are no near duplicate of a pair kept before them (memories by
/// their normalised statement, sources by the shingle similarity of their texts), at most
/// `limit` of them.
std::vector<ScoredCandidate> collapseDuplicates(std::vector<ScoredCandidate> sorted, int64_t limit,
                                                const RetrievalTuning& tuning);

}  // namespace daxel
