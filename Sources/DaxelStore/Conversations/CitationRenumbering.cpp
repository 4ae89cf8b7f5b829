#include "DaxelStore/Conversations/CitationRenumbering.hpp"

#include <algorithm>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::CitationRenumbering {

namespace {

const Regex& markerPattern() {
    // No time limit: the pattern cannot backtrack far, and renumbering has no way to fail.
    static const Regex pattern(R"(\[(\d{1,3}(?:\s*,\s*\d{1,3})*)\])", RegexFlags::none, RegexLimits{0, 0});
    return pattern;
}

/// A piece of ASCII digits, or none (digits of another script, a line break beside the number).
std::optional<int> number(std::string_view piece) {
    piece = Text::trimmingSpacesAndTabs(piece);
    if (piece.empty()) return std::nullopt;
    int value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string apply(const std::map<int, int>& map, std::string_view text) {
    std::string out(text);
    const auto matches = markerPattern().matches(text);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const TextRange whole = *match->utf8[0];
        const TextRange inside = *match->utf8[1];
        std::vector<int> numbers;
        std::string_view rest = text.substr(inside.location, inside.length);
        while (true) {
            const size_t comma = rest.find(',');
            if (auto n = number(rest.substr(0, comma))) {
                if (auto mapped = map.find(*n); mapped != map.end() &&
                                                std::find(numbers.begin(), numbers.end(), mapped->second) == numbers.end())
                    numbers.push_back(mapped->second);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (!numbers.empty()) {
            std::string marker = "[";
            for (size_t i = 0; i < numbers.size(); ++i) marker += (i ? ", " : "") + std::to_string(numbers[i]);
            out.replace(whole.location, whole.length, marker + "]");
        } else {
            size_t start = whole.location;
            if (start > 0 && out[start - 1] == ' ') --start;
            out.erase(start, whole.end() - start);
        }
    }
    return out;
}

}  // namespace daxel::CitationRenumbering
