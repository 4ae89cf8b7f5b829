#include "TegloAudio/Diarizer/Nemotron3/Nemotron3StateUpdater.hpp"

#include <algorithm>
#include <string>

namespace teglo {

namespace {
constexpr int64_t D = Nemotron3Config::preEncoderDims;
constexpr int64_t S = Nemotron3Config::numSpeakers;

void requireValues(const char* what, std::span<const float> values, int64_t needed) {
    if (static_cast<int64_t>(values.size()) < needed)
        throw Nemotron3Error::inferenceFailed(std::string(what) + " holds " + std::to_string(values.size()) +
                                              " values, the update reads " + std::to_string(needed));
}

std::span<const float> rows(std::span<const float> values, int64_t from, int64_t count, int64_t width) {
    return values.subspan(static_cast<size_t>(from * width), static_cast<size_t>(count * width));
}
}  // namespace

Nemotron3StateUpdater::Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding)
    : config_(std::move(config)), silenceEmbedding_(std::move(silenceEmbedding)) {
    if (static_cast<int64_t>(silenceEmbedding_.size()) < D)
        throw Nemotron3Error::invalidState("the silence embedding holds " + std::to_string(silenceEmbedding_.size()) +
                                           " values, expected " + std::to_string(D));
    compression_.numSpeakers = S;
    compression_.cacheLength = config_.spkcacheLen;
    compression_.silenceFramesPerSpeaker = config_.spkcacheSilFramesPerSpk;
    compression_.predScoreThreshold = config_.predScoreThreshold;
    compression_.scoresBoostLatest = config_.scoresBoostLatest;
    compression_.strongBoostRate = config_.strongBoostRate;
    compression_.weakBoostRate = config_.weakBoostRate;
    compression_.minPosScoresRate = config_.minPosScoresRate;
    compression_.maxIndex = Nemotron3Config::maxIndex;
}

std::pair<std::vector<float>, std::vector<float>> Nemotron3StateUpdater::compressSpkcache(std::span<const float> embs,
                                                                                          std::span<const float> preds,
                                                                                          int64_t frameCount) const {
    return compressRows(embs, frameCount, {}, preds, frameCount);
}

std::pair<std::vector<float>, std::vector<float>> Nemotron3StateUpdater::compressRows(std::span<const float> cacheEmbs,
                                                                                      int64_t cacheRows,
                                                                                      std::span<const float> newEmbs,
                                                                                      std::span<const float> preds,
                                                                                      int64_t frameCount) const {
    // A non-positive boost leaves the newest frames as they are.
    auto compression = compression_;
    if (compression.scoresBoostLatest <= 0) compression.scoresBoostLatest = 0;
    const auto chosen = compression.select(preds, frameCount);
    std::vector<float> outEmbs, outPreds;
    outEmbs.reserve(chosen.size() * D);
    outPreds.reserve(chosen.size() * S);
    for (const auto& frame : chosen) {
        if (frame) {
            const auto e = *frame < cacheRows ? rows(cacheEmbs, *frame, 1, D) : rows(newEmbs, *frame - cacheRows, 1, D);
            const auto p = rows(preds, *frame, 1, S);
            outEmbs.insert(outEmbs.end(), e.begin(), e.end());
            outPreds.insert(outPreds.end(), p.begin(), p.end());
        } else {
            outEmbs.insert(outEmbs.end(), silenceEmbedding_.begin(), silenceEmbedding_.begin() + D);
            outPreds.insert(outPreds.end(), S, 0.0f);
        }
    }
    return {std::move(outEmbs), std::move(outPreds)};
}

