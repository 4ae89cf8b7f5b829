#pragma once
// Long audio in overlapping windows: where the windows go (starts moved into pauses), a pool of
// recognisers decoding them in parallel, the merge of neighbouring windows' tokens so each word
// of an overlap appears once, and the repair of speech lost in long loud pauses.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloAudio/Shared/TokenLanguageFilter.hpp"

namespace teglo {

class AsrManager;

struct ChunkProcessor {
    using Vocabulary = std::unordered_map<int, std::string>;
    using ProgressHandler = std::function<void(double)>;

    std::shared_ptr<const AudioSampleSource> sampleSource;
    int64_t totalSamples = 0;
    AppLogger logger{"ChunkProcessor"};
    double overlapSeconds = 2.0;
    int64_t melContextSamples = 1280;
    int64_t noMelWarmupPrefixFrames = 0;

    /// The record the recogniser makes over `source`: 2 s overlap, one frame of mel context.
    static ChunkProcessor over(std::shared_ptr<const AudioSampleSource> source);

    // MARK: - Layout

    struct ChunkStartDecision {
        int64_t start = 0;
        bool useWarmupPrefix = false;
        bool operator==(const ChunkStartDecision&) const = default;
    };
    struct Layout {
        int64_t chunkSamples = 0;
        int64_t strideSamples = 0;
        int64_t melContextSamples = 0;
        int64_t warmupPrefixSamples = 0;
        bool operator==(const Layout&) const = default;
    };

    Layout chunkLayout(bool melChunkContext, std::optional<AsrModelVersion> modelVersion) const;
    int64_t strideSamples(int64_t chunkSamples) const;
    /// Where speech ends: counted back from the end in 1,280-sample blocks quieter than RMS 0.0005.
    int64_t speechEndSamples() const;
    std::vector<ChunkStartDecision> regularChunkStarts(int64_t strideSamples) const;
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(int64_t chunkSamples, int64_t strideSamples,
                                                              bool canUseWarmupPrefix) const;

    // MARK: - The driver

    /// Transcribes the whole source window by window with a pool of `using`'s configured size.
    /// Progress goes to `progressHandler` for every window that ends before the audio does.
    ASRResult process(AsrManager& manager, double startTime, const ProgressHandler& progressHandler,
                      std::optional<Language> language, const std::stop_token& stop = {}) const;
    /// Timestamps raised so that none is below the one before it.
    static std::vector<WindowToken> enforceMonotonicTimestamps(std::vector<WindowToken> tokens);

    // MARK: - Merging neighbouring windows

    /// Ids of pieces a token list may be cut at without splitting a word; none for an empty vocabulary.
    static std::optional<std::set<int64_t>> spliceSafeTokenIds(const Vocabulary& vocabulary);
    /// Every id of a group of pieces equal after lower-casing, to the group's canonical id.
    static std::optional<std::unordered_map<int64_t, int64_t>> caseVariantCanonicalIds(const Vocabulary& vocabulary);
    static bool isSpliceSafePiece(const std::string& piece);
    static bool isMarkOnlyPiece(const std::string& piece);
    std::vector<WindowToken> mergeChunks(const std::vector<WindowToken>& left, const std::vector<WindowToken>& right,
                                         const std::optional<std::set<int64_t>>& spliceSafeTokenIds,
                                         const std::optional<std::unordered_map<int64_t, int64_t>>& caseVariantIds) const;
    /// Drops one of two neighbouring words that differ only in letter case within the overlap.
    std::vector<WindowToken> collapseSeamWordDuplicates(const std::vector<WindowToken>& tokens,
                                                        const Vocabulary& vocabulary) const;

    // MARK: - Seam gap repair

    /// 0.3 × the 75th-percentile RMS of the non-silent frames, within [0.0005, 0.008].
    float adaptiveSpeechRmsThreshold() const;
    /// Seconds of whole frames in [from, to) louder than `threshold`.
    double speechLikeSeconds(int64_t from, int64_t to, float threshold) const;
    std::vector<WindowToken> repairSeamGaps(std::vector<WindowToken> tokens, AsrManager& manager, int decoderLayers,
                                            int64_t maxModelSamples, double minGapSeconds, float speechRmsThreshold,
                                            const std::optional<std::set<int64_t>>& spliceSafeTokenIds,
                                            const Vocabulary& vocabulary, std::optional<Language> language,
                                            const std::stop_token& stop = {}) const;

    // MARK: - Dual-decode arbitration

    /// Decodes the first windows under three layouts and finishes with the best one.
    ASRResult processWithDualDecodeArbitration(AsrManager& manager, const std::vector<AsrManager*>& workers,
                                               int decoderLayers, int64_t maxModelSamples, double startTime,
                                               const ProgressHandler& progressHandler, std::optional<Language> language,
                                               const std::stop_token& stop = {}) const;

private:
    bool shouldUseWarmupPrefix(int64_t position) const;
    float boundaryEnergyScore(int64_t centre, int64_t halfWindowSamples) const;
    /// Mean square of [from, to) clipped to the source; 0 when empty.
    float meanSquare(int64_t from, int64_t to) const;
    std::vector<float> read(int64_t offset, int64_t count) const;
    std::vector<WindowToken> decodeOneChunk(int64_t chunkStart, int64_t chunkSamples, int64_t warmupSamples,
                                            int64_t speechEndSamples, AsrManager& manager, int decoderLayers,
                                            int64_t maxModelSamples, std::optional<Language> language,
                                            const std::stop_token& stop) const;
};

/// A transcription's result from its decoded tokens: text, timings and confidence through the
/// recogniser, the duration of `sampleCount` samples at its rate.
ASRResult transcriptionResult(const AsrManager& manager, const std::vector<int64_t>& ids,
                              const std::vector<int64_t>& timestamps, const std::vector<float>& confidences,
                              const std::vector<int64_t>& durations, int64_t sampleCount, double processingTime);
/// The same from a final token list of long audio.
ASRResult makeLongAudioResult(const AsrManager& manager, const std::vector<WindowToken>& tokens, int64_t totalSamples,
                              double processingTime);

/// Seconds on the monotonic clock, the base of every processing time.
double monotonicSeconds();

/// The four lists of a decoded window as tokens; a duration list of another length reads as zeros.
/// ASRError.processingFailed when ids, timestamps and confidences differ in length.
std::vector<WindowToken> windowTokens(const std::vector<int64_t>& ids, const std::vector<int64_t>& timestamps,
                                      const std::vector<float>& confidences, const std::vector<int64_t>& durations);

}  // namespace teglo
