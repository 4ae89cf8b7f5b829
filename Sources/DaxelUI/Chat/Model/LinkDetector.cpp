#include "DaxelUI/Chat/Model/LinkDetector.hpp"

#include <algorithm>

#include "DaxelCore/Support/Regex.hpp"

namespace daxel::ui::LinkDetector {

namespace {

const Regex& addressPattern() {
    static const Regex pattern(R"((?i)\b(?:[a-z][a-z0-9+.\-]*://|www\.)[^\s<>"`]+)",
                               RegexFlags::useUnicodeWordBoundaries, RegexLimits{0, 8 * 1024 * 1024});
    return pattern;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The address without the punctuation that closes the sentence or bracket around it.
std::string_view trimmed(std::string_view address) {
    static constexpr std::string_view quotes[] = {"\u2019", "\u201D", "\u00BB", "\u2026"};
    for (;;) {
        if (address.empty()) return address;
        const char last = address.back();
        if (std::string_view(".,;:!?'\"*_~").find(last) != std::string_view::npos) {
            address.remove_suffix(1);
            continue;
        }
        const std::pair<char, char> pairs[] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
        bool unbalanced = false;
        for (auto [open, close] : pairs)
            if (last == close && std::count(address.begin(), address.end(), open) <
                                     std::count(address.begin(), address.end(), close))
                unbalanced = true;
        if (unbalanced) {
            address.remove_suffix(1);
            continue;
        }
        bool quote = false;
        for (auto q : quotes)
            if (endsWith(address, q)) {
                address.remove_suffix(q.size());
                quote = true;
                break;
            }
        if (!quote) return address;
    }
}

}  // namespace

std::vector<Match> links(std::string_view text) {
    std::vector<Match> out;
    if (text.find("://") == std::string_view::npos && text.find("www.") == std::string_view::npos) return out;
    std::vector<RegexMatch> matches;
    try {
        matches = addressPattern().matches(text);
    } catch (const RegexError&) {
        return out;  // no detector: the addresses stay plain text
    }
    for (const auto& m : matches) {
        const auto& range = m.utf8.at(0);
        if (!range) continue;
        auto address = trimmed(text.substr(range->location, range->length));
        const auto scheme = address.find("://");
        const bool bare = scheme == std::string_view::npos;
        if (bare ? address.size() <= 4 : scheme + 3 >= address.size()) continue;  // nothing after the prefix
        out.push_back(Match{range->location, range->location + address.size(),
                            bare ? "http://" + std::string(address) : std::string(address)});
    }
    return out;
}

}  // namespace daxel::ui::LinkDetector
