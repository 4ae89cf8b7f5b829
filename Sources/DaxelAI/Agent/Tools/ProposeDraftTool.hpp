#pragma once
// "propose_draft": a text the user reviews before copying or inserting it themselves. The
// model's citation markers are removed and, when a voice writer is configured, the text is
// rewritten in the user's own voice; nothing is ever sent.

#include <memory>
#include <optional>
#include <string_view>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"

namespace daxel {

class ProposeDraftTool final : public AgentTool {
public:
    /// The longest draft proposed, in characters.
    static constexpr std::size_t maxCharacters = 8000;

    /// Without a voice writer the model's text is proposed as written.
    ProposeDraftTool(std::shared_ptr<VoiceWriting> voice, std::shared_ptr<const WallClock> clock);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue& input) const override;
    /// Bad arguments are answered and a failing voice writer is passed over, so only a
    /// cancellation reaches the caller.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

    /// The register a "medium" names: chat, email, social or notes; none for anything else.
    static std::optional<WritingRegister> registerFor(const std::optional<std::string>& medium);

private:
    std::shared_ptr<VoiceWriting> voice_;
    std::shared_ptr<const WallClock> clock_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
