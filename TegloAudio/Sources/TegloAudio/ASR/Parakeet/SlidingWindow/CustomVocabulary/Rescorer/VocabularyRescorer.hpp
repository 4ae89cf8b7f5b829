#pragma once
// Rewrites a finished transcript so that misheard words become the user's vocabulary terms when
// the CTC evidence of the audio supports the term better. This holds the rescorer value, its
// tuning (with the environment overrides), the records its passes exchange, and the text
// operations they share: comparison forms and similarity, a term's forms, capitalisation
// carry-over, word timings from token timings, and transcript words placed on UTF-8 ranges.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

/// Whether a word piece begins with the word-boundary mark "▁" or a space.
bool isWordBoundary(std::string_view piece);
/// The piece without that one leading mark (unchanged when it has none).
std::string stripWordBoundaryPrefix(std::string_view piece);

class VocabularyRescorer {
public:
    struct Config {
        bool useAdaptiveThresholds = true;
        int64_t referenceTokenCount = 3;
        int64_t shortTermCbwTaperPivot = 1;
        float shortTermCbwTaperExponent = 2.0f;
        float spotterRescueMinSimilarity = 0.0f;
        float spotterRescueMultiWordMinSimilarity = 0.0f;
        bool spotterRescueEnabled = true;

        /// The defaults with the environment's overrides, read once per process on first use.
        static const Config& defaultConfig();
        /// The defaults with the environment's overrides as they are now.
        static Config fromEnvironment();

        /// The weight for a term of `tokenCount` CTC tokens: short terms tapered below the
        /// pivot, long terms raised above the reference count.
        float adaptiveCbw(float baseCbw, int64_t tokenCount) const;

        bool operator==(const Config&) const = default;
    };

    struct RescoringResult {
        std::string originalWord;
        float originalScore = 0;
        std::optional<std::string> replacementWord;
        std::optional<float> replacementScore;
        bool shouldReplace = false;
        std::string reason;
        bool operator==(const RescoringResult&) const = default;
    };

    struct RescoreOutput {
        std::string text;
        std::vector<RescoringResult> replacements;
        bool wasModified = false;
        std::vector<std::string> detectedTerms;
        bool operator==(const RescoreOutput&) const = default;
    };

    /// A half-open range of indices or offsets.
    using Range = std::pair<size_t, size_t>;

    struct WordTiming {
        std::string word;
        double startTime = 0;
        double endTime = 0;
        std::optional<Range> tokenRange;
        bool operator==(const WordTiming&) const = default;
    };

    struct NormalizedForm {
        std::string normalized;
        int64_t wordCount = 0;
        std::optional<std::string> matchedAlias;
        bool operator==(const NormalizedForm&) const = default;
        auto operator<=>(const NormalizedForm&) const = default;
    };

    /// The pass that proposed a candidate.
    enum class CandidateOrigin { wordCentric, termCentricSingleWord, termCentricMultiWord, spotterRescue };

    /// A span of transcript words and the term that might replace it.
    struct CTCMatchCandidate {
        CandidateOrigin origin = CandidateOrigin::wordCentric;
        std::string originalPhrase;
        std::string vocabTerm;
        std::optional<std::string> matchedAlias;
        std::vector<int64_t> vocabTokens;
        float similarity = 0;
        int64_t spanLength = 0;
        std::vector<int64_t> spanIndices;
        std::optional<Range> tokenRange;
        double spanStartTime = 0;
        double spanEndTime = 0;
        bool operator==(const CTCMatchCandidate&) const = default;
    };

    struct CTCMatchResult {
        bool shouldReplace = false;
        bool comparisonWasPerformed = false;
        float originalScore = 0;
        float boostedVocabScore = 0;
        std::optional<float> rawVocabularyCTCScore;
        std::optional<float> rawOriginalCTCScore;
        std::optional<float> effectiveBoost;
        std::string replacement;
        std::string reason;
        bool operator==(const CTCMatchResult&) const = default;
    };

