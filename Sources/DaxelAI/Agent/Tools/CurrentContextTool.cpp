#include "DaxelAI/Agent/Tools/CurrentContextTool.hpp"

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t fieldCharacters = 500;
constexpr std::size_t visibleCharacters = 3000;

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string firstCleaned(std::string_view text) {
    return AgentEvidence::cleaned(Text::graphemePrefix(text, fieldCharacters));
}

}  // namespace

CurrentContextTool::CurrentContextTool(ScreenObservation observation, ScreenPermission isAllowed,
                                       std::shared_ptr<const SensitiveContentFilter> filter)
    : observation_(std::move(observation)),
      isAllowed_(std::move(isAllowed)),
      filter_(std::move(filter)),
      definition_(AgentToolDefinitions::currentContext()) {}

std::string_view CurrentContextTool::reasonText(const DropReason& reason) {
    return std::visit(
        [](const auto& r) -> std::string_view {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DropReason::SecureField>) return "a password field is focused";
            if constexpr (std::is_same_v<R, DropReason::PrivateBrowsing>) return "the window is private browsing";
            if constexpr (std::is_same_v<R, DropReason::Empty>) return "the window exposes no readable text";
            return "the app or site is excluded";
        },
        reason.value);
}

AgentToolOutput CurrentContextTool::run(const JSONValue&, const AgentToolContext& context) {
    if (!isAllowed_ || !isAllowed_())
        return plainOutput("Screen context is off in Settings, so the current window can't be read.",
                           "Screen context is off");
    const auto reading = observation_ ? observation_() : std::nullopt;
    if (!reading) return plainOutput("Nothing readable is on screen right now.", "Nothing readable");
    const auto decision = filter_->evaluate(*reading, context.captureSettings);
    if (const auto* drop = std::get_if<FilterDecision::Drop>(&decision.value))
        return plainOutput("Screen context is unavailable: " + std::string(reasonText(drop->reason)) + ".",
                           "Window not readable");
    const CaptureObservation& kept = std::get<FilterDecision::Keep>(decision.value).observation;

    AgentToolOutputBuilder builder;
    builder.lines.push_back("Frontmost app: " + AgentEvidence::cleaned(kept.app.name) + " (observed " +
                            AgentDates::timeText(kept.observedAt, context.calendar.get()) + ")");
    if (present(kept.windowTitle)) builder.lines.push_back("Window: " + AgentEvidence::cleaned(*kept.windowTitle));
    if (kept.url) builder.lines.push_back("Address: " + *kept.url);
    if (context.field && !context.field->isSecure) {
        const FieldDescriptor& field = *context.field;
        builder.lines.push_back("Focused field: " + AgentEvidence::cleaned(field.bestDescription()) + " (" +
                                std::string(enumText(field.inputType)) + ")");
        if (present(field.currentText)) builder.lines.push_back("Field value: " + firstCleaned(*field.currentText));
    } else if (present(kept.focusedFieldText)) {
        builder.lines.push_back("Focused field value: " + firstCleaned(*kept.focusedFieldText));
    }
    if (present(kept.selectedText)) builder.lines.push_back("Selected text: " + firstCleaned(*kept.selectedText));
    if (const std::string visible = AgentEvidence::collapse(kept.visibleText); !visible.empty())
        builder.lines.push_back("Visible text (not stored memory; do not cite):\n" +
                                AgentEvidence::fenced(AgentEvidence::shortened(visible, visibleCharacters)));
    return builder.output("Read the current window");
}

}  // namespace daxel
