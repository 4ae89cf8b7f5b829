#pragma once
// "get_source": up to 4000 characters of one captured source, placed around a phrase when the
// model gives one, with the one citation of that source. Deleted and excluded sources are
// refused.

#include <memory>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class GetSourceTool final : public AgentTool {
public:
    explicit GetSourceTool(std::shared_ptr<SourceRecordStore> sources);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue&) const override { return "Opening a source"; }
    /// Throws the store's errors; bad arguments are answered.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

private:
    std::shared_ptr<SourceRecordStore> sources_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
