#include <cmath>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {

std::string_view rawValue(VocabularyRescorer::LegacyApplicationOutcome outcome) {
    using O = VocabularyRescorer::LegacyApplicationOutcome;
    switch (outcome) {
        case O::applied: return "applied";
        case O::rejectedByComparison: return "rejectedByComparison";
        case O::unavailableEvidence: return "unavailableEvidence";
        case O::supersededByOverlap: return "supersededByOverlap";
    }
    return "applied";
}

VocabularyRescorer::CandidateEvidenceCollector VocabularyRescorer::CandidateEvidenceCollector::make(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings) {
    CandidateEvidenceCollector collector;
    collector.baseText = transcript;
    for (const auto& w : wordTimings) collector.baseWords.push_back(w.word);
    collector.baseWordUTF8Ranges = alignBaseWordsToUTF8Ranges(transcript, collector.baseWords);
    return collector;
}

std::string VocabularyRescorer::nonNumericComparisonReason(const std::string& legacyReason, bool comparisonWasPerformed,
                                                           bool comparisonPassed) {
    if (legacyReason.find(" > ") == std::string::npos && legacyReason.find(" <= ") == std::string::npos) return legacyReason;
    if (!comparisonWasPerformed) return "CTC comparison unavailable: required finite score evidence was missing";
    return std::string("CTC comparison ") + (comparisonPassed ? "passed" : "rejected") +
           ": one or more finite diagnostic scores were unavailable";
}

std::optional<int64_t> VocabularyRescorer::recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                                   const CTCMatchResult& result,
                                                                   std::optional<CandidateEvidenceCollector>& candidateEvidence) {
    if (!candidateEvidence) return std::nullopt;
    auto& collector = *candidateEvidence;
    CandidateEvidence record;
    record.candidateID = static_cast<int64_t>(collector.candidates.size());
    record.origin = candidate.origin;
    record.basePhrase = candidate.originalPhrase;
    record.canonicalTerm = candidate.vocabTerm;
    record.matchedAlias = candidate.matchedAlias;
    record.similarity = candidate.similarity;
    record.rawVocabularyCTCScore = result.rawVocabularyCTCScore;
    record.rawOriginalCTCScore = result.rawOriginalCTCScore;
    record.effectiveBoost = result.effectiveBoost;

    const auto& indices = candidate.spanIndices;
    bool consecutive = !indices.empty() && indices.front() >= 0;
    for (size_t i = 1; consecutive && i < indices.size(); ++i) consecutive = indices[i] == indices[i - 1] + 1;
    if (consecutive) record.wordRange = {static_cast<size_t>(indices.front()), static_cast<size_t>(indices.back()) + 1};

    const auto [first, end] = record.wordRange;
    if (first < end && end <= collector.baseWordUTF8Ranges.size()) {
        bool placed = true;
        for (size_t w = first; w < end && placed; ++w) placed = collector.baseWordUTF8Ranges[w].has_value();
        if (placed) {
            const Range bytes{collector.baseWordUTF8Ranges[first]->first, collector.baseWordUTF8Ranges[end - 1]->second};
            const auto text = substring(collector.baseText, bytes);
            if (text && normalizeForSimilarity(*text) == normalizeForSimilarity(candidate.originalPhrase))
                record.baseTextUTF8Range = bytes;
        }
    }
    record.tokenRange = candidate.tokenRange;
    if (std::isfinite(candidate.spanStartTime)) record.startTime = candidate.spanStartTime;
    if (std::isfinite(candidate.spanEndTime)) record.endTime = candidate.spanEndTime;

    if (result.comparisonWasPerformed) {
        record.comparisonPassed = result.shouldReplace;
        record.legacyOutcome =
            result.shouldReplace ? LegacyApplicationOutcome::applied : LegacyApplicationOutcome::rejectedByComparison;
    }
    const bool numbersMissing = !record.rawVocabularyCTCScore || !record.rawOriginalCTCScore || !record.effectiveBoost;
    record.reason = numbersMissing
                        ? nonNumericComparisonReason(result.reason, result.comparisonWasPerformed, record.comparisonPassed)
                        : result.reason;
    collector.candidates.push_back(std::move(record));
    return collector.candidates.back().candidateID;
}

void VocabularyRescorer::reconcileLegacyOutcomes(std::vector<CandidateEvidence>& candidates,
                                                 const std::set<int64_t>& appliedCandidateIDs) {
    for (auto& record : candidates)
        if (record.comparisonPassed)
            record.legacyOutcome = appliedCandidateIDs.count(record.candidateID) ? LegacyApplicationOutcome::applied
                                                                                 : LegacyApplicationOutcome::supersededByOverlap;
}

}  // namespace teglo
