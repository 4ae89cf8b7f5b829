#include "DaxelCore/Voice/VoiceText.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::VoiceText {
namespace {

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return character.empty() ? 0 : Text::decodeCodePoint(character, offset);
}

bool isApostrophe(std::string_view character) { return character == "'" || character == "\u2019"; }

bool isWordCharacter(std::string_view character) {
    if (isApostrophe(character)) return true;
    char32_t f = firstScalar(character);
    return Text::isLetter(f) || Text::isNumeric(f);
}

/// Trims the apostrophes ' and ’ from both ends.
std::string_view trimmingApostrophes(std::string_view run) {
    for (;;) {
        if (run.starts_with("'")) run.remove_prefix(1);
        else if (run.starts_with("\u2019")) run.remove_prefix(3);
        else break;
    }
    for (;;) {
        if (run.ends_with("'")) run.remove_suffix(1);
        else if (run.ends_with("\u2019")) run.remove_suffix(3);
        else break;
    }
    return run;
}

bool isLineBreakScalar(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string_view trimmingSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

const Regex* emoticonPattern() {
    static const std::unique_ptr<const Regex> pattern = []() -> std::unique_ptr<const Regex> {
        try {
            return std::make_unique<const Regex>(
                R"((?:(?<=\s)|^)(?::|;|=)-?[)(DPpOo/\\|]+(?=\s|$|[.,!?])|\bxD\b|\^_\^|<3)");
        } catch (const RegexError&) {
            return nullptr;
        }
    }();
    return pattern.get();
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    auto emit = [&](std::string_view run) {
        run = trimmingApostrophes(run);
        if (!run.empty()) out.emplace_back(run);
    };
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    for (std::string_view character : Text::graphemes(text)) {
        if (isWordCharacter(character)) {
            if (!runStart) runStart = character.data();
            runEnd = character.data() + character.size();
        } else if (runStart) {
            emit(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
            runStart = nullptr;
        }
    }
    if (runStart) emit(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
    return out;
}

std::size_t wordCount(std::string_view text) { return words(text).size(); }

std::vector<std::string> lowercasedWords(std::string_view text) {
    std::vector<std::string> out = words(text);
    for (auto& word : out) word = Text::lowercased(word);
    return out;
}

WordSet wordSet(std::string_view text) {
    auto list = lowercasedWords(text);
    return WordSet(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

std::string normalized(std::string_view text) {
    std::string out;
    for (const auto& word : lowercasedWords(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool lastIsNumeric = false;  // of the last character appended to `current`
    auto close = [&] {
        std::string_view trimmed = trimmingSpacesAndTabs(current);
        if (!trimmed.empty()) out.emplace_back(trimmed);
        current.clear();
        lastIsNumeric = false;
    };
    auto characters = Text::graphemes(text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        std::string_view character = characters[i];
        char32_t f = firstScalar(character);
        bool isEnd = character == "." || character == "!" || character == "?" || character == "\u2026" ||
                     isLineBreakScalar(f);
        if (!isEnd) {
            current += character;
            lastIsNumeric = Text::isNumeric(f);
            continue;
        }
        if (character == "." && i + 1 < characters.size() && Text::isLetter(firstScalar(characters[i + 1])) &&
            !current.empty() && lastIsNumeric) {
            current += character;
            lastIsNumeric = false;
            continue;
        }
        close();
    }
    close();
    return out;
}

bool isEmojiCharacter(std::string_view character) {
    std::u32string scalars = Text::codePoints(character);
    if (scalars.empty()) return false;
    for (char32_t s : scalars)
        if (Text::isEmojiPresentation(s)) return true;
    char32_t f = scalars.front();
    if (!Text::isEmoji(f)) return false;
    if (f > 0x2100 && f != 0x2122 && scalars.size() > 1) return true;
    if (f >= 0x1F000) return true;
    return f >= 0x2190 && f != 0xFE0F && !Text::isAlphabetic(f);
}

std::vector<std::string> emoji(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view character : Text::graphemes(text))
        if (isEmojiCharacter(character)) out.emplace_back(character);
    return out;
}

bool containsEmoji(std::string_view text) {
    for (std::string_view character : Text::graphemes(text))
        if (isEmojiCharacter(character)) return true;
    return false;
}

std::size_t emoticonCount(std::string_view text) {
    const Regex* pattern = emoticonPattern();
    if (!pattern) return 0;
    try {
        return pattern->matches(text).size();
    } catch (const RegexError&) {
        return 0;
    }
}

double letterShare(std::string_view text, char32_t first, char32_t last) {
    std::size_t alphabetic = 0, inRange = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t c = Text::decodeCodePoint(text, offset);
        if (!Text::isAlphabetic(c)) continue;
        ++alphabetic;
        if (c >= first && c <= last) ++inRange;
    }
    return alphabetic == 0 ? 0 : static_cast<double>(inRange) / static_cast<double>(alphabetic);
}

double percentile(const std::vector<double>& sortedValues, double p) {
    if (sortedValues.empty()) return 0;
    double x = p * static_cast<double>(sortedValues.size() - 1);
    double lo = std::floor(x), hi = std::ceil(x);
    auto at = [&](double index) {
        auto i = static_cast<std::size_t>(std::clamp(index, 0.0, static_cast<double>(sortedValues.size() - 1)));
        return sortedValues[i];
    };
    if (lo == hi) return at(lo);
    return at(lo) + (x - lo) * (at(hi) - at(lo));
}

double jaccard(const WordSet& a, const WordSet& b) {
    if (a.empty() && b.empty()) return 1;
    const WordSet& smaller = a.size() <= b.size() ? a : b;
    const WordSet& larger = a.size() <= b.size() ? b : a;
    std::size_t common = 0;
    for (const auto& word : smaller)
        if (larger.contains(word)) ++common;
    return static_cast<double>(common) / static_cast<double>(a.size() + b.size() - common);
}

double similarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty()) return b.empty() ? 1 : 0;
    if (b.empty()) return 0;
    if (a == b) return 1;
    auto common = static_cast<double>(longestCommonSubsequence(a, b));
    return 2 * common / static_cast<double>(a.size() + b.size());
}

double similarity(std::string_view a, std::string_view b) { return similarity(lowercasedWords(a), lowercasedWords(b)); }

std::size_t longestCommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    constexpr std::size_t cut = 600;
    std::size_t n = std::min(a.size(), cut), m = std::min(b.size(), cut);
    if (n == 0 || m == 0) return 0;
    std::vector<std::size_t> previous(m + 1, 0), row(m + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j)
            row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
        std::swap(previous, row);
    }
    return previous[m];
}

}  // namespace daxel::VoiceText
