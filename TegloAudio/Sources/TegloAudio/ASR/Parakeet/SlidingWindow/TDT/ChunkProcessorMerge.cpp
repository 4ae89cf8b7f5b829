#include <algorithm>
#include <cmath>
#include <map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TegloAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"

namespace teglo {

namespace {

constexpr double frameSeconds = 0.08;
constexpr std::string_view wordMark = "\u2581";

bool isWordStartPiece(std::string_view piece) { return piece.starts_with(wordMark) || piece.starts_with(' '); }

bool isSpace(char32_t c) { return daxel::Text::isWhiteSpace(c) && !daxel::Text::isLineBreak(c); }

struct IndexedToken {
    size_t index = 0;
    WindowToken token;
    double start = 0;
    double end = 0;
};

using SafeIds = std::optional<std::set<int64_t>>;

bool isSafe(const SafeIds& safe, const WindowToken& token) { return safe->contains(token.token); }

/// The nearest position at or before `end` whose token is splice-safe.
std::optional<size_t> wordInitialIndex(const std::vector<WindowToken>& tokens, size_t end, const SafeIds& safe) {
    for (size_t i = end + 1; i-- > 0;)
        if (isSafe(safe, tokens[i])) return i;
    return std::nullopt;
}

/// Removes the last splice-safe token of `out` and everything after it; false (nothing changed)
/// when `out` holds none.
bool popSeamWord(std::vector<WindowToken>& out, const SafeIds& safe) {
    for (size_t i = out.size(); i-- > 0;)
        if (isSafe(safe, out[i])) {
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i), out.end());
            return true;
        }
    return false;
}

void append(std::vector<WindowToken>& out, const std::vector<WindowToken>& from, size_t begin, size_t end = SIZE_MAX) {
    end = std::min(end, from.size());
    if (begin < end)
        out.insert(out.end(), from.begin() + static_cast<std::ptrdiff_t>(begin), from.begin() + static_cast<std::ptrdiff_t>(end));
}

std::vector<WindowToken> mergeByMidpoint(const std::vector<WindowToken>& left, const std::vector<WindowToken>& right,
                                         double leftEndTime, double rightStartTime, double frameDuration,
                                         const SafeIds& safe) {
    const double cut = (leftEndTime + rightStartTime) / 2;
    auto firstAtOrAfterCut = [&](const std::vector<WindowToken>& tokens) {
        size_t i = 0;
        while (i < tokens.size() && static_cast<double>(tokens[i].timestamp) * frameDuration < cut) ++i;
        return i;
    };
    size_t a = firstAtOrAfterCut(left);
    size_t b = firstAtOrAfterCut(right);
    if (safe) {
        if (a > 0 && a < left.size()) {
            while (a < left.size() && !isSafe(safe, left[a])) ++a;
        }
        if (b < right.size()) {
            size_t moved = b;
            while (moved < right.size() && !isSafe(safe, right[moved])) ++moved;
            if (moved < right.size()) b = moved;
        }
    }
    std::vector<WindowToken> out(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(a));
    append(out, right, b);
    return out;
}

std::vector<WindowToken> mergeUsingMatches(const std::vector<std::pair<size_t, size_t>>& matches,
                                           const std::vector<IndexedToken>& overlapLeft,
                                           const std::vector<IndexedToken>& overlapRight,
                                           const std::vector<WindowToken>& left, const std::vector<WindowToken>& right,
                                           const SafeIds& safe) {
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const auto& [i, j] : matches) pairs.emplace_back(overlapLeft[i].index, overlapRight[j].index);
    std::vector<WindowToken> out(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(pairs.front().first));
    for (size_t k = 0; k < pairs.size(); ++k) {
        out.push_back(left[pairs[k].first]);
        if (k + 1 == pairs.size()) break;
        const size_t leftGap = pairs[k + 1].first > pairs[k].first + 1 ? pairs[k + 1].first - pairs[k].first - 1 : 0;
        const size_t rightGap = pairs[k + 1].second > pairs[k].second + 1 ? pairs[k + 1].second - pairs[k].second - 1 : 0;
        if (rightGap > leftGap) append(out, right, pairs[k].second + 1, pairs[k + 1].second);
        else append(out, left, pairs[k].first + 1, pairs[k + 1].first);
    }
    const auto [lastLeft, lastRight] = pairs.back();
    const size_t d = lastRight + 1;
    if (d >= right.size()) return out;
    if (!safe || isSafe(safe, right[d])) {
        append(out, right, d);
        return out;
    }
    // The last matched token lies inside a word that goes on in the right window.
    if (const auto w = wordInitialIndex(right, lastRight, safe); w && popSeamWord(out, safe)) {
        append(out, right, *w);
        return out;
    }
    for (size_t i = lastLeft + 1; i < left.size() && !isSafe(safe, left[i]); ++i) out.push_back(left[i]);
    size_t e = d;
    while (e < right.size() && !isSafe(safe, right[e])) ++e;
    append(out, right, e < right.size() ? e : d);
    return out;
}

}  // namespace

