#include "TegloAudio/TTS/SSML/SSMLProcessor.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/SSML/SSMLTagParser.hpp"
#include "TegloAudio/TTS/SSML/SayAsInterpreter.hpp"

namespace teglo::SSMLProcessor {

namespace Text = daxel::Text;

namespace {

bool isPhoneticApostrophe(char32_t c) {
    return c == U'\u0027' || c == U'\u02BC' || c == U'\u201B' || c == U'\u2035' || c == U'\u2032';
}

/// A letter, a numeric character, a phonetic apostrophe, or an emoji (any of its scalars).
bool isWordCharacter(std::string_view character) {
    const auto scalars = Text::codePoints(character);
    if (scalars.empty()) return false;
    const char32_t first = scalars.front();
    if (Text::isAlphabetic(first) || Text::isNumeric(first) || isPhoneticApostrophe(first)) return true;
    return std::any_of(scalars.begin(), scalars.end(),
                       [](char32_t c) { return Text::isEmojiPresentation(c) || Text::isEmoji(c); });
}

/// The number of words complete before each of the ascending byte positions.
std::vector<int64_t> wordsBefore(std::string_view text, const std::vector<std::size_t>& positions) {
    std::vector<int64_t> counts;
    counts.reserve(positions.size());
    int64_t words = 0;
    bool inWord = false;
    std::size_t next = 0;
    std::size_t offset = 0;
    for (const auto character : Text::graphemes(text)) {
        while (next < positions.size() && positions[next] <= offset) {
            counts.push_back(words);
            ++next;
        }
        if (isWordCharacter(character)) {
            inWord = true;
        } else if (inWord) {
            ++words;
            inWord = false;
        }
        offset += character.size();
    }
    while (next < positions.size()) {
        counts.push_back(words);
        ++next;
    }
    return counts;
}

std::vector<std::string> phonemeTokens(std::string_view ph) {
    const auto trimmed = Text::trimmingSpacesAndTabs(ph);
    if (trimmed.find(' ') == std::string_view::npos) return {std::string(trimmed)};
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        const auto end = trimmed.find(' ', start);
        const auto piece = trimmed.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) tokens.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return tokens;
}

std::vector<std::string> scalarTokens(std::string_view ph) {
    std::vector<std::string> tokens;
    for (const char32_t c : Text::codePoints(ph)) {
        std::string scalar;
        Text::appendCodePoint(scalar, c);
        tokens.push_back(std::move(scalar));
    }
    return tokens;
}

/// A sub's alias, a say-as element's words, a phoneme element's content as written.
std::string replacementOf(const SSMLParsedTag& tag) {
    if (const auto* sub = std::get_if<SSMLParsedTag::Sub>(&tag.type)) return sub->alias;
    if (const auto* sayAs = std::get_if<SSMLParsedTag::SayAs>(&tag.type)) {
        const auto format = sayAs->format ? std::optional<std::string_view>(*sayAs->format) : std::nullopt;
        return SayAsInterpreter::interpret(sayAs->content, sayAs->interpretAs, format);
    }
    return std::get<SSMLParsedTag::Phoneme>(tag.type).content;
}

}  // namespace

SSMLProcessingResult process(std::string_view text) {
    if (text.find('<') == std::string_view::npos) return {std::string(text), {}};
    const auto tags = SSMLTagParser::parse(text);  // last element first
    // The elements are replaced from the end of the text towards its start; the output is built
    // front to back so that each phoneme element's content start in the output is known.
    std::vector<std::size_t> contentStarts(tags.size());
    std::string output;
    std::size_t copied = 0;
    for (std::size_t k = tags.size(); k-- > 0;) {
        const auto& tag = tags[k];
        output.append(text.substr(copied, tag.range.location - copied));
        contentStarts[k] = output.size();
        output += replacementOf(tag);
        copied = tag.range.end();
    }
    output.append(text.substr(copied));

    std::vector<std::size_t> positions;
    std::vector<std::size_t> phonemeTags;
    for (std::size_t k = 0; k < tags.size(); ++k)
        if (std::holds_alternative<SSMLParsedTag::Phoneme>(tags[k].type)) phonemeTags.push_back(k);
    for (auto k = phonemeTags.rbegin(); k != phonemeTags.rend(); ++k) positions.push_back(contentStarts[*k]);
    const auto counts = wordsBefore(output, positions);  // ascending positions: the first element first

    SSMLProcessingResult result{std::move(output), {}};
    for (std::size_t i = 0; i < phonemeTags.size(); ++i) {
        const auto& phoneme = std::get<SSMLParsedTag::Phoneme>(tags[phonemeTags[i]].type);
        result.phoneticOverrides.push_back({counts[phonemeTags.size() - 1 - i], phonemeTokens(phoneme.ph),
                                            scalarTokens(phoneme.ph), phoneme.ph,
                                            std::string(Text::trimmingSpacesAndTabs(phoneme.content))});
    }
    std::stable_sort(result.phoneticOverrides.begin(), result.phoneticOverrides.end(),
                     [](const TtsPhoneticOverride& a, const TtsPhoneticOverride& b) { return a.wordIndex < b.wordIndex; });
    return result;
}

}  // namespace teglo::SSMLProcessor
