#pragma once
// Small readers of written numbers shared by the spoken-form classes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace textnorm::tn::en {

inline bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

/// The text with its ASCII capitals made small; every other byte kept.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// The text with its ASCII small letters made capitals; every other byte kept.
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline std::string without_commas(std::string_view text) {
    std::string out(text);
    std::erase(out, ',');
    return out;
}

/// The text without its leading and trailing white space (the Unicode White_Space property).
/// Unlike a walk over the whole text, only the characters at its two ends are looked at: the
/// classes trim every candidate and every piece of it.
inline std::string_view trim(std::string_view text) {
    const auto white_at = [&](std::size_t at, std::size_t& next) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            next = at + 1;
            return byte == ' ' || (byte >= '\t' && byte <= '\r');
        }
        next = at;
        return daxel::Text::isWhiteSpace(daxel::Text::decodeCodePoint(text, next));
    };
    std::size_t start = 0;
    for (std::size_t next = 0; start < text.size() && white_at(start, next);) start = next;
    std::size_t end = text.size();
    while (end > start) {
        std::size_t at = end - 1;
        while (at > start && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
        std::size_t next = at;
        if (!white_at(at, next)) break;
        end = at;
    }
    return text.substr(start, end - start);
}

/// The runs of characters that are not white space.
inline std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool white = byte < 0x80 ? (byte == ' ' || (byte >= '\t' && byte <= '\r'))
                                       : daxel::Text::isWhiteSpace(daxel::Text::decodeCodePoint(text, i));
        if (byte < 0x80) ++i;
        if (!white) continue;
        if (at > start) words.push_back(text.substr(start, at - start));
        start = i;
    }
    if (text.size() > start) words.push_back(text.substr(start));
    return words;
}

/// Whether the text is non-empty and only ASCII digits.
inline bool all_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

/// The value of a non-empty run of ASCII digits that fits in 32 bits.
inline std::optional<std::uint32_t> digits_to_u32(std::string_view digits) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

/// The trimmed text's value when it is all ASCII digits and fits in 32 bits.
inline std::optional<std::uint32_t> parse_u32(std::string_view text) {
    return digits_to_u32(trim(text));
}

/// Like `digits_to_u32`, with one leading "+" allowed.
inline std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return digits_to_u32(text);
}

/// A signed 64-bit value written with an optional "+" or "-" and ASCII digits only.
inline std::optional<std::int64_t> parse_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!all_ascii_digits(text)) return std::nullopt;
    // Accumulated as a negative value, whose range holds the most negative one.
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        if (value < (INT64_MIN + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == INT64_MIN) return std::nullopt;
        return -value;
    }
    return value;
}

/// The pieces between every `at`, empty ones included.
inline std::vector<std::string_view> split_at(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t found = text.find(at, start);
        parts.push_back(text.substr(start, found == std::string_view::npos ? found : found - start));
        if (found == std::string_view::npos) return parts;
        start = found + 1;
    }
}

inline bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace textnorm::tn::en
