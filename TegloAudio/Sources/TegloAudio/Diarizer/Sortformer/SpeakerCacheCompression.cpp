#include "TegloAudio/Diarizer/Sortformer/SpeakerCacheCompression.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace teglo {

namespace {
constexpr float kLn2 = 0.6931472f;
constexpr float kTwoLn2 = 1.3862944f;
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr float kPositiveInfinity = std::numeric_limits<float>::infinity();
}  // namespace

SpeakerCacheCompression::Quotas SpeakerCacheCompression::quotas() const {
    const float share = static_cast<float>(cacheLength / numSpeakers - silenceFramesPerSpeaker);
    return {static_cast<int64_t>(share * strongBoostRate), static_cast<int64_t>(share * weakBoostRate),
            static_cast<int64_t>(share * minPosScoresRate)};
}

std::vector<float> SpeakerCacheCompression::logPredScores(std::span<const float> predictions, int64_t frames) const {
    const int64_t n = numSpeakers;
    const float t = predScoreThreshold;
    std::vector<float> scores(static_cast<size_t>(frames * n));
    std::vector<float> l0(static_cast<size_t>(n));
    for (int64_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int64_t k = 0; k < n; ++k) {
            const float p = predictions[static_cast<size_t>(f * n + k)];
            l0[static_cast<size_t>(k)] = std::log1p(-std::min(std::max(p, 0.0f), 1.0f - t));
            sum += l0[static_cast<size_t>(k)];
        }
        for (int64_t k = 0; k < n; ++k) {
            const float p = predictions[static_cast<size_t>(f * n + k)];
            const float l1 = std::log(std::max(p, t));
            scores[static_cast<size_t>(f * n + k)] = ((l1 - l0[static_cast<size_t>(k)]) + kLn2) + sum;
        }
    }
    return scores;
}

std::vector<int64_t> SpeakerCacheCompression::topK(std::span<const float> scores, int64_t offset, int64_t stride,
                                                   int64_t count, int64_t k) {
    std::vector<int64_t> candidates;
    candidates.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        if (scores[static_cast<size_t>(offset + i * stride)] != kNegativeInfinity) candidates.push_back(i);
    const auto take = static_cast<size_t>(std::clamp<int64_t>(k, 0, static_cast<int64_t>(candidates.size())));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(take), candidates.end(),
                      [&](int64_t a, int64_t b) {
                          const float va = scores[static_cast<size_t>(offset + a * stride)];
                          const float vb = scores[static_cast<size_t>(offset + b * stride)];
                          return va != vb ? va > vb : a < b;
                      });
    candidates.resize(take);
    return candidates;
}

std::vector<std::optional<int64_t>> SpeakerCacheCompression::select(std::span<const float> predictions,
                                                                    int64_t frames) const {
    const int64_t n = numSpeakers;
    const int64_t T = frames;
    const int64_t K = cacheLength;
    const auto q = quotas();
    std::vector<float> scores = logPredScores(predictions, T);

    // Frames where a slot is not clearly active say nothing of it; overlapped frames are dropped
    // too for slots that have enough clean ones.
    std::vector<int64_t> positive(static_cast<size_t>(n), 0);
    for (int64_t f = 0; f < T; ++f)
        for (int64_t k = 0; k < n; ++k) {
            const auto i = static_cast<size_t>(f * n + k);
            if (predictions[i] > 0.5f && scores[i] > 0) ++positive[static_cast<size_t>(k)];
        }
    for (int64_t f = 0; f < T; ++f)
        for (int64_t k = 0; k < n; ++k) {
            const auto i = static_cast<size_t>(f * n + k);
            if (predictions[i] <= 0.5f) scores[i] = kNegativeInfinity;
            else if (scores[i] <= 0 && positive[static_cast<size_t>(k)] >= q.minPositive) scores[i] = kNegativeInfinity;
        }
    for (int64_t f = K; f < T; ++f)
        for (int64_t k = 0; k < n; ++k) scores[static_cast<size_t>(f * n + k)] += scoresBoostLatest;

    const auto boost = [&](int64_t count, float amount) {
        if (T < 1 || count < 1) return;
        for (int64_t k = 0; k < n; ++k)
            for (int64_t f : topK(scores, k, n, T, std::min(T, count))) scores[static_cast<size_t>(f * n + k)] += amount;
    };
    boost(q.strongBoost, kTwoLn2);
    boost(q.weakBoost, kLn2);

    // Speaker-major with the silence frames appended to every slot: flat index k × (T + s) + f.
    const int64_t s = silenceFramesPerSpeaker;
    const int64_t width = T + s;
    std::vector<float> flat(static_cast<size_t>(n * width), kPositiveInfinity);
    for (int64_t k = 0; k < n; ++k)
        for (int64_t f = 0; f < T; ++f) flat[static_cast<size_t>(k * width + f)] = scores[static_cast<size_t>(f * n + k)];
    std::vector<int64_t> chosen = topK(flat, 0, 1, n * width, std::min(K, n * width));
    chosen.resize(static_cast<size_t>(std::max<int64_t>(K, 0)), maxIndex);
    std::sort(chosen.begin(), chosen.end());

    std::vector<std::optional<int64_t>> out;
    out.reserve(chosen.size());
    for (int64_t index : chosen) {
        if (index == maxIndex) {
            out.emplace_back();
            continue;
        }
        const int64_t frame = index % width;
        out.push_back(frame < T ? std::optional<int64_t>(frame) : std::nullopt);
    }
    return out;
}

}  // namespace teglo
