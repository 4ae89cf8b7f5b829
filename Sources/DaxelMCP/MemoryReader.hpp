#pragma once
// The memory server's narrow, read-only view of the memory store: the eight reads its tools
// make. Nothing here can change the store.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel {

/// May be called from any thread; failures are thrown as DaxelError.
class MemoryReader {
public:
    virtual ~MemoryReader() = default;
    virtual std::vector<SourceRecord> activity(const ActivityQuery& query) const = 0;
    virtual std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) const = 0;
    virtual std::optional<Node> node(const TypedID<Node>& id) const = 0;
    virtual std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) const = 0;
    virtual std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) const = 0;
    virtual std::vector<Node> nodes(const NodeQuery& query) const = 0;
    virtual std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                    const std::optional<std::set<EdgeKind>>& kinds) const = 0;
    virtual std::vector<Memory> memories(const MemoryQuery& query) const = 0;
};

}  // namespace daxel
