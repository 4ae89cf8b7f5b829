#include "itn/en/Words.hpp"

#include <array>

#include "DaxelCore/Support/Text.hpp"

namespace Text = daxel::Text;

namespace textnorm::itn::en::words {

std::string lower(std::string_view text) { return Text::lowercased(text); }

std::string upper(std::string_view text) { return Text::uppercased(text); }

namespace {

/// White space among the ASCII characters, as the Unicode property has it.
bool asciiWhiteSpace(unsigned char c) {
    static const auto table = [] {
        std::array<bool, 128> white{};
        for (char32_t i = 0; i < 128; ++i) white[i] = Text::isWhiteSpace(i);
        return white;
    }();
    return table[c];
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// The classes trim and split every span they are asked about, nearly always ASCII: that takes
// a byte table instead of decoding characters.
std::string_view trim(std::string_view text) {
    if (!isAscii(text)) return Text::trimmingWhiteSpace(text);
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && asciiWhiteSpace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && asciiWhiteSpace(static_cast<unsigned char>(text[to - 1]))) --to;
    return text.substr(from, to - from);
}

std::vector<std::string_view> split(std::string_view text) {
    if (!isAscii(text)) return Text::splitOnWhiteSpace(text);
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && asciiWhiteSpace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !asciiWhiteSpace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < words.size(); ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

std::size_t inputOffset(std::string_view text, std::size_t lowerOffset) {
    std::size_t offset = 0;
    std::size_t lowered = 0;
    while (offset < text.size() && lowered < lowerOffset) {
        const std::size_t start = offset;
        const char32_t c = Text::decodeCodePoint(text, offset);
        if (offset == start) ++offset;
        lowered += c < 0x80 ? 1 : Text::lowercased(text.substr(start, offset - start)).size();
    }
    return offset;
}

std::string_view inputTail(std::string_view text, std::size_t lowerLength, std::size_t lowerBytes) {
    if (lowerBytes >= lowerLength) return text;
    return text.substr(inputOffset(text, lowerLength - lowerBytes));
}

std::optional<char> digitOf(std::string_view word) {
    switch (word.size()) {
        case 1: if (word == "o") return '0'; break;
        case 2: if (word == "oh") return '0'; break;
        case 3:
            if (word == "one") return '1';
            if (word == "two") return '2';
            if (word == "six") return '6';
            break;
        case 4:
            if (word == "zero") return '0';
            if (word == "four") return '4';
            if (word == "five") return '5';
            if (word == "nine") return '9';
            break;
        case 5:
            if (word == "three") return '3';
            if (word == "seven") return '7';
            if (word == "eight") return '8';
            break;
        default: break;
    }
    return std::nullopt;
}

std::string decimal(Int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string out;
    // Digits are taken from the negative side, where the smallest value has room.
    Int128 rest = negative ? value : -value;
    while (rest != 0) {
        out += static_cast<char>('0' - static_cast<int>(rest % 10));
        rest /= 10;
    }
    if (negative) out += '-';
    return {out.rbegin(), out.rend()};
}

std::optional<Int128> readDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    Int128 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        if (__builtin_add_overflow(value, c - '0', &value)) return std::nullopt;
    }
    return value;
}

std::optional<std::string> decimal64(std::optional<Int128> value) {
    if (!value || *value > INT64_MAX || *value < INT64_MIN) return std::nullopt;
    return decimal(*value);
}

bool takeSign(std::string_view& text) {
    for (const std::string_view sign : {"minus ", "negative "}) {
        if (text.starts_with(sign)) {
            text.remove_prefix(sign.size());
            return true;
        }
    }
    return false;
}

std::string_view withoutTrailing(std::string_view text, std::string_view ending) {
    if (ending.empty()) return text;
    while (text.ends_with(ending)) text.remove_suffix(ending.size());
    return text;
}

std::string_view withoutLeading(std::string_view text, std::string_view prefix) {
    if (prefix.empty()) return text;
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return text;
}

std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace textnorm::itn::en::words
