#include "DaxelInsertion/Core/TextSplicing.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::insertion::TextSplicing {

namespace {

bool inside(AXTextRange range, std::size_t units) {
    const auto end = range.end();
    return range.location >= 0 && range.length >= 0 && end && *end <= static_cast<int64_t>(units);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out.append(to);
    }
    if (at == 0) return;
    out.append(text, at, std::string::npos);
    text.swap(out);
}

/// The byte offsets of the range's ends in valid UTF-8 text, walked once; none when the range
/// does not lie inside the text or an end falls between the two halves of a surrogate pair
/// (those, and text that is not valid UTF-8, take the UTF-16 path).
struct ByteRange {
    std::size_t begin = 0, end = 0;
};
std::optional<ByteRange> byteRange(std::string_view text, AXTextRange range, bool& outside) {
    outside = false;
    const auto last = range.end();
    if (range.location < 0 || range.length < 0 || !last) {
        outside = true;
        return std::nullopt;
    }
    std::optional<std::size_t> begin, end;
    int64_t units = 0;
    std::size_t i = 0;
    while (true) {
        if (units == range.location) begin = i;
        if (units == *last) end = i;
        if (i >= text.size()) break;
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (width == 0 || i + width > text.size()) return std::nullopt;
        units += width == 4 ? 2 : 1;
        i += width;
    }
    if (units < *last) {
        outside = true;
        return std::nullopt;
    }
    if (!begin || !end) return std::nullopt;
    return ByteRange{*begin, *end};
}

}  // namespace

std::optional<std::string> substring(std::string_view text, AXTextRange range) {
    bool outside = false;
    if (auto bytes = byteRange(text, range, outside)) return std::string(text.substr(bytes->begin, bytes->end - bytes->begin));
    if (outside) return std::nullopt;
    const std::u16string units = Text::toUTF16(text);
    if (!inside(range, units.size())) return std::nullopt;
    return Text::toUTF8(std::u16string_view(units).substr(static_cast<std::size_t>(range.location),
                                                           static_cast<std::size_t>(range.length)));
}

std::optional<std::string> splice(std::string_view text, AXTextRange range, std::string_view replacement) {
    bool outside = false;
    if (auto bytes = byteRange(text, range, outside)) {
        std::string out;
        out.reserve(text.size() - (bytes->end - bytes->begin) + replacement.size());
        out.append(text.substr(0, bytes->begin)).append(replacement).append(text.substr(bytes->end));
        return out;
    }
    if (outside) return std::nullopt;
    std::u16string units = Text::toUTF16(text);
    if (!inside(range, units.size())) return std::nullopt;
    units.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length),
                  Text::toUTF16(replacement));
    return Text::toUTF8(units);
}


std::string normalized(std::string_view text) {
    std::string out(text);
    replaceAll(out, "\r\n", "\n");
    replaceAll(out, "\r", "\n");
    replaceAll(out, "\u00A0", " ");
    replaceAll(out, "\u2018", "'");
    replaceAll(out, "\u2019", "'");
    replaceAll(out, "\u201C", "\"");
    replaceAll(out, "\u201D", "\"");
    replaceAll(out, "\u2028", "\n");
    replaceAll(out, "\u2029", "\n");
    return out;
}

std::string sanitizedForInsertion(std::string_view text) {
    std::string out(text);
    replaceAll(out, "\r\n", "\n");
    replaceAll(out, "\r", "\n");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool containsNormalized(std::string_view haystack, std::string_view needle) {
    return normalized(haystack).find(normalized(needle)) != std::string::npos;
}

bool equalNormalized(std::string_view a, std::string_view b) { return normalized(a) == normalized(b); }

int64_t length(std::string_view text) { return static_cast<int64_t>(Text::utf16Length(text)); }

}  // namespace daxel::insertion::TextSplicing
