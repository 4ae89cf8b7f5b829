#pragma once
// The retrieval module's operations on search filters: the question's time merged into the
// caller's filters, the split into the filter sets the store applies, and the check of every
// hydrated candidate against the filters. The capture window, applications and web hosts are
// properties of captured evidence: the store applies them to source records only, and the
// metadata filter applies them to every candidate through its evidence sources.

#include <optional>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelRetrieval/Engine/Candidate.hpp"
#include "DaxelRetrieval/Query/TimeExpressionParser.hpp"

namespace daxel {

/// The filters with the question's time range merged in: unchanged for no or a soft expression;
/// the overlap with a caller's window, or the caller's window alone when they do not overlap.
SearchFilters narrowed(const SearchFilters& filters, const std::optional<TimeExpression>& time);
/// A capture window, applications or web hosts are set (an empty set counts as set).
bool hasEvidenceScopedConstraints(const SearchFilters& filters);
/// The filter sets the store searches with: the filters themselves without evidence-scoped
/// constraints; otherwise sources with them, then the other kinds without them.
std::vector<SearchFilters> storeSearchPlan(const SearchFilters& filters);

class MetadataFilter {
public:
    explicit MetadataFilter(SearchFilters filters) : filters_(std::move(filters)) {}

    /// The candidate satisfies every restriction of the filters.
    bool accepts(const Candidate& candidate) const;
    const SearchFilters& filters() const { return filters_; }

private:
    static bool happened(const Candidate& candidate, const DateInterval& window);

    SearchFilters filters_;
};

}  // namespace daxel
