#pragma once
// The signal that finds records without matching text: the evidence captured in a time window
// for questions about recent activity, and the memories of the kinds a question's intent asks
// for, newest first.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {

struct StructuredCandidates {
    std::vector<SearchTarget> ordered;  ///< sources and memories, newest first
    std::unordered_map<TypedID<SourceRecord>, SourceRecord> sources;
    std::unordered_map<TypedID<Memory>, Memory> memories;
};

struct StructuredSearcher {
    std::shared_ptr<RetrievalSourceReads> sourceStore;
    std::shared_ptr<RetrievalMemoryReads> memoryStore;
    int64_t limit = 0;
    double defaultActivityWindow = 0;  ///< seconds back from now when the filters name no time

    /// Whether the signal applies to the question: its intent asks for memories of some kinds,
    /// or it lists recent activity. When it does not, `search` answers none at once.
    static bool applies(const AnalyzedQuery& analysis, const SearchFilters& filters);

    /// None when the signal does not apply to the question. At most two store calls, activity
    /// first; a failing call ends the search with its error.
    std::optional<StructuredCandidates> search(const AnalyzedQuery& analysis, const SearchFilters& filters, Date now,
                                               std::stop_token token) const;
};

}  // namespace daxel
