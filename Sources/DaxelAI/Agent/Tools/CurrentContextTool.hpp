#pragma once
// "current_context": a live reading of the frontmost window (application, title, address,
// focused field, selection and the start of the visible text) when the user allows it and the
// content rules keep it. Nothing is cited: the reading is not memory.

#include <memory>

#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"
#include "DaxelCore/Protocols/SensitiveContentFilter.hpp"

namespace daxel {

class CurrentContextTool final : public AgentTool {
public:
    CurrentContextTool(ScreenObservation observation, ScreenPermission isAllowed,
                       std::shared_ptr<const SensitiveContentFilter> filter);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue&) const override { return "Reading the current window"; }
    /// Always answers; a refusal is an ordinary answer.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

    /// Why a dropped reading cannot be shown, as the end of a sentence.
    static std::string_view reasonText(const DropReason& reason);

private:
    ScreenObservation observation_;
    ScreenPermission isAllowed_;
    std::shared_ptr<const SensitiveContentFilter> filter_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
