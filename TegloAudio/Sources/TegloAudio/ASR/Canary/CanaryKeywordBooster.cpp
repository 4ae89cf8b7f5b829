#include "TegloAudio/ASR/Canary/CanaryKeywordBooster.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {

namespace {

/// The pieces between single spaces, empty ones dropped.
std::vector<std::string> boosterWords(std::string_view text) {
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = std::min(text.find(' ', begin), text.size());
        if (end > begin) words.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

std::string boosterJoined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string joined;
    for (auto it = first; it != last; ++it) {
        if (it != first) joined += ' ';
        joined += *it;
    }
    return joined;
}

struct BoosterCandidate {
    CustomVocabularyTerm term;
    float score;
    double startTime;
    size_t wordCount;
};

}  // namespace

CanaryKeywordBooster CanaryKeywordBooster::load(float minScore, float minSimilarity, bool insertOnMiss, float insertScoreFloor) {
    const auto folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m, false);
    auto models = CtcModels::load(folder, CtcModelVariant::ctc110m);
    auto tokenizer = CtcTokenizer::load();
    return CanaryKeywordBooster(CtcKeywordSpotter(std::move(models), blankId), std::move(tokenizer), minScore, minSimilarity,
                                defaultMaxSimilarity, insertOnMiss, insertScoreFloor);
}

std::string CanaryKeywordBooster::normalize(std::string_view words) {
    std::string kept;
    for (char32_t c : daxel::Text::codePoints(daxel::Text::lowercased(words)))
        if (!daxel::Text::isPunctuation(c)) daxel::Text::appendCodePoint(kept, c);
    return kept;
}

CustomVocabularyContext CanaryKeywordBooster::tokenized(const CustomVocabularyContext& vocabulary) const {
    std::vector<CustomVocabularyTerm> terms;
    terms.reserve(vocabulary.terms().size());
    for (const auto& term : vocabulary.terms()) {
        if (term.ctcTokenIds() && !term.ctcTokenIds()->empty()) {
            terms.push_back(term);
            continue;
        }
        terms.emplace_back(term.text(), term.weight(), term.aliases(), term.tokenIds(), tokenizer_->encode(term.text()),
                           std::nullopt);
    }
    return CustomVocabularyContext(std::move(terms), vocabulary.alpha(), vocabulary.minCtcScore(), vocabulary.minSimilarity(),
                                   vocabulary.minCombinedConfidence(), vocabulary.minTermLength());
}

CanaryKeywordBooster::Result CanaryKeywordBooster::boost(const std::string& transcript, const std::vector<float>& audioSamples,
                                                         const CustomVocabularyContext& vocabulary) const {
    const auto spotted = spotter_.spotKeywordsWithLogProbs(audioSamples, tokenized(vocabulary), minScore_);
    return apply(transcript, audioSamples.size(), spotted.detections);
}

CanaryKeywordBooster::Result CanaryKeywordBooster::apply(const std::string& transcript, size_t sampleCount,
                                                         const std::vector<CtcKeywordSpotter::KeywordDetection>& detections) const {
    // The best detection of each lower-cased term; the earlier one wins a tie.
    std::vector<BoosterCandidate> candidates;
    std::unordered_map<std::string, size_t> byKey;
    for (const auto& detection : detections) {
        if (!(detection.score >= minScore_)) continue;
        const auto [entry, added] = byKey.try_emplace(detection.term.textLowercased(), candidates.size());
        if (added) {
            candidates.push_back({detection.term, detection.score, detection.startTime, boosterWords(detection.term.text()).size()});
        } else if (candidates[entry->second].score < detection.score) {
            candidates[entry->second] = {detection.term, detection.score, detection.startTime, boosterWords(detection.term.text()).size()};
        }
    }
    Result result;
    for (const auto& candidate : candidates) result.detected.push_back(candidate.term.text());
    std::sort(result.detected.begin(), result.detected.end());
    if (candidates.empty()) {
        result.text = transcript;
        return result;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const BoosterCandidate& a, const BoosterCandidate& b) {
        return a.wordCount != b.wordCount ? a.wordCount > b.wordCount : a.score > b.score;
    });

    auto words = boosterWords(transcript);
    const double duration = std::max(static_cast<double>(sampleCount) / 16000.0, 0.001);
    for (const auto& candidate : candidates) {
        const auto& key = candidate.term.textLowercased();
        if (daxel::Text::lowercased(boosterJoined(words.begin(), words.end())).find(key) != std::string::npos) continue;
        const auto termWords = boosterWords(candidate.term.text());
        const size_t n = std::max<size_t>(termWords.size(), 1);
        float best = 0;
        std::optional<size_t> bestStart;
        for (size_t start = 0; words.size() >= n && start <= words.size() - n; ++start) {
            const auto begin = words.begin() + static_cast<std::ptrdiff_t>(start);
            const float similarity = VocabularyRescorer::stringSimilarity(normalize(boosterJoined(begin, begin + static_cast<std::ptrdiff_t>(n))), key);
            if (similarity > best) {
                best = similarity;
                bestStart = start;
            }
        }
        if (bestStart && best >= minSimilarity_ && best < maxSimilarity_) {
            const auto begin = words.begin() + static_cast<std::ptrdiff_t>(*bestStart);
            words.insert(words.erase(begin, begin + static_cast<std::ptrdiff_t>(n)), termWords.begin(), termWords.end());
            result.applied.push_back(candidate.term.text());
            continue;
        }
        if (insertOnMiss_ && candidate.score >= insertScoreFloor_ && !words.empty()) {
            double fraction = candidate.startTime / duration;
            if (!(fraction >= 0)) fraction = 0;
            fraction = std::min(fraction, 1.0);
            const auto position = std::min(static_cast<size_t>(std::llround(fraction * static_cast<double>(words.size()))), words.size());
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(position), termWords.begin(), termWords.end());
            result.applied.push_back(candidate.term.text());
        }
    }
    result.text = boosterJoined(words.begin(), words.end());
    return result;
}

}  // namespace teglo
