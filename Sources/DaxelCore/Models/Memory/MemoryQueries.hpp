#pragma once
// The store's listing requests, answered without ranking: evidence as an activity timeline,
// memory statements and graph nodes.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct ActivityQuery {
    std::optional<DateInterval> within;
    std::optional<std::set<std::string>> appBundleIDs;
    std::optional<std::string> text;
    std::optional<Date> before;
    int64_t limit = 0;
    bool operator==(const ActivityQuery&) const = default;
};
DAXEL_RECORD(ActivityQuery, within, appBundleIDs, text, before, limit)

/// An empty `statuses` set places no restriction (unlike the optional sets).
struct MemoryQuery {
    std::optional<TypedID<Node>> subject;
    std::optional<std::set<MemoryKind>> kinds;
    std::optional<std::set<MemoryLayer>> layers;
    std::set<MemoryStatus> statuses;
    std::optional<TypedID<SourceRecord>> citingSource;
    std::optional<DateInterval> updatedWithin;
    int64_t limit = 0;
    int64_t offset = 0;
    bool operator==(const MemoryQuery&) const = default;
};
DAXEL_RECORD(MemoryQuery, subject, kinds, layers, statuses, citingSource, updatedWithin, limit, offset)

struct NodeQuery {
    std::optional<std::set<NodeKind>> kinds;
    std::optional<std::string> namePrefix;
    int64_t limit = 0;
    int64_t offset = 0;
    bool operator==(const NodeQuery&) const = default;
};
DAXEL_RECORD(NodeQuery, kinds, namePrefix, limit, offset)

}  // namespace daxel
