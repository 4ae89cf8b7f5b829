#pragma once
// "recent_activity": the captures the user had on screen during a time range, most recently
// seen first, each cited and with the start of its text fenced.

#include <memory>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class RecentActivityTool final : public AgentTool {
public:
    explicit RecentActivityTool(std::shared_ptr<SourceRecordStore> sources);

    LLMToolDefinition definition() const override { return definition_; }
    /// "Reading activity since 9:00" (or "Oct 12, 9:00") in the user's current calendar.
    std::string displayTitle(const JSONValue& input) const override;
    /// Throws the store's errors; bad arguments are answered.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

private:
    std::shared_ptr<SourceRecordStore> sources_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
