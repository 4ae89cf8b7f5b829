#include "DaxelAI/Services/Recall/PassageWindow.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::PassageWindow {

namespace {

constexpr std::string_view ellipsis = "\u2026";
constexpr std::size_t minimumAnchorCharacters = 12;
constexpr std::size_t minimumPrefixTermCharacters = 4;
constexpr std::size_t minimumTermCharacters = 3;

std::string collapse(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto piece : Text::splitOnWhiteSpace(text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

/// Each character lowercased on its own when its lower-case form is one character.
std::vector<std::string> lowercasedByCharacter(const std::vector<std::string_view>& characters) {
    std::vector<std::string> out;
    out.reserve(characters.size());
    for (const auto c : characters) {
        bool ascii = c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80;
        if (ascii) {
            out.emplace_back(1, static_cast<char>(c[0] >= 'A' && c[0] <= 'Z' ? c[0] - 'A' + 'a' : c[0]));
            continue;
        }
        std::string lower = Text::lowercased(c);
        out.push_back(Text::graphemeCount(lower) == 1 ? std::move(lower) : std::string(c));
    }
    return out;
}

bool isWordCharacter(std::string_view character) {
    size_t offset = 0;
    const char32_t first = Text::decodeCodePoint(character, offset);
    return Text::isLetter(first) || Text::isNumber(first);
}

struct Anchor {
    std::size_t offset;
    std::size_t length;
};

std::optional<Anchor> snippetAnchor(std::string_view snippet, const std::vector<std::string>& lowered) {
    std::string plain;
    for (size_t i = 0; i < snippet.size();) {
        if (snippet.substr(i).starts_with("\u00AB") || snippet.substr(i).starts_with("\u00BB")) {
            i += 2;
            continue;
        }
        plain += snippet[i++];
    }
    std::vector<std::string> fragments;
    size_t start = 0;
    while (true) {
        const size_t cut = plain.find(ellipsis, start);
        const std::string_view piece = std::string_view(plain).substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        size_t from = 0;
        while (true) {
            const size_t dots = piece.find("...", from);
            fragments.push_back(collapse(piece.substr(from, dots == std::string_view::npos ? std::string_view::npos : dots - from)));
            if (dots == std::string_view::npos) break;
            from = dots + 3;
        }
        if (cut == std::string::npos) break;
        start = cut + ellipsis.size();
    }
    const std::string* longest = nullptr;
    size_t longestCount = 0;
    for (const auto& fragment : fragments) {
        const size_t count = Text::graphemeCount(fragment);
        if (!longest || count > longestCount) {
            longest = &fragment;
            longestCount = count;
        }
    }
    if (!longest || longestCount < minimumAnchorCharacters) return std::nullopt;
    const auto needle = lowercasedByCharacter(Text::graphemes(*longest));
    if (needle.size() > lowered.size()) return std::nullopt;
    const auto found = std::search(lowered.begin(), lowered.end(), needle.begin(), needle.end());
    if (found == lowered.end()) return std::nullopt;
    return Anchor{static_cast<size_t>(found - lowered.begin()), needle.size()};
}

std::optional<std::size_t> densestTerms(std::string_view focus, const std::vector<std::string>& lowered,
                                        std::size_t span) {
    const std::string text = Text::lowercased(collapse(focus));
    std::vector<std::string> terms;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty() && Text::graphemeCount(word) >= minimumTermCharacters && !fillerWords().contains(word) &&
            std::find(terms.begin(), terms.end(), word) == terms.end())
            terms.push_back(word);
        word.clear();
    };
    for (const auto c : Text::graphemes(text)) {
        if (isWordCharacter(c)) word += c;
        else endWord();
    }
    endWord();
    if (terms.empty()) return std::nullopt;
    std::vector<bool> prefixTerm;
    for (const auto& term : terms) prefixTerm.push_back(Text::graphemeCount(term) >= minimumPrefixTermCharacters);

    struct Hit {
        std::size_t offset;
        std::size_t term;
    };
    std::vector<Hit> hits;
    std::size_t wordStart = 0;
    word.clear();
    const auto finishWord = [&] {
        if (word.empty()) return;
        std::optional<std::size_t> fit;
        for (size_t t = 0; t < terms.size() && !fit; ++t)
            if (terms[t] == word) fit = t;
        for (size_t t = 0; t < terms.size() && !fit; ++t)
            if (prefixTerm[t] && word.size() > terms[t].size() && word.starts_with(terms[t]) &&
                Text::isGraphemeBoundary(word, terms[t].size()))
                fit = t;
        if (fit) hits.push_back({wordStart, *fit});
        word.clear();
    };
    for (size_t i = 0; i <= lowered.size(); ++i) {
        if (i < lowered.size() && isWordCharacter(lowered[i])) {
            if (word.empty()) wordStart = i;
            word += lowered[i];
        } else {
            finishWord();
        }
    }
    if (hits.empty()) return std::nullopt;
    const std::size_t window = span * 3 / 4;
    std::size_t best = hits[0].offset, bestCount = 0;
    std::vector<bool> counted(terms.size());
    for (size_t h = 0; h < hits.size(); ++h) {
        std::fill(counted.begin(), counted.end(), false);
        std::size_t distinct = 0;
        for (size_t j = h; j < hits.size() && hits[j].offset - hits[h].offset < window; ++j)
            if (!counted[hits[j].term]) {
                counted[hits[j].term] = true;
                ++distinct;
            }
        if (distinct > bestCount) {
            bestCount = distinct;
            best = hits[h].offset;
        }
    }
    return best;
}

}  // namespace

