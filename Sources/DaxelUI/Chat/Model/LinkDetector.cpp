#include "DaxelUI/Chat/Model/LinkDetector.hpp"

#include <algorithm>

#include "DaxelCore/Support/Regex.hpp"

namespace daxel::ui::LinkDetector {

namespace {

const Regex& addressPattern() {
    static const Regex pattern(R"(\b(?:[A-Za-z][A-Za-z0-9+.\-]*://|[Ww][Ww][Ww]\.)[^\s<>"`]+)", RegexFlags::none,
                               RegexLimits{0, 8 * 1024 * 1024});
    return pattern;
}

/// Characters that end an address: ASCII white space and the ones a bare address never holds.
bool endsAddress(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '<' || c == '>' || c == '"' ||
           c == '`';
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
    // The pattern runs only over the words around each "://" and "www.", so a long reply with a
    // few addresses costs little more than finding them.
    std::string folded(text);
    for (auto& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::string_view marker : {std::string_view("://"), std::string_view("www.")}) {
        for (auto at = folded.find(marker); at != std::string::npos; at = folded.find(marker, at + 1)) {
            std::size_t from = at, to = at;
            while (from > 0 && !endsAddress(text[from - 1])) --from;
            while (to < text.size() && !endsAddress(text[to])) ++to;
            words.emplace_back(from, to);
        }
    }
    if (words.empty()) return out;
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (auto [from, to] : words) {
        std::vector<RegexMatch> matches;
        try {
            matches = addressPattern().matches(text.substr(from, to - from));
        } catch (const RegexError&) {
            continue;  // no detector: the address stays plain text
        }
        for (const auto& m : matches) {
            const auto& range = m.utf8.at(0);
            if (!range) continue;
            const std::size_t start = from + range->location;
            auto address = trimmed(text.substr(start, range->length));
            const auto scheme = address.find("://");
            const bool bare = scheme == std::string_view::npos;
            if (bare ? address.size() <= 4 : scheme + 3 >= address.size()) continue;  // nothing after the prefix
            out.push_back(Match{start, start + address.size(), bare ? "http://" + std::string(address) : std::string(address)});
        }
    }
    return out;
}

}  // namespace daxel::ui::LinkDetector
