#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {
namespace {

namespace Text = daxel::Text;

std::string twoDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

/// The shortest text that reads back as the same float ("4.5").
std::string shortestFloat(float value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::optional<float> ifFinite(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

const std::vector<std::string>& multiWordStopwordList() {
    static const std::vector<std::string> words{
        "a",    "an",    "the",   "some",    "any",   "no",   "every", "each",  "all",  "and",   "or",    "but",
        "so",   "if",    "then",  "than",    "as",    "in",   "on",    "at",    "to",   "for",   "of",    "with",
        "by",   "from",  "up",    "down",    "out",   "about", "into", "over",  "after", "before", "between", "under",
        "is",   "are",   "was",   "were",    "be",    "been", "being", "am",    "have", "has",   "had",   "do",
        "does", "did",   "will",  "would",   "can",   "could", "i",    "you",   "he",   "she",   "it",    "we",
        "they", "me",    "him",   "her",     "us",    "them", "my",    "your",  "his",  "its",   "our",   "their",
        "this", "that",  "these", "those",   "who",   "what", "which", "where", "when", "how",   "why"};
    return words;
}

}  // namespace

std::string_view rawValue(VocabularyRescorer::CandidateOrigin origin) {
    using O = VocabularyRescorer::CandidateOrigin;
    switch (origin) {
        case O::wordCentric: return "wordCentric";
        case O::termCentricSingleWord: return "termCentricSingleWord";
        case O::termCentricMultiWord: return "termCentricMultiWord";
        case O::spotterRescue: return "spotterRescue";
    }
    return "wordCentric";
}

const std::set<std::string>& VocabularyRescorer::multiWordStopwords() {
    static const std::set<std::string> words(multiWordStopwordList().begin(), multiWordStopwordList().end());
    return words;
}

const std::set<std::string>& VocabularyRescorer::stopwords() {
    static const std::set<std::string> words = [] {
        std::set<std::string> all(multiWordStopwordList().begin(), multiWordStopwordList().end());
        for (const char* w : {"go",   "goes", "went", "come", "comes", "came",  "get",   "got",   "take", "took",
                              "make", "made", "say",  "said", "see",   "saw",   "know",  "knew",  "think", "thought",
                              "just", "also", "only", "even", "still", "now",   "here",  "there", "very", "well",
                              "back", "way",  "own",  "new",  "old",   "good",  "great", "first", "last"})
            all.insert(w);
        return all;
    }();
    return words;
}

float VocabularyRescorer::checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm,
                                                float currentSimilarity, float minSimilarity) const {
    const auto wordLength = Text::graphemeCount(normalizedWord);
    const auto termLength = Text::graphemeCount(vocabTerm);
    if (termLength == 0) return minSimilarity;
    const float ratio = static_cast<float>(wordLength) / static_cast<float>(termLength);
    if (ratio >= 0.75f || wordLength > 4) return minSimilarity;
    const float raised = std::max(minSimilarity, 0.8f);
    if (debugMode && raised > minSimilarity && currentSimilarity >= minSimilarity)
        logger_.debug("    [LENGTH] '" + std::string(normalizedWord) + "' too short (ratio=" + twoDecimals(ratio) +
                      "), raising threshold to " + twoDecimals(raised));
    return raised;
}

VocabularyRescorer::StopwordVerdict VocabularyRescorer::checkStopwordRules(std::string_view normalizedWord,
                                                                           int64_t spanLength,
                                                                           const std::vector<std::string>& spanWords,
                                                                           std::string_view vocabTerm,
                                                                           float /*currentSimilarity*/) const {
    if (spanLength <= 1) {
        if (stopwords().count(std::string(normalizedWord))) {
            if (debugMode)
                logger_.debug("    [STOPWORD] '" + std::string(normalizedWord) + "' is a stopword, skipping replacement with '" +
                              std::string(vocabTerm) + "'");
            return {true, 0};
        }
        return {false, 0};
    }
    for (const auto& word : spanWords) {
        if (!multiWordStopwords().count(word)) continue;
        if (debugMode) {
            std::string joined;
            for (const auto& w : spanWords) joined += (joined.empty() ? "" : " ") + w;
            logger_.debug("    [STOPWORD] span '" + joined + "' contains stopword, raising threshold to " + twoDecimals(0.85));
        }
        return {false, 0.85f};
    }
    return {false, 0};
}

VocabularyRescorer::CTCMatchResult VocabularyRescorer::evaluateCTCMatch(const CTCMatchCandidate& candidate,
                                                                        const CtcKeywordSpotter::LogProbs& logProbs,
                                                                        double frameDuration, float cbw,
                                                                        double marginSeconds) const {
    constexpr float negInf = -std::numeric_limits<float>::infinity();
    const bool multiWord = candidate.spanLength >= 2;
    if (debugMode)
        logger_.debug("  " + std::string(multiWord ? "[MULTI] " : "") + "'" + candidate.originalPhrase + "' vs '" +
                      candidate.vocabTerm + "' (sim=" + twoDecimals(candidate.similarity) +
                      ", span=" + std::to_string(candidate.spanLength) + ")");
    const auto margin = static_cast<int64_t>(marginSeconds / frameDuration);
    const auto startFrame = static_cast<int64_t>(candidate.spanStartTime / frameDuration);
    const auto endFrame = static_cast<int64_t>(candidate.spanEndTime / frameDuration);
    const int64_t lo = std::max<int64_t>(0, startFrame - margin);
    const int64_t hi = std::min<int64_t>(endFrame + margin, static_cast<int64_t>(logProbs.size()));
    if (debugMode)
        logger_.debug("    TDT span: [" + twoDecimals(candidate.spanStartTime) + "-" + twoDecimals(candidate.spanEndTime) + "s]");
    auto score = [&](const std::vector<int64_t>& tokens) {
        return spotter_.ctcWordSpotConstrained(logProbs, tokens, lo, hi).score;
    };

    float termScore = score(candidate.vocabTokens);
    std::vector<int64_t> chosen = candidate.vocabTokens;
    auto withoutComparison = [&](std::string reason) {
        CTCMatchResult result;
        result.originalScore = negInf;
        result.boostedVocabScore = termScore;
        result.rawVocabularyCTCScore = ifFinite(termScore);
        result.replacement = candidate.vocabTerm;
        result.reason = std::move(reason);
        return result;
    };
    if (!ctcTokenizer_) {
        if (debugMode) logger_.debug("  [WARN] No tokenizer - skipping CTC comparison for '" + candidate.originalPhrase + "'");
        return withoutComparison("No tokenizer available");
    }
    if (auto plain = ctcTokenizer_->encodeWithoutBoundary(candidate.vocabTerm); !plain.empty() && plain != candidate.vocabTokens) {
        if (const float s = score(plain); s > termScore) {
            termScore = s;
            chosen = std::move(plain);
        }
    }
    const auto phraseTokens = ctcTokenizer_->encode(candidate.originalPhrase);
    if (phraseTokens.empty()) {
        if (debugMode) logger_.debug("  [WARN] Empty tokens for '" + candidate.originalPhrase + "' - skipping");
        return withoutComparison("Empty tokens for original phrase");
    }

    CTCMatchResult result;
    result.originalScore = score(phraseTokens);
    const float boost = config_.adaptiveCbw(cbw, static_cast<int64_t>(chosen.size()));
    result.boostedVocabScore = termScore + boost;
    result.shouldReplace = result.originalScore < result.boostedVocabScore;
    std::string firstWord = candidate.originalPhrase;
    for (const auto piece : Text::splitOnWhiteSpace(candidate.originalPhrase)) {
        firstWord = std::string(piece);
        break;
    }
    result.replacement = preserveCapitalization(firstWord, candidate.vocabTerm);
    result.reason = std::string(multiWord ? "CTC-vs-CTC (multi-word)" : "CTC-vs-CTC") + ": '" + candidate.vocabTerm +
                    "'=" + twoDecimals(result.boostedVocabScore) + (result.shouldReplace ? " > '" : " <= '") +
                    candidate.originalPhrase + "'=" + twoDecimals(result.originalScore);
    result.comparisonWasPerformed = true;
    result.rawVocabularyCTCScore = ifFinite(termScore);
    result.rawOriginalCTCScore = ifFinite(result.originalScore);
    result.effectiveBoost = ifFinite(boost);
    if (debugMode) {
        logger_.debug("    CTC('" + candidate.originalPhrase + "'): " + twoDecimals(result.originalScore));
        const std::string boostText =
            config_.useAdaptiveThresholds
                ? "adaptive=" + twoDecimals(boost) + " (base=" + shortestFloat(cbw) + ", tokens=" + std::to_string(chosen.size()) + ")"
                : twoDecimals(cbw);
        logger_.debug("    CTC('" + candidate.vocabTerm + "' [" + (chosen == candidate.vocabTokens ? "boundary" : "no-boundary") +
                      "]): " + twoDecimals(termScore) + " + cbw=" + boostText + " = " + twoDecimals(result.boostedVocabScore));
        logger_.debug(std::string("    -> ") + (result.shouldReplace ? "REPLACE (vocab > original)" : "KEEP (vocab <= original)"));
    }
    return result;
}

}  // namespace teglo
