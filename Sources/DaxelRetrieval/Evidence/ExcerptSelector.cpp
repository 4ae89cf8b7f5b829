#include "DaxelRetrieval/Evidence/ExcerptSelector.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel::ExcerptSelector {

namespace {

using Characters = std::vector<std::string_view>;

struct Span {
    std::size_t start, end;
};

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return character.empty() ? U'\0' : Text::decodeCodePoint(character, offset);
}

bool isWordCharacter(std::string_view character) {
    const char32_t c = firstScalar(character);
    return Text::isAlphabetic(c) || Text::isNumeric(c);
}

/// White space, line breaks and ",;:" are trimmed from the ends of an excerpt.
bool isTrimmed(std::string_view character) {
    for (char32_t c : Text::codePoints(character))
        if (!(Text::isWhiteSpace(c) || c == U',' || c == U';' || c == U':')) return false;
    return true;
}

std::vector<Span> wordSpans(const Characters& chars) {
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!isWordCharacter(chars[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < chars.size() && isWordCharacter(chars[i])) ++i;
        spans.push_back({start, i});
    }
    return spans;
}

const Span* spanAt(const std::vector<Span>& words, std::size_t position, bool strictlyInside) {
    for (const Span& w : words) {
        const bool inside = strictlyInside ? (w.start < position && position < w.end)
                                           : (w.start <= position && position < w.end);
        if (inside) return &w;
        if (w.start > position) break;
    }
    return nullptr;
}

std::string cut(const Characters& chars, const std::vector<Span>& words, std::size_t wanted, std::size_t limit) {
    const std::size_t n = chars.size();
    std::size_t position = wanted;
    if (position >= 1)
        if (const Span* w = spanAt(words, position, false)) position = w->start;
    std::size_t s = std::min(position, n > limit ? n - limit : 0);
    if (s >= 1)
        if (const Span* w = spanAt(words, s, true)) s = w->end;
    const std::size_t rawEnd = std::min(s + limit, n);
    std::size_t end = rawEnd;
    if (s + limit < n)
        if (const Span* w = spanAt(words, rawEnd, true)) end = w->start;
    if (end <= s) end = rawEnd;  // one word longer than the window is cut inside

    std::size_t from = s, to = end;
    while (from < to && isTrimmed(chars[from])) ++from;
    while (to > from && isTrimmed(chars[to - 1])) --to;
    std::string piece;
    if (s > 0) piece += "\u2026";
    for (std::size_t k = from; k < to; ++k) piece.append(chars[k]);
    if (end < n) piece += "\u2026";
    return piece;
}

}  // namespace

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    for (std::string_view piece : Text::splitOnWhiteSpace(text)) {
        if (!out.empty()) out += ' ';
        out.append(piece);
    }
    return out;
}

std::string excerpt(std::string_view passage, const std::vector<std::string>& terms, int64_t maxCharacters) {
    const std::string collapsed = collapseWhitespace(passage);
    const Characters chars = Text::graphemes(collapsed);
    if (maxCharacters <= 0 || chars.size() <= static_cast<std::size_t>(maxCharacters)) return collapsed;
    const auto limit = static_cast<std::size_t>(maxCharacters);
    const std::vector<Span> words = wordSpans(chars);

    std::set<std::string> termSet;  // ordered, so the prefix rule picks the same term every time
    for (const std::string& term : terms) {
        std::string folded = TextTokenizer::fold(term);
        for (std::string& variant : QueryAnalyzer::variants(folded)) termSet.insert(std::move(variant));
        termSet.insert(std::move(folded));
    }

    struct Match {
        std::size_t start;
        std::string term;
    };
    std::vector<Match> matches;
    for (const Span& w : words) {
        std::string word;
        for (std::size_t k = w.start; k < w.end; ++k) word.append(chars[k]);
        word = TextTokenizer::fold(word);
        if (termSet.contains(word)) {
            matches.push_back({w.start, word});
            continue;
        }
        for (const std::string& term : termSet) {
            if (Text::graphemeCount(term) >= 4 && word.starts_with(term)) {
                matches.push_back({w.start, term});
                break;
            }
        }
    }

    std::size_t wanted = 0;
    if (!matches.empty()) {
        const std::size_t width = 3 * limit / 4;
        std::size_t bestStart = matches.front().start;
        std::size_t bestDistinct = 0, bestCount = 0;
        std::size_t end = 0;
        for (std::size_t j = 0; j < matches.size(); ++j) {
            end = std::max(end, j);
            while (end < matches.size() && matches[end].start - matches[j].start < width) ++end;
            std::unordered_set<std::string> distinct;
            for (std::size_t k = j; k < end; ++k) distinct.insert(matches[k].term);
            const std::size_t count = end > j ? end - j : 0;
            if (j == 0 || distinct.size() > bestDistinct || (distinct.size() == bestDistinct && count > bestCount)) {
                bestStart = matches[j].start;
                bestDistinct = distinct.size();
                bestCount = count;
            }
        }
        const std::size_t back = limit / 6;
        wanted = bestStart > back ? bestStart - back : 0;
    }
    return cut(chars, words, wanted, limit);
}

}  // namespace daxel::ExcerptSelector
