#include "TegloAudio/TTS/Shared/SpeechTokenPunctuation.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace teglo::SpeechTokenPunctuation {

std::string tidied(std::string_view input, std::span<const Replacement> replacements) {
    std::string text(input);
    const std::string_view first = daxel::Text::graphemePrefix(text, 1);
    std::size_t offset = 0;
    if (!first.empty() && daxel::Text::isLowercase(daxel::Text::decodeCodePoint(first, offset)))
        text = daxel::Text::uppercased(first) + text.substr(first.size());
    std::string joined;
    for (const auto piece : daxel::Text::splitOnWhiteSpace(text)) {
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    for (const auto& [find, replacement] : replacements)
        for (std::size_t at = 0; (at = joined.find(find, at)) != std::string::npos; at += replacement.size())
            joined.replace(at, find.size(), replacement);
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
}

}  // namespace teglo::SpeechTokenPunctuation
