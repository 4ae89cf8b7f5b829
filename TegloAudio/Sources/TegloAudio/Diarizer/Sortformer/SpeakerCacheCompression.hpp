#pragma once
// Chooses which frames a compressed speaker cache keeps: each frame is scored per speaker slot
// for how well it stands for that speaker alone, weak frames are disabled, newly added frames
// and each speaker's best frames are boosted, a few silence frames per slot are reserved, and
// the best `cacheLength` (slot, frame) pairs are taken, grouped by slot in time order. The
// caller gathers the chosen frames' embeddings and puts its own silence row in the disabled
// positions.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace teglo {

struct SpeakerCacheCompression {
    int64_t numSpeakers = 4;
    /// Frames the compressed cache holds (K).
    int64_t cacheLength = 188;
    /// Silence frames reserved per slot.
    int64_t silenceFramesPerSpeaker = 3;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    /// The placeholder index of a position that holds no frame.
    int64_t maxIndex = 99999;

    struct Quotas {
        int64_t strongBoost = 0;
        int64_t weakBoost = 0;
        int64_t minPositive = 0;
    };
    /// From the per-slot share cacheLength ÷ numSpeakers − silenceFramesPerSpeaker, times each
    /// rate in float, truncated.
    Quotas quotas() const;

    /// Per-slot scores of `frames` frames of predictions (frame-major, numSpeakers per frame),
    /// frame-major like them: ln(max(p, t)) − ln(1 − clip(p)) + Σ ln(1 − clip) of the frame + ln 2.
    std::vector<float> logPredScores(std::span<const float> predictions, int64_t frames) const;

    /// The chosen frame of each of the cacheLength positions, in the new cache's order; none for
    /// a disabled position (a silence frame).
    std::vector<std::optional<int64_t>> select(std::span<const float> predictions, int64_t frames) const;

    /// The indices of the k largest values that are not −infinity among `scores` (strided:
    /// value i is scores[offset + i × stride], i < count), largest first, ties to the smaller index.
    static std::vector<int64_t> topK(std::span<const float> scores, int64_t offset, int64_t stride, int64_t count,
                                     int64_t k);
};

}  // namespace teglo