bool ChunkProcessor::isMarkOnlyPiece(const std::string& piece) {
    if (piece.empty()) return false;
    for (char32_t c : daxel::Text::codePoints(piece))
        if (!daxel::Text::isPunctuation(c) && !daxel::Text::isSymbol(c)) return false;
    return true;
}

bool ChunkProcessor::isSpliceSafePiece(const std::string& piece) {
    return !piece.empty() && (isWordStartPiece(piece) || isMarkOnlyPiece(piece));
}

std::optional<std::set<int64_t>> ChunkProcessor::spliceSafeTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::set<int64_t> ids;
    for (const auto& [id, piece] : vocabulary)
        if (isSpliceSafePiece(piece)) ids.insert(id);
    return ids;
}

std::optional<std::unordered_map<int64_t, int64_t>> ChunkProcessor::caseVariantCanonicalIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::unordered_map<std::string, std::vector<int64_t>> groups;
    for (const auto& [id, piece] : vocabulary) groups[daxel::Text::lowercased(piece)].push_back(id);
    std::unordered_map<int64_t, int64_t> canonical;
    for (auto& [lower, ids] : groups) {
        if (ids.size() < 2) continue;
        std::sort(ids.begin(), ids.end());
        int64_t chosen = ids.front();
        for (int64_t id : ids)
            if (vocabulary.at(static_cast<int>(id)) == lower) {
                chosen = id;
                break;
            }
        for (int64_t id : ids) canonical[id] = chosen;
    }
    if (canonical.empty()) return std::nullopt;
    return canonical;
}