    struct StopwordVerdict {
        bool shouldSkip = false;
        /// A floor for the span's similarity threshold: 0.85 for a multi-word span holding a
        /// stopword, 0 (no floor) otherwise.
        float adjustedMinSimilarity = 0;
        bool operator==(const StopwordVerdict&) const = default;
    };

    /// The fate of a candidate that reached the CTC comparison.
    enum class LegacyApplicationOutcome { applied, rejectedByComparison, unavailableEvidence, supersededByOverlap };

    struct CandidateEvidence {
        int64_t candidateID = 0;
        CandidateOrigin origin = CandidateOrigin::wordCentric;
        std::string basePhrase;
        std::string canonicalTerm;
        std::optional<std::string> matchedAlias;
        float similarity = 0;
        std::optional<float> rawVocabularyCTCScore;
        std::optional<float> rawOriginalCTCScore;
        std::optional<float> effectiveBoost;
        Range wordRange{0, 0};
        std::optional<Range> tokenRange;
        std::optional<Range> baseTextUTF8Range;
        std::optional<double> startTime;
        std::optional<double> endTime;
        bool comparisonPassed = false;
        LegacyApplicationOutcome legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
        std::string reason;
        bool operator==(const CandidateEvidence&) const = default;
    };

    struct CandidateEvidenceOutput {
        std::string baseText;
        std::vector<std::string> baseWords;
        std::vector<CandidateEvidence> candidates;
        bool operator==(const CandidateEvidenceOutput&) const = default;
    };

    struct CandidateEvidenceCollector {
        std::string baseText;
        std::vector<std::string> baseWords;
        std::vector<std::optional<Range>> baseWordUTF8Ranges;
        std::vector<CandidateEvidence> candidates;

        /// A collector for `transcript` and its words, each placed on its UTF-8 range.
        static CandidateEvidenceCollector make(const std::string& transcript, const std::vector<WordTiming>& wordTimings);
        CandidateEvidenceOutput output() const { return {baseText, baseWords, candidates}; }
    };

    /// A replacement whose comparison won, waiting for arbitration.
    struct PendingReplacement {
        std::optional<int64_t> candidateID;
        CTCMatchCandidate candidate;
        CTCMatchResult result;
        float similarity = 0;
        bool operator==(const PendingReplacement&) const = default;
    };

    struct ReplacementArbitration {
        std::vector<PendingReplacement> accepted;
        std::vector<int64_t> supersededCandidateIDs;
        bool operator==(const ReplacementArbitration&) const = default;
    };

    /// A transcript word as the finalisation rewrites it.
    struct ModifiedWord {
        std::string word;
        double startTime = 0;
        double endTime = 0;
        bool operator==(const ModifiedWord&) const = default;
    };

    struct NearestWord {
        size_t index = 0;
        double delta = 0;
        bool operator==(const NearestWord&) const = default;
    };

