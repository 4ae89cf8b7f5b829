#pragma once
// Trimming a UTF-8 text by a rule on its code points, and cutting it at spaces.

#include <string_view>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::pipeline {

/// The text without the leading and trailing code points for which `drop` holds.
template <class Predicate>
std::string_view trimmingScalars(std::string_view text, Predicate drop) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!drop(Text::decodeCodePoint(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t last = end - 1;
        while (last > start && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
        std::size_t probe = last;
        if (!drop(Text::decodeCodePoint(text, probe))) break;
        end = last;
    }
    return text.substr(start, end - start);
}

/// The pieces between single spaces (U+0020), empty pieces dropped.
inline std::vector<std::string_view> piecesBetweenSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        if (space > start) pieces.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return pieces;
}

}  // namespace daxel::pipeline
