#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {
namespace {

template <class... Args>
std::string rescueFormatted(const char* format, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace

std::optional<VocabularyRescorer::Range> VocabularyRescorer::tokenRange(const std::vector<int64_t>& spanIndices,
                                                                        const std::vector<WordTiming>& wordTimings) {
    if (spanIndices.empty()) return std::nullopt;
    std::optional<Range> range;
    for (size_t i = 0; i < spanIndices.size(); ++i) {
        const int64_t index = spanIndices[i];
        if (index < 0 || static_cast<size_t>(index) >= wordTimings.size()) return std::nullopt;
        if (i > 0 && index != spanIndices[i - 1] + 1) return std::nullopt;
        const auto& own = wordTimings[static_cast<size_t>(index)].tokenRange;
        if (!own) return std::nullopt;
        if (!range) range = *own;
        else if (own->first != range->second) return std::nullopt;
        else range->second = own->second;
    }
    return range;
}

std::optional<VocabularyRescorer::NearestWord> VocabularyRescorer::nearestWord(const std::vector<WordTiming>& wordTimings,
                                                                              double center) {
    std::optional<NearestWord> best;
    for (size_t i = 0; i < wordTimings.size(); ++i) {
        const double delta = std::fabs((wordTimings[i].startTime + wordTimings[i].endTime) / 2 - center);
        if (!best || delta < best->delta) best = NearestWord{i, delta};
    }
    return best;
}

std::vector<int64_t> VocabularyRescorer::wordIndices(const std::vector<WordTiming>& wordTimings, double start, double end,
                                                     double fallbackRadius) const {
    if (wordTimings.empty() || !(start < end)) return {};
    std::vector<int64_t> overlapping;
    for (size_t i = 0; i < wordTimings.size(); ++i) {
        if (wordTimings[i].startTime > end) break;
        if (wordTimings[i].endTime >= start) overlapping.push_back(static_cast<int64_t>(i));
    }
    if (!overlapping.empty()) {
        size_t run = 1;
        while (run < overlapping.size() && overlapping[run] == overlapping[run - 1] + 1) ++run;
        overlapping.resize(run);
        return overlapping;
    }
    const auto nearest = nearestWord(wordTimings, (start + end) / 2);
    if (!nearest) return {};
    const std::string& word = wordTimings[nearest->index].word;
    if (nearest->delta <= fallbackRadius) {
        if (debugMode)
            logger_.debug(rescueFormatted("  [SPOTTER-RESCUE] detection %.2f\u2013%.2fs overlaps no word; using nearest '%s' (%.2fs away)",
                                          start, end, word.c_str(), nearest->delta));
        return {static_cast<int64_t>(nearest->index)};
    }
    if (debugMode)
        logger_.debug(rescueFormatted(
            "  [SPOTTER-RESCUE] detection %.2f\u2013%.2fs overlaps no word; nearest '%s' is %.2fs away (> %.2fs), skipped", start,
            end, word.c_str(), nearest->delta, fallbackRadius));
    return {};
}

void VocabularyRescorer::collectSpotterAnchoredCandidates(const std::vector<WordTiming>& wordTimings,
                                                          const CtcKeywordSpotter::LogProbs& logProbs, double frameDuration,
                                                          float cbw, double marginSeconds,
                                                          const std::set<std::string>& vocabularyNormalizedSet,
                                                          std::vector<PendingReplacement>& pendingReplacements,
                                                          std::optional<CandidateEvidenceCollector>& candidateEvidence) const {
    auto detections = spotter_.spotKeywordsFromLogProbs(logProbs, frameDuration, vocabulary_, -10.0f).detections;
    if (detections.empty()) return;
    std::stable_sort(detections.begin(), detections.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    std::set<std::string> used;
    for (const auto& detection : detections) {
        const auto& term = detection.term;
        if (static_cast<int64_t>(daxel::Text::graphemeCount(term.text())) < vocabulary_.minTermLength()) continue;
        const auto indices = wordIndices(wordTimings, detection.startTime, detection.endTime, 0.5);
        if (indices.empty() || indices.size() > 4) continue;
        const std::string key = term.textLowercased() + ":" + std::to_string(indices.front()) + ":" + std::to_string(indices.size());
        if (!used.insert(key).second) continue;

        std::string phrase;
        std::vector<std::string> spanWords;
        for (const int64_t i : indices) {
            const auto& word = wordTimings[static_cast<size_t>(i)].word;
            phrase += (phrase.empty() ? "" : " ") + word;
            spanWords.push_back(normalizeForSimilarity(word));
        }
        const std::string normalisedPhrase = normalizeForSimilarity(phrase);
        const auto forms = buildNormalizedForms(term);
        const bool isForm = std::any_of(forms.begin(), forms.end(), [&](const auto& f) { return f.normalized == normalisedPhrase; });
        if (vocabularyNormalizedSet.count(normalisedPhrase) && !isForm) continue;  // another term's spelling
        if (normalisedPhrase == normalizeForSimilarity(term.text()) || isForm) continue;
        const auto& tokens = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokens || tokens->empty()) continue;
        if (std::all_of(spanWords.begin(), spanWords.end(), [](const auto& w) { return stopwords().count(w) > 0; })) continue;

        float best = 0;
        std::optional<std::string> alias;
        for (const auto& form : forms) {
            const float similarity = stringSimilarity(normalisedPhrase, form.normalized);
            if (similarity > best) {
                best = similarity;
                alias = form.matchedAlias;
            }
        }
        const float floor = std::max(indices.size() == 1 ? config_.spotterRescueMinSimilarity
                                                         : config_.spotterRescueMultiWordMinSimilarity,
                                     term.minSimilarity().value_or(0.0f));
        if (best < floor) {
            if (debugMode)
                logger_.debug(rescueFormatted("  [SPOTTER-RESCUE] Skipping '%s' over '%s': similarity %.2f < floor %.2f (span=%d)",
                                              term.text().c_str(), phrase.c_str(), best, floor, static_cast<int>(indices.size())));
            continue;
        }
        CTCMatchCandidate candidate;
        candidate.origin = CandidateOrigin::spotterRescue;
        candidate.originalPhrase = phrase;
        candidate.vocabTerm = term.text();
        candidate.matchedAlias = alias;
        candidate.vocabTokens = *tokens;
        candidate.similarity = best;
        candidate.spanLength = static_cast<int64_t>(indices.size());
        candidate.spanIndices = indices;
        candidate.tokenRange = tokenRange(indices, wordTimings);
        candidate.spanStartTime = wordTimings[static_cast<size_t>(indices.front())].startTime;
        candidate.spanEndTime = wordTimings[static_cast<size_t>(indices.back())].endTime;
        const auto result = evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
        const auto id = recordCandidateEvidence(candidate, result, candidateEvidence);
        if (!result.shouldReplace) continue;
        if (debugMode)
            logger_.debug(rescueFormatted("  [SPOTTER-RESCUE] '%s' \u2192 '%s' spotter=%.2f, sim=%.2f", phrase.c_str(), term.text().c_str(),
                                          detection.score, best));
        pendingReplacements.push_back({id, std::move(candidate), result, best});
    }
}

VocabularyRescorer::ReplacementArbitration VocabularyRescorer::arbitratePendingReplacements(
    std::vector<PendingReplacement> pending, const std::set<int64_t>& occupiedIndices) {
    auto band = [](float similarity) { return std::lround(similarity / 0.05f); };
    std::stable_sort(pending.begin(), pending.end(), [&](const auto& a, const auto& b) {
        if (band(a.similarity) != band(b.similarity)) return band(a.similarity) > band(b.similarity);
        if (a.candidate.spanLength != b.candidate.spanLength) return a.candidate.spanLength < b.candidate.spanLength;
        return a.similarity > b.similarity;
    });
    ReplacementArbitration arbitration;
    std::set<int64_t> occupied = occupiedIndices;
    for (auto& p : pending) {
        const auto& span = p.candidate.spanIndices;
        if (std::any_of(span.begin(), span.end(), [&](int64_t i) { return occupied.count(i) > 0; })) {
            if (p.candidateID) arbitration.supersededCandidateIDs.push_back(*p.candidateID);
            continue;
        }
        occupied.insert(span.begin(), span.end());
        arbitration.accepted.push_back(std::move(p));
    }
    return arbitration;
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::finalizeReplacements(
    const std::vector<PendingReplacement>& pendingReplacements, std::vector<ModifiedWord>& modifiedWords,
    std::set<int64_t>& replacedIndices, std::vector<RescoringResult>& replacements,
    std::optional<CandidateEvidenceCollector>& candidateEvidence) const {
    const auto arbitration = arbitratePendingReplacements(pendingReplacements, replacedIndices);
    std::set<int64_t> applied;
    for (const auto& p : arbitration.accepted) {
        const auto& span = p.candidate.spanIndices;
        if (span.empty()) continue;
        for (size_t k = 0; k < span.size(); ++k) {
            const auto index = static_cast<size_t>(span[k]);
            if (index < modifiedWords.size()) modifiedWords[index].word = k == 0 ? p.result.replacement : std::string();
            replacedIndices.insert(span[k]);
        }
        replacements.push_back({p.candidate.originalPhrase, p.result.originalScore, p.result.replacement,
                                p.result.boostedVocabScore, true, p.result.reason});
        if (p.candidateID) applied.insert(*p.candidateID);
    }
    if (candidateEvidence) reconcileLegacyOutcomes(candidateEvidence->candidates, applied);
    std::string text;
    for (const auto& w : modifiedWords)
        if (!w.word.empty()) text += (text.empty() ? "" : " ") + w.word;
    if (debugMode) {
        logger_.debug("Final: " + text);
        logger_.debug("Replacements: " + std::to_string(replacements.size()));
        logger_.debug("===========================================");
    }
    return {text, replacements, !replacements.empty(), {}};
}

}  // namespace teglo
