#include <algorithm>
#include <charconv>
#include <cstdio>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {
namespace {

std::string passFourDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

/// The shortest text that reads back as the same number ("4.5", "0.5").
template <class Number>
std::string passShortest(Number value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

void logPassSettings(const AppLogger& logger, double frameDuration, float cbw, double marginSeconds, float minSimilarity) {
    logger.debug("Frame duration: " + passFourDecimals(frameDuration) + "s");
    logger.debug("CBW: " + passShortest(cbw) + ", Margin: " + passShortest(marginSeconds) +
                 "s, MinSimilarity: " + passShortest(minSimilarity));
}

const std::optional<std::vector<int64_t>>& tokensOfTerm(const CustomVocabularyTerm& term) {
    return term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
}

bool hasTokens(const CustomVocabularyTerm& term) {
    const auto& tokens = tokensOfTerm(term);
    return tokens && !tokens->empty();
}

int64_t characterCount(const std::string& text) { return static_cast<int64_t>(daxel::Text::graphemeCount(text)); }

}  // namespace

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescore(const std::string& transcript,
                                                                      const std::vector<TokenTiming>& tokenTimings,
                                                                      const CtcKeywordSpotter::LogProbs& logProbs,
                                                                      double frameDuration, float cbw, double marginSeconds,
                                                                      float minSimilarity) const {
    const auto wordTimings = buildWordTimings(tokenTimings);
    std::optional<CandidateEvidenceCollector> none;
    return useBKTree ? rescoreWithConstrainedCTCWordCentric(transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds,
                                                            minSimilarity, none)
                     : rescoreWithConstrainedCTCTermCentric(transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds,
                                                            minSimilarity, none);
}

VocabularyRescorer::CandidateEvidenceOutput VocabularyRescorer::ctcTokenEvaluateCandidates(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const CtcKeywordSpotter::LogProbs& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    const auto wordTimings = buildWordTimings(tokenTimings);
    std::optional<CandidateEvidenceCollector> collector = CandidateEvidenceCollector::make(transcript, wordTimings);
    if (useBKTree)
        rescoreWithConstrainedCTCWordCentric(transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity,
                                             collector);
    else
        rescoreWithConstrainedCTCTermCentric(transcript, wordTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity,
                                             collector);
    return collector->output();
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCWordCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const CtcKeywordSpotter::LogProbs& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity,
    std::optional<CandidateEvidenceCollector>& candidateEvidence) const {
    if (wordTimings.empty() || logProbs.empty()) return {transcript, {}, false, {}};
    if (debugMode) {
        logger_.debug("=== VocabularyRescorer (Constrained CTC - Word-Centric) ===");
        logger_.debug("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(logProbs.size()) +
                      ", Vocab: " + std::to_string(vocabulary_.terms().size()));
        logPassSettings(logger_, frameDuration, cbw, marginSeconds, minSimilarity);
        logger_.debug(std::string("Mode: ") + (useBKTree ? "BK-tree O(W \u00D7 log V)" : "Linear scan O(W \u00D7 V)"));
    }
    float searchFloor = minSimilarity;
    for (const auto& term : vocabulary_.terms()) searchFloor = std::min(searchFloor, term.minSimilarity().value_or(minSimilarity));
    std::vector<std::string> normalised;
    for (const auto& w : wordTimings) normalised.push_back(normalizeForSimilarity(w.word));
    const auto vocabularySet = buildVocabularyNormalizedSet();
    std::vector<PendingReplacement> pending;

    for (size_t i = 0; i < wordTimings.size(); ++i) {
        if (normalised[i].empty()) continue;
        std::vector<std::string> adjacent;
        for (size_t j = i + 1; j < wordTimings.size() && j <= i + 3 && !normalised[j].empty(); ++j) adjacent.push_back(normalised[j]);
        const auto matches = findCandidateTermsForWord(normalised[i], adjacent, minSimilarity, searchFloor);
        for (const auto& match : matches) {
            const auto& term = match.term;
            if (characterCount(term.text()) < vocabulary_.minTermLength() || !hasTokens(term)) continue;
            const auto span = static_cast<size_t>(match.spanLength);
            if (i + span > wordTimings.size()) continue;
            std::string phrase, normalisedPhrase;
            std::vector<std::string> spanWords;
            std::vector<int64_t> indices;
            for (size_t k = i; k < i + span; ++k) {
                phrase += (k == i ? "" : " ") + wordTimings[k].word;
                normalisedPhrase += (k == i ? "" : " ") + normalised[k];
                spanWords.push_back(normalised[k]);
                indices.push_back(static_cast<int64_t>(k));
            }
            if (normalisedPhrase == normalizeForSimilarity(term.text())) continue;
            if (vocabularySet.count(normalisedPhrase)) {
                const auto forms = buildNormalizedForms(term);
                if (std::none_of(forms.begin(), forms.end(), [&](const auto& f) { return f.normalized == normalisedPhrase; })) {
                    if (debugMode)
                        logger_.debug("  Skipping '" + term.text() + "': phrase '" + phrase + "' matches another vocab term");
                    continue;
                }
            }
            float threshold = term.minSimilarity().value_or(minSimilarity);
            if (span >= 2) {
                threshold = std::max(threshold, 0.55f);
                threshold = std::max(threshold, checkStopwordRules(normalisedPhrase, int64_t(span), spanWords, term.text(),
                                                                   match.similarity).adjustedMinSimilarity);
            } else {
                threshold = checkLengthRatioRules(normalised[i], term.text(), match.similarity, threshold);
                if (checkStopwordRules(normalised[i], 1, spanWords, term.text(), match.similarity).shouldSkip) continue;
            }
            if (match.similarity < threshold) continue;
            CTCMatchCandidate candidate;
            candidate.origin = CandidateOrigin::wordCentric;
            candidate.originalPhrase = phrase;
            candidate.vocabTerm = term.text();
            candidate.vocabTokens = *tokensOfTerm(term);
            candidate.similarity = match.similarity;
            candidate.spanLength = match.spanLength;
            candidate.spanIndices = indices;
            candidate.tokenRange = tokenRange(indices, wordTimings);
            candidate.spanStartTime = wordTimings[i].startTime;
            candidate.spanEndTime = wordTimings[i + span - 1].endTime;
            const auto result = evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
            const auto id = recordCandidateEvidence(candidate, result, candidateEvidence);
            if (result.shouldReplace) pending.push_back({id, std::move(candidate), result, match.similarity});
        }
    }
    std::vector<ModifiedWord> words;
    for (const auto& w : wordTimings) words.push_back({w.word, w.startTime, w.endTime});
    std::set<int64_t> replaced;
    std::vector<RescoringResult> replacements;
    return finalizeReplacements(pending, words, replaced, replacements, candidateEvidence);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCTermCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const CtcKeywordSpotter::LogProbs& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity,
    std::optional<CandidateEvidenceCollector>& candidateEvidence) const {
    if (wordTimings.empty() || logProbs.empty()) return {transcript, {}, false, {}};
    if (debugMode) {
        logger_.debug("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        logger_.debug("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(logProbs.size()));
        logPassSettings(logger_, frameDuration, cbw, marginSeconds, minSimilarity);
    }
    std::vector<std::string> normalised;
    for (const auto& w : wordTimings) normalised.push_back(normalizeForSimilarity(w.word));
    const auto vocabularySet = buildVocabularyNormalizedSet();
    const size_t wordCount = wordTimings.size();
    std::vector<PendingReplacement> pending;
    // The phrases of two to four words and their comparison forms, the same for every term.
    std::vector<std::vector<std::pair<std::string, std::string>>> phrases(5);
    for (size_t size = 2; size <= 4 && size <= wordCount; ++size)
        for (size_t start = 0; start + size <= wordCount; ++start) {
            std::string phrase;
            for (size_t k = start; k < start + size; ++k) phrase += (k == start ? "" : " ") + wordTimings[k].word;
            std::string form = normalizeForSimilarity(phrase);
            phrases[size].emplace_back(std::move(phrase), std::move(form));
        }

    auto propose = [&](const CustomVocabularyTerm& term, CandidateOrigin origin, size_t first, size_t span, float similarity,
                       const std::optional<std::string>& alias) {
        CTCMatchCandidate candidate;
        candidate.origin = origin;
        for (size_t k = first; k < first + span; ++k) {
            candidate.originalPhrase += (k == first ? "" : " ") + wordTimings[k].word;
            candidate.spanIndices.push_back(static_cast<int64_t>(k));
        }
        candidate.vocabTerm = term.text();
        candidate.matchedAlias = alias;
        candidate.vocabTokens = *tokensOfTerm(term);
        candidate.similarity = similarity;
        candidate.spanLength = static_cast<int64_t>(span);
        candidate.tokenRange = tokenRange(candidate.spanIndices, wordTimings);
        candidate.spanStartTime = wordTimings[first].startTime;
        candidate.spanEndTime = wordTimings[first + span - 1].endTime;
        const auto result = evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
        const auto id = recordCandidateEvidence(candidate, result, candidateEvidence);
        if (result.shouldReplace) pending.push_back({id, std::move(candidate), result, similarity});
    };

    for (const auto& term : vocabulary_.terms()) {
        const int64_t length = characterCount(term.text());
        if (length < vocabulary_.minTermLength()) {
            if (debugMode)
                logger_.debug("  Skipping '" + term.text() + "': too short (" + std::to_string(length) + " < " +
                              std::to_string(vocabulary_.minTermLength()) + " chars)");
            continue;
        }
        if (!hasTokens(term)) continue;
        const auto forms = buildNormalizedForms(term);
        if (forms.empty()) continue;
        const std::string normalisedTerm = normalizeForSimilarity(term.text());
        std::set<std::string> formSet;
        std::vector<NormalizedForm> multiForms, singleForms;
        for (const auto& f : forms) {
            formSet.insert(f.normalized);
            (f.wordCount >= 2 ? multiForms : singleForms).push_back(f);
        }
        const float base = term.minSimilarity().value_or(minSimilarity);
        auto anotherTerm = [&](const std::string& text) { return vocabularySet.count(text) && !formSet.count(text); };

        if (!multiForms.empty()) {
            int64_t smallest = multiForms.front().wordCount, largest = smallest;
            for (const auto& f : multiForms) {
                smallest = std::min(smallest, f.wordCount);
                largest = std::max(largest, f.wordCount);
            }
            if (smallest >= 5) continue;  // the whole term is passed over
            const auto minSpan = static_cast<size_t>(std::max<int64_t>(2, smallest));
            const auto maxSpan = static_cast<size_t>(std::min<int64_t>(4, largest + 1));
            for (size_t size = minSpan; size <= maxSpan && size <= wordCount; ++size) {
                for (size_t start = 0; start + size <= wordCount; ++start) {
                    const auto& [phrase, normalisedPhrase] = phrases[size][start];
                    if (normalisedPhrase.empty()) continue;
                    float best = 0;
                    std::optional<std::string> alias;
                    for (const auto& f : multiForms) {
                        const float s = stringSimilarity(normalisedPhrase, f.normalized);
                        if (s > best) {
                            best = s;
                            alias = f.matchedAlias;
                        }
                    }
                    if (normalisedPhrase == normalisedTerm) continue;
                    if (anotherTerm(normalisedPhrase)) {
                        if (debugMode)
                            logger_.debug("  [MULTI] Skipping '" + term.text() + "': phrase '" + phrase + "' matches another vocab term");
                        continue;
                    }
                    if (best < std::max(base, 0.55f)) continue;
                    propose(term, CandidateOrigin::termCentricMultiWord, start, size, best, alias);
                }
            }
        }

        if (!singleForms.empty()) {
            auto bestAgainst = [&](const std::string& text, float& best, std::optional<std::string>& alias) {
                bool improved = false;
                for (const auto& f : singleForms) {
                    const float s = stringSimilarity(text, f.normalized);
                    if (s > best) {
                        best = s;
                        alias = f.matchedAlias;
                        improved = true;
                    }
                }
                return improved;
            };
            auto matchesAlone = [&](const std::string& text) {
                return std::any_of(singleForms.begin(), singleForms.end(),
                                   [&](const auto& f) { return stringSimilarity(text, f.normalized) >= 0.9f; });
            };
            for (size_t p = 0; p < wordCount; ++p) {
                const std::string& word = normalised[p];
                if (word.empty() || word == normalisedTerm) continue;
                if (anotherTerm(word)) {
                    if (debugMode) logger_.debug("  Skipping '" + term.text() + "': word '" + word + "' matches another vocab term");
                    continue;
                }
                float best = 0;
                std::optional<std::string> alias;
                size_t span = 1;
                bestAgainst(word, best, alias);
                const std::string* next = p + 1 < wordCount ? &normalised[p + 1] : nullptr;
                const std::string* afterNext = p + 2 < wordCount ? &normalised[p + 2] : nullptr;
                if (next && !next->empty() && length >= 4 && !matchesAlone(*next))
                    if (bestAgainst(word + *next, best, alias)) span = 2;
                if (next && afterNext && !next->empty() && !afterNext->empty() && length >= 8 && !matchesAlone(*next) &&
                    !matchesAlone(*afterNext))
                    if (bestAgainst(word + *next + *afterNext, best, alias)) span = 3;
                float threshold = base;
                if (span >= 2) {
                    std::vector<std::string> spanWords(normalised.begin() + long(p), normalised.begin() + long(p + span));
                    std::string joined;
                    for (const auto& w : spanWords) joined += (joined.empty() ? "" : " ") + w;
                    threshold = std::max(threshold, 0.55f);
                    threshold = std::max(threshold,
                                         checkStopwordRules(joined, int64_t(span), spanWords, term.text(), best).adjustedMinSimilarity);
                } else {
                    threshold = checkLengthRatioRules(word, term.text(), best, threshold);
                    if (checkStopwordRules(word, 1, {word}, term.text(), best).shouldSkip) continue;
                }
                if (best < threshold) continue;
                propose(term, CandidateOrigin::termCentricSingleWord, p, span, best, alias);
            }
        }
    }
    if (config_.spotterRescueEnabled && vocabulary_.terms().size() <= 10)
        collectSpotterAnchoredCandidates(wordTimings, logProbs, frameDuration, cbw, marginSeconds, vocabularySet, pending,
                                         candidateEvidence);
    std::vector<ModifiedWord> words;
    for (const auto& w : wordTimings) words.push_back({w.word, w.startTime, w.endTime});
    std::set<int64_t> replaced;
    std::vector<RescoringResult> replacements;
    return finalizeReplacements(pending, words, replaced, replacements, candidateEvidence);
}

}  // namespace teglo
