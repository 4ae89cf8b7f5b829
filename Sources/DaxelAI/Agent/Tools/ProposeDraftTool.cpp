#include "DaxelAI/Agent/Tools/ProposeDraftTool.hpp"

#include "DaxelAI/Agent/AgentCitations.hpp"
#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

ProposeDraftTool::ProposeDraftTool(std::shared_ptr<VoiceWriting> voice, std::shared_ptr<const WallClock> clock)
    : voice_(std::move(voice)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      definition_(AgentToolDefinitions::proposeDraft()) {}

std::string ProposeDraftTool::displayTitle(const JSONValue& input) const {
    const auto purpose = AgentToolInput{input}.string("purpose");
    return purpose ? "Drafting: " + AgentEvidence::shortened(*purpose, 40) : "Drafting";
}

std::optional<WritingRegister> ProposeDraftTool::registerFor(const std::optional<std::string>& medium) {
    if (!medium) return std::nullopt;
    const std::string m = Text::lowercased(*medium);
    if (m == "chat" || m == "message" || m == "text" || m == "dm") return WritingRegister::chat;
    if (m == "email" || m == "mail") return WritingRegister::email;
    if (m == "social" || m == "post" || m == "tweet") return WritingRegister::social;
    if (m == "note" || m == "notes" || m == "doc") return WritingRegister::notes;
    return std::nullopt;
}

AgentToolOutput ProposeDraftTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    std::string purpose;
    std::string text;
    try {
        purpose = in.requiredString("purpose");
        const std::string given = in.requiredString("text");
        (void)in.integers("evidence");  // the turn reads the numbers; a wrong shape is answered here
        text = std::string(Text::trimmingWhiteSpace(AgentCitationText::renumber(given, {})));
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }
    if (text.empty()) return inputErrorOutput(AgentToolInputError("`text` is empty once citation markers are removed."));
    if (Text::graphemeCount(text) > maxCharacters)
        return inputErrorOutput(AgentToolInputError("The draft is longer than 8000 characters; shorten it."));

    bool usedVoice = false;
    std::string draft = text;
    if (voice_) {
        const std::string topic = purpose + " " + text;
        const Date now = clock_->now();
        VoiceWriteRequest request;
        if (context.field) {
            request.situation = VoiceSituation::forField(context.field->app, context.field->windowTitle,
                                                         context.field->url, topic, now);
            request.isSingleLine = !context.field->isMultiline;
        } else {
            request.situation.register_ = registerFor(in.string("medium"));
            request.situation.audience = in.string("audience");
            request.situation.topicText = topic;
            request.situation.now = now;
        }
        request.existingText = text;
        try {
            const VoiceDraft written = voice_->write(request);
            if (written.usedVoice && !written.text.empty()) {
                draft = written.text;
                usedVoice = true;
            }
        } catch (...) {
            if (ToolUsingAgent::isCancellation(std::current_exception())) throw;
        }
    }

    AgentToolOutput output;
    output.content = std::string("Draft shown to the user for review") +
                     (usedVoice ? ", rewritten in their own writing voice" : "") +
                     ". It has not been sent or inserted; say so briefly if you mention it.";
    output.displayResult = usedVoice ? "Draft ready, in your voice" : "Draft ready";
    output.draft = DraftProposal{std::move(draft), purpose,
                                 context.field ? std::optional(context.field->id) : std::nullopt, {}};
    return output;
}

}  // namespace daxel
