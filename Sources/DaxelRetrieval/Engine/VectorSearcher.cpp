#include "DaxelRetrieval/Engine/VectorSearcher.hpp"

#include <algorithm>

#include "DaxelRetrieval/Engine/SearchFilterNarrowing.hpp"

namespace daxel {

std::optional<VectorCandidates> VectorSearcher::search(const std::string& text, const SearchFilters& filters,
                                                       std::stop_token token) const {
    if (filters.targetKinds.empty()) return VectorCandidates{};
    const std::vector<std::vector<float>> vectors = embedder->embed({text}, token);
    if (vectors.empty()) return std::nullopt;
    const std::vector<float>& query = vectors.front();
    const int64_t dimensions = embedder->dimensions();
    if (dimensions >= 1 && static_cast<int64_t>(query.size()) != dimensions) return std::nullopt;
    if (std::all_of(query.begin(), query.end(), [](float v) { return v == 0.0f; })) return std::nullopt;

    const std::string modelID = embedder->modelID();
    std::vector<VectorHit> hits;
    for (const SearchFilters& set : storeSearchPlan(filters)) {
        auto found = store->nearestNeighbors(VectorQuery{query, modelID, set, limit, minimumSimilarity}, token);
        hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    std::stable_sort(hits.begin(), hits.end(), [](const VectorHit& a, const VectorHit& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        return a.target.rawID() < b.target.rawID();
    });
    VectorCandidates out;
    for (const VectorHit& hit : hits)
        if (out.similarity.try_emplace(hit.target, hit.similarity).second) out.ordered.push_back(hit.target);
    return out;
}

}  // namespace daxel
