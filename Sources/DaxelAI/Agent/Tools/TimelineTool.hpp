#pragma once
// "timeline": the events, decisions and commitments about an entity or a topic as dated lines,
// oldest first, each cited from its evidence.

#include <memory>
#include <vector>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class TimelineTool final : public AgentTool {
public:
    /// The kinds a timeline holds, in the order the schema lists them.
    static const std::vector<MemoryKind>& allowedKinds();

    TimelineTool(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<GraphStore> graph,
                 std::shared_ptr<MemoryRecordStore> memories, std::shared_ptr<SourceRecordStore> sources);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue& input) const override;
    /// Throws the stores' and the retriever's errors; bad arguments are answered.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

private:
    std::shared_ptr<HybridRetriever> retriever_;
    std::shared_ptr<GraphStore> graph_;
    std::shared_ptr<MemoryRecordStore> memories_;
    std::shared_ptr<SourceRecordStore> sources_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
