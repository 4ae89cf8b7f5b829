#include "DaxelStore/Search/FilterSQL.hpp"

#include <algorithm>

#include "DaxelStore/Database/RowCoding.hpp"

namespace daxel {

namespace {
template <class E>
std::vector<std::string> rawValues(const std::set<E>& values) {
    std::vector<std::string> out;
    for (E v : values) out.emplace_back(enumText(v));
    return out;
}
}  // namespace

std::string FilterSQL::andClauses() const {
    std::string out;
    for (const auto& c : clauses) out += " AND " + c;
    return out;
}

bool FilterSQL::addIn(const std::string& column, std::vector<std::string> values) {
    if (values.empty()) return false;
    std::sort(values.begin(), values.end());
    clauses.push_back(column + " IN (" + placeholders(values.size()) + ")");
    for (auto& v : values) arguments.emplace_back(std::move(v));
    return true;
}

bool FilterSQL::addSourceMatch(const std::string& appColumn, const std::string& hostColumn,
                               const SearchFilters& filters) {
    if (filters.appBundleIDs) {
        if (!addIn(appColumn, {filters.appBundleIDs->begin(), filters.appBundleIDs->end()})) return false;
    }
    if (filters.urlHosts) {
        std::set<std::string> hosts;  // sorted, without duplicates
        for (const auto& h : *filters.urlHosts) hosts.insert(HostNormalizer::normalizeHost(h));
        if (hosts.empty()) return false;
        std::string clause = "(";
        bool first = true;
        for (const auto& host : hosts) {
            if (!first) clause += " OR ";
            first = false;
            clause += hostColumn + " = ? OR " + hostColumn + " LIKE ? ESCAPE '\\'";
            // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string here.
            std::string subdomains = ".";
            subdomains += host;
            std::string pattern = "%";
            pattern += LikePattern::escape(subdomains);
            arguments.emplace_back(host);
            arguments.emplace_back(std::move(pattern));
        }
        clauses.push_back(clause + ")");
    }
    return true;
}

bool FilterSQL::addEvidenceSourceMatch(EvidenceOwner owner, const std::string& ownerColumn,
                                       const SearchFilters& filters) {
    if (!filters.appBundleIDs && !filters.urlHosts) return true;
    FilterSQL inner;
    if (!inner.addSourceMatch("es.app_bundle_id", "es.url_host", filters)) return false;
    std::string clause =
        "EXISTS (SELECT 1 FROM evidence_refs er JOIN source_records es ON es.id = er.source_id\n"
        "        WHERE er.owner_type = '" + std::string(enumText(owner)) + "' AND er.owner_id = " + ownerColumn;
    for (const auto& c : inner.clauses) clause += " AND " + c;
    clauses.push_back(clause + ")");
    for (auto& a : inner.arguments) arguments.push_back(std::move(a));
    return true;
}

std::optional<FilterSQL> FilterSQL::sources(const std::string& a, const SearchFilters& filters) {
    FilterSQL f;
    if (filters.layers && !filters.layers->count(MemoryLayer::evidence)) return std::nullopt;
    if (filters.capturedWithin) {
        f.clauses.push_back(a + ".last_seen_at >= ? AND " + a + ".captured_at <= ?");
        f.arguments.emplace_back(filters.capturedWithin->start);
        f.arguments.emplace_back(filters.capturedWithin->end());
    }
    if (!f.addSourceMatch(a + ".app_bundle_id", a + ".url_host", filters)) return std::nullopt;
    return f;
}

std::optional<FilterSQL> FilterSQL::memories(const std::string& a, const SearchFilters& filters) {
    FilterSQL f;
    if (!filters.includeInactiveMemories) f.clauses.push_back(a + ".status = 'active'");
    if (filters.layers && !f.addIn(a + ".layer", rawValues(*filters.layers))) return std::nullopt;
    if (filters.nodeKinds) {
        if (filters.nodeKinds->empty()) return std::nullopt;
        auto kinds = rawValues(*filters.nodeKinds);
        std::sort(kinds.begin(), kinds.end());
        f.clauses.push_back(
            "EXISTS (SELECT 1 FROM memory_subjects ms JOIN nodes sn ON sn.id = ms.node_id\n"
            "        WHERE ms.memory_id = " + a + ".id AND sn.kind IN (" + placeholders(kinds.size()) + "))");
        for (auto& k : kinds) f.arguments.emplace_back(std::move(k));
    }
    if (filters.capturedWithin) {
        f.clauses.push_back("COALESCE(" + a + ".occurred_at, " + a + ".created_at) BETWEEN ? AND ?");
        f.arguments.emplace_back(filters.capturedWithin->start);
        f.arguments.emplace_back(filters.capturedWithin->end());
    }
    if (!f.addEvidenceSourceMatch(EvidenceOwner::memory, a + ".id", filters)) return std::nullopt;
    return f;
}

std::optional<FilterSQL> FilterSQL::nodes(const std::string& a, const SearchFilters& filters) {
    FilterSQL f;
    if (filters.nodeKinds && !f.addIn(a + ".kind", rawValues(*filters.nodeKinds))) return std::nullopt;
    if (filters.layers && !f.addIn(a + ".layer", rawValues(*filters.layers))) return std::nullopt;
    if (filters.capturedWithin) {
        f.clauses.push_back(a + ".updated_at BETWEEN ? AND ?");
        f.arguments.emplace_back(filters.capturedWithin->start);
        f.arguments.emplace_back(filters.capturedWithin->end());
    }
    if (!f.addEvidenceSourceMatch(EvidenceOwner::node, a + ".id", filters)) return std::nullopt;
    return f;
}

}  // namespace daxel
