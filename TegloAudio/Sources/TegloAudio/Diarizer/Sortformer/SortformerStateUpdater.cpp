#include "TegloAudio/Diarizer/Sortformer/SortformerStateUpdater.hpp"

#include <algorithm>
#include <cmath>

namespace teglo {

namespace {
std::string predsShortfall(const char* prefix, size_t required, size_t available) {
    return std::string(prefix) + std::to_string(required) + " > " + std::to_string(available);
}
}  // namespace

SortformerStateUpdater::SortformerStateUpdater(SortformerConfig config)
    : logger_("SortformerStateUpdater"), config_(std::move(config)) {}

SpeakerCacheCompression SortformerStateUpdater::compression() const {
    return {config_.numSpeakers,       config_.spkcacheLen,     config_.spkcacheSilFramesPerSpk,
            config_.predScoreThreshold, config_.scoresBoostLatest, config_.strongBoostRate,
            config_.weakBoostRate,      config_.minPosScoresRate, config_.maxIndex};
}

std::vector<float> SortformerStateUpdater::applySigmoid(std::span<const float> values) {
    std::vector<float> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) out[i] = 1.0f / (1.0f + std::exp(-values[i]));
    return out;
}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunk,
                                                              std::span<const float> preds, int64_t leftContext,
                                                              int64_t rightContext) const {
    const auto n = static_cast<size_t>(config_.numSpeakers);
    const auto d = static_cast<size_t>(config_.preEncoderDims);
    const auto S = static_cast<size_t>(state.spkcacheLength);
    const auto F = static_cast<size_t>(state.fifoLength);

    if (F >= 1) {
        if (preds.size() < (S + F) * n)
            throw SortformerError::insufficientPredsLength(
                predsShortfall("Not enough predictions for FIFO in streaming update: ", (S + F) * n, preds.size()));
        state.fifoPreds = std::vector<float>(preds.begin() + static_cast<std::ptrdiff_t>(S * n),
                                             preds.begin() + static_cast<std::ptrdiff_t>((S + F) * n));
    }

    const auto total = static_cast<int64_t>(chunk.size() / d);
    const int64_t core = total - leftContext - rightContext;
    const auto left = static_cast<size_t>(leftContext);
    const auto coreFrames = static_cast<size_t>(std::max<int64_t>(core, 0));
    // A window shorter than its two contexts has no core: it needs at least the contexts.
    const size_t required = (left + (core < 0 ? static_cast<size_t>(rightContext) : coreFrames)) * d;
    if (core < 0 || chunk.size() < required)
        throw SortformerError::insufficientChunkLength(
            predsShortfall("Not enough chunk embeddings for streaming update: ", required, chunk.size()));
    const auto coreEmbeddings = chunk.subspan(left * d, coreFrames * d);

    const size_t A = S + F + left;
    const size_t B = A + coreFrames;
    const size_t C = S + F + static_cast<size_t>(total);
    if (preds.size() < C * n) {
        if (preds.size() < B * n)
            throw SortformerError::insufficientPredsLength(
                predsShortfall("Not enough predictions for chunk in streaming update: ", B * n, preds.size()));
        throw SortformerError::insufficientPredsLength(predsShortfall(
            "Not enough predictions for tentative predictions in streaming update: ", C * n, preds.size()));
    }
    StreamingUpdateResult result{std::vector<float>(preds.begin() + static_cast<std::ptrdiff_t>(A * n),
                                                    preds.begin() + static_cast<std::ptrdiff_t>(B * n)),
                                 std::vector<float>(preds.begin() + static_cast<std::ptrdiff_t>(B * n),
                                                    preds.begin() + static_cast<std::ptrdiff_t>(C * n)),
                                 config_.numSpeakers};

    state.fifo.insert(state.fifo.end(), coreEmbeddings.begin(), coreEmbeddings.end());
    state.fifoLength += static_cast<int64_t>(coreFrames);
    if (!state.fifoPreds) state.fifoPreds.emplace();
    state.fifoPreds->insert(state.fifoPreds->end(), result.confirmed.begin(), result.confirmed.end());

    const int64_t L = state.fifoLength;
    if (L > config_.fifoLen) {
        const int64_t pop = std::min(L, std::max(config_.spkcacheUpdatePeriod, L - config_.fifoLen));
        const auto popFrames = static_cast<size_t>(pop);
        const std::span<const float> poppedEmbeddings(state.fifo.data(), popFrames * d);
        const auto predCount = std::min(popFrames * n, state.fifoPreds->size());
        const std::vector<float> poppedPreds(state.fifoPreds->begin(),
                                             state.fifoPreds->begin() + static_cast<std::ptrdiff_t>(predCount));
        updateSilenceProfile(state, poppedEmbeddings, poppedPreds, pop);
        state.spkcache.insert(state.spkcache.end(), poppedEmbeddings.begin(), poppedEmbeddings.end());
        state.fifo.erase(state.fifo.begin(), state.fifo.begin() + static_cast<std::ptrdiff_t>(popFrames * d));
        state.fifoPreds->erase(state.fifoPreds->begin(), state.fifoPreds->begin() + static_cast<std::ptrdiff_t>(predCount));
        state.fifoLength -= pop;
        state.spkcacheLength += pop;
        if (state.spkcachePreds) state.spkcachePreds->insert(state.spkcachePreds->end(), poppedPreds.begin(), poppedPreds.end());
        if (state.spkcacheLength > config_.spkcacheLen) {
            if (!state.spkcachePreds) {
                std::vector<float> cached(preds.begin(), preds.begin() + static_cast<std::ptrdiff_t>(S * n));
                cached.insert(cached.end(), poppedPreds.begin(), poppedPreds.end());
                state.spkcachePreds = std::move(cached);
            }
            compressSpkcache(state);
        }
    }
    return result;
}

