#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {

float VocabularyRescorer::gluedSimilarity(std::string_view glued, std::string_view term) {
    const auto a = static_cast<float>(daxel::Text::graphemeCount(glued));
    const auto b = static_cast<float>(daxel::Text::graphemeCount(term));
    const float longer = std::max(a, b);
    const float factor = longer == 0 ? 1.0f : std::sqrt(std::min(a, b) / longer);
    return stringSimilarity(glued, term) * factor;
}

std::vector<VocabularyRescorer::CandidateMatch> VocabularyRescorer::findCandidateTermsForWord(
    const std::string& normalizedWord, const std::vector<std::string>& adjacentNormalized, float minSimilarity,
    std::optional<float> searchFloor) const {
    std::vector<CandidateMatch> matches;
    if (normalizedWord.empty()) return matches;
    auto thresholdOf = [&](const CustomVocabularyTerm& term) { return term.minSimilarity().value_or(minSimilarity); };
    auto consider = [&](const CustomVocabularyTerm& term, float similarity, int64_t span) {
        if (similarity >= thresholdOf(term)) matches.push_back({term, similarity, span});
    };
    const bool oneAdjacent = !adjacentNormalized.empty() && !adjacentNormalized[0].empty();
    const bool twoAdjacent = adjacentNormalized.size() >= 2 && oneAdjacent && !adjacentNormalized[1].empty();
    const std::string gluedTwo = oneAdjacent ? normalizedWord + adjacentNormalized[0] : std::string();
    const std::string gluedThree = twoAdjacent ? gluedTwo + adjacentNormalized[1] : std::string();
    const bool tryThree = twoAdjacent && daxel::Text::graphemeCount(gluedThree) >= 6;
    const size_t phraseWords = std::min<size_t>(adjacentNormalized.size(), 3);
    auto phrase = [&](size_t k) {
        std::string p = normalizedWord;
        for (size_t i = 0; i < k; ++i) p += " " + adjacentNormalized[i];
        return p;
    };

    if (!useBKTree || !bkTree) {
        for (const auto& term : vocabulary_.terms()) {
            const std::string normalisedTerm = normalizeForSimilarity(term.text());
            if (normalisedTerm.empty()) continue;
            size_t words = 0;
            for (const auto piece : daxel::Text::splitOnWhiteSpace(normalisedTerm)) words += piece.empty() ? 0 : 1;
            if (words == 1) {
                consider(term, stringSimilarity(normalizedWord, normalisedTerm), 1);
                if (oneAdjacent) consider(term, gluedSimilarity(gluedTwo, normalisedTerm), 2);
                if (tryThree) consider(term, gluedSimilarity(gluedThree, normalisedTerm), 3);
            } else {
                for (size_t k = 1; k <= phraseWords; ++k)
                    consider(term, stringSimilarity(phrase(k), normalisedTerm), static_cast<int64_t>(k) + 1);
            }
        }
    } else {
        const float floor = searchFloor.value_or(minSimilarity);
        const float slack = 1.0f - std::min(minSimilarity, floor);
        auto budget = [&](const std::string& query) {
            const auto length = static_cast<float>(std::max<size_t>(daxel::Text::graphemeCount(query), 3));
            return std::min(bkTreeMaxDistance, static_cast<int>(slack * length));
        };
        for (const auto& r : bkTree->search(normalizedWord, budget(normalizedWord)))
            consider(r.term, stringSimilarity(normalizedWord, r.normalizedText), 1);
        if (!adjacentNormalized.empty()) {
            if (oneAdjacent)
                for (const auto& r : bkTree->search(gluedTwo, budget(gluedTwo)))
                    consider(r.term, gluedSimilarity(gluedTwo, r.normalizedText), 2);
            if (tryThree)
                for (const auto& r : bkTree->search(gluedThree, budget(gluedThree)))
                    consider(r.term, gluedSimilarity(gluedThree, r.normalizedText), 3);
            for (size_t n = 2; n <= phraseWords + 1; ++n) {
                const std::string p = phrase(n - 1);
                for (const auto& r : bkTree->search(p, budget(p)))
                    consider(r.term, stringSimilarity(p, r.normalizedText), static_cast<int64_t>(n));
            }
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        return a.spanLength > b.spanLength;
    });
    return matches;
}

}  // namespace teglo
