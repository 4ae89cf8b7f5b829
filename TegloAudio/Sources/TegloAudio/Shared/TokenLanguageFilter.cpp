#include "TegloAudio/Shared/TokenLanguageFilter.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/ASRConstants.hpp"

namespace teglo {

Script script(Language language) {
    switch (language) {
        case Language::russian:
        case Language::ukrainian:
        case Language::belarusian:
        case Language::bulgarian:
        case Language::serbian: return Script::cyrillic;
        case Language::greek: return Script::greek;
        default: return Script::latin;
    }
}

namespace {

bool allowed(char32_t c, Script s) {
    auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    const bool asciiLetter = in('A', 'Z') || in('a', 'z');
    switch (s) {
        case Script::latin:
            return in(0x20, 0x7F) || in(0xA0, 0xFF) || in(0x100, 0x24F) || in(0x300, 0x36F) || in(0x1E00, 0x1EFF);
        case Script::cyrillic:
            return in(0x20, 0x40) || in(0x5B, 0x60) || in(0x7B, 0x7F) || in(0x400, 0x4FF);
        case Script::greek:
            return (in(0x20, 0x7F) && !asciiLetter) || in(0x300, 0x3FF) || in(0x1F00, 0x1FFF);
    }
    return false;
}

std::string withoutWordMarks(std::string piece) {
    const std::string mark = ASRConstants::sentencePieceWordBoundary;
    for (size_t at; (at = piece.find(mark)) != std::string::npos;) piece.erase(at, mark.size());
    return piece;
}

}  // namespace

bool TokenLanguageFilter::matches(std::string_view text, Script s) {
    size_t offset = 0;
    while (offset < text.size())
        if (!allowed(daxel::Text::decodeCodePoint(text, offset), s)) return false;
    return true;
}

std::optional<TokenLanguageFilter::Choice> TokenLanguageFilter::filterTopK(
    const std::vector<int>& topKIds, const std::vector<float>& topKLogits,
    const std::unordered_map<int, std::string>& vocabulary, Script preferredScript) {
    const size_t n = std::min(topKIds.size(), topKLogits.size());
    if (n == 0) return std::nullopt;
    std::optional<size_t> best;
    for (size_t j = 0; j < n; ++j) {
        auto piece = vocabulary.find(topKIds[j]);
        if (piece == vocabulary.end()) continue;
        const std::string rest = withoutWordMarks(piece->second);
        if (!rest.empty() && !matches(rest, preferredScript)) continue;
        if (!best || topKLogits[j] > topKLogits[*best]) best = j;
    }
    if (!best) return std::nullopt;
    const float m = *std::max_element(topKLogits.begin(), topKLogits.begin() + static_cast<std::ptrdiff_t>(n));
    float probability = 0;
    if (std::isfinite(m)) {
        float sum = 0;
        for (size_t j = 0; j < n; ++j) sum += std::exp(topKLogits[j] - m);
        if (sum > 0) {
            probability = std::min(std::exp(topKLogits[*best] - m) / sum, 1.0f);
            if (probability < 0 || std::isnan(probability)) probability = 0;
        }
    }
    return Choice{topKIds[*best], probability};
}

}  // namespace teglo
