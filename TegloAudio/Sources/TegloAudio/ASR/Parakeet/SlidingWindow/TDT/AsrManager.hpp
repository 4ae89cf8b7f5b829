#pragma once
// The batch recogniser: one loaded Parakeet model set turning 16 kHz mono audio into text.
// Its lock guards its fields only and is never held across a model call, the decoder or the
// array cache; the caller owns the decoder state of each transcription.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/ProgressEmitter.hpp"
#include "TegloAudio/Shared/TokenLanguageFilter.hpp"
#include "TegloPlatform/ModelRuntime/MLPredictionOptions.hpp"

namespace teglo {

class AsrManager {
public:
    /// Which lengths the models are told in one pass (bits 1, 2, 4).
    struct InferenceLengthPolicy {
        int rawValue = 0;
        static constexpr int encoderFull = 1;
        static constexpr int preprocessorFull = 2;
        static constexpr int trimmedTail = 4;
        bool contains(int option) const { return (rawValue & option) != 0; }
        /// "encoderFull+trimmedTail", "actual" for none.
        std::string description() const;
        bool operator==(const InferenceLengthPolicy&) const = default;
    };
    static const std::vector<InferenceLengthPolicy>& emptyDecodeRecoveryPolicies();

    struct WindowResult {
        TdtHypothesis hypothesis;
        int64_t encoderSequenceLength = 0;
    };

    struct WindowRequest {
        std::optional<int64_t> originalLength;
        std::optional<int64_t> actualAudioFrames;
        int64_t contextFrameAdjustment = 0;
        bool isLastChunk = false;
        int64_t globalFrameOffset = 0;
        std::optional<Language> language;
        std::optional<int64_t> emitTokensAfterGlobalFrame;
        std::optional<int64_t> initialTimeIndexOverride;
    };

    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(), std::optional<AsrModels> models = std::nullopt);

    const ASRConfig& config() const { return config_; }
    void loadModels(const AsrModels& models);
    bool isAvailable() const;
    int decoderLayerCount() const;
    bool melChunkContext() const;
    std::optional<AsrModels> asrModels() const;
    std::unordered_map<int, std::string> vocabulary() const;
    std::set<int> punctuationTokenIds() const;
    /// The options every prediction of this recogniser shares (no output backings).
    const std::shared_ptr<MLPredictionOptions>& predictionOptions() const { return predictionOptions_; }

    struct PreprocessorInput {
        std::shared_ptr<MLFeatureProvider> provider;
        std::shared_ptr<MLMultiArray> audioSignal;  ///< goes back to the array cache after use
    };
    PreprocessorInput preparePreprocessorInput(const std::vector<float>& samples,
                                               std::optional<int64_t> actualLength) const;

    /// The pieces joined, word marks turned into spaces, spaces and tabs trimmed.
    std::string convertTokensToText(const std::vector<int64_t>& tokenIds) const;

    std::shared_ptr<ProgressEmitter::Stream> transcriptionProgressStream();
    void reset();
    void cleanup();

    // MARK: - One window through the models

    WindowResult executeMLInferenceWithTimings(const std::vector<float>& samples, const WindowRequest& request,
                                               TdtDecoderState& decoderState, const std::stop_token& stop = {});
    static std::pair<std::vector<float>, int64_t> frameAlignedAudio(std::vector<float> samples, bool allowAlignment);
    static bool shouldRecoverEmptyDecode(const std::vector<float>& samples, int64_t actualLength);
    static bool recoveryIsCredible(const TdtHypothesis& hypothesis);
    static std::shared_ptr<MLFeatureProvider> declaringFullMelLength(const std::shared_ptr<MLFeatureProvider>& provider);
    static std::shared_ptr<MLFeatureProvider> prepareEncoderInput(const MLModel& encoder,
                                                                  const std::shared_ptr<MLFeatureProvider>& preprocessorOutput,
                                                                  const MLFeatureProvider& originalInput);

    // MARK: - Transcription

