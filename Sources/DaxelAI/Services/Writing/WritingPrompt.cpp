#include "DaxelAI/Services/Writing/WritingPrompt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

constexpr std::size_t instructionCharacters = 1000;
constexpr std::size_t backgroundCharacters = 800;
constexpr std::size_t maxExamples = 4;
constexpr std::size_t exampleCharacters = 600;

bool isBlank(const std::string& text) { return Text::trimmingWhiteSpace(text).empty(); }
bool isBlank(const std::optional<std::string>& text) { return !text || isBlank(*text); }

/// Whether the task works on a text of the user's (the label "Text to work on").
bool changesText(const WritingTask& task) {
    return std::holds_alternative<WritingTask::Rewrite>(task.value) ||
           std::holds_alternative<WritingTask::Tone>(task.value) ||
           std::holds_alternative<WritingTask::Formality>(task.value) ||
           std::holds_alternative<WritingTask::Shorter>(task.value) ||
           std::holds_alternative<WritingTask::Clearer>(task.value);
}

double limited(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

/// The text trimmed, redacted, cut and escaped, between its tags.
std::string block(std::string_view text, std::string_view tag, std::size_t maxCharacters) {
    const std::string redacted = CredentialRedactor::shared().redact(Text::trimmingWhiteSpace(text)).text;
    // Appended piece by piece: GCC 12 warns wrongly on "<" + std::string(tag).
    std::string out = "<";
    out += tag;
    out += ">\n";
    out += PromptFormatting::escapeBlock(PromptFormatting::truncated(redacted, maxCharacters), tag);
    out += "\n</";
    out += tag;
    out += '>';
    return out;
}

std::size_t characters(int64_t limit) { return static_cast<std::size_t>(std::max<int64_t>(limit, 0)); }

std::string quotedList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back("\"" + item + "\"");
    return PromptFormatting::joined(quoted, ", ");
}

}  // namespace

void WritingPrompt::validate(const WritingRequest& request) {
    const bool noInput = isBlank(request.inputText);
    const auto& task = request.task.value;
    static const std::string selectText = "Select the text you want to change in your app first.";
    if (const auto* rewrite = std::get_if<WritingTask::Rewrite>(&task)) {
        if (noInput) throw DaxelError::invalidInput(selectText);
        if (isBlank(rewrite->instruction)) throw DaxelError::invalidInput("Describe how the text should change.");
    } else if (const auto* freeform = std::get_if<WritingTask::Freeform>(&task)) {
        if (isBlank(freeform->instruction)) throw DaxelError::invalidInput("Describe what you want written.");
    } else if (changesText(request.task)) {
        if (noInput) throw DaxelError::invalidInput(selectText);
    } else if (noInput && isBlank(request.context.conversationText)) {
        throw DaxelError::invalidInput(
            "There is no conversation to work from. Open the thread so Daxel can read it, or select its text "
            "first.");
    }
}

std::string WritingPrompt::twoDecimals(double value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, limited(value), std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

std::string_view WritingPrompt::formalityLabel(double value) {
    const double x = limited(value);
    if (x < 0.2) return "very casual";
    if (x < 0.4) return "casual";
    if (x < 0.6) return "neutral";
    if (x < 0.8) return "fairly formal";
    return "very formal";
}

std::string WritingPrompt::taskDescription(const WritingTask& task) {
    return std::visit(
        [](const auto& t) -> std::string {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, WritingTask::Rewrite>) {
                return "Rewrite the text following this instruction: " + t.instruction;
            } else if constexpr (std::is_same_v<T, WritingTask::Tone>) {
                return "Rewrite the text in a " + std::string(enumText(t.tone)) + " tone, keeping its meaning and facts.";
            } else if constexpr (std::is_same_v<T, WritingTask::Formality>) {
                return "Rewrite the text at formality " + twoDecimals(t.level) +
                       " on a 0 (very casual) to 1 (very formal) scale, which is " +
                       std::string(formalityLabel(t.level)) + ", keeping its meaning and facts.";
            } else if constexpr (std::is_same_v<T, WritingTask::Freeform>) {
                return t.instruction;
            } else if constexpr (std::is_same_v<T, WritingTask::Reply>) {
                return "Draft the user's reply to the latest message in the conversation. Use the user's notes, if "
                       "any, as what the reply should say.";
            } else if constexpr (std::is_same_v<T, WritingTask::Shorter>) {
                return "Make the text noticeably shorter while keeping its meaning, facts and any requests or "
                       "commitments.";
            } else if constexpr (std::is_same_v<T, WritingTask::Clearer>) {
                return "Make the text clearer and easier to follow: simpler sentences, clear structure, same meaning "
                       "and facts.";
            } else if constexpr (std::is_same_v<T, WritingTask::SummarizeConversation>) {
                return "Summarize the conversation for the user: the key points, decisions made, open questions, and "
                       "anything the user has been asked to do. Write it for the user to read, not as a message to "
                       "send.";
            } else {
                static_assert(std::is_same_v<T, WritingTask::SuggestFollowUps>);
                return "Suggest three short, distinct follow-up messages the user could send next in this "
                       "conversation.";
            }
        },
        task.value);
}

