#include "DaxelAI/Services/FieldFill/FieldFillPrompt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

constexpr std::string_view truncatedMark = " [\u2026truncated]";

std::string redacted(std::string_view text) { return CredentialRedactor::shared().redact(text).text; }

std::string withUnderscoresAsSpaces(std::string_view raw) {
    std::string out(raw);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string formatted(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string block(std::string_view header, std::string_view text, std::string_view tag) {
    std::string out(header);
    out += "<";
    out += tag;
    out += ">\n";
    out += PromptFormatting::escapeBlock(text, tag);
    out += "\n</";
    out += tag;
    out += ">";
    return out;
}

std::string cutWithMark(const std::string& text, std::size_t limit) {
    if (FieldText::length(text) <= limit) return text;
    return FieldText::prefix(text, limit) + std::string(truncatedMark);
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string formalityWord(double formality) {
    if (formality < 0.2) return "very casual";
    if (formality < 0.4) return "casual";
    if (formality < 0.6) return "neutral";
    if (formality < 0.8) return "fairly formal";
    return "very formal";
}

}  // namespace

const StructuredOutputSchema& FieldFillPrompt::schema() {
    static const StructuredOutputSchema schema{
        "record_field_value",
        "The value to type into one form field, or why memory cannot supply it.",
        SchemaBuilder::object({
            {"status", SchemaBuilder::enumeration({"filled", "no_memory", "unclear"})},
            {"value", SchemaBuilder::described(SchemaBuilder::string(),
                                               "Exactly the text to put in the field. Empty unless status is filled.")},
            {"used_evidence", SchemaBuilder::array(SchemaBuilder::integer())},
            {"confidence", SchemaBuilder::number()},
            {"missing", SchemaBuilder::described(SchemaBuilder::string(),
                                                 "For no_memory or unclear: what the field needs that memory does not "
                                                 "say.")},
            {"rationale", SchemaBuilder::described(SchemaBuilder::string(),
                                                   "One short sentence: why this value fits this field and where it came "
                                                   "from.")},
        }),
    };
    return schema;
}

std::optional<std::string> FieldFillPrompt::clean(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string trimmed = FieldText::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return FieldText::oneLine(FieldText::prefix(redacted(trimmed), 200));
}

std::string FieldFillPrompt::fieldSection() const {
    std::vector<std::string> lines{"The field to fill:"};
    if (auto label = clean(field.label)) {
        std::string line = "- label: " + inQuotes(*label) + " (from " +
                           withUnderscoresAsSpaces(enumText(field.labelSource)) + ", confidence " +
                           formatted(field.labelConfidence) + ")";
        if (field.labelConfidence < 0.4) line += " \u2014 a guess; weigh the other hints";
        lines.push_back(std::move(line));
    }
    if (auto placeholder = clean(field.placeholder)) lines.push_back("- placeholder: " + inQuotes(*placeholder));
    if (auto help = clean(field.help)) lines.push_back("- help text: " + inQuotes(*help));
    if (auto identifier = clean(field.domIdentifier))
        lines.push_back("- page id: " + inQuotes(*identifier) + " (" + FieldQueryBuilder::tokenizeIdentifier(*identifier) +
                        ")");
    lines.push_back("- type: " + withUnderscoresAsSpaces(enumText(plan.inputType)) +
                    (field.isMultiline ? ", multi-line" : ", single line"));
    if (auto heading = clean(field.groupHeading)) lines.push_back("- form section: " + inQuotes(*heading));
    lines.push_back("- app: " + FieldText::oneLine(field.app.name));
    if (auto title = clean(field.windowTitle)) lines.push_back("- window: " + inQuotes(*title));
    if (field.url) {
        if (const auto components = URLComponents::parse(*field.url)) {
            if (auto host = components->host(); host && !host->empty()) {
                const std::string path = components->path();
                const std::string shown =
                    path.empty() || path == "/" ? std::string() : FieldText::oneLine(FieldText::prefix(path, 120));
                lines.push_back("- page: " + *host + shown);
            }
        }
    }
    std::vector<std::string> blocks{PromptFormatting::joined(lines, "\n")};

    if (includeSurroundingText && field.surroundingText) {
        const std::string trimmed = FieldText::trimmed(*field.surroundingText);
        if (!trimmed.empty()) {
            const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxSurroundingCharacters, 0));
            blocks.push_back(block("Other fields and text in the same form:\n", FieldText::prefix(redacted(trimmed), limit),
                                   "form"));
        }
    }
    const std::string current = field.currentText ? FieldText::trimmed(*field.currentText) : std::string();
    if (!current.empty() && !field.isSecure) {
        const bool hasSelection = field.selectedText && !field.selectedText->empty();
        std::string header;
        if (plan.fact || hasSelection) {
            header = std::string("Text already in the field (the new value goes ") +
                     (field.preferredPlacement() == InsertionPlacement::replaceSelection ? "in place of the selected part"
                                                                                         : "in place of all of this text") +
                     "):\n";
        } else {
            header =
                "The field already holds this text. Treat it as the user's instruction or draft for what to write; the "
                "text you return REPLACES everything in the field:\n";
        }
        blocks.push_back(block(header, cutWithMark(redacted(current), 2000), "current"));
        const std::string selected = field.selectedText ? FieldText::trimmed(*field.selectedText) : std::string();
        if (!selected.empty())
            blocks.push_back(block("Selected part:\n", cutWithMark(redacted(selected), 1000), "selected"));
    }
    return PromptFormatting::joined(blocks, "\n\n");
}

