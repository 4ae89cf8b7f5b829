#include "DaxelAI/Services/Voice/VoiceWriter.hpp"

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t conversationCharacters = 5000;
constexpr std::size_t factsCharacters = 3000;
constexpr std::size_t draftCharacters = 4000;
constexpr std::size_t instructionCharacters = 1500;
constexpr std::string_view earlierTextCut = "[\u2026earlier text cut\u2026] ";

/// A section of the message: the heading, the element holding the text, or nothing for a blank
/// text. The text is cut to the limit and kept from closing its element.
std::optional<std::string> tagged(const std::optional<std::string>& text, std::string_view heading,
                                  std::string_view tag, std::size_t maxCharacters) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = Text::trimmingWhiteSpace(*text);
    if (trimmed.empty()) return std::nullopt;
    std::string out(heading);
    out += "\n<";
    out += tag;
    out += ">\n";
    out += PromptFormatting::escapeClosingTags(PromptFormatting::truncated(trimmed, maxCharacters));
    out += "\n</";
    out += tag;
    out += '>';
    return out;
}

}  // namespace

VoiceWriter::VoiceWriter(std::shared_ptr<LLMProviderSource> providers, std::shared_ptr<VoiceProviding> voice,
                         VoiceService::Settings settings, PromptReader prompts)
    : providers_(std::move(providers)),
      voice_(std::move(voice)),
      settings_(std::move(settings)),
      prompts_(std::move(prompts)) {}

std::string VoiceWriter::situationLine(const VoiceSituation& situation) {
    std::vector<std::string> parts;
    if (situation.register_) parts.push_back("kind of writing: " + Text::lowercased(title(*situation.register_)));
    if (situation.audience) parts.push_back("to / in: " + PromptFormatting::cleanedAttribute(*situation.audience));
    if (situation.category) parts.push_back("place: " + Text::lowercased(title(*situation.category)));
    return "Situation: " + (parts.empty() ? std::string("a message") : PromptFormatting::joined(parts, "; ")) + ".";
}

std::string VoiceWriter::userMessage(const VoiceWriteRequest& request, const std::optional<VoiceContext>& context) {
    std::vector<std::string> sections{situationLine(request.situation)};
    sections.push_back(context && context->isUsable() ? context->promptBlock() : std::string(noSamplesText));
    if (request.conversation) {
        const std::string_view trimmed = Text::trimmingWhiteSpace(*request.conversation);
        if (!trimmed.empty()) {
            const std::string redacted = CredentialRedactor::shared().redact(trimmed).text;
            const std::string_view tail = PromptFormatting::lastCharacters(redacted, conversationCharacters);
            std::string text = tail.size() == redacted.size() ? redacted : std::string(earlierTextCut) + std::string(tail);
            sections.push_back(
                "What is on screen right now (the conversation or page; newest text last):\n<conversation>\n" +
                PromptFormatting::escapeClosingTags(text) + "\n</conversation>");
        }
    }
    if (auto facts = tagged(request.facts, "Facts from the user's memory that the message may use:", "facts",
                            factsCharacters))
        sections.push_back(std::move(*facts));
    if (auto draft = tagged(request.existingText,
                            "A draft to rewrite in the user's voice (keep its meaning and facts):", "draft",
                            draftCharacters))
        sections.push_back(std::move(*draft));
    if (auto instruction =
            tagged(request.instruction, "What the message should say:", "instruction", instructionCharacters))
        sections.push_back(std::move(*instruction));
    if (request.isSingleLine) sections.emplace_back("This is a single-line field: one line, no line breaks.");
    sections.emplace_back("Write the message now.");
    return PromptFormatting::joined(sections, "\n\n");
}