const std::set<std::string, std::less<>>& fillerWords() {
    static const std::set<std::string, std::less<>> words{
        "the",  "and", "what", "when", "where", "who", "why",  "how",  "did",  "does", "about", "with", "from", "that",
        "this", "was", "were", "have", "has",   "for", "say",  "said", "tell", "find", "show",  "any",  "our",  "you"};
    return words;
}

std::string excerpt(std::string_view passage, std::string_view snippet, std::string_view focus,
                    std::size_t maxCharacters) {
    const std::string collapsed = collapse(passage);
    const auto characters = Text::graphemes(collapsed);
    const std::size_t n = characters.size();
    if (maxCharacters < 3 || n <= maxCharacters) return collapsed;
    const auto lowered = lowercasedByCharacter(characters);
    const std::size_t budget = maxCharacters - 2;
    const std::size_t lead = budget / 6;

    std::ptrdiff_t start = 0;
    if (const auto anchor = snippetAnchor(snippet, lowered)) {
        const std::size_t back = anchor->length < budget ? std::min(budget - anchor->length, lead) : 0;
        start = static_cast<std::ptrdiff_t>(anchor->offset) - static_cast<std::ptrdiff_t>(back);
    } else if (const auto dense = densestTerms(focus, lowered, budget)) {
        start = static_cast<std::ptrdiff_t>(*dense) - static_cast<std::ptrdiff_t>(lead);
    }
    start = std::max<std::ptrdiff_t>(std::min<std::ptrdiff_t>(start, static_cast<std::ptrdiff_t>(n - budget)), 0);
    std::size_t first = static_cast<std::size_t>(start);
    std::size_t end = first + budget;
    const auto isSpace = [&](std::size_t i) { return characters[i] == " "; };

    if (first > 0 && !isSpace(first - 1)) {
        for (std::size_t q = first; q < first + budget && q < n; ++q)
            if (isSpace(q)) {
                first = q + 1;
                break;
            }
    }
    if (end < n && !isSpace(end)) {
        for (std::size_t q = end; q-- > first;)
            if (isSpace(q)) {
                if (q > first) end = q;
                break;
            }
    }
    const auto byteAt = [&](std::size_t i) {
        return i < n ? static_cast<std::size_t>(characters[i].data() - collapsed.data()) : collapsed.size();
    };
    const std::string_view window =
        Text::trimmingSpacesAndTabs(std::string_view(collapsed).substr(byteAt(first), byteAt(end) - byteAt(first)));
    std::string out;
    if (first > 0) out += ellipsis;
    out += window;
    if (end < n) out += ellipsis;
    return out;
}

}  // namespace daxel::PassageWindow