std::vector<WindowToken> ChunkProcessor::mergeChunks(
    const std::vector<WindowToken>& left, const std::vector<WindowToken>& right,
    const std::optional<std::set<int64_t>>& spliceSafeTokenIds,
    const std::optional<std::unordered_map<int64_t, int64_t>>& caseVariantIds) const {
    if (left.empty()) return right;
    if (right.empty()) return left;
    const double leftEnd = static_cast<double>(left.back().timestamp) * frameSeconds + frameSeconds;
    const double rightStart = static_cast<double>(right.front().timestamp) * frameSeconds;
    if (leftEnd <= rightStart) {
        std::vector<WindowToken> out = left;
        append(out, right, 0);
        return out;
    }
    auto indexed = [](const std::vector<WindowToken>& tokens, size_t i) {
        const double start = static_cast<double>(tokens[i].timestamp) * frameSeconds;
        return IndexedToken{i, tokens[i], start, start + frameSeconds};
    };
    std::vector<IndexedToken> overlapLeft, overlapRight;
    for (size_t i = 0; i < left.size(); ++i)
        if (IndexedToken t = indexed(left, i); t.end > rightStart - overlapSeconds) overlapLeft.push_back(t);
    for (size_t i = 0; i < right.size(); ++i)
        if (IndexedToken t = indexed(right, i); t.start < leftEnd + overlapSeconds) overlapRight.push_back(t);
    if (overlapLeft.size() < 2 || overlapRight.size() < 2)
        return mergeByMidpoint(left, right, leftEnd, rightStart, frameSeconds, spliceSafeTokenIds);

    const double tolerance = overlapSeconds / 2;
    const bool variants = caseVariantIds && !caseVariantIds->empty();
    auto corresponds = [&](const IndexedToken& a, const IndexedToken& b) {
        bool same = a.token.token == b.token.token;
        if (!same && variants) {
            const auto x = caseVariantIds->find(a.token.token);
            const auto y = caseVariantIds->find(b.token.token);
            same = x != caseVariantIds->end() && y != caseVariantIds->end() && x->second == y->second;
        }
        return same && std::abs(a.start - b.start) < tolerance;
    };

    std::vector<std::pair<size_t, size_t>> best;
    for (size_t i = 0; i < overlapLeft.size(); ++i)
        for (size_t j = 0; j < overlapRight.size(); ++j) {
            std::vector<std::pair<size_t, size_t>> run;
            for (size_t k = 0; i + k < overlapLeft.size() && j + k < overlapRight.size() &&
                               corresponds(overlapLeft[i + k], overlapRight[j + k]);
                 ++k)
                run.emplace_back(i + k, j + k);
            if (run.size() > best.size()) best = std::move(run);
        }
    const size_t required = std::max<size_t>(1, overlapLeft.size() / 2);
    if (best.size() >= required)
        return mergeUsingMatches(best, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
    const auto common = SequenceMatcher::findLongestCommonSubsequence(overlapLeft, overlapRight, corresponds);
    if (common.empty()) return mergeByMidpoint(left, right, leftEnd, rightStart, frameSeconds, spliceSafeTokenIds);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const SequenceMatch& match : common)
        pairs.emplace_back(static_cast<size_t>(match.leftStartIndex), static_cast<size_t>(match.rightStartIndex));
    return mergeUsingMatches(pairs, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
}

std::vector<WindowToken> ChunkProcessor::collapseSeamWordDuplicates(const std::vector<WindowToken>& tokens,
                                                                    const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() < 2) return tokens;
    const auto overlapFrames = static_cast<int64_t>(std::round(overlapSeconds / frameSeconds));
    struct Word {
        std::vector<WindowToken> tokens;
        std::string text;
        std::string core;
        int64_t startTimestamp = 0;
        bool endsSentence = false;
    };
    std::vector<Word> words;
    for (const WindowToken& token : tokens) {
        const auto entry = vocabulary.find(static_cast<int>(token.token));
        const std::string piece = entry != vocabulary.end() ? entry->second : std::string();
        if (words.empty() || isWordStartPiece(piece)) words.push_back({{}, {}, {}, token.timestamp, false});
        words.back().tokens.push_back(token);
        std::string_view text = piece;
        if (text.starts_with(wordMark)) text.remove_prefix(wordMark.size());
        else if (text.starts_with(' ')) text.remove_prefix(1);
        words.back().text += text;
    }
    for (Word& word : words) {
        const std::u32string scalars = daxel::Text::codePoints(word.text);
        auto trimmed = [](char32_t c) { return daxel::Text::isPunctuation(c) || isSpace(c); };
        size_t first = 0;
        size_t last = scalars.size();
        while (first < last && trimmed(scalars[first])) ++first;
        while (last > first && trimmed(scalars[last - 1])) --last;
        for (size_t i = first; i < last; ++i) daxel::Text::appendCodePoint(word.core, scalars[i]);
        word.endsSentence = !word.text.empty() && std::string_view(".?!:").find(word.text.back()) != std::string_view::npos;
    }
    std::vector<bool> kept(words.size(), true);
    std::optional<size_t> p;
    for (size_t w = 0; w < words.size(); ++w) {
        if (!p) {
            p = w;
            continue;
        }
        const Word& current = words[w];
        const Word& previous = words[*p];
        const std::string currentLower = daxel::Text::lowercased(current.core);
        const std::string previousLower = daxel::Text::lowercased(previous.core);
        const bool duplicate = !current.core.empty() && !previous.core.empty() && current.core != previous.core &&
                               currentLower == previousLower &&
                               daxel::Text::isLetter(daxel::Text::codePoints(current.core).front()) &&
                               !previous.endsSentence &&
                               current.startTimestamp - previous.startTimestamp <= overlapFrames;
        if (!duplicate) {
            p = w;
        } else if (current.core == currentLower && previous.core != previousLower) {
            kept[*p] = false;
            p = w;
        } else {
            kept[w] = false;
        }
    }
    std::vector<WindowToken> out;
    for (size_t w = 0; w < words.size(); ++w)
        if (kept[w]) out.insert(out.end(), words[w].tokens.begin(), words[w].tokens.end());
    return out;
}

}  // namespace teglo
