#pragma once
// "get_entity": one graph node by identifier, name, alias or name prefix, with its aliases,
// attributes, summary, links and newest memories, each memory cited from its evidence; several
// matches are listed for the model to ask which one is meant.

#include <memory>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class GetEntityTool final : public AgentTool {
public:
    GetEntityTool(std::shared_ptr<GraphStore> graph, std::shared_ptr<MemoryRecordStore> memories,
                  std::shared_ptr<SourceRecordStore> sources);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue& input) const override;
    /// Throws the stores' errors; bad arguments are answered.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

private:
    /// The nodes the query names: by identifier, else by exact name or alias, else by prefix.
    std::vector<Node> resolve(const std::string& query);
    AgentToolOutput describe(const Node& node, int64_t depth, const AgentToolContext& context);

    std::shared_ptr<GraphStore> graph_;
    std::shared_ptr<MemoryRecordStore> memories_;
    std::shared_ptr<SourceRecordStore> sources_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