void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                                                  std::span<const float> predictions, int64_t frames) const {
    const auto n = static_cast<size_t>(config_.numSpeakers);
    const auto d = static_cast<size_t>(config_.preEncoderDims);
    for (size_t f = 0; f < static_cast<size_t>(frames); ++f) {
        float sum = 0;
        for (size_t k = 0; k < n && f * n + k < predictions.size(); ++k) sum += predictions[f * n + k];
        if (!(sum < config_.silenceThreshold)) continue;
        const float c = static_cast<float>(state.silenceFrameCount);
        for (size_t j = 0; j < state.meanSilenceEmbedding.size() && f * d + j < embeddings.size(); ++j)
            state.meanSilenceEmbedding[j] = (state.meanSilenceEmbedding[j] * c + embeddings[f * d + j]) / (c + 1);
        state.silenceFrameCount += 1;
    }
}

void SortformerStateUpdater::compressSpkcache(SortformerStreamingState& state) const {
    if (!state.spkcachePreds) return;
    const auto n = static_cast<size_t>(config_.numSpeakers);
    const auto d = static_cast<size_t>(config_.preEncoderDims);
    const auto chosen = compression().select(*state.spkcachePreds, state.spkcacheLength);
    std::vector<float> cache;
    cache.reserve(static_cast<size_t>(config_.spkcacheLen + config_.spkcacheUpdatePeriod) * d);
    std::vector<float> cachePreds;
    cachePreds.reserve(chosen.size() * n);
    for (const auto& frame : chosen) {
        if (!frame) {
            cache.insert(cache.end(), state.meanSilenceEmbedding.begin(), state.meanSilenceEmbedding.end());
            cache.resize(cache.size() + (d - std::min(d, state.meanSilenceEmbedding.size())), 0.0f);
            cachePreds.insert(cachePreds.end(), n, 0.0f);
            continue;
        }
        const auto f = static_cast<size_t>(*frame);
        cache.insert(cache.end(), state.spkcache.begin() + static_cast<std::ptrdiff_t>(f * d),
                     state.spkcache.begin() + static_cast<std::ptrdiff_t>((f + 1) * d));
        cachePreds.insert(cachePreds.end(), state.spkcachePreds->begin() + static_cast<std::ptrdiff_t>(f * n),
                          state.spkcachePreds->begin() + static_cast<std::ptrdiff_t>((f + 1) * n));
    }
    state.spkcache = std::move(cache);
    state.spkcacheLength = static_cast<int64_t>(chosen.size());
    state.spkcachePreds = std::move(cachePreds);
}

}  // namespace teglo
