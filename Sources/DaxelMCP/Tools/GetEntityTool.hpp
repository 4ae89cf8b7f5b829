#pragma once
// "get_entity": one entity of the graph by identifier or name, with the other entities that
// matched the name, its relationships, the memories about it and the captures behind them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelMCP/MCPTool.hpp"
#include "DaxelMCP/MemoryReader.hpp"

namespace daxel::mcp {

class GetEntityTool final : public MCPTool {
public:
    GetEntityTool();
    const MCPToolDefinition& definition() const override { return definition_; }
    JSONValue call(const MCPArguments& arguments, const MCPBackend& backend) const override;

    /// The entity and up to five other matches, best first: by identifier alone, else by exact
    /// (normalised) name, else by name prefix; ranked user-verified first, then by confidence,
    /// then most recently updated.
    static std::pair<Node, std::vector<Node>> resolve(const std::optional<std::string>& id,
                                                      const std::optional<std::string>& name,
                                                      const std::optional<NodeKind>& kind, const MemoryReader& reader);
    /// The entity's edges, highest confidence first, at most `limit`, with the other end.
    static JSONValue relationships(const TypedID<Node>& entity, int64_t limit, const MemoryReader& reader);
    /// The captures cited by the entity and its memories, at most 50, newest capture first.
    static JSONValue sources(const std::vector<Memory>& memories, const Node& node, const MemoryReader& reader);

private:
    MCPToolDefinition definition_;
};

}  // namespace daxel::mcp
