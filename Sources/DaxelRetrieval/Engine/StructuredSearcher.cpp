#include "DaxelRetrieval/Engine/StructuredSearcher.hpp"

#include <algorithm>

namespace daxel {

namespace {
bool listsActivity(const AnalyzedQuery& analysis, const SearchFilters& filters) {
    return analysis.intent == QueryIntent::whatWasIDoing ||
           (analysis.intent == QueryIntent::recall && filters.capturedWithin.has_value());
}
}  // namespace

bool StructuredSearcher::applies(const AnalyzedQuery& analysis, const SearchFilters& filters) {
    return memoryKinds(analysis.intent).has_value() || listsActivity(analysis, filters);
}

std::optional<StructuredCandidates> StructuredSearcher::search(const AnalyzedQuery& analysis,
                                                               const SearchFilters& filters, Date now,
                                                               std::stop_token token) const {
    if (!applies(analysis, filters)) return std::nullopt;
    const auto kinds = memoryKinds(analysis.intent);
    const bool listActivity = listsActivity(analysis, filters);

    StructuredCandidates out;
    std::vector<std::pair<SearchTarget, Date>> dated;
    if (listActivity && filters.targetKinds.contains(SearchTargetKind::source)) {
        const DateInterval window =
            filters.capturedWithin.value_or(DateInterval::between(now.adding(-defaultActivityWindow), now));
        ActivityQuery query{window, filters.appBundleIDs, std::nullopt, std::nullopt, limit};
        for (SourceRecord& record : sourceStore->activity(query, token)) {
            dated.emplace_back(SearchTarget::source(record.id), record.lastSeenAt);
            auto id = record.id;
            out.sources.insert_or_assign(std::move(id), std::move(record));
        }
    }
    if (kinds && filters.targetKinds.contains(SearchTargetKind::memory)) {
        MemoryQuery query;
        query.kinds = kinds;
        query.layers = filters.layers;
        query.statuses = filters.includeInactiveMemories
                             ? std::set<MemoryStatus>{MemoryStatus::active, MemoryStatus::superseded,
                                                      MemoryStatus::retracted}
                             : std::set<MemoryStatus>{MemoryStatus::active};
        query.limit = filters.capturedWithin ? limit * 3 : limit;
        query.offset = 0;
        for (Memory& memory : memoryStore->memories(query, token)) {
            dated.emplace_back(SearchTarget::memory(memory.id), memory.occurredAt.value_or(memory.createdAt));
            auto id = memory.id;
            out.memories.insert_or_assign(std::move(id), std::move(memory));
        }
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first.rawID() < b.first.rawID();
    });
    for (auto& [target, date] : dated) out.ordered.push_back(std::move(target));
    return out;
}

}  // namespace daxel
