#pragma once
// What a search hit points to, and the one set of restrictions every search request carries.

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// The kind of a search target; the stored strings name targets in the database.
enum class SearchTargetKind { source, memory, node };
DAXEL_ENUM(SearchTargetKind, (source, "source"), (memory, "memory"), (node, "node"))

/// One evidence record, memory or node, coded as {"memory":{"_0":"<id>"}}.
struct SearchTarget {
    struct Source {
        static constexpr std::string_view caseName = "source";
        TypedID<SourceRecord> id;
        bool operator==(const Source&) const = default;
    };
    struct MemoryTarget {
        static constexpr std::string_view caseName = "memory";
        TypedID<Memory> id;
        bool operator==(const MemoryTarget&) const = default;
    };
    struct NodeTarget {
        static constexpr std::string_view caseName = "node";
        TypedID<Node> id;
        bool operator==(const NodeTarget&) const = default;
    };
    std::variant<Source, MemoryTarget, NodeTarget> value;

    static SearchTarget source(TypedID<SourceRecord> id) { return {Source{std::move(id)}}; }
    static SearchTarget memory(TypedID<Memory> id) { return {MemoryTarget{std::move(id)}}; }
    static SearchTarget node(TypedID<Node> id) { return {NodeTarget{std::move(id)}}; }
    /// The target of the given kind carrying the text unchanged as its identifier.
    static SearchTarget make(SearchTargetKind kind, std::string rawID);

    SearchTargetKind kind() const noexcept { return static_cast<SearchTargetKind>(value.index()); }
    const std::string& rawID() const noexcept {
        return std::visit([](const auto& c) -> const std::string& { return c.id.rawValue; }, value);
    }

    bool operator==(const SearchTarget&) const = default;
    /// Ordered by case, then identifier text.
    friend std::strong_ordering operator<=>(const SearchTarget& a, const SearchTarget& b) {
        if (auto c = a.value.index() <=> b.value.index(); c != 0) return c;
        return a.rawID() <=> b.rawID();
    }
};
DAXEL_SINGLE_PAYLOAD(SearchTarget::Source, id)
DAXEL_SINGLE_PAYLOAD(SearchTarget::MemoryTarget, id)
DAXEL_SINGLE_PAYLOAD(SearchTarget::NodeTarget, id)
DAXEL_PAYLOAD_ENUM(SearchTarget)

inline SearchTarget SearchTarget::make(SearchTargetKind kind, std::string rawID) {
    switch (kind) {
        case SearchTargetKind::source: return source(TypedID<SourceRecord>(std::move(rawID)));
        case SearchTargetKind::memory: return memory(TypedID<Memory>(std::move(rawID)));
        case SearchTargetKind::node: break;
    }
    return node(TypedID<Node>(std::move(rawID)));
}

/// Restrictions of a search. An absent optional restricts nothing; a present set admits only
/// its members (so an empty one admits nothing).
struct SearchFilters {
    std::set<SearchTargetKind> targetKinds;
    std::optional<DateInterval> capturedWithin;
    std::optional<std::set<std::string>> appBundleIDs;
    std::optional<std::set<std::string>> urlHosts;
    std::optional<std::set<NodeKind>> nodeKinds;
    std::optional<std::set<MemoryLayer>> layers;
    bool includeInactiveMemories = false;

    /// Every kind, no other restriction, active memories only.
    static SearchFilters unfiltered();

    bool operator==(const SearchFilters&) const = default;
};
DAXEL_RECORD(SearchFilters, targetKinds, capturedWithin, appBundleIDs, urlHosts, nodeKinds, layers,
             includeInactiveMemories)

inline SearchFilters SearchFilters::unfiltered() {
    static const SearchFilters shared{
        {SearchTargetKind::source, SearchTargetKind::memory, SearchTargetKind::node}, {}, {}, {}, {}, {}, false};
    return shared;
}

}  // namespace daxel
