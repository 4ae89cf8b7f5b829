#pragma once
// Applies a custom vocabulary to a recogniser's transcripts: spots the terms in the audio with
// the CTC models, then lets the vocabulary rescorer replace transcript words that the CTC
// evidence contradicts, with similarity and boost settings chosen by the vocabulary's size.

#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class VocabularyBoostingSession {
public:
    /// Spells terms without CTC ids with the variant's tokenizer (dropping those that spell to
    /// nothing) and builds the spotter and the rescorer. Throws the tokenizer's CtcTokenizer::Error.
    VocabularyBoostingSession(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                              std::optional<VocabularyRescorer::Config> config = std::nullopt);

    /// The rescorer configuration of recognisers given none: rescue floors 0.3 and 0.5 and the
    /// environment's taper and rescue switches, read once per process on first use.
    static const VocabularyRescorer::Config& itnDefaultConfig();
    /// The same configuration from the environment as it is now.
    static VocabularyRescorer::Config itnConfigFromEnvironment();

    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const ContextBiasingConstants::VocabSizeConfig& vocabSizeConfig() const { return vocabSizeConfig_; }
    const VocabularyRescorer& rescorer() const { return rescorer_; }
    /// The pass's similarity threshold: the larger of the vocabulary's and the size tier's.
    float similarityThreshold() const;

    /// The rescored transcript, or the unchanged one with the spotted terms; nothing for empty
    /// input, when the CTC models give no frames or fail, or when nothing was found.
    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text, const std::vector<TokenTiming>& tokenTimings,
                                                             const std::vector<float>& audioSamples) const;

    /// The spotted terms' texts by start time, each spelling once regardless of case.
    static std::vector<std::string> detectedTermTexts(std::vector<CtcKeywordSpotter::KeywordDetection> detections);

private:
    AppLogger logger_{"VocabBoosting"};
    CustomVocabularyContext vocabulary_;
    CtcKeywordSpotter spotter_;
    ContextBiasingConstants::VocabSizeConfig vocabSizeConfig_;
    VocabularyRescorer rescorer_;
};

}  // namespace teglo
