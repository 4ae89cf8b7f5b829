#include "DaxelCore/Support/Text.hpp"
#include "DaxelInsertion/FieldAssist/FieldAssistUndo.hpp"

namespace daxel::insertion::FieldAssistDiff {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isFourByteLead(char c) { return static_cast<unsigned char>(c) >= 0xF0; }

/// The lead byte of the character that ends just before `end`.
char leadBefore(std::string_view text, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && isContinuation(text[i])) --i;
    return text[i];
}

Change changeInUnits(std::string_view from, std::string_view to) {
    const std::u16string a = Text::toUTF16(from);
    const std::u16string b = Text::toUTF16(to);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return Change{AXTextRange{static_cast<int64_t>(prefix), static_cast<int64_t>(b.size() - prefix - suffix)},
                  Text::toUTF8(std::u16string_view(a).substr(prefix, a.size() - suffix - prefix))};
}

}  // namespace

Change change(std::string_view from, std::string_view to) {
    // Common prefix and suffix on the bytes, moved back to character boundaries. Where two
    // different characters outside the Basic Multilingual Plane meet at a boundary they may
    // share one UTF-16 unit, which only the unit comparison sees.
    std::size_t prefix = 0;
    while (prefix < from.size() && prefix < to.size() && from[prefix] == to[prefix]) ++prefix;
    while (prefix > 0 && prefix < from.size() && isContinuation(from[prefix])) --prefix;
    while (prefix > 0 && prefix < to.size() && isContinuation(to[prefix])) --prefix;
    std::size_t suffix = 0;
    while (suffix < from.size() - prefix && suffix < to.size() - prefix &&
           from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && isContinuation(from[from.size() - suffix])) --suffix;
    const std::size_t fromEnd = from.size() - suffix, toEnd = to.size() - suffix;
    const bool astralAtPrefix = prefix < from.size() && prefix < to.size() && isFourByteLead(from[prefix]) && isFourByteLead(to[prefix]);
    const bool astralAtSuffix = fromEnd > prefix && toEnd > prefix && isFourByteLead(leadBefore(from, fromEnd)) &&
                                isFourByteLead(leadBefore(to, toEnd));
    if (astralAtPrefix || astralAtSuffix) return changeInUnits(from, to);
    const auto units = [](std::string_view s) { return static_cast<int64_t>(Text::utf16Length(s)); };
    return Change{AXTextRange{units(from.substr(0, prefix)), units(to.substr(prefix, toEnd - prefix))},
                  std::string(from.substr(prefix, fromEnd - prefix))};
}

}  // namespace daxel::insertion::FieldAssistDiff