std::string FieldFillPrompt::needSection() const {
    std::vector<std::string> lines{"What the field needs: " + plan.need + "."};
    if (!plan.fact) {
        lines.push_back(
            "This is a free-text field. Always write the finished text (status filled): use the user's memory when it "
            "is relevant, otherwise the instruction, the form and the page. Never refuse and never leave it empty. Do "
            "not invent personal facts about the user (their own email, phone, address, employer); leave those out or "
            "keep the wording general.");
    } else {
        if (plan.aboutUser) {
            std::string line = "It most likely asks about the user themselves";
            if (userDisplayName && !userDisplayName->empty())
                line += " (the user's name is " + inQuotes(FieldText::oneLine(*userDisplayName)) + ", from their own settings)";
            lines.push_back(line + ".");
        } else {
            lines.push_back("It most likely asks about someone other than the user.");
        }
        lines.push_back("Copy the value exactly from the evidence; if the evidence does not state it, answer no_memory.");
    }
    if (!plan.mentionedEntities.empty()) {
        std::vector<std::string> names;
        for (const auto& name : plan.mentionedEntities) names.push_back(inQuotes(FieldText::oneLine(name)));
        lines.push_back("Named around the field: " + PromptFormatting::joined(names, ", ") + ".");
    }
    return PromptFormatting::joined(lines, "\n");
}

std::string FieldFillPrompt::styleSection() const {
    if (!profile) return "Style profile: none yet. Write naturally and concisely, matching the medium.";
    const StyleProfile& p = *profile;
    std::vector<std::string> lines{"Style profile (audience " + inQuotes(FieldText::oneLine(p.audience)) + ", version " +
                                   std::to_string(p.version) + "):"};
    lines.push_back("- Formality: " + formatted(p.formality) + " (" + formalityWord(p.formality) + ")");
    if (!p.toneDescriptors.empty()) lines.push_back("- Tone: " + PromptFormatting::joined(p.toneDescriptors, ", "));
    auto quotedList = [](const std::vector<std::string>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(inQuotes(item));
        return PromptFormatting::joined(out, ", ");
    };
    if (!p.typicalGreetings.empty()) lines.push_back("- Typical greetings: " + quotedList(p.typicalGreetings));
    if (!p.typicalSignOffs.empty()) lines.push_back("- Typical sign-offs: " + quotedList(p.typicalSignOffs));
    if (p.averageSentenceLength && std::isfinite(*p.averageSentenceLength))
        lines.push_back("- Average sentence length: about " +
                        std::to_string(static_cast<long long>(std::round(*p.averageSentenceLength))) + " words");
    lines.push_back(std::string("- Emoji: ") + (p.usesEmoji ? "sometimes" : "never"));
    const std::string instructions = FieldText::trimmed(p.instructions);
    if (!instructions.empty()) lines.push_back("The user's own style instructions (highest priority):\n" + instructions);
    std::vector<std::string> examples;
    static const Regex closingExample("(?i)</example");
    for (std::size_t i = 0; i < std::min<std::size_t>(p.examples.size(), 3); ++i) {
        const std::string text = cutWithMark(p.examples[i].text, 500);
        examples.push_back("<example>\n" + FieldText::replacing(closingExample, text, "</ example") + "\n</example>");
    }
    if (!examples.empty()) lines.push_back("How the user writes:\n" + PromptFormatting::joined(examples, "\n"));
    return PromptFormatting::joined(lines, "\n");
}

