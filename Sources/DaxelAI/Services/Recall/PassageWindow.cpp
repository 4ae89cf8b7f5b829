#include "DaxelAI/Services/Recall/PassageWindow.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "DaxelCore/Privacy/FoldedText.hpp"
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

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// A collapsed text by characters, and the same text with each character lowercased on its own
/// (when its lower-case form is one character), so character offsets are the same in both.
struct Characters {
    std::string text;
    std::string lowered;

    explicit Characters(std::string collapsed) : text(std::move(collapsed)), ascii_(isASCIIText(text)) {
        if (ascii_) {  // one byte a character: no CR LF is left after collapsing
            lowered = text;
            for (char& c : lowered) c = asciiLower(c);
            return;
        }
        for (const auto c : Text::graphemes(text)) {
            starts_.push_back(static_cast<std::size_t>(c.data() - text.data()));
            loweredStarts_.push_back(lowered.size());
            std::string lower = Text::lowercased(c);
            if (Text::graphemeCount(lower) == 1) lowered += lower;
            else lowered += c;
        }
        starts_.push_back(text.size());
        loweredStarts_.push_back(lowered.size());
    }

    std::size_t count() const { return ascii_ ? text.size() : starts_.size() - 1; }
    /// Byte offsets of character `i` (or of the end, for `count()`) in `text` and in `lowered`.
    std::size_t start(std::size_t i) const { return ascii_ ? i : starts_[i]; }
    std::size_t loweredStart(std::size_t i) const { return ascii_ ? i : loweredStarts_[i]; }

    bool isSpace(std::size_t i) const { return start(i + 1) - start(i) == 1 && text[start(i)] == ' '; }
    std::string_view loweredCharacter(std::size_t i) const {
        return std::string_view(lowered).substr(loweredStart(i), loweredStart(i + 1) - loweredStart(i));
    }
    /// The character that starts at a byte offset of `lowered`; none inside a character.
    std::optional<std::size_t> loweredIndex(std::size_t offset) const {
        if (ascii_) return offset <= lowered.size() ? std::optional<std::size_t>(offset) : std::nullopt;
        const auto found = std::lower_bound(loweredStarts_.begin(), loweredStarts_.end(), offset);
        if (found == loweredStarts_.end() || *found != offset) return std::nullopt;
        return static_cast<std::size_t>(found - loweredStarts_.begin());
    }

private:
    bool ascii_;
    std::vector<std::size_t> starts_;  ///< byte offset of each character, then the end (not for ASCII)
    std::vector<std::size_t> loweredStarts_;
};

bool isWordCharacter(std::string_view character) {
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
        const char c = character[0];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    size_t offset = 0;
    const char32_t first = Text::decodeCodePoint(character, offset);
    return Text::isLetter(first) || Text::isNumber(first);
}

struct Anchor {
    std::size_t offset;
    std::size_t length;
};

std::optional<Anchor> snippetAnchor(std::string_view snippet, const Characters& passage) {
    const std::string plain = removingHighlights(snippet);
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
    const Characters needle(*longest);
    // Character by character: a match must begin and end where characters of the passage do.
    for (size_t at = passage.lowered.find(needle.lowered); at != std::string::npos;
         at = passage.lowered.find(needle.lowered, at + 1)) {
        const auto first = passage.loweredIndex(at);
        const auto last = passage.loweredIndex(at + needle.lowered.size());
        if (first && last) return Anchor{*first, *last - *first};
    }
    return std::nullopt;
}

std::optional<std::size_t> densestTerms(std::string_view focus, const Characters& passage, std::size_t span) {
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
    const auto finishWord = [&](std::size_t from, std::size_t to) {
        const std::string_view found =
            std::string_view(passage.lowered).substr(passage.loweredStart(from), passage.loweredStart(to) - passage.loweredStart(from));
        std::optional<std::size_t> fit;
        for (size_t t = 0; t < terms.size() && !fit; ++t)
            if (terms[t] == found) fit = t;
        for (size_t t = 0; t < terms.size() && !fit; ++t)
            if (prefixTerm[t] && found.size() > terms[t].size() && found.starts_with(terms[t]) &&
                Text::isGraphemeBoundary(found, terms[t].size()))
                fit = t;
        if (fit) hits.push_back({from, *fit});
    };
    const std::size_t n = passage.count();
    constexpr std::size_t noWord = static_cast<std::size_t>(-1);
    std::size_t wordStart = noWord;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && isWordCharacter(passage.loweredCharacter(i))) {
            if (wordStart == noWord) wordStart = i;
        } else if (wordStart != noWord) {
            finishWord(wordStart, i);
            wordStart = noWord;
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

std::string removingHighlights(std::string_view snippet) {
    std::string out;
    out.reserve(snippet.size());
    for (size_t i = 0; i < snippet.size();) {
        const std::string_view rest = snippet.substr(i);
        if (rest.starts_with("\u00AB") || rest.starts_with("\u00BB")) {
            i += 2;
            continue;
        }
        out += snippet[i++];
    }
    return out;
}

const std::set<std::string, std::less<>>& fillerWords() {
    static const std::set<std::string, std::less<>> words{
        "the",  "and", "what", "when", "where", "who", "why",  "how",  "did",  "does", "about", "with", "from", "that",
        "this", "was", "were", "have", "has",   "for", "say",  "said", "tell", "find", "show",  "any",  "our",  "you"};
    return words;
}

std::string excerpt(std::string_view passage, std::string_view snippet, std::string_view focus,
                    std::size_t maxCharacters) {
    const Characters characters(collapse(passage));
    const std::size_t n = characters.count();
    if (maxCharacters < 3 || n <= maxCharacters) return characters.text;
    const std::size_t budget = maxCharacters - 2;
    const std::size_t lead = budget / 6;

    std::ptrdiff_t start = 0;
    if (const auto anchor = snippetAnchor(snippet, characters)) {
        const std::size_t back = anchor->length < budget ? std::min(budget - anchor->length, lead) : 0;
        start = static_cast<std::ptrdiff_t>(anchor->offset) - static_cast<std::ptrdiff_t>(back);
    } else if (const auto dense = densestTerms(focus, characters, budget)) {
        start = static_cast<std::ptrdiff_t>(*dense) - static_cast<std::ptrdiff_t>(lead);
    }
    start = std::max<std::ptrdiff_t>(std::min<std::ptrdiff_t>(start, static_cast<std::ptrdiff_t>(n - budget)), 0);
    std::size_t first = static_cast<std::size_t>(start);
    std::size_t end = first + budget;

    if (first > 0 && !characters.isSpace(first - 1)) {
        for (std::size_t q = first; q < first + budget && q < n; ++q)
            if (characters.isSpace(q)) {
                first = q + 1;
                break;
            }
    }
    if (end < n && !characters.isSpace(end)) {
        for (std::size_t q = end; q-- > first;)
            if (characters.isSpace(q)) {
                if (q > first) end = q;
                break;
            }
    }
    const std::string_view window = Text::trimmingSpacesAndTabs(std::string_view(characters.text)
                                                                    .substr(characters.start(first),
                                                                            characters.start(end) - characters.start(first)));
    std::string out;
    if (first > 0) out += ellipsis;
    out += window;
    if (end < n) out += ellipsis;
    return out;
}

}  // namespace daxel::PassageWindow