std::string VoiceWriter::clean(std::string_view reply, bool singleLine) {
    std::string text(Text::trimmingWhiteSpace(reply));
    if (text.starts_with("```")) {
        std::string unfenced;
        for (std::size_t at = 0; at < text.size();) {
            if (text.compare(at, 3, "```") == 0) {
                at += 3;
            } else {
                unfenced += text[at++];
            }
        }
        text = Text::trimmingWhiteSpace(unfenced);
    }
    for (const std::string_view label : {"Message:", "Draft:", "Reply:", "Here's the message:", "Here is the message:"})
        if (text.starts_with(label)) text = Text::trimmingWhiteSpace(std::string_view(text).substr(label.size()));
    if (Text::graphemeCount(text) > 1) {
        for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"\"", "\""},
                                          std::pair<std::string_view, std::string_view>{"\u201C", "\u201D"}}) {
            if (text.starts_with(open) && text.ends_with(close)) {
                const std::string_view inner =
                    std::string_view(text).substr(open.size(), text.size() - open.size() - close.size());
                text = Text::trimmingWhiteSpace(inner);
                break;
            }
        }
    }
    if (singleLine) {
        std::vector<std::string> pieces(1);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t start = at;
            const char32_t c = Text::decodeCodePoint(text, at);
            if (Text::isLineBreak(c)) {
                pieces.emplace_back();
            } else {
                pieces.back().append(text, start, at - start);
            }
        }
        std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
        text = PromptFormatting::joined(pieces, " ");
    }
    return text;
}

LLMRequest VoiceWriter::request(const ResolvedLLM& resolved, std::string system, std::string message,
                                std::vector<TypedID<SourceRecord>> sources) const {
    LLMRequest request;
    request.purpose = LLMPurpose::writing;
    request.modelID = resolved.modelID;
    request.system = std::move(system);
    request.messages = {LLMMessage::user(std::move(message))};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::low;
    request.includedSourceIDs = std::move(sources);
    return request;
}

VoiceWriter::Polished VoiceWriter::repaired(std::string text, StyleConformance conformance,
                                            const VoiceContext& context, bool singleLine,
                                            const ResolvedLLM& resolved) const {
    Polished kept{std::move(text), std::move(conformance), false};
    if (!settings_().voice.repairsOffStyleDrafts || !kept.conformance.needsRepair()) return kept;

    const std::string message = context.promptBlock() +
                                "\n\nThis draft was written for the user but breaks their habits:\n<draft>\n" +
                                PromptFormatting::escapeClosingTags(kept.text) +
                                "\n</draft>\n\nFix exactly these problems, keep the meaning and every fact, and "
                                "change nothing else:\n" +
                                kept.conformance.repairInstructions() + "\n\nReturn only the corrected message text.";
    std::string candidate;
    try {
        const std::string system = prompts_(DaxelAIModule::Prompt::voiceWriterSystem);
        const LLMResponse reply =
            resolved.provider->complete(request(resolved, system, message, context.exemplarSourceIDs()), {});
        candidate = clean(reply.text, singleLine);
    } catch (const std::exception&) {
        return kept;  // the first draft stands
    }
    if (candidate.empty()) candidate = kept.text;
    StyleConformance score = context.conformance(candidate);
    if (score.severityTotal() < kept.conformance.severityTotal())
        return Polished{std::move(candidate), std::move(score), true};
    return kept;
}

VoiceWriter::Polished VoiceWriter::polish(const std::string& text, const VoiceContext& context,
                                          const VoiceWriteRequest& request, const ResolvedLLM& resolved) const {
    return repaired(text, context.conformance(text), context, request.isSingleLine, resolved);
}

VoiceDraft VoiceWriter::write(const VoiceWriteRequest& writeRequest) {
    const std::optional<VoiceContext> context = voice_->context(writeRequest.situation);
    const ResolvedLLM resolved = providers_->resolve(LLMPurpose::writing);
    std::string message = userMessage(writeRequest, context);
    std::string system = prompts_(DaxelAIModule::Prompt::voiceWriterSystem);
    const LLMResponse reply = resolved.provider->complete(
        request(resolved, std::move(system), std::move(message),
                context ? context->exemplarSourceIDs() : std::vector<TypedID<SourceRecord>>{}),
        {});
    std::string text = clean(reply.text, writeRequest.isSingleLine);

    VoiceDraft draft;
    if (!context || !context->isUsable()) {
        draft.text = std::move(text);
        draft.conformance = StyleConformance{1.0, {}};
        return draft;
    }
    Polished polished = polish(text, *context, writeRequest, resolved);
    draft.text = std::move(polished.text);
    draft.conformance = std::move(polished.conformance);
    draft.repaired = polished.repaired;
    draft.explanation = context->explanation();
    draft.exemplarSourceIDs = context->exemplarSourceIDs();
    draft.usedVoice = true;
    return draft;
}

}  // namespace daxel