    ASRResult transcribe(const std::vector<float>& samples, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});
    ASRResult transcribeWithState(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                  std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});
    /// A buffer converted to 16 kHz mono first.
    ASRResult transcribe(const PCMBuffer& buffer, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});
    /// A file: long ones (with streaming on) read window by window from a disk-backed copy.
    ASRResult transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});
    /// Always through the window driver over a temporary disk-backed copy; the state is not used.
    ASRResult transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState& decoderState,
                                   std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});

    /// What one streaming window step adds: tokens with frames counted from the window's start.
    struct ChunkTranscription {
        std::vector<int64_t> tokens;
        std::vector<int64_t> timestamps;
        std::vector<float> confidences;
        int64_t encoderSequenceLength = 0;
        /// Tokens at the end of the caller's accepted list the new ones replace.
        int64_t droppedPreviousTokens = 0;
        bool operator==(const ChunkTranscription&) const = default;
    };
    /// One overlapping window of a stream, decoded afresh from just before the last accepted word
    /// when the accepted tokens carry timestamps, and reconciled with what was accepted.
    ChunkTranscription transcribeChunk(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                       const std::vector<int64_t>& previousTokens,
                                       const std::optional<std::vector<int64_t>>& previousTokenTimestamps,
                                       int64_t globalFrameOffset, bool isLastChunk,
                                       std::optional<Language> language = std::nullopt, const std::stop_token& stop = {});

    // MARK: - Words rebuilt from pieces at a window seam

    using Pieces = std::vector<std::string>;
    /// Joined, marks as spaces, ’ as ', lower case, punctuation and spaces trimmed off both ends.
    static std::string wordCore(const Pieces& pieces, size_t begin = 0, size_t end = SIZE_MAX);
    static bool isPunctuationPiece(const std::string& piece);
    static bool startsWordPiece(const Pieces& pieces, size_t index);
    /// One past the last piece of the word starting at `from` (−1: a fragment before the first piece).
    static size_t wordExtent(const Pieces& pieces, int64_t from);
    struct Word {
        std::string core;
        int64_t frame = 0;
        bool operator==(const Word&) const = default;
    };
    static std::vector<Word> words(const Pieces& pieces, const std::vector<int64_t>& timestamps, size_t upTo);
    static Pieces firstWordPieces(const Pieces& pieces);
    static std::optional<size_t> trailingWordStartIndex(const Pieces& pieces);
    struct SeamResult {
        int64_t droppedPrevious = 0;
        int64_t droppedCurrent = 0;
        bool operator==(const SeamResult&) const = default;
    };
    static SeamResult reconcileFinalWindowSeam(const std::vector<int64_t>& previousTokens,
                                               const std::vector<int64_t>& previousTimestamps, size_t trailingWordStart,
                                               const std::vector<int64_t>& currentTokens,
                                               const std::vector<int64_t>& currentTimestamps, const Pieces& currentPieces,
                                               const Pieces& previousPieces, const Pieces& suppressedPieces,
                                               const std::vector<int64_t>& suppressedTimestamps, int64_t jitterFrames,
                                               int64_t frameTolerance);

    const AppLogger& logger() const { return logger_; }

private:
    struct Loaded {
        std::shared_ptr<MLModel> preprocessor, encoder, decoder, joint;
        std::optional<AsrModels> models;
        std::unordered_map<int, std::string> vocabulary;
        std::set<int> punctuation;
    };
    Loaded snapshot() const;
    void adopt(const AsrModels& models);
    WindowResult runInference(const std::vector<float>& samples, const WindowRequest& request,
                              InferenceLengthPolicy policy, TdtDecoderState& decoderState, const std::stop_token& stop);
    ASRResult transcribeSingleWindow(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                     std::optional<Language> language, double startTime, const std::stop_token& stop);

    /// The piece of every id (empty for ids the vocabulary lacks).
    Pieces piecesOf(const std::vector<int64_t>& tokenIds) const;
    /// The progress stream's callback for a long transcription.
    std::function<void(double)> progressHandler();

    AppLogger logger_{"ASR"};
    const ASRConfig config_;
    const AudioConverter audioConverter_{};
    mutable std::mutex mutex_;
    std::shared_ptr<MLModel> preprocessorModel_, encoderModel_, decoderModel_, jointModel_;
    std::optional<AsrModels> asrModels_;
    std::shared_ptr<ProgressEmitter> progressEmitter_ = std::make_shared<ProgressEmitter>();
    std::unordered_map<int, std::string> vocabulary_;
    std::set<int> punctuationTokenIds_{7883, 7956, 8020};
    const std::shared_ptr<MLPredictionOptions> predictionOptions_ = std::make_shared<MLPredictionOptions>();
};

}  // namespace teglo
