#pragma once
// The one object that answers a retrieval query with ranked evidence: the question analysed, the
// filters narrowed by its time, four signals run at once (full text, vectors, structured
// lookups, entities), the graph walked around the entities found, every admitted candidate
// loaded in one batch, filtered, fused, collapsed and built into items. Failing signals are
// left out and named; only a full-text or loading failure fails the whole call.

#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelRetrieval/Engine/EntityResolver.hpp"
#include "DaxelRetrieval/Engine/GraphExpander.hpp"
#include "DaxelRetrieval/Engine/RankFusion.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {

/// Everything one retrieval found, for callers that build evidence and abstentions from it.
struct HybridRetrievalOutput {
    RetrievalResult result;
    AnalyzedQuery analysis;
    SearchFilters effectiveFilters;  ///< the caller's filters narrowed by the question's time
    std::vector<Node> resolvedEntities;
    std::vector<std::string> unmatchedProperNouns;
    std::unordered_map<TypedID<SourceRecord>, SourceRecord> sources;  ///< the items' evidence
    bool graphTruncated = false;
};

class DetailedHybridRetriever : public HybridRetriever {
public:
    virtual HybridRetrievalOutput retrieveDetailed(const RetrievalQuery& query, std::stop_token token) = 0;
};

class HybridRetrievalEngine final : public DetailedHybridRetriever {
public:
    /// The calendar reads the question's time expressions; the analyzer keeps 8 keywords.
    HybridRetrievalEngine(std::shared_ptr<RetrievalStore> store, std::shared_ptr<EmbeddingProvider> embedder,
                          std::shared_ptr<const WallClock> clock, std::shared_ptr<const Calendar> calendar,
                          RetrievalTuning tuning);

    HybridRetrievalOutput retrieveDetailed(const RetrievalQuery& query, std::stop_token token) override;
    RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token token) override;

    const RetrievalTuning& tuning() const { return tuning_; }
    const QueryAnalyzer& analyzer() const { return analyzer_; }

    /// Throws the error again when it is a cancellation (CancellationError or
    /// DaxelError.cancelled); returns for any other error, leaving the caller to degrade.
    static void rethrowIfCancelled(std::exception_ptr error);

private:
    std::shared_ptr<RetrievalStore> store_;
    std::shared_ptr<EmbeddingProvider> embedder_;
    std::shared_ptr<const WallClock> clock_;
    QueryAnalyzer analyzer_;
    RetrievalTuning tuning_;
};

}  // namespace daxel