Nemotron3ChunkResult Nemotron3StateUpdater::update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                                   int64_t chunkEncLength, std::span<const float> predictions,
                                                   std::span<const float> highResPredictions, int64_t lc,
                                                   int64_t rc) const {
    const int64_t c = state.spkcacheLength;
    const int64_t f = state.fifoLength;
    const int64_t up = Nemotron3Config::upsampleFactor;
    const int64_t n = std::clamp<int64_t>(chunkEncLength - lc, 0, std::max<int64_t>(0, config_.chunkEncFrames() - lc - rc));
    requireValues("speaker_preds", predictions, (c + f + lc + n) * S);
    requireValues("speaker_preds_10ms", highResPredictions, (c + f + lc + n) * up * S);
    requireValues("chunk_pre_encode_embs", chunkEmbeddings, (lc + n) * D);

    const auto hires = rows(highResPredictions, (c + f + lc) * up, n * up, S);
    Nemotron3ChunkResult result{std::vector<float>(hires.begin(), hires.end()), n * up, S};

    // The FIFO with the core appended: L rows.
    const int64_t L = f + n;
    std::vector<float> fifoEmbs(state.fifo.begin(), state.fifo.begin() + f * D);
    const auto core = rows(chunkEmbeddings, lc, n, D);
    fifoEmbs.insert(fifoEmbs.end(), core.begin(), core.end());
    const auto fifoRowPreds = rows(predictions, c, f, S);
    std::vector<float> fifoPreds(fifoRowPreds.begin(), fifoRowPreds.end());
    const auto corePreds = rows(predictions, c + f + lc, n, S);
    fifoPreds.insert(fifoPreds.end(), corePreds.begin(), corePreds.end());

    int64_t m = 0;
    if (n == 0) m = f;
    else if (L > config_.fifoLen) m = std::min(std::max(config_.spkcacheUpdatePeriod, L - config_.fifoLen), L);

    const auto fill = [](std::vector<float>& target, const std::vector<float>& source, int64_t from, int64_t count,
                         int64_t width) {
        std::fill(target.begin(), target.end(), 0.0f);
        std::copy(source.begin() + from * width, source.begin() + (from + count) * width, target.begin());
    };
    const int64_t remaining = L - m;
    // The FIFO never holds more than fifoLen rows after a pop, but a hand-made state may.
    if (static_cast<int64_t>(state.fifo.size()) < remaining * D) state.fifo.resize(static_cast<size_t>(remaining * D));
    if (static_cast<int64_t>(state.fifoPreds.size()) < remaining * S) state.fifoPreds.resize(static_cast<size_t>(remaining * S));
    fill(state.fifo, fifoEmbs, m, remaining, D);
    fill(state.fifoPreds, fifoPreds, m, remaining, S);
    state.fifoLength = remaining;

    if (m == 0) return result;
    if (c + m <= config_.spkcacheLen) {
        std::copy(fifoEmbs.begin(), fifoEmbs.begin() + m * D, state.spkcache.begin() + c * D);
        std::copy(fifoPreds.begin(), fifoPreds.begin() + m * S, state.spkcachePreds.begin() + c * S);
        state.spkcacheLength = c + m;
        return result;
    }
    std::vector<float> preds;
    if (state.spkcacheCompressed) {
        preds.assign(state.spkcachePreds.begin(), state.spkcachePreds.begin() + c * S);
    } else {
        const auto cachePreds = rows(predictions, 0, c, S);
        preds.assign(cachePreds.begin(), cachePreds.end());
    }
    preds.insert(preds.end(), fifoPreds.begin(), fifoPreds.begin() + m * S);
    // The cache's rows and the popped FIFO rows are read where they are, not joined first.
    auto [newEmbs, newPreds] = compressRows(std::span<const float>(state.spkcache).first(static_cast<size_t>(c * D)), c,
                                            std::span<const float>(fifoEmbs).first(static_cast<size_t>(m * D)), preds,
                                            c + m);
    state.spkcache = std::move(newEmbs);
    state.spkcachePreds = std::move(newPreds);
    state.spkcacheLength = config_.spkcacheLen;
    state.spkcacheCompressed = true;
    return result;
}

}  // namespace teglo
