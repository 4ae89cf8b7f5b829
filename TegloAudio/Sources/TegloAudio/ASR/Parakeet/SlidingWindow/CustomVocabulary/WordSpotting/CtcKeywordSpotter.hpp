#pragma once
// Finds vocabulary terms in CTC log-probabilities: the per-frame rows of the spotter models'
// CTC head (log-softmax, padding trimmed, long audio joined from overlapping 15-second windows)
// aligned against each term's token ids.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcDPAlgorithm.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class CtcKeywordSpotter {
public:
    using LogProbs = std::vector<std::vector<float>>;

    struct KeywordDetection {
        CustomVocabularyTerm term;
        float score = 0;
        int64_t totalFrames = 0;
        int64_t startFrame = 0;
        int64_t endFrame = 0;
        double startTime = 0;
        double endTime = 0;
    };

    struct SpotKeywordsResult {
        std::vector<KeywordDetection> detections;
        LogProbs logProbs;
        double frameDuration = 0;
        int64_t totalFrames = 0;
    };

    /// One window's (or the joined windows') rows.
    struct CtcLogProbResult {
        LogProbs logProbs;
        double frameDuration = 0;
        int64_t totalFrames = 0;
        int64_t audioSamplesUsed = 0;
    };

    struct Constrained {
        float score = 0;
        int64_t startFrame = 0;
        int64_t endFrame = 0;
    };

    static constexpr int64_t sampleRate = 16000;
    static constexpr int64_t maxModelSamples = 240000;
    static constexpr int64_t chunkOverlapSamples = 32000;

    /// Spotting with the mel and encoder models of `models`; `blankId` is the blank's class.
    CtcKeywordSpotter(CtcModels models, int64_t blankId) : models_(std::move(models)), blankId_(blankId) {}

    const CtcModels& models() const { return models_; }
    int64_t blankId() const { return blankId_; }

    /// Runs the models over 16 kHz mono samples (windows of 15 s, 2 s overlap, for longer audio)
    /// and spots every term in the rows. Throws ASRError processingFailed for model outputs it
    /// cannot read, the runtime's errors unchanged, daxel::CancellationError on `stop`.
    SpotKeywordsResult spotKeywordsWithLogProbs(const std::vector<float>& audioSamples,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore, const std::stop_token& stop = {}) const;

    /// Spotting on rows the caller already has; never throws.
    SpotKeywordsResult spotKeywordsFromLogProbs(const LogProbs& logProbs, double frameDuration,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore) const;

    /// The best alignment of `keywordTokens` inside frames [searchStartFrame, searchEndFrame).
    Constrained ctcWordSpotConstrained(const LogProbs& logProbs, const std::vector<int64_t>& keywordTokens,
                                       int64_t searchStartFrame, int64_t searchEndFrame) const;

    /// Log-softmax of each row at `temperature`, then `blankBias` taken off the blank's entry.
    static LogProbs applyLogSoftmax(const LogProbs& rawLogits, int64_t blankId, float temperature, float blankBias);

    /// The [start, end) sample ranges of the windows over `sampleCount` samples.
    static std::vector<std::pair<int64_t, int64_t>> windowRanges(int64_t sampleCount);

    /// Frames kept of `totalFrames` for a window that held `samplesUsed` real samples.
    static int64_t keptFrameCount(int64_t totalFrames, int64_t samplesUsed);

    /// Joins the windows' rows: the overlap (2 s of frames at the first window's frame duration)
    /// averaged in the probability domain, the rest appended.
    static CtcLogProbResult joinWindows(std::vector<CtcLogProbResult> windows, int64_t sampleCount);

    /// The alignment threshold of a term of `tokenCount` tokens.
    static float threshold(std::optional<float> minScore, size_t tokenCount);

    bool debugMode = false;
    float temperature = ContextBiasingConstants::ctcTemperature;
    float blankBias = ContextBiasingConstants::blankBias;

private:
    /// The rows of one window of at most `maxModelSamples` samples.
    CtcLogProbResult computeWindowLogProbs(const float* samples, int64_t count, const std::stop_token& stop) const;
    CtcLogProbResult computeLogProbs(const std::vector<float>& samples, const std::stop_token& stop) const;
    SpotKeywordsResult spotInRows(LogProbs rows, double frameDuration, const CustomVocabularyContext& customVocabulary,
                                  std::optional<float> minScore) const;
    static void logSoftmaxInPlace(LogProbs& rows, int64_t blankId, float temperature, float blankBias);

    AppLogger logger_{"CtcKeywordSpotter"};
    CtcModels models_;
    int64_t blankId_;
};

}  // namespace teglo