std::string FieldFillPrompt::userMessage() const {
    std::vector<std::string> sections{"Today is " + PromptFormatting::today(now, timeZone) + ".", fieldSection(),
                                      needSection()};
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, FieldFillVariant::Regenerate>)
                sections.emplace_back("Write a different version from the previous value, with the same facts.");
            else if constexpr (std::is_same_v<V, FieldFillVariant::Shorter>)
                sections.emplace_back("Make the value noticeably shorter than the previous value, keeping its facts.");
            else if constexpr (std::is_same_v<V, FieldFillVariant::Longer>)
                sections.emplace_back(
                    "Make the value somewhat longer and more complete than the previous value, using only facts you "
                    "have.");
            else if constexpr (std::is_same_v<V, FieldFillVariant::Custom>)
                sections.push_back(block(
                    "The user's instruction for this field (follow it, but never invent personal facts):\n",
                    FieldText::prefix(redacted(v.instruction), 1000), "instruction"));
        },
        variant.value);
    if (previousValue && !previousValue->empty())
        sections.push_back(
            block("The value written last time:\n", FieldText::prefix(redacted(*previousValue), 4000), "previous"));
    if (windowText && !windowText->empty())
        sections.push_back(block(
            "What is visible in the app window right now (for example the conversation the user is replying to; the "
            "newest text is last). Use it as context for what to write:\n",
            *windowText, "window"));
    if (isWritingField(plan.inputType)) {
        if (voice && (!voice->exemplars.empty() || voice->fingerprint.messageCount >= 8))
            sections.push_back(voice->promptBlock() +
                               "\n\nWrite the value in this voice: the same length habits, capitalization, "
                               "punctuation, words and openings as the real messages. No greeting or sign-off unless "
                               "they have one.");
        else sections.push_back(styleSection());
    }
    const int64_t n = evidence.count();
    if (n > 0)
        sections.push_back("Evidence from the user's memory (" + std::to_string(n) + " items, most relevant first):\n\n" +
                           evidence.render(static_cast<std::size_t>(std::max<int64_t>(maxCharactersPerItem, 0)),
                                           plan.query.text));
    else sections.emplace_back("Evidence from the user's memory: none was found.");
    return PromptFormatting::joined(sections, "\n\n");
}

std::vector<std::string> FieldFillPrompt::context() const {
    std::vector<std::string> out;
    for (const auto* text : {&field.label, &field.placeholder, &field.help, &field.groupHeading, &field.windowTitle,
                             &field.selectedText, &field.currentText, &previousValue, &userDisplayName})
        if (*text) out.push_back(**text);
    if (includeSurroundingText && field.surroundingText) out.push_back(*field.surroundingText);
    if (const auto* custom = std::get_if<FieldFillVariant::Custom>(&variant.value)) out.push_back(custom->instruction);
    if (profile) {
        for (const auto& g : profile->typicalGreetings) out.push_back(g);
        for (const auto& s : profile->typicalSignOffs) out.push_back(s);
        for (const auto& e : profile->examples) out.push_back(e.text);
        out.push_back(profile->instructions);
    }
    return out;
}

}  // namespace daxel
