#include "DaxelAI/Agent/AgentPrompt.hpp"

#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel::AgentPrompt {

namespace {

bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

/// The marks a title loses at both ends, with spaces and tabs.
bool isTitleMark(char32_t c) {
    switch (c) {
        case U'"': case U'\'': case U'\u201C': case U'\u201D': case U'\u2018': case U'\u2019':
        case U'`': case U'*': case U'#': case U'.': case U':': case U';': case U',':
            return true;
        default:
            return Text::isWhiteSpace(c) && !Text::isLineBreak(c);
    }
}

template <class Predicate>
std::string trimming(std::string_view text, Predicate drop) {
    const std::u32string points = Text::codePoints(text);
    size_t begin = 0, end = points.size();
    while (begin < end && drop(points[begin])) ++begin;
    while (end > begin && drop(points[end - 1])) --end;
    std::string out;
    for (size_t i = begin; i < end; ++i) Text::appendCodePoint(out, points[i]);
    return out;
}

}  // namespace

std::string clip(std::string_view text, std::optional<std::size_t> limit) {
    std::string out;
    for (const auto piece : Text::splitOnWhiteSpace(text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    if (limit && Text::graphemeCount(out) > *limit) out = std::string(Text::graphemePrefix(out, *limit)) + "\u2026";
    return out;
}

std::string system(const std::optional<std::filesystem::path>& bundle) {
    const auto text = DaxelAIModule::promptNamed(promptName, bundle);
    const std::string_view trimmed = text ? Text::trimmingWhiteSpace(*text) : std::string_view();
    if (trimmed.empty())
        throw DaxelError::invalidInput("The agent-system prompt is missing from the app bundle.");
    return std::string(trimmed);
}

std::string system() { return system(DaxelAIModule::resourceBundle()); }

std::string context(Date now, const Calendar& calendar, const std::optional<FieldDescriptor>& field,
                    const std::vector<std::string>& profile) {
    std::vector<std::string> lines;
    lines.push_back("Now: " + formatDate(now, "yyyy-MM-dd HH:mm (EEEE)", calendar.timeZone()) + ", " +
                    calendar.timeZone().identifier);
    if (!profile.empty()) {
        lines.emplace_back(
            "What you already know about the user (from their About you page; use it to fit your answers, never "
            "recite it):");
        for (const auto& line : profile) lines.push_back("- " + line);
    }
    if (field && !field->isSecure)
        for (auto& line : describe(*field)) lines.push_back(std::move(line));
    const std::string redacted = CredentialRedactor::shared().redact(PromptFormatting::joined(lines, "\n")).text;
    return "<context>\n" + PromptFormatting::escapeBlock(redacted, "context") + "\n</context>";
}

std::vector<std::string> describe(const FieldDescriptor& field) {
    std::vector<std::string> lines;
    std::string inputType(enumText(field.inputType));
    for (char& c : inputType)
        if (c == '_') c = ' ';
    std::string first = "Field the user is filling in: \u201C" + clip(field.bestDescription(), 80) + "\u201D (" +
                        inputType + ") in " + field.app.name;
    if (present(field.windowTitle)) first += ", window \u201C" + clip(*field.windowTitle, 80) + "\u201D";
    if (field.url)
        if (auto components = URLComponents::parse(*field.url))
            if (auto host = components->host(); host && !host->empty()) first += ", site " + *host;
    lines.push_back(std::move(first));
    if (field.labelConfidence < 0.4) lines.emplace_back("The field's label is a guess.");
    if (present(field.placeholder) && (!field.label || *field.placeholder != *field.label))
        lines.push_back("Placeholder: " + clip(*field.placeholder, 120));
    if (present(field.help)) lines.push_back("Help text: " + clip(*field.help, 160));
    if (present(field.groupHeading)) lines.push_back("Section: " + clip(*field.groupHeading, 80));
    if (field.currentText && !Text::trimmingWhiteSpace(*field.currentText).empty())
        lines.push_back("Current value: " + clip(*field.currentText, 500));
    else
        lines.emplace_back("The field is empty.");
    if (present(field.selectedText)) lines.push_back("Selected text in it: " + clip(*field.selectedText, 300));
    if (present(field.surroundingText)) lines.push_back("Nearby form text: " + clip(*field.surroundingText, 600));
    return lines;
}

std::string summarizerRequest(const std::optional<std::string>& previous, std::string_view transcript) {
    std::string out;
    if (present(previous)) out += "Summary of the conversation before this part:\n" + *previous + "\n\n";
    out += "Transcript to fold into the summary:\n<transcript>\n" + PromptFormatting::escapeBlock(transcript, "transcript") +
           "\n</transcript>";
    return out;
}

std::string clean(std::string_view title) {
    std::string out = trimming(clip(title, std::nullopt), isTitleMark);
    if (Text::graphemeCount(out) > maxTitleCharacters) {
        const std::string kept(Text::graphemePrefix(out, maxTitleCharacters - 1));
        std::vector<std::string_view> words;
        size_t start = 0;
        for (;;) {
            const size_t space = kept.find(' ', start);
            words.push_back(std::string_view(kept).substr(start, space == std::string::npos ? std::string::npos
                                                                                             : space - start));
            if (space == std::string::npos) break;
            start = space + 1;
        }
        if (words.size() >= 2) {
            words.pop_back();
            out.clear();
            for (size_t i = 0; i < words.size(); ++i) {
                if (i) out += ' ';
                out += words[i];
            }
        } else {
            out = kept;
        }
        out += "\u2026";
    }
    if (out.empty()) return std::string(newChatTitle);
    return out;
}

std::string deterministicTitle(std::string_view text) {
    const std::string collapsed = clip(text, std::nullopt);
    std::string_view candidate = collapsed;
    size_t offset = 0;
    while (offset < collapsed.size()) {
        const size_t at = offset;
        const char32_t c = Text::decodeCodePoint(collapsed, offset);
        if (c == U'.' || c == U'?' || c == U'!' || Text::isLineBreak(c)) {
            const std::string_view before = std::string_view(collapsed).substr(0, at);
            if (Text::graphemeCount(before) > 2) candidate = before;
            break;
        }
    }
    const std::string trimmed =
        trimming(candidate, [](char32_t c) { return Text::isWhiteSpace(c) || Text::isPunctuation(c); });
    if (trimmed.empty()) return std::string(newChatTitle);
    return clean(trimmed);
}

}  // namespace daxel::AgentPrompt
