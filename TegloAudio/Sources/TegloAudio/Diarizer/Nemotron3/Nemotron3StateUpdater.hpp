#pragma once
// Folds one Nemotron3 chunk back into the streaming state: the chunk's core frames leave the
// high-resolution predictions as its result and join the FIFO; when the FIFO overflows its
// oldest frames move into the speaker cache, and when the cache overflows it is compressed
// back to its capacity, keeping per speaker the frames that best stand for that speaker and
// reserved silence rows filled with the learned silence embedding. Rows are encoder frames; the
// model outputs come in packed order (valid cache rows, valid FIFO rows, then the chunk).

#include <cstdint>
#include <span>
#include <vector>

#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Config.hpp"
#include "TegloAudio/Diarizer/Sortformer/SpeakerCacheCompression.hpp"

namespace teglo {

class Nemotron3StateUpdater {
public:
    /// `silenceEmbedding` holds at least preEncoderDims values.
    Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding);

    const Nemotron3Config& config() const noexcept { return config_; }
    const std::vector<float>& silenceEmbedding() const noexcept { return silenceEmbedding_; }

    /// Changes `state` in place and returns the chunk's 10 ms probabilities. `lc` and `rc` are
    /// the contexts present in the chunk, in encoder frames. Outputs shorter than the rows the
    /// update reads throw Nemotron3Error (inferenceFailed) before anything changes.
    Nemotron3ChunkResult update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                int64_t chunkEncLength, std::span<const float> predictions,
                                std::span<const float> highResPredictions, int64_t lc, int64_t rc) const;

    /// The compressed cache (spkcacheLen rows of embeddings and of probabilities) of `frameCount`
    /// frames.
    std::pair<std::vector<float>, std::vector<float>> compressSpkcache(std::span<const float> embs,
                                                                       std::span<const float> preds,
                                                                       int64_t frameCount) const;

private:
    /// compressSpkcache over frames whose first `cacheRows` embeddings are rows of `cacheEmbs` and
    /// the rest rows of `newEmbs`.
    std::pair<std::vector<float>, std::vector<float>> compressRows(std::span<const float> cacheEmbs, int64_t cacheRows,
                                                                   std::span<const float> newEmbs,
                                                                   std::span<const float> preds, int64_t frameCount) const;

    Nemotron3Config config_;
    std::vector<float> silenceEmbedding_;
    SpeakerCacheCompression compression_;
};

}  // namespace teglo
