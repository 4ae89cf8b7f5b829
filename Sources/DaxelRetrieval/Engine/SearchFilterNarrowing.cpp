#include "DaxelRetrieval/Engine/SearchFilterNarrowing.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

SearchFilters narrowed(const SearchFilters& filters, const std::optional<TimeExpression>& time) {
    if (!time || time->isSoft) return filters;
    SearchFilters out = filters;
    if (!filters.capturedWithin) {
        out.capturedWithin = time->interval;
        return out;
    }
    const DateInterval& caller = *filters.capturedWithin;
    const Date start = std::max(caller.start, time->interval.start);
    const Date end = std::min(caller.end(), time->interval.end());
    if (start <= end) out.capturedWithin = DateInterval::between(start, end);
    return out;
}

bool hasEvidenceScopedConstraints(const SearchFilters& filters) {
    return filters.capturedWithin || filters.appBundleIDs || filters.urlHosts;
}

std::vector<SearchFilters> storeSearchPlan(const SearchFilters& filters) {
    if (!hasEvidenceScopedConstraints(filters)) return {filters};
    std::vector<SearchFilters> plan;
    if (filters.targetKinds.contains(SearchTargetKind::source)) {
        SearchFilters sources = filters;
        sources.targetKinds = {SearchTargetKind::source};
        plan.push_back(std::move(sources));
    }
    std::set<SearchTargetKind> rest = filters.targetKinds;
    rest.erase(SearchTargetKind::source);
    if (!rest.empty()) {
        SearchFilters others = filters;
        others.targetKinds = std::move(rest);
        others.capturedWithin.reset();
        others.appBundleIDs.reset();
        others.urlHosts.reset();
        plan.push_back(std::move(others));
    }
    return plan;
}

namespace {

/// The record's seen span overlaps the window, both ends included.
bool seenWithin(const SourceRecord& record, const DateInterval& window) {
    return record.capturedAt <= window.end() && record.lastSeenAt >= window.start;
}

std::optional<std::string> lowercasedHost(const std::string& url) {
    const auto components = URLComponents::parse(url);
    if (!components) return std::nullopt;
    const auto host = components->host();
    if (!host || host->empty()) return std::nullopt;
    return Text::lowercased(*host);
}

}  // namespace

bool MetadataFilter::happened(const Candidate& candidate, const DateInterval& window) {
    const auto anySourceWithin = [&] {
        return std::any_of(candidate.evidenceSources.begin(), candidate.evidenceSources.end(),
                           [&](const SourceRecord& s) { return seenWithin(s, window); });
    };
    if (const SourceRecord* s = candidate.source()) return seenWithin(*s, window);
    if (const Memory* m = candidate.memory()) {
        if (m->occurredAt) return window.contains(*m->occurredAt);
        if (!candidate.evidenceSources.empty()) return anySourceWithin();
        return window.contains(m->createdAt);
    }
    if (!candidate.evidenceSources.empty()) return anySourceWithin();
    return window.contains(candidate.node()->updatedAt);
}

bool MetadataFilter::accepts(const Candidate& candidate) const {
    const SearchFilters& f = filters_;
    if (!f.targetKinds.contains(candidate.target.kind())) return false;
    if (f.layers && !f.layers->contains(candidate.layer())) return false;
    if (const Memory* m = candidate.memory()) {
        if (!f.includeInactiveMemories && m->status != MemoryStatus::active) return false;
        if (f.nodeKinds && std::none_of(candidate.subjects.begin(), candidate.subjects.end(),
                                        [&](const Node& n) { return f.nodeKinds->contains(n.kind); }))
            return false;
    } else if (const Node* n = candidate.node()) {
        if (f.nodeKinds && !f.nodeKinds->contains(n->kind)) return false;
    }
    if (f.capturedWithin && !happened(candidate, *f.capturedWithin)) return false;
    if (f.appBundleIDs &&
        std::none_of(candidate.evidenceSources.begin(), candidate.evidenceSources.end(), [&](const SourceRecord& s) {
            return s.app.bundleID && f.appBundleIDs->contains(*s.app.bundleID);
        }))
        return false;
    if (f.urlHosts) {
        std::set<std::string> allowed;
        for (const std::string& host : *f.urlHosts) allowed.insert(Text::lowercased(host));
        const auto hostAllowed = [&](const SourceRecord& s) {
            if (!s.url) return false;
            const auto host = lowercasedHost(*s.url);
            if (!host) return false;
            return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
                return *host == a || (host->size() > a.size() + 1 && host->ends_with(a) &&
                                      (*host)[host->size() - a.size() - 1] == '.');
            });
        };
        if (std::none_of(candidate.evidenceSources.begin(), candidate.evidenceSources.end(), hostAllowed))
            return false;
    }
    return true;
}

}  // namespace daxel
