#include "DaxelCore/Voice/VoiceText.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoicePattern.hpp"

namespace daxel::VoiceText {
namespace {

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

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// In ASCII text every byte is a character of its own, except that a carriage return and the
// line feed after it make one; that spares the break iterator on most texts.
std::vector<std::string_view> characters(std::string_view text) {
    if (!isASCII(text)) return Text::graphemes(text);
    std::vector<std::string_view> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        out.push_back(text.substr(i, length));
        i += length - 1;
    }
    return out;
}

std::size_t characterCount(std::string_view text) {
    if (!isASCII(text)) return Text::graphemeCount(text);
    std::size_t count = text.size();
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') --count;
    return count;
}

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return character.empty() ? 0 : Text::decodeCodePoint(character, offset);
}

std::string_view trimmingSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> lineBreakPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t at = offset;
        if (!isLineBreakScalar(Text::decodeCodePoint(text, offset))) continue;
        if (at > start) pieces.push_back(text.substr(start, at - start));
        start = offset;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view piece : lineBreakPieces(text))
        if (auto line = Text::trimmingWhiteSpace(piece); !line.empty()) out.push_back(line);
    return out;
}

bool isListLine(std::string_view line) {
    static const VoicePattern numbered(R"(^\d+[.)] )");
    if (line.starts_with("- ") || line.starts_with("\u2022 ") || line.starts_with("* ")) return true;
    // A numbered item starts with a digit: an ASCII one or one of another script.
    auto first = line.empty() ? 0u : static_cast<unsigned char>(line.front());
    return ((first >= '0' && first <= '9') || first >= 0x80) && numbered.found(line);
}

std::vector<std::string> words(std::string_view text) { return words(Characters(characters(text))); }

std::vector<std::string> words(Characters chars) {
    std::vector<std::string> out;
    auto emit = [&](std::string_view run) {
        run = trimmingApostrophes(run);
        if (!run.empty()) out.emplace_back(run);
    };
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    for (std::string_view character : chars) {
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
    const auto chars = characters(text);
    std::vector<std::string> out;
    for (Characters sentence : sentences(Characters(chars)))
        out.emplace_back(sentence.front().data(),
                         static_cast<std::size_t>(sentence.back().data() + sentence.back().size() - sentence.front().data()));
    return out;
}

// A sentence is a run of characters between two end marks (a "." between a numeric character and
// a letter belongs to the run), so each one is a contiguous piece of the text.
std::vector<Characters> sentences(Characters chars) {
    std::vector<Characters> out;
    auto isBlank = [](std::string_view c) { return c == " " || c == "\t"; };
    auto close = [&](std::size_t start, std::size_t end) {
        while (start < end && isBlank(chars[start])) ++start;
        while (end > start && isBlank(chars[end - 1])) --end;
        if (end > start) out.push_back(chars.subspan(start, end - start));
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::string_view character = chars[i];
        bool isEnd = character == "." || character == "!" || character == "?" || character == "\u2026" ||
                     isLineBreakScalar(firstScalar(character));
        if (!isEnd) continue;
        if (character == "." && i + 1 < chars.size() && Text::isLetter(firstScalar(chars[i + 1])) && i > start &&
            Text::isNumeric(firstScalar(chars[i - 1])))
            continue;
        close(start, i);
        start = i + 1;
    }
    close(start, chars.size());
    return out;
}

bool isEmojiCharacter(std::string_view character) {
    // A lone ASCII character is never one: no ASCII scalar has Emoji_Presentation, and the other
    // rules need a first scalar above U+2100.
    if (character.size() == 1) return false;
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

std::vector<std::string> emoji(std::string_view text) { return emoji(Characters(characters(text))); }

std::vector<std::string> emoji(Characters chars) {
    std::vector<std::string> out;
    for (std::string_view character : chars)
        if (isEmojiCharacter(character)) out.emplace_back(character);
    return out;
}

bool containsEmoji(std::string_view text) {
    for (std::string_view character : characters(text))
        if (isEmojiCharacter(character)) return true;
    return false;
}

std::size_t emoticonCount(std::string_view text) {
    static const VoicePattern emoticons(
        R"((?:(?<=\s)|^)(?::|;|=)-?[)(DPpOo/\\|]+(?=\s|$|[.,!?])|\bxD\b|\^_\^|<3)");
    // Every emoticon holds one of these; most texts hold none and skip the expression.
    if (text.find_first_of(":;=") == std::string_view::npos && text.find("xD") == std::string_view::npos &&
        text.find("^_^") == std::string_view::npos && text.find("<3") == std::string_view::npos)
        return 0;
    return emoticons.count(text);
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
    // Words become numbers first, so the table compares integers: the words of the first list
    // are numbered, and a word of the second list that is not among them can match nothing.
    std::unordered_map<std::string_view, int32_t> numbers;
    std::vector<int32_t> x(n), y(m);
    for (std::size_t i = 0; i < n; ++i) x[i] = numbers.try_emplace(a[i], static_cast<int32_t>(numbers.size())).first->second;
    for (std::size_t j = 0; j < m; ++j) {
        auto it = numbers.find(b[j]);
        y[j] = it == numbers.end() ? -1 : it->second;
    }
    std::vector<std::size_t> previous(m + 1, 0), row(m + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j)
            row[j] = x[i - 1] == y[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
        std::swap(previous, row);
    }
    return previous[m];
}

}  // namespace daxel::VoiceText
