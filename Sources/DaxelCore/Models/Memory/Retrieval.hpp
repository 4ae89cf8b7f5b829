#pragma once
// The vocabulary of hybrid retrieval: the signals that find things, the query, one ranked
// item and the whole answer. The records clamp and check nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

enum class RetrievalSignal { fullText, vector, graph, recency };
DAXEL_ENUM(RetrievalSignal, (fullText, "full_text"), (vector, "vector"), (graph, "graph"), (recency, "recency"))
/// Maps keyed by signal are JSON objects keyed by the signal's text.
DAXEL_OBJECT_KEYED(RetrievalSignal)

struct RetrievalQuery {
    std::string text;
    SearchFilters filters;
    int64_t limit = 0;
    int64_t graphDepth = 0;
    int64_t graphNodeBudget = 0;
    bool operator==(const RetrievalQuery&) const = default;
};
DAXEL_RECORD(RetrievalQuery, text, filters, limit, graphDepth, graphNodeBudget)

/// One ranked hit; `ranks` holds the 1-based position of the target in each signal that found it.
struct RetrievedItem {
    SearchTarget target;
    double score = 0;
    std::map<RetrievalSignal, int64_t> ranks;
    std::string title;
    std::string snippet;
    Date timestamp;
    MemoryLayer layer = MemoryLayer::evidence;
    std::vector<EvidenceRef> evidence;
    std::optional<std::string> appName;
    std::optional<std::string> url;  ///< absolute address text
    bool operator==(const RetrievedItem&) const = default;
};
DAXEL_RECORD(RetrievedItem, target, score, ranks, title, snippet, timestamp, layer, evidence, appName, url)

struct RetrievalResult {
    std::vector<RetrievedItem> items;
    /// Signals that could not contribute, so the result may be incomplete.
    std::set<RetrievalSignal> degradedSignals;
    bool operator==(const RetrievalResult&) const = default;
};
DAXEL_RECORD(RetrievalResult, items, degradedSignals)

}  // namespace daxel