    /// A term that a transcript word (alone, glued to its neighbours or with them as a phrase)
    /// could be a mis-recognition of.
    struct CandidateMatch {
        CustomVocabularyTerm term;
        float similarity = 0;
        int64_t spanLength = 1;
        bool operator==(const CandidateMatch&) const = default;
    };

    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary, Config config,
                       std::shared_ptr<const CtcTokenizer> ctcTokenizer);

    /// A rescorer with the tokenizer of `ctcModelDirectory` (the default tokenizer folder when
    /// none); throws the tokenizer's CtcTokenizer::Error.
    static VocabularyRescorer create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary, Config config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);

    const CtcKeywordSpotter& spotter() const { return spotter_; }
    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const std::shared_ptr<const CtcTokenizer>& ctcTokenizer() const { return ctcTokenizer_; }
    const Config& config() const { return config_; }
    bool debugMode = false;
    bool useBKTree = false;
    /// A tree of the vocabulary's normalised texts for fuzzy lookup; none as created.
    std::shared_ptr<const BKTree> bkTree;
    int bkTreeMaxDistance = 3;

    // MARK: - Text

    /// Lower-cased letters, marks, numbers, apostrophes and hyphens; runs of spaces, tabs and
    /// line feeds as one space; everything else dropped; trimmed.
    static std::string normalizeForSimilarity(std::string_view text);
    /// 1 − edit distance ÷ the longer length, over the lower-cased characters; 1 for two empty texts.
    static float stringSimilarity(std::string_view a, std::string_view b);
    /// The comparison forms of a term's text, then of each alias; empty and repeated forms left out.
    static std::vector<NormalizedForm> normalizedForms(const std::string& canonicalTerm,
                                                       const std::vector<std::string>& aliases);
    /// The forms of `term` with the aliases of every vocabulary term of the same lower-cased text.
    std::vector<NormalizedForm> buildNormalizedForms(const CustomVocabularyTerm& term) const;
    /// The comparison forms of every term text and alias of the vocabulary.
    std::set<std::string> buildVocabularyNormalizedSet() const;
    /// The replacement with the replaced word's initial capital carried over.
    std::string preserveCapitalization(std::string_view original, std::string_view replacement) const;

    /// The text between two UTF-8 offsets that lie on character boundaries; none otherwise.
    static std::optional<std::string> substring(std::string_view text, Range utf8Range);
    /// The UTF-8 range of each word placed in order on the text, trimmed to the bare word; every
    /// entry none when the placement fails or is ambiguous.
    static std::vector<std::optional<Range>> alignBaseWordsToUTF8Ranges(std::string_view baseText,
                                                                         const std::vector<std::string>& baseWords);
    /// Words from token timings: a piece with the boundary mark starts a word; blanks and pads
    /// are skipped and leave the word without a token range.
    static std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokenTimings);

    // MARK: - Rescoring passes

    /// Rewrites the transcript: the word-centric pass when `useBKTree` is on, else the
    /// term-centric pass; word timings come from the token timings.
    RescoreOutput ctcTokenRescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                  const CtcKeywordSpotter::LogProbs& logProbs, double frameDuration, float cbw,
                                  double marginSeconds, float minSimilarity) const;
    /// The same pass, answering with the evidence of every compared candidate.
    CandidateEvidenceOutput ctcTokenEvaluateCandidates(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                                       const CtcKeywordSpotter::LogProbs& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity) const;
    RescoreOutput rescoreWithConstrainedCTCWordCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                                       const CtcKeywordSpotter::LogProbs& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       std::optional<CandidateEvidenceCollector>& candidateEvidence) const;
    RescoreOutput rescoreWithConstrainedCTCTermCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                                       const CtcKeywordSpotter::LogProbs& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       std::optional<CandidateEvidenceCollector>& candidateEvidence) const;

    // MARK: - Candidate lookup

    /// The terms the word could stand for, best first (longer spans first among equals): a
    /// linear scan, or the BK-tree when `useBKTree` is on and there is a tree.
    std::vector<CandidateMatch> findCandidateTermsForWord(const std::string& normalizedWord,
                                                          const std::vector<std::string>& adjacentNormalized,
                                                          float minSimilarity, std::optional<float> searchFloor) const;
    /// The similarity of several words written together: plain similarity × √(shorter ÷ longer).
    static float gluedSimilarity(std::string_view glued, std::string_view term);

    // MARK: - CTC match evaluation and guard rules

    /// 122 words a one-word span made of is never replaced.
    static const std::set<std::string>& stopwords();
    /// 83 words that hold a multi-word span holding one to a similarity of 0.85.
    static const std::set<std::string>& multiWordStopwords();

    /// Scores the term's tokens (and its spelling without the word boundary) and the phrase's
    /// tokens in the span's frames widened by the margin; the term, boosted by the adaptive
    /// weight, replaces the phrase when it scores strictly higher.
    CTCMatchResult evaluateCTCMatch(const CTCMatchCandidate& candidate, const CtcKeywordSpotter::LogProbs& logProbs,
                                    double frameDuration, float cbw, double marginSeconds) const;
    /// The threshold of a one-word span: at least 0.8 for a word of at most 4 characters under
    /// three quarters of the term's length.
    float checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm, float currentSimilarity,
                                float minSimilarity) const;
    StopwordVerdict checkStopwordRules(std::string_view normalizedWord, int64_t spanLength,
                                       const std::vector<std::string>& spanWords, std::string_view vocabTerm,
                                       float currentSimilarity) const;

    // MARK: - Candidate evidence

    /// Appends the record of `candidate` and its comparison to the collector and gives its id;
    /// nothing without a collector.
    static std::optional<int64_t> recordCandidateEvidence(const CTCMatchCandidate& candidate, const CTCMatchResult& result,
                                                          std::optional<CandidateEvidenceCollector>& candidateEvidence);
    /// A comparison reason with its numbers replaced by a plain verdict.
    static std::string nonNumericComparisonReason(const std::string& legacyReason, bool comparisonWasPerformed,
                                                  bool comparisonPassed);
    /// Passed comparisons become applied when their id was applied, superseded otherwise.
    static void reconcileLegacyOutcomes(std::vector<CandidateEvidence>& candidates, const std::set<int64_t>& appliedCandidateIDs);

    // MARK: - Spotter-anchored rescue, arbitration and final text

    /// Spans under the spotter's detections of the vocabulary's terms become candidates;
    /// evaluated, recorded, and appended to `pendingReplacements` when they win.
    void collectSpotterAnchoredCandidates(const std::vector<WordTiming>& wordTimings, const CtcKeywordSpotter::LogProbs& logProbs,
                                          double frameDuration, float cbw, double marginSeconds,
                                          const std::set<std::string>& vocabularyNormalizedSet,
                                          std::vector<PendingReplacement>& pendingReplacements,
                                          std::optional<CandidateEvidenceCollector>& candidateEvidence) const;
    /// The leading run of words that overlap [start, end], else the nearest word within the radius.
    std::vector<int64_t> wordIndices(const std::vector<WordTiming>& wordTimings, double start, double end,
                                     double fallbackRadius) const;
    static std::optional<NearestWord> nearestWord(const std::vector<WordTiming>& wordTimings, double center);
    /// Highest similarity band first (steps of 0.05), shorter spans first within a band; a
    /// replacement over a word already taken is superseded.
    static ReplacementArbitration arbitratePendingReplacements(std::vector<PendingReplacement> pending,
                                                               const std::set<int64_t>& occupiedIndices);
    /// Applies the accepted replacements to the words and rebuilds the text from them.
    RescoreOutput finalizeReplacements(const std::vector<PendingReplacement>& pendingReplacements,
                                       std::vector<ModifiedWord>& modifiedWords, std::set<int64_t>& replacedIndices,
                                       std::vector<RescoringResult>& replacements,
                                       std::optional<CandidateEvidenceCollector>& candidateEvidence) const;
    /// The ASR token range of a span of adjacent words whose token ranges join up.
    static std::optional<Range> tokenRange(const std::vector<int64_t>& spanIndices, const std::vector<WordTiming>& wordTimings);

private:
    static std::optional<Range> lexicalUTF8Range(std::string_view text, Range range);
    static bool isSafeLexicalBoundary(std::string_view character);

    AppLogger logger_{"VocabularyRescorer"};
    CtcKeywordSpotter spotter_;
    CustomVocabularyContext vocabulary_;
    std::shared_ptr<const CtcTokenizer> ctcTokenizer_;
    Config config_;
};

/// "wordCentric", "termCentricSingleWord", "termCentricMultiWord", "spotterRescue".
std::string_view rawValue(VocabularyRescorer::CandidateOrigin origin);
/// "applied", "rejectedByComparison", "unavailableEvidence", "supersededByOverlap".
std::string_view rawValue(VocabularyRescorer::LegacyApplicationOutcome outcome);

}  // namespace teglo