std::string WritingPrompt::styleSection() const {
    if (!profile)
        return "Style profile: none yet. Write naturally, clearly and concisely, matching the formality of the "
               "conversation.";
    const StyleProfile& p = *profile;
    std::vector<std::string> lines;
    lines.push_back("Style profile (audience \"" + p.audience + "\", version " + std::to_string(p.version) + "):");
    lines.push_back("- Formality: " + twoDecimals(p.formality) + " (" + std::string(formalityLabel(p.formality)) + ")");
    if (!p.toneDescriptors.empty()) lines.push_back("- Tone: " + PromptFormatting::joined(p.toneDescriptors, ", "));
    if (!p.typicalGreetings.empty()) lines.push_back("- Typical greetings: " + quotedList(p.typicalGreetings));
    if (!p.typicalSignOffs.empty()) lines.push_back("- Typical sign-offs: " + quotedList(p.typicalSignOffs));
    // A stored length that is not a finite number says nothing about the user; it is left out.
    if (p.averageSentenceLength && std::isfinite(*p.averageSentenceLength))
        lines.push_back("- Average sentence length: about " +
                        std::to_string(static_cast<int64_t>(std::round(*p.averageSentenceLength))) + " words");
    lines.push_back(std::string("- Emoji: ") + (p.usesEmoji ? "sometimes" : "never"));
    if (!isBlank(p.instructions))
        lines.push_back("The user's own style instructions (highest priority):\n" +
                        std::string(Text::trimmingWhiteSpace(p.instructions)));
    if (!p.examples.empty()) {
        std::vector<std::string> examples;
        for (std::size_t i = 0; i < p.examples.size() && i < maxExamples; ++i)
            examples.push_back("<example>\n" +
                               PromptFormatting::escapeBlock(
                                   PromptFormatting::truncated(p.examples[i].text, exampleCharacters), "example") +
                               "\n</example>");
        lines.push_back("How the user writes:\n" + PromptFormatting::joined(examples, "\n"));
    }
    return PromptFormatting::joined(lines, "\n");
}

std::string WritingPrompt::contextSection() const {
    const WritingContext& context = request.context;
    std::vector<std::string> parts;
    if (context.app && !context.app->name.empty()) parts.push_back("app: " + context.app->name);
    if (context.windowTitle && !context.windowTitle->empty())
        parts.push_back("window: " + PromptFormatting::cleanedAttribute(*context.windowTitle));
    if (context.url)
        if (const auto url = URLComponents::parse(*context.url))
            if (const auto host = url->host(); host && !host->empty()) parts.push_back("site: " + *host);
    if (parts.empty()) return "Where the user is writing: unknown.";
    return "Where the user is writing: " + PromptFormatting::joined(parts, "; ") + ".";
}

std::string WritingPrompt::userMessage(bool structured) const {
    std::vector<std::string> sections{"Task: " + taskDescription(request.task)};
    if (!isBlank(request.instruction))
        sections.push_back("The user's additional instruction for this task (follow it):\n" +
                           block(*request.instruction, "instruction", instructionCharacters));
    sections.push_back(styleSection());
    sections.push_back(contextSection());
    if (!isBlank(request.context.conversationText))
        sections.push_back(block(*request.context.conversationText, "conversation", characters(maxConversationCharacters)));
    if (!isBlank(request.inputText))
        sections.push_back(std::string(changesText(request.task) ? "Text to work on" : "The user's notes or draft") +
                           ":\n" + block(request.inputText, "input", characters(maxInputCharacters)));
    if (background && !background->items.empty())
        sections.push_back(
            "Background notes from the user's memory (optional; cite by number in used_background if used):\n\n" +
            background->render(backgroundCharacters, ""));
    const bool followUps = std::holds_alternative<WritingTask::SuggestFollowUps>(request.task.value);
    if (structured)
        sections.emplace_back(followUps ? "Put the best suggestion in text and all suggestions (including that one) "
                                          "in alternatives."
                                        : "Put the finished text in text and leave alternatives empty.");
    else
        sections.emplace_back(followUps ? "Write each suggestion on its own line, best first, with no numbering."
                                        : "Write only the finished text.");
    return PromptFormatting::joined(sections, "\n\n");
}

}  // namespace daxel
