#include "DaxelAI/Services/Recall/CitationMarkers.hpp"

#include <algorithm>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::CitationMarkers {

namespace {

const Regex& markerPattern() {
    static const Regex pattern(R"(\[(\d{1,3}(?:\s*,\s*\d{1,3})*)\])");
    return pattern;
}

/// The numbers of one marker's list, repeats kept; pieces that are not plain decimal numbers
/// after trimming spaces and tabs are skipped.
std::vector<int64_t> listed(std::string_view list) {
    std::vector<int64_t> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view piece = Text::trimmingSpacesAndTabs(list.substr(start, comma - start));
        bool digits = !piece.empty() && piece.size() <= 3;
        int64_t value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits) out.push_back(value);
        start = comma + 1;
    }
    return out;
}

std::string_view groupText(std::string_view text, const RegexMatch& match, std::size_t group) {
    const auto& range = match.utf8.at(group);
    return range ? text.substr(range->location, range->length) : std::string_view();
}

/// A bracketed list with its empty elements (commas with only spaces or tabs before them, at
/// its start, or after the last) dropped: "[, 9]" and "[9, ]" become "[9]", "[ , ]" becomes "[]".
std::string withoutEmptyElements(std::string_view bracketed) {
    const std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        const std::string_view piece = inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!Text::trimmingSpacesAndTabs(piece).empty()) pieces.push_back(Text::trimmingSpacesAndTabs(piece));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    std::string out = "[";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += ", ";
        out += pieces[i];
    }
    return out + "]";
}

}  // namespace

std::vector<int64_t> numbers(std::string_view text) {
    std::vector<int64_t> out;
    for (const auto& match : markerPattern().matches(text))
        for (const int64_t n : listed(groupText(text, match, 1)))
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

std::string removingInvalid(std::string_view text, const std::set<int64_t>& valid) {
    // One forward scan that writes the result as it goes and settles each marker when its
    // closing bracket arrives, looking at the result rather than the original: deleting a marker
    // can bring an opening bracket and digits before it together with what follows ("[[9]9]",
    // "[12[9]]"), and the marker so formed is settled like any other. A marker deleted inside a
    // list ("[[9], 9]") leaves an empty element behind; the list without its empty elements is
    // settled in its place, so no stray bracket or comma of it stays.
    std::string out;
    out.reserve(text.size());
    struct Open {
        size_t at;             ///< where the result holds an opening bracket with no closing one
        bool emptied = false;  ///< a marker inside it was deleted
    };
    std::vector<Open> open;  // innermost last
    for (const char c : text) {
        out.push_back(c);
        if (c == '[') {
            open.push_back({out.size() - 1});
            continue;
        }
        if (c != ']' || open.empty()) continue;
        const Open bracket = open.back();
        // Between the last opening bracket and this closing one there is no other bracket, so
        // a match here is the whole of that piece.
        std::string candidate = out.substr(bracket.at);
        if (bracket.emptied) candidate = withoutEmptyElements(candidate);
        const auto match = markerPattern().firstMatch(candidate);
        if (!match && !(bracket.emptied && candidate == "[]")) {
            // Not a marker, but what a deletion left in it goes: "[[9], x]" becomes "[x]".
            if (bracket.emptied) out.replace(bracket.at, out.size() - bracket.at, candidate);
            open.clear();
            continue;
        }
        std::vector<int64_t> kept;
        if (match)
            for (const int64_t n : listed(groupText(candidate, *match, 1)))
                if (valid.contains(n)) kept.push_back(n);
        if (!kept.empty()) {
            std::string marker = "[";
            for (size_t i = 0; i < kept.size(); ++i) marker += (i ? ", " : "") + std::to_string(kept[i]);
            out.replace(bracket.at, out.size() - bracket.at, marker + "]");
            open.clear();
            continue;
        }
        open.pop_back();
        size_t from = bracket.at;
        if (from > 0 && out[from - 1] == ' ') --from;
        out.erase(from);
        if (!open.empty()) open.back().emptied = true;
    }
    return out;
}

}  // namespace daxel::CitationMarkers
